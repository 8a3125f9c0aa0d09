// The presenter draws: the toggle shortcut, a mouse drag on the overlay that becomes stroke
// frames for the extension, Escape, the toolbar's pencil, and a remapped shortcut.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  areaFrameShows,
  drawStates,
  geometry,
  run,
  screenShared,
  waitFor,
  windowTitled,
} from "./harness.mjs";

test("drawing with the shortcut, the mouse, the toolbar and a remapped key", async (t) => {
  const { host, overlay, width, height } = await screenShared(t);
  const toolbar = await windowTitled("ZEB Toolbar");
  await waitFor(
    () => geometry(overlay).viewable && geometry(toolbar).viewable,
    "both windows shown",
  );
  await waitFor(() => areaFrameShows([138, 180, 248]), "the overlay page loaded (its blue frame)");

  run("xdotool", ["key", "ctrl+alt+d"]);
  await waitFor(() => drawStates(host.log()).at(-1) === "true", "drawing on after the toggle");
  assert.match(host.log(), /action toggle/);
  await waitFor(
    () => areaFrameShows([255, 59, 48]),
    "the overlay page in drawing mode (red frame)",
  );

  // A drag on the overlay: the page turns it into a stroke and the host forwards it.
  run("xdotool", ["mousemove", "400", "300", "mousedown", "1"]);
  for (const [x, y] of [
    [450, 320],
    [520, 360],
    [600, 420],
  ]) {
    run("xdotool", ["mousemove", String(x), String(y)]);
  }
  run("xdotool", ["mouseup", "1"]);
  const s = await host.waitForFrame((f) => f.t === "s", "the stroke start");
  await host.waitForFrame((f) => f.t === "p" && f.id === s.id, "stroke points");
  await host.waitForFrame((f) => f.t === "e" && f.id === s.id, "the stroke end");
  assert.equal(s.tool, "pen");
  const [x0, y0] = s.pts[0];
  assert.ok(Math.abs(x0 - 400 / width) < 0.01 && Math.abs(y0 - 300 / height) < 0.01, `${s.pts}`);

  // A remapped shortcut is registered at once while drawing.
  host.send({ t: "config", keys: { pen: "KeyQ" } });
  await host.waitForLog(/shortcut pen = KeyQ -> ok/, "the remapped pen shortcut");

  const count = (pattern) => (host.log().match(pattern) ?? []).length;
  run("xdotool", ["key", "q"]);
  await waitFor(() => count(/action pen\n/g) === 1, "the remapped key choosing the pen");

  run("xdotool", ["key", "Escape"]);
  await waitFor(() => drawStates(host.log()).at(-1) === "false", "drawing off after Escape");

  // While drawing is off the key is free again: only the toggle after it arrives.
  run("xdotool", ["key", "q", "key", "ctrl+alt+d"]);
  await waitFor(() => count(/action toggle\n/g) === 2, "the second toggle");
  assert.equal(count(/action pen\n/g), 1);
  await waitFor(() => drawStates(host.log()).at(-1) === "true", "drawing on again");
  run("xdotool", ["key", "Escape"]);
  await waitFor(() => drawStates(host.log()).at(-1) === "false", "drawing off again");

  // The toolbar's pencil starts drawing again.
  const bar = geometry(toolbar);
  run("xdotool", [
    "mousemove",
    String(bar.x + Math.round(bar.height / 2)),
    String(bar.y + Math.round(bar.height / 2)),
    "click",
    "1",
  ]);
  await waitFor(() => drawStates(host.log()).at(-1) === "true", "drawing on from the pencil");
});
