// A Wayland session (XDG_SESSION_TYPE=wayland) with a fake GlobalShortcuts portal on a private
// session bus: the program binds the toggle there under a fixed session name, logs what the
// desktop bound, the portal's Activated signal switches drawing on and off, the overlay takes
// the keyboard for the drawing keys while drawing, a remap keeps the desktop's binding, a back
// end that binds at CreateSession (Plasma 5.27) is never asked to bind (which would open its
// settings window), and without a portal (or with a declined binding) the X11 grab stays and
// the log says so once.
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
const boundLines = (log, id, trigger) =>
  log.split("\n").filter((l) => l.endsWith(`shortcut ${id} bound by the desktop to ${trigger}`));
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
  assert.match(firstSession, /\/zeb_overlay$/);
  assert.deepEqual(bindings(address)[1], [firstSession, "next-monitor", "CTRL+ALT+m"]);
  assert.match(portalCall(address, "GetRegistered"), /\['cz\.quorvel\.zeb-overlay'\]/);
  assert.match(portalCall(address, "GetCreatedWith"), /\['toggle,next-monitor'\]/);
  const descriptions = portalCall(address, "GetDescriptions");
  assert.match(descriptions, /'toggle': 'Kreslení zapnout \/ vypnout'/);
  assert.match(descriptions, /'next-monitor': 'Přesunout kreslení na další monitor'/);
  await host.waitForLog(/shortcut next-monitor bound by the desktop to CTRL\+ALT\+m/, "the move");
  assert.equal(boundLines(host.log(), "toggle", "CTRL+ALT+d").length, 1);
  assert.match(host.log(), /shortcut toggle = Ctrl\+Alt\+KeyD -> handed to the desktop/);
  assert.doesNotMatch(host.log(), /shortcut toggle = Ctrl\+Alt\+KeyD -> ok/);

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

  // The extension remaps the toggle: the session opens anew under the same name, and the
  // desktop, which bound the toggle already, keeps its keys; the log says which.
  host.send({ t: "config", keys: { toggle: "Ctrl+Shift+KeyX" } });
  await waitFor(
    () => boundLines(host.log(), "toggle", "CTRL+ALT+d").length === 2,
    "the desktop's keys logged again after the remap",
  );
  assert.match(portalCall(address, "GetClosedSessions"), /zeb_overlay/);
  assert.equal(toggleBindings(address).length, 1, "no new binding asked for a bound toggle");
  portalCall(address, "Activate", "toggle");
  await waitFor(() => drawStates(host.log()).at(-1) === "true", "the toggle works after a remap");

  // The user clears the keys in the desktop's settings: the log says the toggle has none.
  portalCall(address, "SetTrigger", "toggle", "");
  await host.waitForLog(
    /shortcut toggle reached the desktop, which bound no keys to it/,
    "the cleared keys in the log",
  );
  assert.deepEqual(limitLines(host.log()), [], "no limit reported while the portal serves");
});

test("on Plasma 5.27's portal the shortcuts are bound at CreateSession, no settings window opens", async (t) => {
  const address = await privateBus(t);
  // Another program holds Ctrl+Alt+M: the desktop binds the move to no keys.
  await fakePortal(t, address, { backend: "plasma5", taken: ["CTRL+ALT+m"] });
  for (const start of ["first", "second"]) {
    const host = startWayland(address);
    t.after(() => host.stop());
    await hostReady(host);
    await host.waitForLog(/shortcut toggle bound by the desktop to CTRL\+ALT\+d/, `${start} start`);
    await host.waitForLog(
      /shortcut next-monitor reached the desktop, which bound no keys to it/,
      "the move without keys",
    );
    portalCall(address, "Activate", "toggle");
    await waitFor(() => drawStates(host.log()).at(-1) === "true", `drawing on, ${start} start`);
    await host.stop();
  }
  // Both starts used one session name, so the desktop found its keys again.
  const sessions = bindings(address).map(([session]) => session.replace(/.*\//, ""));
  assert.deepEqual([...new Set(sessions)], ["zeb_overlay"]);
  assert.match(portalCall(address, "GetSettingsOpened"), /@as \[\]/);
});

for (const [what, parameters, reason] of [
  ["no portal on the bus", null, /no GlobalShortcuts portal on the session bus/],
  ["a declined binding", { bind_response: 1 }, /binding the shortcuts was declined \(response 1\)/],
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
