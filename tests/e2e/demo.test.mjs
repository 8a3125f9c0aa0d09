// Demo mode: it shares the screen, draws its two strokes on the overlay and ends by itself.
import { test } from "node:test";
import assert from "node:assert/strict";
import { hex, near, pixel, screenSize, start, waitFor } from "./harness.mjs";

test("the demonstration draws its strokes and exits with code 0", async (t) => {
  const demo = start(["--demo"]);
  // A demo that fails here must not leave its windows and shortcut to the tests after it.
  t.after(() => demo.stop());
  demo.child.stdin.end();
  const { width, height } = screenSize();
  // The rectangle spans 0.3..0.7 × 0.25..0.75 in yellow; the pen line starts at x 0.15 in red.
  const rectTop = [Math.round(width * 0.5), Math.round(height * 0.25)];
  const penStart = [
    Math.round(width * 0.15),
    Math.round(height * (0.5 + Math.sin(18 * 0.15) * 0.15)),
  ];
  await waitFor(() => near(pixel(...rectTop), hex("#ffcc00"), 60), "the yellow rectangle");
  await waitFor(() => near(pixel(...penStart), hex("#ff3b30"), 60), "the red line");
  const exit = await waitFor(() => demo.child.exitCode !== null && demo.exited, "the end", 30000);
  assert.deepEqual(await exit, { code: 0, signal: null });
});
