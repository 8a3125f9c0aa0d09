// The toolbar where the presenter meets it: placed at the shared area's bottom-left corner on
// the first share, dragged with the mouse by its pencil, growing upwards from where it was
// dropped, and left there by a later share of the same surface.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  drawStates,
  geometry,
  near,
  pixel,
  run,
  screenSize,
  start,
  waitFor,
  windowTitled,
} from "./harness.mjs";

const bottom = (g) => g.y + g.height;

async function sharedHost(t, share) {
  const host = start();
  t.after(() => host.stop());
  await host.waitForFrame((f) => f.t === "hello", "the hello frame");
  host.send({ t: "share", share });
  await host.waitForFrame((f) => f.t === "status", "the status frame");
  return host;
}

// Drags the window by its point (x, y) with the mouse, in small steps as a hand would, until it
// has travelled at least (dx, dy), and drops it there. The page turns the press into a move by
// the window manager, which carries the window only with the pointer's motion after it began.
async function dragBy(id, x, y, dx, dy) {
  const start = geometry(id);
  const px = start.x + x;
  const py = start.y + y;
  run("xdotool", ["mousemove", String(px), String(py), "mousedown", "1"]);
  let step = 0;
  await waitFor(() => {
    step += 1;
    run("xdotool", [
      "mousemove",
      String(px + 10 * step * Math.sign(dx)),
      String(py + 10 * step * Math.sign(dy) * Math.abs(dy / dx)),
    ]);
    const now = geometry(id);
    return Math.abs(now.x - start.x) >= Math.abs(dx) && Math.abs(now.y - start.y) >= Math.abs(dy);
  }, "the window following the mouse");
  run("xdotool", ["mouseup", "1"]);
  return geometry(id);
}

test("a share without a label places the toolbar at the bottom-left corner", async (t) => {
  const { width, height } = screenSize();
  await sharedHost(t, { w: width, h: height, surface: "monitor" });
  const toolbar = await windowTitled("ZEB Toolbar");
  await waitFor(() => {
    const bar = geometry(toolbar);
    return bar.viewable && bar.x === 16 && bottom(bar) === height - 16;
  }, "the toolbar 16 pixels in from the bottom-left corner");
});

test("a dragged toolbar grows upwards from where it was dropped and stays there", async (t) => {
  const { width, height } = screenSize();
  const share = { w: width, h: height, surface: "monitor", label: "screen:-1:0" };
  const host = await sharedHost(t, share);
  await host.waitForLog(/shortcut toggle = Ctrl\+Alt\+KeyD -> ok/, "the toggle registered");
  const toolbar = await windowTitled("ZEB Toolbar");
  await waitFor(() => {
    const bar = geometry(toolbar);
    return bar.viewable && bar.x === 16 && bottom(bar) === height - 16;
  }, "the toolbar at the corner");
  const collapsed = geometry(toolbar);
  // The page is there once its dark bar is drawn around the pencil.
  await waitFor(
    () =>
      near(pixel(collapsed.x + Math.round(collapsed.width / 2), collapsed.y + 7), [32, 33, 36], 12),
    "the toolbar page drawn",
  );

  // Through the pencil, up and to the right.
  const half = Math.round(collapsed.height / 2);
  const dropped = await dragBy(toolbar, half, half, 450, -300);

  // Drawing on: the bar opens to the right, its bottom-left corner stays.
  run("xdotool", ["key", "ctrl+alt+d"]);
  await waitFor(() => drawStates(host.log()).at(-1) === "true", "drawing on");
  await waitFor(() => geometry(toolbar).width > 3 * collapsed.width, "the bar opened");
  const opened = geometry(toolbar);
  assert.equal(opened.x, dropped.x);
  assert.equal(bottom(opened), bottom(dropped));

  // The colour shortcut opens the palette above the bar: the window grows upwards.
  run("xdotool", ["key", "c"]);
  await waitFor(() => geometry(toolbar).height > opened.height + 40, "the palette opened");
  const withPalette = geometry(toolbar);
  assert.equal(withPalette.x, dropped.x);
  assert.equal(bottom(withPalette), bottom(dropped));

  // The same surface shared again: the toolbar stays. Closing the palette afterwards orders a
  // resize behind whatever the share asked of the window.
  host.frames.length = 0;
  host.send({ t: "share", share });
  await host.waitForFrame((f) => f.t === "status", "the second status frame");
  run("xdotool", ["key", "c"]);
  await waitFor(() => geometry(toolbar).height === opened.height, "the palette closed");
  const after = geometry(toolbar);
  assert.equal(after.x, dropped.x);
  assert.equal(bottom(after), bottom(dropped));
  assert.ok(after.viewable);
});
