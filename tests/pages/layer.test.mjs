import assert from "node:assert/strict";
import { test } from "node:test";
import { browserSession, closeClean, openPage } from "./harness.mjs";

const session = browserSession();

const line = (y, x0 = 0.1, x1 = 0.9) => [[x0, y], [0.5, y + 0.05], [x1, y]];

// Each step changes the scene, then the scene's picture (which reuses finished strokes
// from its layer) is compared with every stroke painted directly, in order.
const STEPS = [
  { name: "finished strokes and one in progress", msgs: [
    { t: "s", id: "a", color: "#ff3b30", w: 0.04, pts: line(0.3) },
    { t: "s", id: "b", color: "#34c759", w: 0.04, pts: [[0.3, 0.1], [0.35, 0.9]] },
    { t: "s", id: "c", tool: "rect", color: "#0a84ff", w: 0.02, pts: [[0.2, 0.2], [0.6, 0.6]] },
    { t: "s", id: "d", tool: "hl", color: "#ffcc00", w: 0.1, pts: line(0.5) },
    { t: "e", id: "a" }, { t: "e", id: "b" }, { t: "e", id: "c" }, { t: "e", id: "d" },
    { t: "s", id: "live", color: "#bf5af2", w: 0.03, pts: [[0.1, 0.8]] },
  ] },
  { name: "the live stroke grows", msgs: [{ t: "p", id: "live", pts: [[0.5, 0.2], [0.9, 0.8]] }] },
  { name: "points added to a finished stroke", msgs: [{ t: "p", id: "b", pts: [[0.9, 0.9]] }] },
  { name: "a finished stroke replaced by an update", msgs: [{ t: "u", id: "a", pts: line(0.7, 0.2, 0.6) }] },
  { name: "a reused id", msgs: [{ t: "s", id: "c", tool: "arrow", color: "#ffffff", w: 0.02, pts: [[0.8, 0.2], [0.4, 0.4]] }, { t: "e", id: "c" }] },
  { name: "the oldest stroke evicted", msgs: [
    { t: "s", id: "e", color: "#ff3b30", w: 0.05, pts: line(0.15) }, { t: "e", id: "e" },
    { t: "s", id: "f", color: "#0a84ff", w: 0.05, pts: line(0.85) }, { t: "e", id: "f" },
  ] },
  { name: "the live stroke ends and another starts", msgs: [
    { t: "e", id: "live" },
    { t: "s", id: "g", color: "#34c759", w: 0.02, pts: [[0.2, 0.5], [0.8, 0.55]] },
  ] },
  { name: "a new canvas size", msgs: [], size: [200, 150] },
  { name: "cleared and drawn again", msgs: [{ t: "clear" }, { t: "s", id: "h", color: "#ffffff", w: 0.05, pts: line(0.5) }, { t: "e", id: "h" }] },
];

test("the scene's layer of finished strokes paints exactly what direct painting does", async () => {
  const opened = await openPage(session.browser, session.server, "index.html");
  const results = await opened.page.evaluate((steps) => {
    const Z = globalThis.__zebDraw;
    const scene = Z.createScene({ max: 6 });
    const make = () => document.body.appendChild(document.createElement("canvas"));
    const viaScene = make();
    const direct = make();
    let size = [400, 300];
    const out = [];
    for (const step of steps) {
      step.msgs.forEach((m) => scene.apply(m, 0));
      if (step.size) size = step.size;
      const [W, H] = size;
      for (const c of [viaScene, direct]) {
        c.width = W;
        c.height = H;
      }
      // Two frames, so that the second one reads from a layer the first one filled.
      for (let frame = 0; frame < 2; frame++) {
        const ctx = viaScene.getContext("2d");
        ctx.clearRect(0, 0, W, H);
        scene.draw(ctx, W, H, 0);
      }
      const dctx = direct.getContext("2d");
      for (const s of scene.strokes.values()) Z.drawStroke(dctx, s, W, H, 1);
      const a = viaScene.getContext("2d").getImageData(0, 0, W, H).data;
      const b = dctx.getImageData(0, 0, W, H).data;
      let differing = 0;
      let painted = 0;
      for (let i = 0; i < a.length; i += 4) {
        if (b[i + 3] > 0) painted++;
        for (let k = 0; k < 4; k++) {
          if (Math.abs(a[i + k] - b[i + k]) > 2) {
            differing++;
            break;
          }
        }
      }
      out.push({ name: step.name, differing, painted });
    }
    return { out, offscreen: typeof OffscreenCanvas === "function" };
  }, STEPS);
  await closeClean(opened);
  assert.equal(results.offscreen, true, "the layer is in use");
  for (const { name, differing, painted } of results.out) {
    assert.ok(painted > 1000, `${name}: something is drawn`);
    assert.equal(differing, 0, name);
  }
});
