// Shares on a desktop of three monitors side by side, as tests/x11-session.sh makes it with
// X11_SESSION_MONITORS=1920x1080,1280x720,1280x1024 (skipped on any other desktop): the monitor
// is chosen by the share's size, its aspect, its position in the list or its id (the RandR
// monitor's name atom), the overlay lies over it, and strokes land on it and on no other.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  areaPoint,
  near,
  overlayOver,
  run,
  shareAndWait,
  start,
  strokeBlue,
  strokeLands,
} from "./harness.mjs";

const layout = "1920x1080,1280x720,1280x1024";

// " 1: +DUMMY1 1280/339x720/190+1920+0  DUMMY1" → { name, x, y, width, height }.
function monitors() {
  return run("xrandr", ["--listmonitors"])
    .split("\n")
    .slice(1)
    .filter(Boolean)
    .map((line) => {
      const [, name, width, height, x, y] = line.match(
        /^\s*\d+:\s+[+*]*(\S+)\s+(\d+)\/\d+x(\d+)\/\d+\+(\d+)\+(\d+)/,
      );
      return { name, x: +x, y: +y, width: +width, height: +height };
    });
}

const screens = monitors();
const skip =
  screens.map((m) => `${m.width}x${m.height}`).join(",") !== layout &&
  `needs the desktop X11_SESSION_MONITORS=${layout}`;

test(
  "each monitor is found by size, aspect, position and id, and strokes land on it",
  { skip },
  async (t) => {
    const atom = (name) => Number(run("xlsatoms", ["-name", name]).split("\t")[0]);
    const cases = [
      { by: "size", w: 1280, h: 720, label: "screen:-1:0", monitor: "DUMMY1" },
      { by: "aspect", w: 640, h: 512, label: "screen:-1:0", monitor: "DUMMY2" },
      { by: "position", w: 960, h: 540, label: "screen:1:0", monitor: "DUMMY1" },
      { by: "id", w: 960, h: 540, label: `screen:${atom("DUMMY1")}:0`, monitor: "DUMMY1" },
      {
        by: "primary, nothing else deciding",
        w: 960,
        h: 540,
        label: "screen:-1:0",
        monitor: "DUMMY0",
      },
      { by: "size", w: 1920, h: 1080, label: "screen:1:0", monitor: "DUMMY0" },
    ];
    const host = start();
    t.after(() => host.stop());
    await host.waitForFrame((f) => f.t === "hello", "the hello frame");
    const stroked = new Set();
    for (const [i, c] of cases.entries()) {
      const where = `by ${c.by}: ${c.w}×${c.h} ${c.label}`;
      const status = await shareAndWait(host, {
        w: c.w,
        h: c.h,
        surface: "monitor",
        label: c.label,
      });
      const m = screens.find((s) => s.name === c.monitor);
      assert.deepEqual(
        status,
        { t: "status", ok: true, info: `monitor ${m.name} (${m.width}×${m.height})` },
        where,
      );
      await overlayOver(m);

      // On each monitor once, a horizontal stroke at its own height: on this monitor, and
      // nowhere on the others.
      if (stroked.has(m.name)) continue;
      stroked.add(m.name);
      const level = 0.25 + 0.1 * i;
      const shot = await strokeLands(host, `m${i}`, m, level);
      for (const other of screens.filter((s) => s !== m)) {
        assert.ok(
          !near(shot.at(...areaPoint(other, 0.5, level)), strokeBlue),
          `no stroke on ${other.name} (${where})`,
        );
      }
    }
  },
);
