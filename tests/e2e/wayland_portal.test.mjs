// A Wayland session (XDG_SESSION_TYPE=wayland) with a fake GlobalShortcuts portal on a private
// session bus: the program binds the toggle there, the portal's Activated signal switches
// drawing on and off, the overlay takes the keyboard for the drawing keys while drawing, a
// remapped toggle is bound anew, and without a portal (or with a declined binding) the X11 grab
// stays and the log says so once.
import { test } from "node:test";
import assert from "node:assert/strict";
import { bindings, fakePortal, portalCall, privateBus } from "./desktop_bus.mjs";
import {
  areaFrameShows,
  drawStates,
  geometry,
  hex,
  hostReady,
  near,
  pixel,
  run,
  screenSize,
  shareScreen,
  shownOverlay,
  start,
  waitFor,
} from "./harness.mjs";

const limitLines = (log) => log.match(/shortcuts work only while an X11 window has focus/g) ?? [];
// The toggle's bindings alone: each session binds the move to the next monitor beside it.
const toggleBindings = (address) => bindings(address).filter(([, id]) => id === "toggle");

function focusedWindow() {
  try {
    return run("xdotool", ["getwindowfocus"]).trim();
  } catch {
    return "";
  }
}

function startWayland(address) {
  return start(undefined, { XDG_SESSION_TYPE: "wayland", DBUS_SESSION_BUS_ADDRESS: address });
}

test("the toggle through the GlobalShortcuts portal, the drawing keys through the overlay", async (t) => {
  const address = await privateBus(t);
  await fakePortal(t, address);
  const host = startWayland(address);
  t.after(() => host.stop());
  await hostReady(host);
  await waitFor(() => bindings(address).length === 2, "the toggle bound at the portal");
  const [firstSession, id, trigger] = bindings(address)[0];
  assert.equal(id, "toggle");
  assert.equal(trigger, "CTRL+ALT+d");
  assert.deepEqual(bindings(address)[1], [firstSession, "next-monitor", "CTRL+ALT+m"]);
  assert.match(portalCall(address, "GetRegistered"), /\['cz\.quorvel\.zeb-overlay'\]/);

  const status = await shareScreen(host, "screen:1:0");
  assert.equal(status.ok, true, status.info);
  const { width, height } = screenSize();
  const overlay = await shownOverlay();
  // A remote stroke waits for the page and stays until it ends: the page has loaded once it shows.
  host.send({ t: "s", id: "r1", tool: "pen", color: "#20c040", w: 0.02, pts: [[0.6, 0.9]] });
  host.send({ t: "p", id: "r1", pts: [[0.9, 0.9]] });
  const onStroke = [Math.round(width * 0.75), Math.round(height * 0.9)];
  await waitFor(() => near(pixel(...onStroke), hex("#20c040")), "the overlay page loaded");
  host.send({ t: "e", id: "r1" });
  const before = focusedWindow();

  portalCall(address, "Activate", "toggle");
  await waitFor(() => drawStates(host.log()).at(-1) === "true", "drawing on after Activated");
  portalCall(address, "Deactivate", "toggle");
  assert.match(host.log(), /action toggle/);
  await waitFor(() => areaFrameShows([255, 59, 48]), "the overlay page drawing (red frame)");

  // The overlay holds the keyboard: a drawing key is its own key event, and a drag on it
  // becomes the presenter's stroke.
  await waitFor(() => focusedWindow() === overlay, "the overlay focused while drawing");
  run("xdotool", ["key", "a"]);
  await host.waitForLog(/action arrow/, "the arrow key through the overlay");
  await waitFor(
    () =>
      /tool: "arrow"/.test(
        host
          .log()
          .split("\n")
          .filter((l) => l.includes("set_draw"))
          .at(-1),
      ),
    "the arrow tool applied",
  );
  run("xdotool", ["mousemove", "300", "300", "mousedown", "1"]);
  run("xdotool", ["mousemove", "420", "360"]);
  run("xdotool", ["mousemove", "500", "420", "mouseup", "1"]);
  await host.waitForFrame((f) => f.t === "s", "a stroke from a drag on the overlay");

  // Escape is a drawing key too, and drawing off gives the keyboard back.
  run("xdotool", ["key", "Escape"]);
  await waitFor(() => drawStates(host.log()).at(-1) === "false", "drawing off after Escape");
  await waitFor(() => focusedWindow() !== overlay, "the keyboard given back");
  // Given back by unmapping and mapping again: the window manager maps it again in its own time.
  await waitFor(() => geometry(overlay).viewable, "the overlay back on the screen");
  assert.notEqual(before, overlay, "the overlay did not have the keyboard before drawing");

  // Turning drawing on and off re-registers the toggle, but the portal keeps its binding.
  portalCall(address, "Activate", "toggle");
  await waitFor(() => drawStates(host.log()).at(-1) === "true", "drawing on again");
  portalCall(address, "Activate", "toggle");
  await waitFor(() => drawStates(host.log()).at(-1) === "false", "drawing off again");
  assert.equal(toggleBindings(address).length, 1, "no new binding for the same key");

  // The extension remaps the toggle: a new session binds the new key, the old one is closed.
  host.send({ t: "config", keys: { toggle: "Ctrl+Shift+KeyX" } });
  await waitFor(() => toggleBindings(address).length === 2, "the remapped toggle bound");
  const [secondSession, , secondTrigger] = toggleBindings(address)[1];
  assert.equal(secondTrigger, "CTRL+SHIFT+x");
  assert.notEqual(secondSession, firstSession);
  await waitFor(
    () => portalCall(address, "GetClosedSessions").includes(firstSession),
    "the first session closed",
  );
  portalCall(address, "Activate", "toggle");
  await waitFor(() => drawStates(host.log()).at(-1) === "true", "the remapped toggle works");
  assert.deepEqual(limitLines(host.log()), [], "no limit reported while the portal serves");
});

for (const [what, parameters, reason] of [
  ["no portal on the bus", null, /no GlobalShortcuts portal on the session bus/],
  ["a declined binding", { bind_response: 1 }, /binding the toggle was declined \(response 1\)/],
]) {
  test(`with ${what} the X11 grab serves the toggle and the log says so once`, async (t) => {
    const address = await privateBus(t);
    if (parameters) await fakePortal(t, address, parameters);
    const host = startWayland(address);
    t.after(() => host.stop());
    await host.waitForFrame((f) => f.t === "hello", "the hello frame");
    await host.waitForLog(reason, "the limit in the log");
    // The grab is in place before the limit is logged.
    for (const state of ["true", "false", "true"]) {
      run("xdotool", ["key", "ctrl+alt+d"]);
      await waitFor(() => drawStates(host.log()).at(-1) === state, `drawing ${state} by the grab`);
    }
    assert.equal(limitLines(host.log()).length, 1);
  });
}
