// Where the time of a stroke goes, from the frame written to its pixels on the screen, for the
// real program as it runs by default and painting in software (ZEB_GPU=off), on the current X
// display. The program runs with ZEB_PAINT_TRACE, which writes the time of each step to standard
// error; the pixel is watched by bench/pixel_watch. Prints medians of each step's share.
// Prints figures and never fails a run. Run it through bench/run-overlay-bench.sh.
import { spawn } from "node:child_process";
import { frame, now, origin, overlay, pixelWatcher, rowStroke, sleep } from "./bench_support.mjs";

const STROKES = 20;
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
      const m = text.slice(0, nl).match(/^zeb-paint-trace (\S+) (\S+) ([\d.]+)$/);
      text = text.slice(nl + 1);
      if (m && m[2] === "overlay") run.steps.push({ step: m[1], at: Number(m[3]) });
    }
  });
  run.send = (message) => child.stdin.write(frame(message));
  run.until = async (test, timeoutMs) => {
    for (const end = now() + timeoutMs; now() < end; await sleep(20)) if (test()) return true;
    return false;
  };
  return run;
}

// The first step of each kind after t0; "draw" is the first paint after the page's frame.
function stepsOf(steps, t0) {
  const after = steps.filter((s) => s.at >= t0);
  const first = (name, from) => after.find((s) => s.step === name && s.at >= from)?.at ?? null;
  const evalAt = first("eval", t0);
  const apply = evalAt === null ? null : first("apply", evalAt - 1);
  const frameAt = apply === null ? null : first("frame", apply);
  const draw = frameAt === null ? null : first("draw", frameAt);
  return { evalAt, apply, frameAt, draw };
}

const median = (values) => {
  const v = values.filter(Number.isFinite).sort((a, b) => a - b);
  return v.length ? v[Math.ceil(v.length / 2) - 1] : NaN;
};

async function measure(env) {
  const run = launch(env);
  await run.until(() => run.out.includes('"hello"'), 20000);
  await sleep(3000);
  run.send({ t: "share", share: { w: W, h: H, surface: "monitor", label: "screen:-1:0" } });
  await run.until(() => run.out.includes('"status"'), 20000);
  await sleep(3000);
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
    rows.push({ t0, pixel, ...stepsOf(run.steps, t0) });
  }
  watch.close();
  run.child.stdin.end();
  const killer = setTimeout(() => run.child.kill("SIGKILL"), 5000);
  await new Promise((resolve) => run.child.on("exit", resolve));
  clearTimeout(killer);
  const gap = (a, b) =>
    median(rows.map((r) => (r[a] !== null && r[b] !== null ? r[b] - r[a] : NaN)));
  return {
    read: gap("t0", "evalAt"),
    apply: gap("evalAt", "apply"),
    frame: gap("apply", "frameAt"),
    paint: gap("frameAt", "draw"),
    screen: gap("draw", "pixel"),
    total: gap("t0", "pixel"),
    complete: rows.filter((r) => r.draw !== null && r.pixel !== null).length,
  };
}

const fmt = (v) => (Number.isFinite(v) ? `${v.toFixed(1)} ms` : "n/a");
const results = [
  ["zeb-overlay", await measure({})],
  ["zeb-overlay, ZEB_GPU=off", await measure({ ZEB_GPU: "off" })],
];
console.log(`\n### Where a stroke's time goes, ${W}×${H} (medians of ${STROKES})\n`);
console.log(`| step | ${results.map(([name]) => name).join(" | ")} |`);
console.log(`|---|${results.map(() => "---").join("|")}|`);
const line = (label, key) =>
  console.log(`| ${label} | ${results.map(([, r]) => fmt(r[key])).join(" | ")} |`);
line("frame written → the shell hands the script to the web view (host read, dispatch)", "read");
line("→ the page's zebApply (script delivered to the web process)", "apply");
line("→ the page's animation frame has drawn the canvas", "frame");
line("→ the web view has painted into the window (web process paint, UI process)", "paint");
line("→ the pixel on the screen (X server, compositing manager)", "screen");
line("frame written → pixel", "total");
console.log(
  `\n(strokes with every step seen: ${results.map(([n, r]) => `${n} ${r.complete}/${STROKES}`).join(", ")})`,
);
