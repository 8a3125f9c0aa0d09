// Times Scene.draw in headless Chromium: 500 pen strokes of 200 points on a 1920 × 1080
// canvas, in the situations a frame meets, beside the floor of stroking the same points
// once as one plain path.
// Prints medians; it never fails on time. Run: node bench/scene_draw.mjs
import { readFileSync } from "node:fs";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGS } from "../tests/chromium.mjs";

const W = 1920;
const H = 1080;
const STROKES = 500;
const POINTS = 200;
const WARMUP = 5;
const FRAMES = 21;
const GOAL_MS = 8;

// Runs in the page. Every frame ends with a one-pixel read so that the canvas has
// really been painted before the clock stops.
function measure({ W, H, STROKES, POINTS, WARMUP, FRAMES }) {
  let seed = 12345;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const colors = ["#ff3b30", "#ffcc00", "#34c759", "#0a84ff", "#bf5af2", "#ffffff"];
  const walks = [];
  for (let s = 0; s < STROKES; s++) {
    let x = random();
    let y = random();
    const pts = [];
    for (let i = 0; i < POINTS; i++) {
      x = Math.min(1, Math.max(0, x + (random() - 0.5) * 0.01));
      y = Math.min(1, Math.max(0, y + (random() - 0.5) * 0.01));
      pts.push([Math.round(x * 10000) / 10000, Math.round(y * 10000) / 10000]);
    }
    walks.push(pts);
  }
  const sceneOf = (endLast) => {
    const scene = globalThis.__zebDraw.createScene();
    walks.forEach((pts, s) => {
      scene.apply(
        { t: "s", id: "b" + s, tool: "pen", color: colors[s % colors.length], w: 0.006, pts },
        0,
      );
      if (endLast || s < STROKES - 1) scene.apply({ t: "e", id: "b" + s }, 0);
    });
    return scene;
  };
  const finished = sceneOf(true);
  const live = sceneOf(false);
  const canvas = document.getElementById("c");
  canvas.width = W;
  canvas.height = H;
  const ctx = canvas.getContext("2d");
  const sceneFrame = (scene, t) => () => {
    ctx.clearRect(0, 0, W, H);
    scene.draw(ctx, W, H, t);
  };
  const lastPoint = (id) => [walks[id].at(-1)];

  const cases = {
    // Nothing changed since the last frame: the finished strokes come from the layer.
    steady: sceneFrame(finished, 0),
    // Someone is drawing the newest stroke: one point more every frame.
    live: () => {
      live.apply({ t: "p", id: "b" + (STROKES - 1), pts: lastPoint(STROKES - 1) }, 0);
      sceneFrame(live, 0)();
    },
    // The oldest stroke changed: every stroke is painted again.
    repaint: () => {
      finished.apply({ t: "p", id: "b0", pts: lastPoint(0) }, 0);
      sceneFrame(finished, 0)();
    },
    // Half-way through the fade every stroke is painted at its opacity.
    fading: sceneFrame(finished, 2750),
    // The floor: the same points stroked once as one plain path.
    floor: () => {
      ctx.clearRect(0, 0, W, H);
      ctx.beginPath();
      for (const pts of walks) {
        ctx.moveTo(pts[0][0] * W, pts[0][1] * H);
        for (let i = 1; i < pts.length; i++) ctx.lineTo(pts[i][0] * W, pts[i][1] * H);
      }
      ctx.lineWidth = 0.006 * H;
      ctx.strokeStyle = "#ff3b30";
      ctx.stroke();
    },
  };
  const time = (frame) => {
    const t0 = performance.now();
    frame();
    ctx.getImageData(0, 0, 1, 1);
    return performance.now() - t0;
  };
  const results = Object.fromEntries(Object.keys(cases).map((k) => [k, []]));
  for (let i = 0; i < WARMUP + FRAMES; i++) {
    for (const [name, frame] of Object.entries(cases)) {
      const ms = time(frame);
      if (i >= WARMUP) results[name].push(ms);
    }
  }
  return results;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: CHROMIUM_ARGS });
try {
  const page = await browser.newPage({ viewport: { width: W, height: H }, deviceScaleFactor: 1 });
  await page.setContent('<canvas id="c"></canvas>');
  await page.addScriptTag({
    content: readFileSync(new URL("../ui/draw.js", import.meta.url), "utf8"),
  });
  const results = await page.evaluate(measure, { W, H, STROKES, POINTS, WARMUP, FRAMES });
  const m = Object.fromEntries(Object.entries(results).map(([k, v]) => [k, median(v)]));
  console.log(
    `Scene.draw, ${STROKES} strokes x ${POINTS} points, ${W}x${H}, ms/frame, median of ${FRAMES} (goal < ${GOAL_MS}):`,
  );
  const rows = [
    ["steady (nothing changed)", m.steady],
    ["live (newest stroke growing)", m.live],
    ["repaint (oldest stroke changed)", m.repaint],
    ["fading (opacity 0.5)", m.fading],
    ["floor (one plain path, stroked once)", m.floor],
  ];
  for (const [name, ms] of rows)
    console.log(
      `  ${name.padEnd(38)} ${ms.toFixed(2).padStart(9)}   x${(ms / m.floor).toFixed(3)} of floor`,
    );
} finally {
  await browser.close();
}
