// A browser that stops reading the host's output: the desktop stays in the presenter's hands.
// The reader between the program and the test holds a pipe of one page and stops reading, so
// the program's output backs up at once. Shares keep answering with status frames, drawing
// adds stroke frames from the event loop; the shortcuts, the drawing, Escape and the tray still
// work. Once the reading resumes every status frame arrives whole and in order; and the tray's
// quit ends the program even while nothing is read.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import {
  areaFrameShows,
  drawStates,
  hostReady,
  run,
  screenSize,
  shownOverlay,
  start,
  waitFor,
} from "./harness.mjs";
import { choose, openMenu, shownWithClass, startTray } from "./tray_menu.mjs";

const toggles = (log) => (log.match(/shortcut toggle = Ctrl\+Alt\+KeyD -> ok/g) ?? []).length;

// True once the process has ended (gone, or a zombie that its parent has not reaped yet).
function ended(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].startsWith("Z");
  } catch {
    return true;
  }
}

test("a browser that stops reading never freezes drawing, shortcuts, Escape or the tray", async (t) => {
  await startTray(t);
  const host = start(undefined, {}, { stallable: true });
  t.after(() => host.stop());
  await hostReady(host);
  const icon = await waitFor(() => shownWithClass("zeb-tray")[0], "the icon in the tray");
  const { width, height } = screenSize();
  const share = {
    t: "share",
    share: { w: width, h: height, surface: "monitor", label: "screen:-1:0" },
  };
  host.send(share);
  await host.waitForFrame((f) => f.t === "status", "the first status frame");
  await shownOverlay();
  host.send({ t: "debug", ms: 60000 });
  await waitFor(() => areaFrameShows([138, 180, 248]), "the overlay page loaded (its blue frame)");

  host.stall();
  // Far more status frames than the stalled pipe holds, then a config whose log line shows
  // that the reader got past all of them.
  const shares = 300;
  for (let i = 0; i < shares; i++) host.send(share);
  host.send({ t: "config", keys: { pen: "KeyQ" } });
  await waitFor(
    () => toggles(host.log()) === 2,
    "the reader past the stalled output (config re-registering)",
  );

  run("xdotool", ["key", "ctrl+alt+d"]);
  await waitFor(() => drawStates(host.log()).at(-1) === "true", "drawing on");
  await waitFor(() => areaFrameShows([255, 59, 48]), "the overlay in drawing mode");
  // Strokes drawn now go to the stalled output from the event loop.
  for (let stroke = 0; stroke < 3; stroke++) {
    run("xdotool", ["mousemove", "400", String(300 + stroke * 40), "mousedown", "1"]);
    for (let x = 420; x <= 700; x += 20) {
      run("xdotool", ["mousemove", String(x), String(310 + stroke * 40)]);
    }
    run("xdotool", ["mouseup", "1"]);
  }
  run("xdotool", ["key", "q"]);
  await waitFor(() => /action pen\n/.test(host.log()), "a drawing shortcut answering");
  run("xdotool", ["key", "Escape"]);
  await waitFor(() => drawStates(host.log()).at(-1) === "false", "drawing off after Escape");
  await waitFor(() => !areaFrameShows([255, 59, 48]), "the overlay out of drawing mode");

  // The overlay lets the pointer through again, to the tray: its menu answers.
  const changes = drawStates(host.log()).length;
  let menu = await openMenu(icon);
  choose(menu, 1);
  await waitFor(() => drawStates(host.log()).length === changes + 1, "the tray's stop-draw");

  host.resume();
  const statuses = () => host.frames.filter((f) => f.t === "status");
  await waitFor(() => statuses().length === shares + 1, "every status frame");
  await waitFor(() => host.frames.filter((f) => f.t === "e").length === 3, "the three stroke ends");
  assert.ok(statuses().every((f) => f.ok === true));
  const starts = host.frames.filter((f) => f.t === "s").map((f) => f.id);
  const ends = host.frames.filter((f) => f.t === "e").map((f) => f.id);
  assert.deepEqual(ends, starts);
  assert.equal(host.raw.length, host.parsed, "only whole frames");

  // Stalled again, with the output backed up: quit from the tray still ends the program.
  host.stall();
  const registrations = toggles(host.log());
  for (let i = 0; i < shares; i++) host.send(share);
  host.send({ t: "config", keys: {} });
  await waitFor(
    () => toggles(host.log()) > registrations,
    "the reader past the stalled output again",
  );
  const pid = await host.pid();
  menu = await openMenu(icon);
  choose(menu, 2);
  await waitFor(() => ended(pid), "the program ended by the tray's quit");
  host.resume();
  assert.deepEqual(await host.exited, { code: 0, signal: null });
  assert.equal(host.raw.length, host.parsed, "only whole frames");
});
