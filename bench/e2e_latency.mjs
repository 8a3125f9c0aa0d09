// Figures of the real program on an X11 desktop: time to the hello frame, the round trip of a
// share, the time from a stroke frame to its pixels on the screen, the CPU used while idle and
// the memory of the host with its web processes. Prints figures; never fails.
// Run inside a desktop: tests/x11-session.sh node bench/e2e_latency.mjs
import { readFileSync, readdirSync } from "node:fs";
import { hex, near, pixel, screenSize, start, waitFor } from "../tests/e2e/harness.mjs";

const ticksPerSecond = 100; // USER_HZ on Linux
const pageSize = 4096;

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const ms = (v) => `${v.toFixed(1)} ms`;

// The process and all its descendants (the WebKit web and network processes).
function processTree(rootPid) {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(entry), Number(fields[1]));
    } catch {
      // gone meanwhile
    }
  }
  const tree = [rootPid];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  }
  return tree;
}

function cpuTicks(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      total += Number(fields[11]) + Number(fields[12]); // utime + stime
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

function rssMiB(pids) {
  let pages = 0;
  for (const pid of pids) {
    try {
      pages += Number(readFileSync(`/proc/${pid}/statm`, "utf8").split(" ")[1]);
    } catch {
      // gone meanwhile
    }
  }
  return (pages * pageSize) / 2 ** 20;
}

async function idleCpu(host, seconds) {
  const pids = processTree(host.child.pid);
  const before = cpuTicks(pids);
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const used = (cpuTicks(pids) - before) / ticksPerSecond;
  return { percent: (100 * used) / seconds, processes: pids.length };
}

const sleep = (t) => new Promise((resolve) => setTimeout(resolve, t));

// Start to hello.
const helloTimes = [];
for (let i = 0; i < 5; i++) {
  const t0 = performance.now();
  const host = start();
  await host.waitForFrame((f) => f.t === "hello", "hello");
  helloTimes.push(performance.now() - t0);
  host.child.stdin.end();
  await host.exited;
}
console.log(`start to hello frame: median ${ms(percentile(helloTimes, 50))} (5 runs)`);

const host = start();
await host.waitForFrame((f) => f.t === "hello", "hello");
const { width, height } = screenSize();

const idleBefore = await idleCpu(host, 10);
console.log(
  `idle CPU before any share (no window): ${idleBefore.percent.toFixed(2)} % of one core` +
    ` over 10 s, ${idleBefore.processes} processes`,
);

// Share round trip: the frame written to standard input until its status frame is read.
const shareTimes = [];
for (let i = 0; i < 30; i++) {
  const seen = host.frames.length;
  const t0 = performance.now();
  host.send({
    t: "share",
    share: { w: width, h: height, surface: "monitor", label: `screen:-1:${i}` },
  });
  await waitFor(() => host.frames.slice(seen).some((f) => f.t === "status"), "status");
  shareTimes.push(performance.now() - t0);
}
console.log(
  `share frame to status frame: median ${ms(percentile(shareTimes, 50))}, ` +
    `p99 ${ms(percentile(shareTimes, 99))} (30 shares; includes placing the overlay and toolbar)`,
);
await sleep(4000);

// Stroke frames at 200 per second; the time until the first stroke's pixels are on the screen
// (read back with ImageMagick's import, which itself takes tens of milliseconds).
const blue = hex("#2040ff");
const strokeTimes = [];
for (let n = 0; n < 8; n++) {
  const y = 0.2 + 0.07 * n;
  const probe = [Math.round(width * 0.5), Math.round(height * y)];
  const t0 = performance.now();
  host.send({ t: "s", id: `b${n}`, tool: "pen", color: "#2040ff", w: 0.02, pts: [[0.3, y]] });
  let x = 0.3;
  const feeder = setInterval(() => {
    x = Math.min(0.7, x + 0.01);
    host.send({ t: "p", id: `b${n}`, pts: [[x, y]] });
  }, 5);
  await waitFor(() => near(pixel(...probe), blue), "the stroke", 20000);
  strokeTimes.push(performance.now() - t0);
  clearInterval(feeder);
  host.send({ t: "e", id: `b${n}` });
  await sleep(300);
}
console.log(
  `stroke frames at 200/s until the middle of the line is on the screen: median ` +
    `${ms(percentile(strokeTimes, 50))}, max ${ms(Math.max(...strokeTimes))} (8 strokes; the line ` +
    `reaches the middle after 20 frames = 100 ms of feeding)`,
);

const memory = rssMiB(processTree(host.child.pid));
console.log(`memory after the shares: ${memory.toFixed(0)} MiB RSS, host and web processes`);

// The drawing has faded (2 s hold, 1.5 s fade); the overlay stays shown with nothing on it.
await sleep(6000);
const idleAfter = await idleCpu(host, 10);
console.log(
  `idle CPU with the overlay shown and empty: ${idleAfter.percent.toFixed(2)} % of one ` +
    `core over 10 s, ${idleAfter.processes} processes`,
);

host.child.stdin.end();
await host.exited;
