import assert from "node:assert/strict";
import { test } from "node:test";
import { browserSession, closeClean, openPage } from "./harness.mjs";

const session = browserSession();

const line = (y, x0 = 0.1, x1 = 0.9) => [
  [x0, y],
  [0.5, y + 0.05],
  [x1, y],
];

// Each step changes the scene, then the scene's picture (which reuses finished strokes
// from its layer) is compared with every stroke painted directly, in order.
const STEPS = [
  {
    name: "finished strokes and one in progress",
    msgs: [
      { t: "s", id: "a", color: "#ff3b30", w: 0.04, pts: line(0.3) },
      {
        t: "s",
        id: "b",
        color: "#34c759",
        w: 0.04,
        pts: [
          [0.3, 0.1],
          [0.35, 0.9],
        ],
      },
      {
        t: "s",
        id: "c",
        tool: "rect",
        color: "#0a84ff",
        w: 0.02,
        pts: [
          [0.2, 0.2],
          [0.6, 0.6],
        ],
      },
      { t: "s", id: "d", tool: "hl", color: "#ffcc00", w: 0.1, pts: line(0.5) },
      { t: "e", id: "a" },
      { t: "e", id: "b" },
      { t: "e", id: "c" },
      { t: "e", id: "d" },
      { t: "s", id: "live", color: "#bf5af2", w: 0.03, pts: [[0.1, 0.8]] },
    ],
  },
  {
    name: "the live stroke grows",
    msgs: [
      {
        t: "p",
        id: "live",
        pts: [
          [0.5, 0.2],
          [0.9, 0.8],
        ],
      },
    ],
  },
  { name: "points added to a finished stroke", msgs: [{ t: "p", id: "b", pts: [[0.9, 0.9]] }] },
  {
    name: "a finished stroke replaced by an update",
    msgs: [{ t: "u", id: "a", pts: line(0.7, 0.2, 0.6) }],
  },
  {
    name: "a reused id",
    msgs: [
      {
        t: "s",
        id: "c",
        tool: "arrow",
        color: "#ffffff",
        w: 0.02,
        pts: [
          [0.8, 0.2],
          [0.4, 0.4],
        ],
      },
      { t: "e", id: "c" },
    ],
  },
  {
    name: "the oldest stroke evicted",
    msgs: [
      { t: "s", id: "e", color: "#ff3b30", w: 0.05, pts: line(0.15) },
      { t: "e", id: "e" },
      { t: "s", id: "f", color: "#0a84ff", w: 0.05, pts: line(0.85) },
      { t: "e", id: "f" },
    ],
  },
  {
    name: "the live stroke ends and another starts",
    msgs: [
      { t: "e", id: "live" },
      {
        t: "s",
        id: "g",
        color: "#34c759",
        w: 0.02,
        pts: [
          [0.2, 0.5],
          [0.8, 0.55],
        ],
      },
    ],
  },
  { name: "a new canvas size", msgs: [], size: [200, 150] },
  {
    name: "cleared and drawn again",
    msgs: [
      { t: "clear" },
      { t: "s", id: "h", color: "#ffffff", w: 0.05, pts: line(0.5) },
      { t: "e", id: "h" },
    ],
  },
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

// The overlay repaints only the box that the scene reports as changed, grown to hold the
// strokes it meets: clipped to it, cleared and drawn again with the strokes that reach into it. After every step the canvas so kept
// must equal every stroke painted afresh, as must a fade frame, after which the opacity
// returns to 1 with new activity.
test("repainting only the changed box paints exactly what painting everything does", async () => {
  const opened = await openPage(session.browser, session.server, "index.html");
  const steps = [
    ...STEPS.filter((step) => !step.size),
    {
      name: "arrow and highlighter updated",
      msgs: [
        {
          t: "s",
          id: "ar",
          tool: "arrow",
          color: "#ff9f0a",
          w: 0.02,
          pts: [
            [0.7, 0.7],
            [0.9, 0.9],
          ],
        },
        {
          t: "u",
          id: "ar",
          pts: [
            [0.2, 0.9],
            [0.5, 0.6],
          ],
        },
        { t: "s", id: "hl2", tool: "hl", color: "#ffcc00", w: 0.08, pts: [[0.1, 0.1]] },
        {
          t: "p",
          id: "hl2",
          pts: [
            [0.3, 0.12],
            [0.5, 0.1],
          ],
        },
        { t: "e", id: "g" },
        { t: "e", id: "ar" },
        { t: "e", id: "hl2" },
      ],
    },
    { name: "fading", msgs: [], at: 3000 },
    {
      name: "activity during the fade",
      msgs: [{ t: "p", id: "hl2", pts: [[0.6, 0.3]] }],
      at: 3000,
    },
    {
      name: "malformed points from a peer",
      msgs: [
        {
          t: "s",
          id: "bad",
          color: "#0a84ff",
          w: 0.03,
          pts: [[0.4, 0.4], null, ["x", 0.2], [0.6, "0.7"]],
        },
        {
          t: "p",
          id: "bad",
          pts: [
            [1e308, 0.5],
            [0.45, 0.45],
          ],
        },
        { t: "e", id: "bad" },
      ],
      at: 3000,
    },
    { name: "faded out and pruned", msgs: [], at: 9000, prune: true },
  ];
  const results = await opened.page.evaluate((steps) => {
    const Z = globalThis.__zebDraw;
    const scene = Z.createScene({ max: 6 });
    const make = () => document.body.appendChild(document.createElement("canvas"));
    const kept = make();
    const fresh = make();
    const [W, H] = [400, 300];
    for (const c of [kept, fresh]) {
      c.width = W;
      c.height = H;
    }
    const ctx = kept.getContext("2d");
    const out = [];
    for (const step of steps) {
      const t = step.at ?? 0;
      step.msgs.forEach((m) => scene.apply(m, t));
      if (step.prune) scene.prune(t);
      const box = scene.reach(scene.damage(W, H, t), W, H, t);
      if (box) {
        const x0 = Math.max(0, Math.floor(box.x0)),
          y0 = Math.max(0, Math.floor(box.y0));
        const x1 = Math.min(W, Math.ceil(box.x1)),
          y1 = Math.min(H, Math.ceil(box.y1));
        ctx.save();
        ctx.beginPath();
        ctx.rect(x0, y0, x1 - x0, y1 - y0);
        ctx.clip();
        ctx.clearRect(x0, y0, x1 - x0, y1 - y0);
        scene.draw(ctx, W, H, t, { x0, y0, x1, y1 });
        ctx.restore();
      }
      const fctx = fresh.getContext("2d");
      fctx.clearRect(0, 0, W, H);
      const a = scene.alpha(t);
      for (const s of scene.strokes.values()) Z.drawStroke(fctx, s, W, H, a);
      const p = ctx.getImageData(0, 0, W, H).data;
      const q = fctx.getImageData(0, 0, W, H).data;
      let differing = 0;
      let painted = 0;
      for (let i = 0; i < p.length; i += 4) {
        if (q[i + 3] > 0) painted++;
        for (let k = 0; k < 4; k++) {
          if (Math.abs(p[i + k] - q[i + k]) > 2) {
            differing++;
            break;
          }
        }
      }
      const area = box ? (box.x1 - box.x0) * (box.y1 - box.y0) : 0;
      out.push({ name: step.name, differing, painted, area, alpha: a });
    }
    return out;
  }, steps);
  await closeClean(opened);
  const byName = Object.fromEntries(results.map((r) => [r.name, r]));
  for (const { name, differing, painted } of results) {
    assert.equal(differing, 0, name);
    if (name !== "faded out and pruned") assert.ok(painted > 1000, `${name}: something is drawn`);
  }
  assert.ok(byName["fading"].alpha > 0 && byName["fading"].alpha < 1, "the fade step is mid-fade");
  assert.equal(byName["activity during the fade"].alpha, 1);
  assert.equal(byName["faded out and pruned"].painted, 0);
  // A growing stroke repaints a small box, not the canvas.
  assert.ok(
    byName["the live stroke grows"].area < 400 * 300,
    "a grown stroke repaints part of the canvas",
  );
});
