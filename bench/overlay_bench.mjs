// The real program as a user's screen sees it, in both renderings: painted in software
// (ZEB_GPU=off, the default without a GPU) and with the engine's accelerated compositing
// (ZEB_GPU=on), beside the floor of the same display stack (a plain GTK/cairo window,
// bench/floor_window), in one run on the current X display:
//   - a stroke frame written -> its pixels on the screen (median, p99), and the same while the
//     presenter's drawing mode is on (the toggle shortcut pressed, as a user does);
//   - "p" frames streamed at 200/s and then at 400/s, 10 s each -> the frame that reaches a probe
//     point -> its pixel (median, and the lag in the first 3 s against the last 3 s);
//   - memory: PSS of the whole process tree after a monitor share and 20 strokes, and 5 s after
//     the hello before any share; each also counted within the tree (treePssMiB);
//   - start -> hello frame (median);
//   - a share -> the area frame on the screen: the first share sent right after the hello, the
//     first share sent 5 s after it, and a later share (median);
//   - the presenter's own ink: the pointer dragged with button 1 while drawing is on -> the pen's
//     red under the motion on the screen (median), beside bench/ink_floor, a plain window that
//     draws along the pointer;
//   - which GL libraries (Mesa, LLVM) the process tree maps after the share;
//   - CPU ticks of the process tree in 10 s before any share, and with the empty overlay shown:
//     in the 10 s from 9.5 s after the last frame, which would hold a clean-up 10 s after the
//     last activity, and in the 10 s after.
// Prints figures and never fails a run. Run it through bench/run-overlay-bench.sh.
// Environment: ZEB_OVERLAY, ZEB_FLOOR, ZEB_PIXEL_WATCH, ZEB_INK_FLOOR and ZEB_INK_WATCH name the
// programs; ZEB_OVERLAY_BEFORE
// names another build of the program, measured in both renderings beside this one.
import { execFileSync, spawn } from "node:child_process";
import { closeSync, openSync, readFileSync, readSync, readdirSync } from "node:fs";
import path from "node:path";
import {
  BLUE,
  frame,
  inkDrags,
  now,
  origin,
  overlay,
  pixelWatcher,
  root,
  rowStroke,
  sleep,
} from "./bench_support.mjs";

const before = process.env.ZEB_OVERLAY_BEFORE;
const programs = [
  ["zeb-overlay, ZEB_GPU=off (software)", overlay, { ZEB_GPU: "off" }],
  ...(before ? [["before, ZEB_GPU=off (software)", before, { ZEB_GPU: "off" }]] : []),
  ["zeb-overlay, ZEB_GPU=on (compositing)", overlay, { ZEB_GPU: "on" }],
  ...(before ? [["before, ZEB_GPU=on (compositing)", before, { ZEB_GPU: "on" }]] : []),
  [
    "plain GTK/cairo window",
    process.env.ZEB_FLOOR ?? path.join(root, "build/bench/floor_window"),
    {},
  ],
];
const STROKES = 40;
const HELLO_RUNS = 10;
const SHARE_RUNS = 3;
const INK_DRAGS = 8;
const inkFloor = process.env.ZEB_INK_FLOOR ?? path.join(root, "build/bench/ink_floor");

function percentile(values, p) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}
const median = (values) => percentile(values, 50);

function statFields(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  return stat.slice(stat.lastIndexOf(")") + 2).split(" ");
}

// The process and all its descendants (the web engine's helper processes).
function processTree(rootPid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const parent = Number(statFields(entry)[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const tree = [rootPid];
  for (let i = 0; i < tree.length; i++) tree.push(...(children.get(tree[i]) ?? []));
  return tree;
}

function cpuTicks(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const f = statFields(pid);
      total += Number(f[11]) + Number(f[12]); // utime + stime
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

function pssMiB(pids) {
  let total = 0;
  const byName = {};
  for (const pid of pids) {
    try {
      const name = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      const kb = Number(
        readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+)/m)[1],
      );
      total += kb;
      byName[name] = (byName[name] ?? 0) + kb;
    } catch {
      // gone meanwhile
    }
  }
  const parts = Object.entries(byName).map(([name, kb]) => `${name} ${(kb / 1024).toFixed(0)}`);
  return { total: total / 1024, parts: parts.join(", ") };
}

const PAGE_MAP_CHUNK = 1 << 16;

// The physical pages a process has in memory: the frame numbers of the resident pages of its
// mappings, read from its page map (root only sees them).
function residentFrames(pid) {
  const frames = [];
  const map = openSync(`/proc/${pid}/pagemap`, "r");
  try {
    let range = null;
    for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
      const head = line.match(/^([0-9a-f]+)-([0-9a-f]+) /);
      if (head) range = [parseInt(head[1], 16) / 4096, parseInt(head[2], 16) / 4096];
      else if (range && /^Rss:\s+[1-9]/.test(line)) {
        for (let page = range[0]; page < range[1]; page += PAGE_MAP_CHUNK) {
          const entries = Buffer.alloc(Math.min(PAGE_MAP_CHUNK, range[1] - page) * 8);
          readSync(map, entries, 0, entries.length, page * 8);
          for (let at = 0; at < entries.length; at += 8) {
            const high = entries.readUInt32LE(at + 4);
            // Bit 63: present; bits 0-54: the frame number, which reads 0 without the right.
            if (!(high & 0x80000000)) continue;
            const frame = (high & 0x7fffff) * 2 ** 32 + entries.readUInt32LE(at);
            if (frame === 0) throw new Error("the page map hides the frame numbers");
            frames.push(frame);
          }
        }
      }
    }
  } finally {
    closeSync(map);
  }
  return frames;
}

// PSS counted within the process tree: each page is shared out among the tree's processes that
// map it, not among every process of the machine. On a machine where other programs map the
// same libraries (other WebKit programs), the plain PSS of the tree falls by tens of MiB while
// they run; this figure does not move with them. Pages shared with the X server (the windows'
// shared-memory images) count whole. Null where the page maps cannot be read.
function treePssMiB(pids) {
  try {
    const perProcess = pids.map((pid) => {
      try {
        return residentFrames(pid);
      } catch (error) {
        if (error.code === "ENOENT" || error.code === "ESRCH") return [];
        throw error;
      }
    });
    const mappers = new Map();
    for (const frames of perProcess) {
      for (const frame of frames) mappers.set(frame, (mappers.get(frame) ?? 0) + 1);
    }
    let pages = 0;
    for (const frames of perProcess) for (const frame of frames) pages += 1 / mappers.get(frame);
    return (pages * 4096) / 2 ** 20;
  } catch {
    return null;
  }
}

// One run of a program with native-messaging pipes; frames are timestamped as they arrive.
function launch(program, env) {
  const child = spawn(program, [origin], {
    stdio: ["pipe", "pipe", "ignore"],
    env: { ...process.env, ...env },
  });
  const run = { child, frames: [], waiters: [] };
  let raw = Buffer.alloc(0);
  child.stdin.on("error", () => {});
  child.stdout.on("data", (chunk) => {
    const at = now();
    raw = Buffer.concat([raw, chunk]);
    while (raw.length >= 4 && raw.length >= 4 + raw.readUInt32LE(0)) {
      const end = 4 + raw.readUInt32LE(0);
      run.frames.push({ at, frame: JSON.parse(raw.subarray(4, end).toString("utf8")) });
      raw = raw.subarray(end);
    }
    run.waiters = run.waiters.filter((w) => !w());
  });
  run.exited = new Promise((resolve) => child.on("exit", resolve));
  run.send = (message) => child.stdin.write(frame(message));
  run.frame = (type, timeoutMs = 20000) =>
    new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no ${type} frame`)), timeoutMs);
      const check = () => {
        const found = run.frames.find((f) => f.frame.t === type);
        if (found) {
          clearTimeout(timer);
          resolve(found.at);
        }
        return Boolean(found);
      };
      if (!check()) run.waiters.push(check);
    });
  run.stop = () => {
    child.stdin.end();
    const killer = setTimeout(() => child.kill("SIGKILL"), 5000);
    return run.exited.then(() => clearTimeout(killer));
  };
  return run;
}

// Start -> hello of each program, taking turns, so that no program alone meets a display that is
// still settling or a machine that is busier for a while.
async function startToHello() {
  const times = programs.map(() => []);
  for (let i = 0; i < HELLO_RUNS; i++) {
    for (const [n, [, program, env]] of programs.entries()) {
      const t0 = now();
      const run = launch(program, env);
      times[n].push((await run.frame("hello")) - t0);
      await run.stop();
    }
  }
  return times;
}

// The area frame's colour (its diagnostic blue over the desktop) and a point of it on the left
// edge in the middle of a dash: the frame is stroked clockwise from the top-left corner, 4 px
// wide, dashed 18/12.
const FRAME_COLOUR = "89afed";
function framePoint(W, H) {
  const leftFrom = 2 * (W - 4) + (H - 4);
  let y = Math.round(H / 2);
  while ((leftFrom + (H - 2 - y)) % 30 !== 9) y++;
  return [1, y];
}

const monitorShare = (W, H, label) => ({
  t: "share",
  share: { w: W, h: H, surface: "monitor", label },
});

// A share sent now -> the area frame on the screen, in ms (null when it did not show).
async function shareToFrame(run, watcher, W, H, label) {
  const [x, y] = framePoint(W, H);
  const { seen } = await watcher.arm(x, y, 10000, FRAME_COLOUR, 30);
  const t0 = now();
  run.send(monitorShare(W, H, label));
  const at = await seen;
  return at === null ? null : at - t0;
}

// The first share right after the hello and 5 s after it, each followed 3.5 s later (the frame
// shows for 2.5 s) by a later share, each program in turn.
async function shareTimes(W, H) {
  const times = programs.map(() => ({ cold: [], later: [], again: [] }));
  const watcher = pixelWatcher();
  for (let i = 0; i < SHARE_RUNS; i++) {
    for (const wait of [0, 5000]) {
      for (const [n, [, program, env]] of programs.entries()) {
        const run = launch(program, env);
        await run.frame("hello");
        await sleep(wait);
        const first = await shareToFrame(run, watcher, W, H, "screen:-1:0");
        times[n][wait ? "later" : "cold"].push(first);
        await sleep(3500);
        times[n].again.push(await shareToFrame(run, watcher, W, H, "screen:-1:1"));
        await run.stop();
      }
    }
  }
  watcher.close();
  return times;
}

const inkLags = async () => (await inkDrags(INK_DRAGS)).map((drag) => drag.lag);

// The presenter's ink with drawing turned on by the toggle shortcut, as a user does.
async function presenterInk(run) {
  run.send({ t: "clear" });
  execFileSync("xdotool", ["key", "ctrl+alt+d"]);
  await sleep(1500);
  const times = await inkLags();
  execFileSync("xdotool", ["key", "ctrl+alt+d"]);
  await sleep(500);
  return times;
}

async function floorInk() {
  const floorWindow = spawn(inkFloor, [], { stdio: "ignore" });
  await sleep(1500);
  const times = await inkLags();
  floorWindow.kill();
  await new Promise((resolve) => floorWindow.on("exit", resolve));
  return times;
}

// The GL libraries (Mesa's drivers, LLVM) that the processes map, by process name.
function glMapped(pids) {
  const found = new Set();
  for (const pid of pids) {
    try {
      const name = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      for (const lib of readFileSync(`/proc/${pid}/maps`, "utf8").match(
        /[^/\s]*(libLLVM|_dri\.so|libgallium|libEGL_mesa|libGLX_mesa)[^/\s]*$/gm,
      ) ?? []) {
        found.add(`${lib} in ${name}`);
      }
    } catch {
      // gone meanwhile
    }
  }
  return [...found].sort();
}

async function idleTicks(run) {
  const pids = processTree(run.child.pid);
  const before = cpuTicks(pids);
  await sleep(10000);
  return cpuTicks(processTree(run.child.pid)) - before;
}

// Whole strokes, each in one "s" frame, on rows of their own; onTwentieth runs after the 20th.
async function strokeLatency(run, watcher, W, H, prefix, onTwentieth = async () => {}) {
  const times = [];
  for (let n = 0; n < STROKES; n++) {
    const y = 0.08 + (0.84 * n) / STROKES;
    const { seen } = await watcher.arm(W * 0.5, H * y, 3000);
    const t0 = now();
    run.send(rowStroke(`${prefix}${n}`, y));
    run.send({ t: "e", id: `${prefix}${n}` });
    const at = await seen;
    if (at !== null) times.push(at - t0);
    if (n === 19) await onTwentieth();
    await sleep(150);
  }
  return times;
}

// The same strokes on an empty screen while the presenter's drawing mode is on: the toggle
// shortcut, pressed before and after.
async function drawingStrokeLatency(run, watcher, W, H) {
  run.send({ t: "clear" });
  execFileSync("xdotool", ["key", "ctrl+alt+d"]);
  await sleep(1500);
  const times = await strokeLatency(run, watcher, W, H, "d");
  execFileSync("xdotool", ["key", "ctrl+alt+d"]);
  return times;
}

// "p" frames at `rate` per second for 10 s: rows of strokes from x 0.1 to 0.9 in 200 frames each.
// On each row the probe point is x 0.5; the frame that reaches it is the first whose round cap
// covers it.
async function streamLatency(run, watcher, W, H, rate) {
  const w = 0.02;
  const reach = 0.5 - (w * H) / 2 / W;
  const rows = (10 * rate) / 200;
  const lags = [];
  const start = now();
  let k = 0;
  for (let row = 0; row < rows; row++) {
    const y = 0.1 + (0.8 * row) / rows;
    const id = `q${rate}-${row}`;
    const { seen } = await watcher.arm(W * 0.5, H * y, 5000);
    run.send({ t: "s", id, tool: "pen", color: `#${BLUE}`, w, pts: [[0.1, y]] });
    let reachedAt = null;
    for (let i = 1; i <= 200; i++) {
      const x = Math.round((0.1 + 0.004 * i) * 10000) / 10000;
      const due = start + (1000 / rate) * ++k;
      const wait = due - now();
      if (wait > 1) await sleep(wait);
      run.send({ t: "p", id, pts: [[x, y]] });
      if (reachedAt === null && x >= reach) reachedAt = now();
    }
    run.send({ t: "e", id });
    const sent = reachedAt - start;
    seen.then((at) => lags.push({ row, sent, lag: at === null ? null : at - reachedAt }));
  }
  const seconds = (now() - start) / 1000;
  await sleep(5500);
  return { lags: lags.sort((a, b) => a.row - b.row), seconds };
}

async function measure(name, program, env, W, H, drawable) {
  const result = { name };
  const run = launch(program, env);
  await run.frame("hello");
  // Idle means after the start-up work that follows the hello (the windows' icons; in builds
  // that start the web engine after the hello, the engine and its process).
  await sleep(5000);
  result.ticksBeforeShare = await idleTicks(run);
  result.pssBeforeShare = pssMiB(processTree(run.child.pid));
  result.treePssBeforeShare = treePssMiB(processTree(run.child.pid));
  run.send(monitorShare(W, H, "screen:-1:0"));
  await run.frame("status");
  await sleep(3000);
  const watcher = pixelWatcher();
  result.stroke = await strokeLatency(run, watcher, W, H, "b", async () => {
    result.pss = pssMiB(processTree(run.child.pid));
    result.treePss = treePssMiB(processTree(run.child.pid));
    result.gl = glMapped(processTree(run.child.pid));
  });
  result.drawingStroke = drawable ? await drawingStrokeLatency(run, watcher, W, H) : [];
  result.ink = drawable ? await presenterInk(run) : await floorInk();
  // Rows of the stream must start on an empty screen: the drawing fades after 3.5 s, and the
  // floor, which keeps its strokes, is cleared.
  run.send({ t: "clear" });
  await sleep(4000);
  result.stream = await streamLatency(run, watcher, W, H, 200);
  run.send({ t: "clear" });
  await sleep(4000);
  result.fastStream = await streamLatency(run, watcher, W, H, 400);
  watcher.close();
  await sleep(4000);
  result.ticksShown = await idleTicks(run);
  result.ticksSettled = await idleTicks(run);
  await run.stop();
  return result;
}

function screenSize() {
  const W = Number(process.env.BENCH_WIDTH);
  const H = Number(process.env.BENCH_HEIGHT);
  if (!(W > 0 && H > 0)) throw new Error("BENCH_WIDTH and BENCH_HEIGHT give the screen size");
  return [W, H];
}

const fmt = (v, unit = " ms") => (Number.isFinite(v) ? `${v.toFixed(0)}${unit}` : "n/a");
const ratio = (a, b) =>
  Number.isFinite(a) && Number.isFinite(b) && b > 0 ? `${(a / b).toFixed(1)}×` : "—";

// The lag over the whole stream, and in its first 3 s against its last 3 s: a lag that grows
// means the program falls behind the stream.
function streamFigures(stream) {
  const seen = stream.lags.filter((l) => l.lag !== null);
  const lagsWithin = (keep) => seen.filter(keep).map((l) => l.lag);
  const early = median(lagsWithin((l) => l.sent < 3000));
  const late = median(lagsWithin((l) => l.sent > stream.seconds * 1000 - 3000));
  return { median: median(seen.map((l) => l.lag)), early, late, seen: seen.length };
}

const [W, H] = screenSize();
const helloTimes = await startToHello();
const share = await shareTimes(W, H);
const results = [];
for (const [n, [name, program, env]] of programs.entries()) {
  const drawable = n < programs.length - 1;
  results.push({
    ...(await measure(name, program, env, W, H, drawable)),
    hello: helloTimes[n],
    share: share[n],
  });
}
const floor = results[results.length - 1];
const figures = results.map((r) => ({
  strokeMedian: median(r.stroke),
  strokeP99: percentile(r.stroke, 99),
  drawingStrokeMedian: median(r.drawingStroke),
  stream: streamFigures(r.stream),
  fastStream: streamFigures(r.fastStream),
  pss: r.pss.total,
  pssBeforeShare: r.pssBeforeShare.total,
  treePss: r.treePss ?? NaN,
  treePssBeforeShare: r.treePssBeforeShare ?? NaN,
  hello: median(r.hello),
  shareCold: median(r.share.cold.filter((v) => v !== null)),
  shareLater: median(r.share.later.filter((v) => v !== null)),
  shareAgain: median(r.share.again.filter((v) => v !== null)),
  ink: median(r.ink),
}));
const f = figures[figures.length - 1];
const cells = (value, floorValue, unit) =>
  figures
    .slice(0, -1)
    .map((g) => `${fmt(value(g), unit)} (${ratio(value(g), floorValue)})`)
    .join(" | ");

console.log(`\n## ${W}×${H}\n`);
console.log(`| figure | ${results.map((r) => r.name).join(" | ")} |`);
console.log(`|---|${results.map(() => "---").join("|")}|`);
console.log(
  `| stroke frame → pixel, median | ${cells((g) => g.strokeMedian, f.strokeMedian)} | ${fmt(f.strokeMedian)} |`,
);
console.log(
  `| stroke frame → pixel, p99 of ${STROKES} | ${cells((g) => g.strokeP99, f.strokeP99)} | ${fmt(f.strokeP99)} |`,
);
console.log(
  `| the same while drawing is on, median (the plain window has no drawing mode) | ${cells((g) => g.drawingStrokeMedian, f.strokeMedian)} | — |`,
);
console.log(
  `| \`p\` frames at 200/s: frame reaching the probe → pixel, median | ${cells((g) => g.stream.median, f.stream.median)} | ${fmt(f.stream.median)} |`,
);
console.log(
  `| the same, median of the first 3 s → of the last 3 s | ${figures.map((g) => `${fmt(g.stream.early)} → ${fmt(g.stream.late)}`).join(" | ")} |`,
);
console.log(
  `| \`p\` frames at 400/s: frame reaching the probe → pixel, median | ${cells((g) => g.fastStream.median, f.fastStream.median)} | ${fmt(f.fastStream.median)} |`,
);
console.log(
  `| the same, median of the first 3 s → of the last 3 s | ${figures.map((g) => `${fmt(g.fastStream.early)} → ${fmt(g.fastStream.late)}`).join(" | ")} |`,
);
console.log(
  `| PSS of the process tree after a monitor share and 20 strokes | ${cells((g) => g.pss, f.pss, " MiB")} | ${fmt(f.pss, " MiB")} |`,
);
console.log(
  `| PSS of the process tree 5 s after the hello, before any share | ${cells((g) => g.pssBeforeShare, f.pssBeforeShare, " MiB")} | ${fmt(f.pssBeforeShare, " MiB")} |`,
);
console.log(
  `| the same two, counted within the process tree (unmoved by other programs mapping the same libraries): after the share, before it | ${figures
    .slice(0, -1)
    .map(
      (g) =>
        `${fmt(g.treePss, " MiB")} (${ratio(g.treePss, f.treePss)}), ${fmt(g.treePssBeforeShare, " MiB")} (${ratio(g.treePssBeforeShare, f.treePssBeforeShare)})`,
    )
    .join(" | ")} | ${fmt(f.treePss, " MiB")}, ${fmt(f.treePssBeforeShare, " MiB")} |`,
);
console.log(
  `| presenter's own ink: pointer motion → ink on screen, median of ${INK_DRAGS} (the plain window draws along the pointer) | ${cells((g) => g.ink, f.ink)} | ${fmt(f.ink)} |`,
);
console.log(
  `| first share right after the hello → area frame on screen, median of ${SHARE_RUNS} | ${cells((g) => g.shareCold, f.shareCold)} | ${fmt(f.shareCold)} |`,
);
console.log(
  `| first share 5 s after the hello → area frame, median of ${SHARE_RUNS} | ${cells((g) => g.shareLater, f.shareLater)} | ${fmt(f.shareLater)} |`,
);
console.log(
  `| a later share → area frame, median of ${2 * SHARE_RUNS} | ${cells((g) => g.shareAgain, f.shareAgain)} | ${fmt(f.shareAgain)} |`,
);
console.log(
  `| start → hello frame, median of ${HELLO_RUNS} | ${cells((g) => g.hello, f.hello)} | ${fmt(f.hello)} |`,
);
console.log(
  `| CPU ticks in 10 s, empty overlay shown, from 9.5 s after the last frame | ${results.map((r) => r.ticksShown).join(" | ")} |`,
);
console.log(
  `| CPU ticks in the 10 s after that, empty overlay shown | ${results.map((r) => r.ticksSettled).join(" | ")} |`,
);
console.log(
  `| CPU ticks in 10 s, before any share | ${results.map((r) => r.ticksBeforeShare).join(" | ")} |`,
);
console.log("\n(ratio to the plain window in brackets)\n");
const streamNote = (stream, rate) =>
  `rows seen at ${rate}/s ${streamFigures(stream).seen}/${(10 * rate) / 200} in ` +
  `${stream.seconds.toFixed(1)} s, lags ${stream.lags.map((l) => fmt(l.lag, "")).join(" ")} ms`;
const shareList = (times) => times.map((v) => fmt(v, "")).join(" ");
for (const r of results) {
  console.log(
    `- ${r.name}: strokes seen ${r.stroke.length}/${STROKES}, while drawing ` +
      `${r.drawingStroke.length}/${STROKES}; ${streamNote(r.stream, 200)}; ` +
      `${streamNote(r.fastStream, 400)}; ` +
      `hello ${r.hello.map((v) => v.toFixed(0)).join(" ")} ms; ` +
      `share → frame first ${shareList(r.share.cold)}, 5 s later ${shareList(r.share.later)}, ` +
      `again ${shareList(r.share.again)} ms; ink ${r.ink.map((v) => v.toFixed(0)).join(" ")} ms; ` +
      `GL mapped after the share: ${r.gl.join(", ") || "none"}; PSS before the share ` +
      `${fmt(r.pssBeforeShare.total, " MiB")} (${r.pssBeforeShare.parts}), after ${fmt(r.pss.total, " MiB")} (${r.pss.parts})`,
  );
}
