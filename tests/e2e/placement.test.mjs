// The overlay's placement is judged on the window manager's answer. On an X server of the test's
// own, a window manager of ours (placing_wm.py) is busy or refuses on command: one that answers
// an earlier request late and the move itself later is not taken for one that refused; a refusal
// is told, and the share's status comes back once the overlay lies as asked again, also where the
// window manager takes no questions.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import path from "node:path";
import { createInterface } from "node:readline";
import {
  geometry,
  otherWindow,
  overlayOver,
  root,
  run,
  shareAndWait,
  start,
  waitFor,
} from "./harness.mjs";

const misplacedText =
  "správce oken nedovolil položit kreslení přesně přes sdílenou plochu – kresby mohou být posunuté";

// An X server without a window manager; resolves with its display name.
async function ownXServer(t) {
  const server = spawn(
    "Xvfb",
    ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"],
    { stdio: ["ignore", "ignore", "ignore", "pipe"] },
  );
  t.after(() => server.kill());
  const [number] = await once(server.stdio[3], "data");
  return `:${String(number).trim()}`;
}

// The window manager of the test, and command(line), which resolves once it has taken the line.
async function placingWm(t, args) {
  const child = spawn("/usr/bin/python3", [path.join(root, "tests/e2e/placing_wm.py"), ...args], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  t.after(() => child.kill());
  const lines = [];
  createInterface({ input: child.stdout }).on("line", (line) => lines.push(line));
  const readies = () => lines.filter((line) => line === "ready").length;
  await waitFor(() => readies() === 1, "the window manager started");
  return {
    said: (line) => lines.includes(line),
    async command(line) {
      const before = readies();
      child.stdin.write(`${line}\n`);
      await waitFor(() => readies() > before, `the window manager taking "${line}"`);
    },
  };
}

// The overlay over a window of another program, under the window manager of the test started with
// args.
async function overlayOverAWindow(t, args) {
  const display = await ownXServer(t);
  const outerDisplay = process.env.DISPLAY;
  process.env.DISPLAY = display;
  t.after(() => (process.env.DISPLAY = outerDisplay));
  const wm = await placingWm(t, args);
  const shared = await otherWindow(t, "600x300+300+200");
  const { width, height } = geometry(shared);

  const host = start();
  t.after(() => host.stop());
  await host.waitForFrame((f) => f.t === "hello", "the hello frame");
  const shareStatus = await shareAndWait(host, {
    surface: "window",
    label: `window:${Number(shared)}:0`,
  });
  assert.equal(shareStatus.ok, true, shareStatus.info);
  const overlay = await overlayOver({ x: 300, y: 200, width, height });
  const overlayAt = (x, y) => {
    const g = geometry(overlay);
    return g.viewable && g.x === x && g.y === y && g.width === width && g.height === height;
  };
  const refusals = () => host.log().match(/the window manager placed the overlay .*/g) ?? [];
  const statuses = () => host.frames.filter((f) => f.t === "status");
  const rect = (x, y) => `${width}×${height} at (${x}, ${y})`;

  return { wm, host, shared, overlay, shareStatus, overlayAt, refusals, statuses, rect };
}

// Refused, then honoured again: the refusal told once, its warning shown, and the share's status
// back once the overlay lies as asked.
async function refusedThenHonoured(placed) {
  const { wm, host, shared, overlay, shareStatus, overlayAt, refusals, statuses, rect } = placed;
  // Refused: the window manager leaves the overlay where it lies.
  const { x, y } = geometry(overlay);
  await wm.command(`refuse ${overlay}`);
  run("xdotool", ["windowmove", shared, "100", "500"]);
  await waitFor(() => refusals().length > 0, "the refusal told");
  assert.deepEqual(refusals(), [
    `the window manager placed the overlay at ${rect(x, y)} instead of ${rect(100, 500)}`,
  ]);
  await waitFor(() => statuses().at(-1).ok === false, "the warning shown");
  assert.equal(statuses().at(-1).info, misplacedText);

  // Honoured again: the overlay lies as asked, and the share's status shows again.
  await wm.command("honour");
  run("xdotool", ["windowmove", shared, "900", "100"]);
  await waitFor(() => overlayAt(900, 100), "the overlay following the window again");
  await host.waitForLog(/the overlay lies at .* at \(900, 100\) as asked/, "back in place");
  await waitFor(() => statuses().at(-1).ok === true, "the share's status again");
  assert.deepEqual(statuses().slice(1), [
    { t: "status", ok: false, info: misplacedText },
    shareStatus,
  ]);
  assert.equal(refusals().length, 1);
}

test("a late answer is no refusal, a refusal is told and taken back", async (t) => {
  const placed = await overlayOverAWindow(t, []);
  const { wm, shared, overlay, overlayAt, refusals } = placed;
  // Busy: the window manager answers an earlier request of the overlay (its geometry as it is)
  // after the move has reached it, then reads nothing for as long as it takes the program to ask
  // whether it has answered; a program that took that earlier answer for the move's tells a
  // refusal meanwhile.
  await wm.command(`hold ${overlay}`);
  run("xdotool", ["windowmove", shared, "700", "450"]);
  await waitFor(
    () => wm.said("holding question") || refusals().length > 0,
    "the program asking the busy window manager",
  );
  assert.deepEqual(refusals(), []);
  await wm.command("release");
  await waitFor(() => overlayAt(700, 450), "the overlay following the window");

  await refusedThenHonoured(placed);
});

test("where the window manager takes no questions, a refusal is told and taken back", async (t) => {
  await refusedThenHonoured(await overlayOverAWindow(t, ["--no-questions"]));
});
