// A HiDPI desktop: GDK_SCALE=2 on a 3840×2160 screen, as tests/x11-session.sh makes it with
// X11_SESSION_SIZE=3840x2160 (skipped on any other desktop). The overlay over a shared monitor
// and over a shared window lies exactly there in physical pixels, and strokes land in place.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import {
  geometry,
  hex,
  near,
  run,
  screenPixels,
  screenSize,
  start,
  waitFor,
  windowTitled,
} from "./harness.mjs";

const { width: screenWidth, height: screenHeight } = screenSize();
const skip =
  (screenWidth !== 3840 || screenHeight !== 2160) && "needs the desktop X11_SESSION_SIZE=3840x2160";
const blue = hex("#2040ff");

// The rectangle of a client window together with the frame the window manager draws.
function framed(id) {
  const client = geometry(id);
  const extents = run("xprop", ["-id", id, "_NET_FRAME_EXTENTS"]).match(
    /= (\d+), (\d+), (\d+), (\d+)/,
  );
  const [left, right, top, bottom] = extents ? extents.slice(1).map(Number) : [0, 0, 0, 0];
  return {
    x: client.x - left,
    y: client.y - top,
    width: client.width + left + right,
    height: client.height + top + bottom,
  };
}

// Shares, waits for the overlay over the area, draws a horizontal stroke across it and waits
// for the stroke at three points of the area.
async function shareAndDraw(host, share, area, id) {
  const statuses = host.frames.filter((f) => f.t === "status").length;
  host.send({ t: "share", share });
  await waitFor(
    () => host.frames.filter((f) => f.t === "status").length > statuses,
    `the status of ${share.label}`,
  );
  const status = host.frames.filter((f) => f.t === "status").pop();
  assert.equal(status.ok, true, status.info);
  const overlay = await windowTitled("Quorvel Overlay");
  // GTK sizes a window in whole logical pixels: at scale 2 an odd physical size grows by one.
  const even = (n) => 2 * Math.ceil(n / 2);
  const expected = { ...area, width: even(area.width), height: even(area.height) };
  const placed = () => {
    const { x, y, width, height, viewable } = geometry(overlay);
    return viewable && JSON.stringify({ x, y, width, height }) === JSON.stringify(expected);
  };
  await waitFor(placed, `the overlay over ${JSON.stringify(expected)} in physical pixels`);

  const level = 0.6;
  host.send({ t: "s", id, tool: "pen", color: "#2040ff", w: 0.02, pts: [[0.2, level]] });
  host.send({ t: "p", id, pts: [[0.8, level]] });
  const at = (fx, fy = level) => [
    area.x + Math.round(area.width * fx),
    area.y + Math.round(area.height * fy),
  ];
  // One screenshot per look: reading the screen costs the same for one pixel as for all. Where
  // the stroke's middle would lie if drawn at half the scale, the screen stays clear.
  await waitFor(() => {
    const pixels = screenPixels(0, 0, screenWidth, screenHeight);
    return (
      [0.3, 0.5, 0.7].every((fx) => near(pixels.at(...at(fx)), blue)) &&
      !near(pixels.at(...at(0.25, level / 2)), blue)
    );
  }, `the stroke across ${share.label}, and nothing at half the scale`);
}

test(
  "at scale 2 the overlay covers monitor and window in physical pixels, strokes in place",
  { skip },
  async (t) => {
    const other = spawn("xmessage", ["-geometry", "1200x700+900+500", "shared window"], {
      stdio: "ignore",
    });
    t.after(() => other.kill());
    const shared = await windowTitled("xmessage");
    await waitFor(
      () => /= \d+, \d+, \d+, \d+/.test(run("xprop", ["-id", shared, "_NET_FRAME_EXTENTS"])),
      "the window manager framing the window",
    );

    const host = start(undefined, { GDK_SCALE: "2" });
    t.after(() => host.stop());
    await host.waitForFrame((f) => f.t === "hello", "the hello frame");

    await shareAndDraw(
      host,
      { w: 3840, h: 2160, surface: "monitor", label: "screen:-1:0" },
      { x: 0, y: 0, width: 3840, height: 2160 },
      "monitor",
    );
    const frame = framed(shared);
    await shareAndDraw(
      host,
      { w: frame.width, h: frame.height, surface: "window", label: `window:${Number(shared)}:0` },
      frame,
      "window",
    );
  },
);
