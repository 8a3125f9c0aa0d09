// A HiDPI desktop: GDK_SCALE=2 on a 3840×2160 screen, as tests/x11-session.sh makes it with
// X11_SESSION_SIZE=3840x2160 (skipped on any other desktop). The overlay over a shared monitor
// and over a shared window lies exactly there in physical pixels, and strokes land in place.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  areaPoint,
  framed,
  near,
  otherWindow,
  overlayOver,
  screenSize,
  shareAndWait,
  start,
  strokeBlue,
  strokeLands,
} from "./harness.mjs";

const { width: screenWidth, height: screenHeight } = screenSize();
const skip =
  (screenWidth !== 3840 || screenHeight !== 2160) && "needs the desktop X11_SESSION_SIZE=3840x2160";

// Shares, waits for the overlay over the area, draws a horizontal stroke across it and waits
// for the stroke at three points of the area. Where the stroke's middle would lie if drawn at
// half the scale, the screen stays clear.
async function shareAndDraw(host, share, area, id) {
  const status = await shareAndWait(host, share);
  assert.equal(status.ok, true, status.info);
  // GTK sizes a window in whole logical pixels: at scale 2 an odd physical size grows by one.
  const even = (n) => 2 * Math.ceil(n / 2);
  await overlayOver({ ...area, width: even(area.width), height: even(area.height) });
  const level = 0.6;
  const shot = await strokeLands(host, id, area, level);
  assert.ok(
    !near(shot.at(...areaPoint(area, 0.25, level / 2)), strokeBlue),
    `nothing at half the scale on ${share.label}`,
  );
}

test(
  "at scale 2 the overlay covers monitor and window in physical pixels, strokes in place",
  { skip },
  async (t) => {
    const shared = await otherWindow(t, "1200x700+900+500");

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
