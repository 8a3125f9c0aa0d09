// Host mode from the browser's side: the hello frame, and the three ways the pipe ends a run.
import { test } from "node:test";
import assert from "node:assert/strict";
import { frame, helloText, start, version, waitFor } from "./harness.mjs";

test("the first frame is the hello, byte for byte", async () => {
  const host = start();
  await waitFor(() => host.frames.length >= 1, "the hello frame");
  const hello = Buffer.from(helloText);
  assert.deepEqual(host.raw.subarray(0, 4 + hello.length), frame(hello.toString()));
  host.child.stdin.end();
  assert.deepEqual(await host.exited, { code: 0, signal: null });
});

const endings = [
  ["the end of standard input", (host) => host.child.stdin.end()],
  ["a stop message", (host) => host.send({ t: "stop" })],
  ["a length prefix over 16 MiB", (host) => host.child.stdin.write(Buffer.from([1, 0, 0, 1]))],
];

for (const [name, end] of endings) {
  test(`${name} ends the host with code 0`, async () => {
    const host = start();
    await waitFor(() => host.frames.length >= 1, "the hello frame");
    end(host);
    const exit = await Promise.race([
      host.exited,
      new Promise((resolve) => setTimeout(() => resolve("still running"), 15000)),
    ]);
    if (exit === "still running") await host.stop();
    assert.deepEqual(exit, { code: 0, signal: null });
    // Nothing but the hello: the host says no goodbye on any of these.
    assert.deepEqual(host.frames, [{ t: "hello", version }]);
    assert.equal(host.stderr.includes("failed"), false, host.stderr);
  });
}
