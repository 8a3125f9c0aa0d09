// A flood of pointer frames from the peers, before any overlay exists and after it has loaded:
// the memory of the host and of its web process stays bounded (before the share the queue for
// the overlay keeps only the newest messages; after it the pipe holds the flood back while the
// page catches up), and the host still draws afterwards.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  frame,
  hex,
  hostReady,
  near,
  pss,
  screenPixels,
  shareScreen,
  shownOverlay,
  start,
  waitFor,
  webProcesses,
  screenSize,
} from "./harness.mjs";

const FLOOD = 120000;
// How much the host's own heap may grow over a flood, in KiB. Unbounded, it grew by over 20 MiB
// before the share, and again after it while the loop and the page fell behind.
const HOST_GROWTH_KIB = 8 * 1024;

function pointFrames(count, id) {
  const pts = Array.from({ length: 8 }, (_, i) => [0.1 + i * 0.001, 0.2]);
  const one = frame({ t: "p", id, pts });
  return Buffer.concat(Array.from({ length: count }, () => one));
}

const toggles = (host) =>
  (host.log().match(/shortcut toggle = Ctrl\+Alt\+KeyD -> ok/g) ?? []).length;

// The memory of the host and of its web processes now (see pss()), in KiB.
function measure(host) {
  const own = pss(host.child.pid);
  const web = webProcesses(host.child.pid).map(pss);
  const all = (kind) => own[kind] + web.reduce((sum, m) => sum + m[kind], 0);
  return { host: own.anon, hostShared: own.shmem, all: all("anon") + all("shmem") };
}

// measure() once the host's heap has held still for a second: the host goes on with its start-up
// (the windows' icons) for a while after the hello.
function settled(host) {
  const heaps = [];
  return waitFor(() => {
    const now = measure(host);
    heaps.push(now.host);
    const last = heaps.slice(-10);
    return last.length === 10 && Math.max(...last) - Math.min(...last) < 256 ? now : null;
  }, "the host's heap settled");
}

// The largest figures of measure() seen while `work` runs.
async function peakWhile(host, work) {
  const peak = { host: 0, hostShared: 0, all: 0 };
  const sample = () => {
    const now = measure(host);
    for (const key of Object.keys(peak)) peak[key] = Math.max(peak[key], now[key]);
  };
  sample();
  const timer = setInterval(sample, 100);
  try {
    await work();
  } finally {
    clearInterval(timer);
  }
  sample();
  return peak;
}

// Writes the frames, then a config message, and waits until the host has read past it. A host
// that ends on the way fails the flood at once: its pipe would never drain.
async function flood(host, count, id) {
  const before = toggles(host);
  const chunk = pointFrames(1000, id);
  const running = () => {
    const { exitCode, signalCode } = host.child;
    if (exitCode === null && signalCode === null) return true;
    throw new Error(`the host ended during the flood (${exitCode ?? signalCode})`);
  };
  for (let sent = 0; sent < count && running(); sent += 1000) {
    if (!host.child.stdin.write(chunk)) {
      const drained = new Promise((resolve) => host.child.stdin.once("drain", resolve));
      await Promise.race([drained, host.exited]);
    }
  }
  host.send({ t: "config", keys: {} });
  await waitFor(() => running() && toggles(host) > before, "the host through the flood", 300000);
}

// Under AddressSanitizer (tests/e2e/run-sanitized.sh) freed memory waits in a quarantine of
// 256 MiB before it is handed out again, which the bound would count as growth: this host's
// allocator reuses it at once, as the C library's does.
const allocator = process.env.ASAN_OPTIONS
  ? {
      ASAN_OPTIONS: `${process.env.ASAN_OPTIONS}:quarantine_size_mb=0:thread_local_quarantine_size_kb=0`,
    }
  : {};

test("a flood of pointer frames before and after a share keeps the memory bounded", async (t) => {
  const host = start(undefined, allocator);
  t.after(() => host.stop());
  await hostReady(host);
  // Before the share the host holds none of the web engine: its process starts with the share.
  const idle = await settled(host);
  assert.equal(webProcesses(host.child.pid).length, 0, "a web process before any share");

  const beforeShare = await peakWhile(host, () => flood(host, FLOOD, "before"));

  await shareScreen(host);
  const { width, height } = screenSize();
  await shownOverlay();
  // The overlay and the toolbar with their pages are the host's to keep: measured from here.
  host.send({ t: "debug", ms: 60000 });
  await waitFor(
    () => near(screenPixels(10, 2, 1, 1).at(0, 0), [138, 180, 248], 50),
    "the overlay page loaded (its blue frame)",
  );
  const shared = measure(host);

  host.send({ t: "s", id: "after", tool: "pen", color: "#ff00ff", w: 0.004, pts: [[0.1, 0.2]] });
  const afterShare = await peakWhile(host, () => flood(host, FLOOD, "after"));

  // The overlay still draws: a thick green line across the middle.
  host.send({ t: "s", id: "line", tool: "pen", color: "#00ff00", w: 0.02, pts: [[0.2, 0.5]] });
  host.send({
    t: "p",
    id: "line",
    pts: [
      [0.5, 0.5],
      [0.8, 0.5],
    ],
  });
  host.send({ t: "e", id: "line" });
  await waitFor(
    () =>
      near(
        screenPixels(Math.round(width / 2), Math.round(height / 2), 1, 1).at(0, 0),
        hex("#00ff00"),
        60,
      ),
    "the line on the screen",
  );

  // The host's heap is bounded; what it shares with its web process (the pages' pictures) and
  // the web process's own memory are reported.
  const figures = (peak, from) =>
    `host heap +${peak.host - from.host} KiB, host shared memory +${peak.hostShared - from.hostShared} KiB, ` +
    `host and web process +${peak.all - from.all} KiB`;
  const before = `before the share: ${figures(beforeShare, idle)}`;
  const after = `after the share: ${figures(afterShare, shared)}`;
  t.diagnostic(before);
  t.diagnostic(after);
  assert.ok(beforeShare.host - idle.host < HOST_GROWTH_KIB, before);
  assert.ok(afterShare.host - shared.host < HOST_GROWTH_KIB, after);
});
