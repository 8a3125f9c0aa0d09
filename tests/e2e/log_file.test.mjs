// What another user may plant at the log's place in a shared temporary folder never stops the
// program and never receives its lines.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, chownSync, readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { run, start, waitFor } from "./harness.mjs";

const LOG = "zeb-overlay.log";

// Shares, switches drawing on and off with the toggle (each writes log lines), waits for what
// the caller looks for, and stops the program through "stop". Only a program that logs can say
// when its toggle is registered: the caller waits for that in `ready`.
async function drawAndStop(host, { ready = async () => {}, seen = async () => {} } = {}) {
  await host.waitForFrame((f) => f.t === "hello", "the hello frame");
  await ready();
  host.send({ t: "config", keys: {} });
  host.send({ t: "share", share: { surface: "monitor", label: "screen:-1:0" } });
  await host.waitForFrame((f) => f.t === "status", "the status frame");
  run("xdotool", ["key", "ctrl+alt+d"]);
  run("xdotool", ["key", "Escape"]);
  await seen();
  host.send({ t: "stop" });
  return host.exited;
}

test("a FIFO at the log place never holds up the start", async (t) => {
  const host = start(
    undefined,
    {},
    { prepare: (tmp) => execFileSync("mkfifo", [path.join(tmp, LOG)]) },
  );
  t.after(() => host.stop());
  const exited = await drawAndStop(host);
  assert.deepEqual(exited, { code: 0, signal: null });
  assert.ok(statSync(path.join(host.tmp, LOG)).isFIFO());
});

test("a file of another user at the log place gets no lines, even when anyone may write it", async (t) => {
  if (process.getuid() !== 0) {
    t.skip("planting a file of another user needs root");
    return;
  }
  const host = start(
    undefined,
    {},
    {
      prepare: (tmp) => {
        const file = path.join(tmp, LOG);
        writeFileSync(file, "theirs\n");
        chownSync(file, 65534, 65534);
        chmodSync(file, 0o666);
      },
    },
  );
  t.after(() => host.stop());
  const exited = await drawAndStop(host);
  assert.deepEqual(exited, { code: 0, signal: null });
  assert.equal(readFileSync(path.join(host.tmp, LOG), "utf8"), "theirs\n");
});

test("our own log file gets the lines as before", async (t) => {
  const host = start();
  t.after(() => host.stop());
  const exited = await drawAndStop(host, {
    ready: () =>
      host.waitForLog(/shortcut toggle = Ctrl\+Alt\+KeyD -> ok/, "the toggle registered"),
    seen: () =>
      waitFor(() => /set_draw DrawState \{ on: false/.test(host.log()), "the drawing lines"),
  });
  assert.deepEqual(exited, { code: 0, signal: null });
  assert.match(host.log(), /^\d+ \[\d+\] shortcut toggle = Ctrl\+Alt\+KeyD -> ok$/m);
});
