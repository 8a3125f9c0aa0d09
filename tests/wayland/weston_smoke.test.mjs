// A smoke test on a real Wayland compositor: weston with XWayland (tests/wayland/run.sh). The
// program runs on XWayland: the overlay maps as large as the output and a remote stroke reaches
// weston's composited output in its place on the overlay (read back with weston's screenshooter).
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import {
  areaFrameShows,
  geometry,
  hex,
  near,
  screenShared,
  screenSize,
  waitFor,
} from "../e2e/harness.mjs";

// The composited output as RGB pixels, through weston's screenshooter.
function outputPixels() {
  const dir = mkdtempSync(path.join(tmpdir(), "zeb-weston-shot-"));
  execFileSync("weston-screenshooter", [], { cwd: dir, stdio: "ignore" });
  const [file] = readdirSync(dir).filter((f) => f.endsWith(".png"));
  const png = path.join(dir, file);
  const width = Number(execFileSync("identify", ["-format", "%w", png], { encoding: "utf8" }));
  const raw = execFileSync("convert", [png, "-depth", "8", "rgb:-"], { maxBuffer: 1 << 26 });
  rmSync(dir, { recursive: true });
  return { at: (x, y) => [...raw.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)] };
}

// Weston's views and their stacking, for a failure report (weston runs with --debug).
function sceneGraph() {
  try {
    return execFileSync("timeout", ["2", "weston-debug", "scene-graph"], { encoding: "utf8" });
  } catch (e) {
    return String(e.stdout ?? e.message);
  }
}

// The wait, with weston's scene graph added to its failure.
function withScene(wait) {
  return wait.catch((e) => {
    throw new Error(`${e.message}\nweston's scene graph:\n${sceneGraph()}`);
  });
}

// Where weston shows the overlay's content. Its view in the scene graph is XWayland's frame
// window, whose margins lie evenly around the content. The kiosk shell centres that frame on the
// output, and in some runs shows it 32 pixels further up and left (the content then starts at
// -32, -32): where a window goes on Wayland is the compositor's choice, not the program's.
function overlayOrigin(width, height) {
  const view = sceneGraph().match(
    /'Quorvel Overlay'.*\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)/,
  );
  if (!view) return null;
  const [x0, y0, x1, y1] = view.slice(1, 5).map(Number);
  return { x: x0 + (x1 - x0 - width) / 2, y: y0 + (y1 - y0 - height) / 2 };
}

test("on weston with XWayland: the overlay covers the output and shows strokes in place", async (t) => {
  assert.ok(process.env.OUTER_DISPLAY, "runs inside tests/wayland/weston-session.sh");
  const { width, height } = screenSize();

  const { host, overlay } = await screenShared(t, { label: "screen:9:0", helloOnly: true });
  // Its size as asked; where weston shows it is read from weston's scene graph.
  await waitFor(() => {
    const g = geometry(overlay);
    return g.viewable && g.width === width && g.height === height;
  }, "the overlay as large as the output");
  const origin = await waitFor(() => overlayOrigin(width, height), "the overlay in weston's scene");
  // The output's pixel at a point of the overlay.
  const at = (shot, x, y) => shot.at(origin.x + x, origin.y + y);

  // The page shows the shared area's blue frame once it has loaded; the stroke goes after it, so
  // that a slow first load (a busy machine, a new web process) is not taken for a lost stroke.
  // Its bottom edge is looked for, which stays on the output wherever the kiosk shell puts the
  // overlay.
  host.send({ t: "debug", ms: 60000 });
  await withScene(
    waitFor(
      () => {
        const shot = outputPixels();
        return areaFrameShows([138, 180, 248], { at: (x, y) => at(shot, 40 + x, height - y) });
      },
      "the overlay page loaded (its blue frame)",
      60000,
    ),
  );

  // A remote stroke across the middle, held (no end) so it stays.
  const blue = hex("#2040ff");
  // Above the middle: the kiosk shell centres the toolbar on the output. The stroke lies where
  // the share's coordinates put it only if the overlay's content is the output's size.
  const y = 0.3;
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
  let shot = null;
  await withScene(
    waitFor(() => {
      shot = outputPixels();
      return onLine.every(([x, py]) => near(at(shot, x, py), blue));
    }, "the stroke on weston's output").catch((e) => {
      const seen = onLine.map(([x, py]) => shot && at(shot, x, py));
      throw new Error(`${e.message}; seen on the line: ${JSON.stringify(seen)}`);
    }),
  );
  host.send({ t: "e", id: "w1" });
});
