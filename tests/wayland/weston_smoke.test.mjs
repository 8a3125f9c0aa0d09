// A smoke test on a real Wayland compositor: weston's headless backend with XWayland
// (tests/wayland/weston-session.sh). The program runs on XWayland: the overlay maps over the
// output, a click on it reaches the X11 window below, and a remote stroke reaches weston's
// composited output (read back with weston's screenshooter).
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import {
  geometry,
  hex,
  near,
  run,
  screenSize,
  start,
  waitFor,
  windowTitled,
} from "../e2e/harness.mjs";

// The composited output as RGB pixels, through weston's screenshooter.
function outputPixels() {
  const dir = mkdtempSync(path.join(tmpdir(), "zeb-weston-shot-"));
  execFileSync("weston-screenshooter", [], { cwd: dir, stdio: "ignore" });
  const [file] = readdirSync(dir).filter((f) => f.endsWith(".png"));
  const png = path.join(dir, file);
  const { width } = screenSize();
  const raw = execFileSync("convert", [png, "-depth", "8", "rgb:-"]);
  return { at: (x, y) => [...raw.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)] };
}

test("on weston with XWayland: the overlay covers the output, lets clicks through, shows strokes", async (t) => {
  assert.ok(process.env.WAYLAND_DISPLAY, "runs inside tests/wayland/weston-session.sh");
  const { width, height } = screenSize();

  // An X11 window under the overlay that reports the clicks it gets.
  const xev = spawn("xev", ["-name", "zeb-click-target", "-geometry", "400x300+300+200"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  t.after(() => xev.kill());
  let clicks = "";
  xev.stdout.on("data", (chunk) => (clicks += chunk));
  const target = await windowTitled("zeb-click-target");

  const host = start();
  t.after(() => host.stop());
  await host.waitForFrame((f) => f.t === "hello", "the hello frame");
  host.send({
    t: "share",
    share: { w: width, h: height, surface: "monitor", label: "screen:9:0" },
  });
  const status = await host.waitForFrame((f) => f.t === "status", "the status frame");
  assert.equal(status.ok, true, JSON.stringify(status));
  const overlay = await windowTitled("Quorvel Overlay");
  await waitFor(() => {
    const g = geometry(overlay);
    return g.viewable && g.x === 0 && g.y === 0 && g.width === width && g.height === height;
  }, "the overlay over the whole output");

  // A click inside the target, through the overlay.
  const box = geometry(target);
  const [cx, cy] = [box.x + Math.round(box.width / 2), box.y + Math.round(box.height / 2)];
  run("xdotool", ["mousemove", String(cx), String(cy), "click", "1"]);
  await waitFor(() => /ButtonPress/.test(clicks), "the click reaching the window below");

  // A remote stroke across the middle, held (no end) so it stays.
  const blue = hex("#2040ff");
  const y = 0.5;
  host.send({ t: "s", id: "w1", tool: "pen", color: "#2040ff", w: 0.02, pts: [[0.1, y]] });
  host.send({
    t: "p",
    id: "w1",
    pts: [
      [0.5, y],
      [0.9, y],
    ],
  });
  const onLine = [0.2, 0.5, 0.8].map((x) => [Math.round(width * x), Math.round(height * y)]);
  await waitFor(() => {
    const shot = outputPixels();
    return onLine.every(([x, py]) => near(shot.at(x, py), blue));
  }, "the stroke on weston's output");
  host.send({ t: "e", id: "w1" });
});
