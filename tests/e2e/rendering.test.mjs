// What the overlay paints, checked on the screen in the test display's default rendering
// (painted in software: Xvfb has no GPU) and again with the web engine's compositing forced:
// a clear, a fade, a highlighter band repainted within its own stroke, a live pointer that moves.
// Also the log line that says which rendering was chosen, and the fallback when software
// painting fails its check.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  hex,
  near,
  pixel,
  screenShared,
  screenSize,
  shareScreen,
  shownOverlay,
  start,
  waitFor,
} from "./harness.mjs";

// The default rendering and the fallback from it hold whatever ZEB_GPU the suite runs with: an
// undefined value leaves the variable out of the program's environment.
const renderings = [
  [
    "the default rendering",
    { ZEB_GPU: undefined },
    /rendering: painted in software \(ZEB_GPU=auto, no render node in \/dev\/dri; its check passed\)/,
  ],
  ["compositing forced", { ZEB_GPU: "on" }, /rendering: composited \(ZEB_GPU=on\)/],
];

// The overlay shown over the shared screen, once the rendering has been chosen and logged.
async function sharedOverlay(t, env, logged) {
  const { host } = await screenShared(t, { env });
  // The check waits for its own page to load in the web process, which a busy machine delays.
  await waitFor(() => logged.test(host.log()), "the rendering in the log", 40000);
  return host;
}

// Screen points along a row of the screen, at fractions of its width.
function row(y, xs) {
  const { width, height } = screenSize();
  return xs.map((x) => [Math.round(width * x), Math.round(height * y)]);
}

const all = (points, rgb, tolerance) => () =>
  points.every(([x, y]) => near(pixel(x, y), rgb, tolerance));

for (const [rendering, env, logged] of renderings) {
  test(`${rendering}: a clear and a fade leave nothing behind`, async (t) => {
    const host = await sharedOverlay(t, env, logged);
    const blue = hex("#2040ff");
    const line = row(0.3, [0.3, 0.5]);
    const background = pixel(...line[0]);

    host.send({ t: "s", id: "k1", tool: "pen", color: "#2040ff", w: 0.02, pts: [[0.2, 0.3]] });
    host.send({ t: "p", id: "k1", pts: [[0.6, 0.3]] });
    await waitFor(all(line, blue, 40), "the stroke on the screen");
    host.send({ t: "clear" });
    await waitFor(all(line, background, 8), "the cleared stroke gone from the screen");

    // A stroke that ends holds, then fades to nothing.
    const faded = row(0.5, [0.3, 0.5]);
    host.send({ t: "s", id: "k2", tool: "pen", color: "#2040ff", w: 0.02, pts: [[0.2, 0.5]] });
    host.send({ t: "p", id: "k2", pts: [[0.6, 0.5]] });
    host.send({ t: "e", id: "k2" });
    await waitFor(all(faded, blue, 40), "the second stroke on the screen");
    await waitFor(all(faded, background, 8), "the faded stroke gone from the screen");
  });

  test(`${rendering}: a highlighter band and a moving pointer keep their colours`, async (t) => {
    const host = await sharedOverlay(t, env, logged);
    const background = pixel(...row(0.7, [0.3])[0]);
    // A band across the row, then back over itself and on past its end: the band is painted
    // again within its own stroke, and the part past the end shows that frame has been drawn.
    host.send({ t: "s", id: "h1", tool: "hl", color: "#ffd800", w: 0.05, pts: [[0.2, 0.7]] });
    host.send({ t: "p", id: "h1", pts: [[0.5, 0.7]] });
    const [probe] = row(0.7, [0.3]);
    await waitFor(() => !near(pixel(...probe), background, 30), "the band on the screen");
    await waitFor(
      (() => {
        let last = null;
        return () => {
          const now = pixel(...probe);
          const steady = last !== null && near(now, last, 2);
          last = now;
          return steady;
        };
      })(),
      "the band's colour settled",
    );
    const band = pixel(...probe);
    host.send({
      t: "p",
      id: "h1",
      pts: [
        [0.25, 0.7],
        [0.5, 0.7],
        [0.8, 0.7],
      ],
    });
    const [past] = row(0.7, [0.7]);
    await waitFor(() => near(pixel(...past), band, 8), "the band past its old end");
    assert.ok(near(pixel(...probe), band, 8), `band ${band}, now ${pixel(...probe)}`);

    // A live pointer moves: its old place shows what was behind it again.
    const { width, height } = screenSize();
    const red = hex("#e0302a");
    const inside = (x, y) => [Math.round(width * x) + 3, Math.round(height * y) + 12];
    const old = inside(0.3, 0.3);
    const oldBackground = pixel(...old);
    host.send({ t: "c", from: "p1", x: 0.3, y: 0.3, n: "Eva", color: "#e0302a" });
    await waitFor(() => near(pixel(...old), red, 40), "the pointer on the screen");
    host.send({ t: "c", from: "p1", x: 0.6, y: 0.4, n: "Eva", color: "#e0302a" });
    await waitFor(() => near(pixel(...inside(0.6, 0.4)), red, 40), "the pointer moved");
    assert.ok(near(pixel(...old), oldBackground, 8), `the old place shows ${pixel(...old)}`);
  });
}

// Without the fix, the engine's own software painting keeps a cleared pixel: the check fails and
// the pages composite. An overlay made before the check ended is made anew, composited.
for (const [when, shareFirst] of [
  ["after", false],
  ["before", true],
]) {
  test(`software painting that fails its check gives way to compositing, with the share ${when} the check`, async (t) => {
    const host = start(undefined, { ZEB_GPU: undefined, ZEB_TEST_PAINT_FIX: "off" });
    t.after(() => host.stop());
    await host.waitForFrame((f) => f.t === "hello", "the hello frame");
    const fallback =
      /rendering: composited \(software painting failed its check: a cleared pixel stayed on the view; ZEB_GPU=auto, no render node in \/dev\/dri\)/;
    if (shareFirst) {
      await shareScreen(host);
      assert.ok(!fallback.test(host.log()), "the check had ended before the share");
      await waitFor(() => fallback.test(host.log()), "the fallback in the log", 40000);
      await waitFor(
        () => /page overlay: its process ended, loading it again/.test(host.log()),
        "the overlay made anew",
      );
    } else {
      await waitFor(() => fallback.test(host.log()), "the fallback in the log", 40000);
      await shareScreen(host);
    }
    await shownOverlay();
    const blue = hex("#2040ff");
    const line = row(0.3, [0.3, 0.5]);
    const background = pixel(...line[0]);
    host.send({ t: "s", id: "f1", tool: "pen", color: "#2040ff", w: 0.02, pts: [[0.2, 0.3]] });
    host.send({ t: "p", id: "f1", pts: [[0.6, 0.3]] });
    await waitFor(all(line, blue, 40), "the stroke on the screen");
    host.send({ t: "clear" });
    await waitFor(all(line, background, 8), "the cleared stroke gone from the screen");
  });
}
