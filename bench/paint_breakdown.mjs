// Where the time goes, for the real program on the current X display, as it runs by default and
// with the engine's compositing (ZEB_GPU=on):
//   - a peer's stroke, from its frame written to its pixels on the screen;
//   - the presenter's own ink, from the pointer motion (bench/ink_watch) to the pen's red on the
//     screen.
// The program runs with ZEB_PAINT_TRACE, which writes the time of each step to standard error
// (src/platform/linux/paint_trace.h); the pixel is watched by bench/pixel_watch or
// bench/ink_watch. Prints medians of each step's share.
// Prints figures and never fails a run. Run it through bench/run-overlay-bench.sh.
import { execFileSync, spawn } from "node:child_process";
import {
  INK_PROBE_X,
  frame,
  inkDrags,
  now,
  origin,
  overlay,
  pixelWatcher,
  rowStroke,
  sleep,
} from "./bench_support.mjs";

const STROKES = 20;
const INK_DRAGS = 16;
const W = Number(process.env.BENCH_WIDTH);
const H = Number(process.env.BENCH_HEIGHT);

function launch(env) {
  const child = spawn(overlay, [origin], {
    stdio: ["pipe", "pipe", "pipe"],
    env: { ...process.env, ...env, ZEB_PAINT_TRACE: "1" },
  });
  const run = { child, steps: [], out: "" };
  child.stdout.on("data", (chunk) => (run.out += chunk.toString("latin1")));
  let text = "";
  child.stderr.on("data", (chunk) => {
    text += chunk;
    let nl;
    while ((nl = text.indexOf("\n")) >= 0) {
      const m = text.slice(0, nl).match(/^zeb-paint-trace (\S+) (\S+) ([\d.]+)(?: (-?\d+))?$/);
      text = text.slice(nl + 1);
      // The backing store does not know its view: during these runs only the overlay's changes.
      if (m && (m[2] === "overlay" || m[2] === "*"))
        run.steps.push({
          step: m[1],
          at: Number(m[3]),
          value: m[4] === undefined ? null : Number(m[4]),
        });
    }
  });
  run.send = (message) => child.stdin.write(frame(message));
  run.until = async (test, timeoutMs) => {
    for (const end = now() + timeoutMs; now() < end; await sleep(20)) if (test()) return true;
    return false;
  };
  run.stop = async () => {
    child.stdin.end();
    const killer = setTimeout(() => child.kill("SIGKILL"), 5000);
    await new Promise((resolve) => child.on("exit", resolve));
    clearTimeout(killer);
  };
  return run;
}

// The time of the first step of that name at or after `from` that `keep` accepts, or null.
function firstStep(steps, name, from, keep = () => true) {
  if (from === null) return null;
  return steps.find((s) => s.step === name && s.at >= from && keep(s))?.at ?? null;
}

// The page's clock counts whole milliseconds, and its steps read up to about 1.5 ms early; two
// of its steps in one millisecond may come out a few microseconds apart either way, as each is
// converted on its own.
const PAGE_CLOCK_MS = 2;
const CONVERSION_MS = 0.01;

// A peer's stroke: "draw" is the first paint after the page has drawn it.
function strokeSteps(steps, t0) {
  const evalAt = firstStep(steps, "eval", t0);
  const apply = firstStep(steps, "apply", evalAt === null ? null : evalAt - PAGE_CLOCK_MS);
  const drawn = firstStep(steps, "drawn", apply === null ? null : apply - CONVERSION_MS);
  const draw = firstStep(steps, "draw", drawn);
  return { evalAt, apply, drawn, draw };
}

// The presenter's ink at the probe point: the first motion at or past it in the program and in
// the page, the page's painting after that, the update of the backing store (painted in
// software), and the view's paint.
function inkSteps(steps, t0) {
  const reaches = (s) => s.value >= INK_PROBE_X;
  const input = firstStep(steps, "input", t0 - 1, reaches);
  const move = firstStep(steps, "move", input === null ? null : input - PAGE_CLOCK_MS, reaches);
  const drawn = firstStep(steps, "drawn", move === null ? null : move - CONVERSION_MS);
  const store = firstStep(steps, "store", drawn);
  const draw = firstStep(steps, "draw", store ?? drawn);
  return { input, move, drawn, store, draw };
}

const finite = (values) => values.filter(Number.isFinite).sort((a, b) => a - b);
const median = (values) => {
  const v = finite(values);
  return v.length ? v[Math.ceil(v.length / 2) - 1] : NaN;
};
const mean = (values) => {
  const v = finite(values);
  return v.length ? v.reduce((a, b) => a + b, 0) / v.length : NaN;
};
// Each row's time from step a to step b, where both were seen.
const gaps = (rows, a, b) => rows.map((r) => (r[a] !== null && r[b] !== null ? r[b] - r[a] : NaN));

async function started(env) {
  const run = launch(env);
  await run.until(() => run.out.includes('"hello"'), 20000);
  await sleep(3000);
  run.send({ t: "share", share: { w: W, h: H, surface: "monitor", label: "screen:-1:0" } });
  await run.until(() => run.out.includes('"status"'), 20000);
  await sleep(3000);
  return run;
}

async function measureStrokes(env) {
  const run = await started(env);
  const watch = pixelWatcher();
  const rows = [];
  for (let n = 0; n < STROKES; n++) {
    const y = 0.1 + (0.8 * n) / STROKES;
    const { seen } = await watch.arm(W * 0.5, H * y, 3000);
    const t0 = now();
    run.send(rowStroke(`k${n}`, y));
    run.send({ t: "e", id: `k${n}` });
    const pixel = await seen;
    await sleep(150);
    rows.push({ t0, pixel, ...strokeSteps(run.steps, t0) });
  }
  watch.close();
  await run.stop();
  return {
    read: gaps(rows, "t0", "evalAt"),
    apply: gaps(rows, "evalAt", "apply"),
    drawn: gaps(rows, "apply", "drawn"),
    paint: gaps(rows, "drawn", "draw"),
    screen: gaps(rows, "draw", "pixel"),
    total: gaps(rows, "t0", "pixel"),
    complete: rows.filter((r) => r.draw !== null && r.pixel !== null).length,
    of: STROKES,
  };
}

// The presenter's drawing is turned on with the toggle shortcut, as a user does.
async function measureInk(env) {
  const run = await started(env);
  execFileSync("xdotool", ["key", "ctrl+alt+d"]);
  await sleep(1500);
  const drags = await inkDrags(INK_DRAGS);
  execFileSync("xdotool", ["key", "ctrl+alt+d"]);
  await sleep(500);
  await run.stop();
  const rows = drags.map(({ lag, reachedAt }) => {
    const steps = inkSteps(run.steps, reachedAt);
    return { t0: reachedAt, pixel: reachedAt + lag, ...steps, stored: steps.store ?? steps.drawn };
  });
  return {
    input: gaps(rows, "t0", "input"),
    move: gaps(rows, "input", "move"),
    drawn: gaps(rows, "move", "drawn"),
    store: gaps(rows, "drawn", "store"),
    draw: gaps(rows, "stored", "draw"),
    screen: gaps(rows, "draw", "pixel"),
    total: gaps(rows, "t0", "pixel"),
    complete: rows.filter((r) => r.draw !== null).length,
    of: INK_DRAGS,
  };
}

const fmt = (v) => (Number.isFinite(v) ? `${v.toFixed(1)} ms` : "n/a");
// Medians, and where asked the means too: the waits for a frame make some steps take either
// almost nothing or most of a frame, and only the means roughly add up to the total's.
function table(title, results, lines, withMeans = false) {
  const cell = (values) =>
    withMeans ? `${fmt(median(values))} (mean ${fmt(mean(values))})` : fmt(median(values));
  console.log(`\n### ${title}, ${W}×${H}\n`);
  console.log(`| step | ${results.map(([name]) => name).join(" | ")} |`);
  console.log(`|---|${results.map(() => "---").join("|")}|`);
  for (const [label, key] of lines)
    console.log(`| ${label} | ${results.map(([, r]) => cell(r[key])).join(" | ")} |`);
  console.log(
    `\n(with every step seen: ${results.map(([n, r]) => `${n} ${r.complete}/${r.of}`).join(", ")})`,
  );
}

const renderings = [
  ["zeb-overlay", {}],
  ["zeb-overlay, ZEB_GPU=off", { ZEB_GPU: "off" }],
  ["zeb-overlay, ZEB_GPU=on", { ZEB_GPU: "on" }],
];
const strokes = [];
for (const [name, env] of renderings.slice(0, 2)) strokes.push([name, await measureStrokes(env)]);
table(`Where a stroke's time goes (medians of ${STROKES})`, strokes, [
  ["frame written → the shell hands the script to the web view (host read, dispatch)", "read"],
  ["→ the page's zebApply (script delivered to the web process)", "apply"],
  ["→ the page has painted the canvas (its animation frame)", "drawn"],
  ["→ the web view has painted into the window (web process paint, UI process)", "paint"],
  ["→ the pixel on the screen (X server, compositing manager)", "screen"],
  ["frame written → pixel", "total"],
]);
const ink = [];
for (const [name, env] of [renderings[0], renderings[2]]) ink.push([name, await measureInk(env)]);
table(
  `Where the presenter's own ink's time goes (medians of ${INK_DRAGS} drags)`,
  ink,
  [
    ["pointer motion sent → the web view gets it (X server, the toolkit's frame clock)", "input"],
    ["→ the page's pointermove (event sent to the web process)", "move"],
    ["→ the page has painted the canvas", "drawn"],
    ["→ the update reaches the view's backing store (web process paint; software only)", "store"],
    ["→ the web view has painted into the window (the toolkit's frame clock)", "draw"],
    ["→ the ink on the screen (X server, compositing manager)", "screen"],
    ["pointer motion sent → ink on screen", "total"],
  ],
  true,
);
