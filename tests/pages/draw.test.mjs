import assert from "node:assert/strict";
import { test } from "node:test";
import vm from "node:vm";
import { DRAW_SOURCE, loadDraw, recordingContext } from "./recording-context.mjs";

const Z = loadDraw();
const FONT_TAIL = "px system-ui, -apple-system, Segoe UI, sans-serif";

function close(actual, expected, eps = 1e-9, what = "") {
  assert.ok(Math.abs(actual - expected) <= eps, `${what} ${actual} ≉ ${expected}`);
}

function strokes(ctx) {
  return ctx.ops.filter((o) => o.op === "stroke");
}

// ---- publishing ----

test("draw.js publishes its functions once and leaves an existing record alone", () => {
  assert.deepEqual(Object.keys(Z).sort(), [
    "DRAW_DEFAULTS",
    "HL_SIZE",
    "STROKE_W",
    "createScene",
    "drawCursor",
    "drawIBeam",
    "drawLabel",
    "drawStroke",
    "fadeAlpha",
    "invoke",
    "isObject",
    "personColor",
    "tracePath",
  ]);
  const existing = { mine: true };
  const sandbox = vm.createContext({ __zebDraw: existing });
  vm.runInContext(DRAW_SOURCE, sandbox);
  assert.equal(sandbox.__zebDraw, existing);
});

// ---- the scene's timeline ----

// Steps: ["apply", message, t, expected result] or ["alpha", t, expected opacity].
const TIMELINES = [
  {
    name: "holds 2000 ms after the last activity, then fades over 1500 ms",
    steps: [
      ["apply", { t: "s", id: "a", pts: [[0.1, 0.1]] }, 1000, true],
      ["apply", { t: "p", id: "a", pts: [[0.2, 0.2]] }, 1400, true],
      ["alpha", 1450, 1],
      ["apply", { t: "e", id: "a" }, 1500, true],
      ["alpha", 3500, 1],
      ["alpha", 4250, 0.5],
      ["alpha", 4925, 0.05],
      ["alpha", 5000, 0],
      ["alpha", 9000, 0],
    ],
  },
  {
    name: "points during the fade bring the drawing back for a full hold",
    steps: [
      ["apply", { t: "s", id: "a", pts: [[0.1, 0.1]] }, 0, true],
      ["apply", { t: "e", id: "a" }, 100, true],
      ["alpha", 2850, 0.5],
      ["apply", { t: "p", id: "a", pts: [[0.3, 0.3]] }, 2900, true],
      ["alpha", 2900, 1],
      ["alpha", 4900, 1],
      ["alpha", 5650, 0.5],
    ],
  },
  {
    name: "points or updates for an unknown stroke do not restart the hold",
    steps: [
      ["apply", { t: "s", id: "a", pts: [] }, 0, true],
      ["apply", { t: "e", id: "a" }, 0, true],
      ["apply", { t: "p", id: "zz", pts: [[0, 0]] }, 1900, false],
      ["apply", { t: "u", id: "zz", pts: [[0, 0]] }, 1950, false],
      ["alpha", 2750, 0.5],
    ],
  },
  {
    name: "an end for an unknown stroke still counts as activity",
    steps: [
      ["apply", { t: "s", id: "a", pts: [] }, 0, true],
      ["apply", { t: "e", id: "a" }, 0, true],
      ["apply", { t: "e", id: "zz" }, 1900, true],
      ["alpha", 3900, 1],
      ["alpha", 4650, 0.5],
    ],
  },
  {
    name: "a second end changes nothing but restarts the hold",
    steps: [
      ["apply", { t: "s", id: "a", pts: [] }, 0, true],
      ["apply", { t: "e", id: "a" }, 10, true],
      ["apply", { t: "e", id: "a" }, 1000, true],
      ["alpha", 3750, 0.5],
    ],
  },
  {
    name: "clear empties the drawing at once",
    steps: [
      ["apply", { t: "s", id: "a", pts: [[0.5, 0.5]] }, 0, true],
      ["apply", { t: "clear" }, 50, true],
      ["alpha", 60, 0],
    ],
  },
  {
    name: "a stroke that never ends goes stale after 30000 ms without points, then vanishes without a fade",
    steps: [
      ["apply", { t: "s", id: "a", pts: [[0.5, 0.5]] }, 0, true],
      ["apply", { t: "p", id: "a", pts: [[0.6, 0.5]] }, 1000, true],
      ["alpha", 31000, 1],
      ["alpha", 31001, 0],
    ],
  },
  {
    name: "one stroke still being drawn keeps the whole drawing visible",
    steps: [
      ["apply", { t: "s", id: "old", pts: [] }, 0, true],
      ["apply", { t: "s", id: "live", pts: [] }, 20000, true],
      ["alpha", 31000, 1],
      ["apply", { t: "e", id: "live" }, 31000, true],
      ["alpha", 33750, 0.5],
    ],
  },
  {
    name: "messages that are not strokes are refused",
    steps: [
      ["apply", null, 0, false],
      ["apply", 5, 0, false],
      ["apply", "s", 0, false],
      ["apply", [{ t: "s", id: "a" }], 0, false],
      ["apply", { id: "a" }, 0, false],
      ["apply", { t: "c", from: "1", x: 0.5, y: 0.5 }, 0, false],
      ["apply", { t: "debug", ms: 100 }, 0, false],
      ["apply", { t: "zz" }, 0, false],
      ["apply", { t: "s", id: "a" }, 100, true],
      ["apply", { t: "p", id: "a", pts: "no" }, 200, false],
      ["apply", { t: "u", id: "a" }, 300, false],
      ["apply", { t: "e", id: "a" }, 400, true],
      ["alpha", 2400, 1],
      ["alpha", 3150, 0.5],
    ],
  },
];

for (const { name, steps } of TIMELINES) {
  test(`scene: ${name}`, () => {
    const scene = Z.createScene();
    for (const [kind, ...rest] of steps) {
      if (kind === "apply")
        assert.equal(scene.apply(rest[0], rest[1]), rest[2], JSON.stringify(rest));
      else close(scene.alpha(rest[0]), rest[1], 1e-9, `alpha at ${rest[0]}`);
    }
  });
}

test("scene: an empty scene is invisible", () => {
  assert.equal(Z.createScene().alpha(0), 0);
});

test("scene: a stale stroke is ended at the time of the check", () => {
  const scene = Z.createScene();
  scene.apply({ t: "s", id: "a", pts: [] }, 0);
  scene.alpha(45000);
  assert.equal(scene.strokes.get("a").endAt, 45000);
});

test("scene: options are taken when given, 0 included, and defaulted when null", () => {
  const quick = Z.createScene({ holdMs: 0, fadeMs: 100, staleMs: null });
  quick.apply({ t: "s", id: "a", pts: [] }, 0);
  quick.apply({ t: "e", id: "a" }, 0);
  close(quick.alpha(0), 1);
  close(quick.alpha(50), 0.5);
  assert.equal(quick.alpha(100), 0);

  const noFade = Z.createScene({ fadeMs: 0 });
  noFade.apply({ t: "s", id: "a", pts: [] }, 0);
  noFade.apply({ t: "e", id: "a" }, 0);
  assert.equal(noFade.alpha(2000), 1);
  assert.equal(noFade.alpha(2001), 0);

  const stale = Z.createScene({ staleMs: 10 });
  stale.apply({ t: "s", id: "a", pts: [] }, 0);
  stale.alpha(11);
  assert.equal(stale.strokes.get("a").endAt, 11);

  const defaulted = Z.createScene({ staleMs: null, holdMs: null });
  defaulted.apply({ t: "s", id: "a", pts: [] }, 0);
  assert.equal(defaulted.alpha(20000), 1);
  assert.equal(defaulted.strokes.get("a").endAt, null);
});

test("scene: prune drops the drawing only once it has faded", () => {
  const scene = Z.createScene();
  scene.apply({ t: "s", id: "a", pts: [] }, 0);
  scene.apply({ t: "e", id: "a" }, 0);
  assert.equal(scene.prune(3499), true);
  assert.equal(scene.strokes.size, 1);
  assert.equal(scene.prune(3500), false);
  assert.equal(scene.strokes.size, 0);
});

test("scene: the 501st stroke pushes out the oldest", () => {
  const scene = Z.createScene();
  for (let i = 0; i <= 500; i++) scene.apply({ t: "s", id: "k" + i, pts: [] }, i);
  assert.equal(scene.strokes.size, 500);
  assert.equal(scene.strokes.has("k0"), false);
  assert.equal([...scene.strokes.keys()][0], "k1");
  assert.equal([...scene.strokes.keys()][499], "k500");
});

test("scene: a reused id replaces its record in place", () => {
  const scene = Z.createScene();
  for (const id of ["a", "b", "c"]) scene.apply({ t: "s", id, pts: [[0, 0]] }, 0);
  scene.apply({ t: "e", id: "b" }, 5);
  scene.apply(
    {
      t: "s",
      id: "b",
      tool: "rect",
      pts: [
        [0.1, 0.1],
        [0.2, 0.2],
      ],
    },
    10,
  );
  assert.deepEqual([...scene.strokes.keys()], ["a", "b", "c"]);
  const b = scene.strokes.get("b");
  assert.equal(b.tool, "rect");
  assert.equal(b.endAt, null);
  assert.equal(b.lastAt, 10);
  assert.deepEqual(b.pts, [
    [0.1, 0.1],
    [0.2, 0.2],
  ]);
});

test("scene: a reused id in a full scene still evicts the oldest stroke", () => {
  const scene = Z.createScene({ max: 3 });
  for (const id of ["a", "b", "c"]) scene.apply({ t: "s", id, pts: [] }, 0);
  scene.apply({ t: "s", id: "c", pts: [] }, 1);
  assert.deepEqual([...scene.strokes.keys()], ["b", "c"]);
});

test("scene: a reused id in a full scene of 500 keeps its place, and the oldest goes all the same", () => {
  const scene = Z.createScene();
  for (let i = 0; i < 500; i++) scene.apply({ t: "s", id: "k" + i, pts: [] }, i);
  scene.apply({ t: "s", id: "k250", tool: "rect", pts: [] }, 600);
  const keys = [...scene.strokes.keys()];
  assert.equal(keys.length, 499);
  assert.equal(scene.strokes.has("k0"), false);
  assert.equal(keys[0], "k1");
  assert.equal(keys[249], "k250");
  assert.equal(scene.strokes.get("k250").tool, "rect");
});

test("scene: a reused id that is itself the oldest is evicted and comes back as the newest", () => {
  const scene = Z.createScene();
  for (let i = 0; i < 500; i++) scene.apply({ t: "s", id: "k" + i, pts: [] }, i);
  scene.apply({ t: "s", id: "k0", tool: "hl", pts: [] }, 600);
  const keys = [...scene.strokes.keys()];
  assert.equal(keys.length, 500);
  assert.equal(keys[0], "k1");
  assert.equal(keys[499], "k0");
  assert.equal(scene.strokes.get("k0").tool, "hl");
});

test("scene: a stroke keeps at most 10000 points, whichever message brings them", () => {
  const many = (n) => Array.from({ length: n }, (_, i) => [i / n, 0.5]);
  const scene = Z.createScene();
  scene.apply({ t: "s", id: "s", pts: many(12000) }, 0);
  scene.apply({ t: "s", id: "p", pts: many(9990) }, 0);
  assert.equal(scene.apply({ t: "p", id: "p", pts: many(30) }, 1), true);
  for (let i = 0; i < 50; i++) scene.apply({ t: "p", id: "p", pts: many(400) }, 2 + i);
  scene.apply({ t: "s", id: "u", pts: [] }, 0);
  scene.apply({ t: "u", id: "u", pts: many(20000) }, 1);
  assert.equal(scene.strokes.get("s").pts.length, 10000);
  assert.equal(scene.strokes.get("p").pts.length, 10000);
  assert.deepEqual(scene.strokes.get("p").pts[9999], [9 / 30, 0.5]);
  assert.equal(scene.strokes.get("u").pts.length, 10000);
  assert.equal(scene.alpha(60), 1);
});

const DEFAULTS = [
  {
    msg: { t: "s", id: "a", w: 0, tool: "", color: "" },
    want: { tool: "pen", color: "#ff3b30", w: 0.006, pts: [], from: null, name: null },
  },
  {
    msg: { t: "s", id: "a", w: false, tool: null, color: 0, n: "", from: null, pts: "x" },
    want: { tool: "pen", color: "#ff3b30", w: 0.006, pts: [], from: null, name: null },
  },
  {
    msg: {
      t: "s",
      id: "a",
      w: "0.1",
      tool: "star",
      color: "blue",
      n: 7,
      from: 0,
      pts: [[1, 2]],
      extra: 1,
    },
    want: { tool: "star", color: "blue", w: "0.1", pts: [[1, 2]], from: 0, name: 7 },
  },
  {
    msg: {
      t: "s",
      id: "a",
      tool: "hl",
      color: "#0a84ff",
      w: 0.05,
      n: "Eva",
      from: "9",
      pts: [[0.1, 0.2]],
    },
    want: { tool: "hl", color: "#0a84ff", w: 0.05, pts: [[0.1, 0.2]], from: "9", name: "Eva" },
  },
];

for (const { msg, want } of DEFAULTS) {
  test(`scene: a start message ${JSON.stringify(msg)} makes the right record`, () => {
    const scene = Z.createScene();
    scene.apply(msg, 42);
    const rec = scene.strokes.get("a");
    assert.deepEqual(Object.keys(rec), [
      "tool",
      "color",
      "w",
      "pts",
      "from",
      "name",
      "lastAt",
      "endAt",
    ]);
    assert.deepEqual(rec, { ...want, lastAt: 42, endAt: null });
  });
}

test("scene: point lists are copied, never shared with the message", () => {
  const scene = Z.createScene();
  const start = { t: "s", id: "a", pts: [[0, 0]] };
  const points = {
    t: "p",
    id: "a",
    pts: [
      [1, 1],
      [2, 2],
    ],
  };
  const update = { t: "u", id: "a", pts: [[5, 5]] };
  scene.apply(start, 0);
  start.pts.push([9, 9]);
  scene.apply(points, 1);
  assert.deepEqual(scene.strokes.get("a").pts, [
    [0, 0],
    [1, 1],
    [2, 2],
  ]);
  points.pts.length = 0;
  assert.equal(scene.strokes.get("a").pts.length, 3);
  scene.apply(update, 2);
  update.pts.push([6, 6]);
  assert.deepEqual(scene.strokes.get("a").pts, [[5, 5]]);
  assert.equal(scene.strokes.get("a").lastAt, 2);
});

test("fadeAlpha follows the same hold and fade per stroke", () => {
  const cases = [
    [null, 99999, 1],
    [1000, 1000, 1],
    [1000, 3000, 1],
    [1000, 3750, 0.5],
    [1000, 4500, 0],
    [1000, 9000, 0],
  ];
  for (const [endAt, t, want] of cases)
    close(Z.fadeAlpha(endAt, t, 2000, 1500), want, 1e-9, `${endAt}@${t}`);
});

// ---- the scene's picture ----

test("scene.draw paints every stroke in order at the scene's opacity", () => {
  const scene = Z.createScene();
  scene.apply(
    {
      t: "s",
      id: "a",
      color: "#111111",
      pts: [
        [0, 0],
        [0.5, 0.5],
      ],
    },
    0,
  );
  scene.apply(
    {
      t: "s",
      id: "b",
      color: "#222222",
      pts: [
        [0.1, 0.1],
        [0.2, 0.2],
      ],
    },
    0,
  );
  scene.apply({ t: "e", id: "a" }, 0);
  scene.apply({ t: "e", id: "b" }, 0);
  const ctx = recordingContext();
  scene.draw(ctx, 100, 100, 2750);
  const lines = strokes(ctx).filter((o) => o.strokeStyle !== "#000");
  assert.deepEqual(
    lines.map((o) => [o.strokeStyle, o.globalAlpha]),
    [
      ["#111111", 0.5],
      ["#222222", 0.5],
    ],
  );
  const faded = recordingContext();
  scene.draw(faded, 100, 100, 3500);
  assert.equal(faded.ops.length, 0);
});

test("scene.draw labels each author once, at the latest stroke's last point, only when asked", () => {
  const messages = [
    {
      t: "s",
      id: "1",
      from: "u1",
      n: "Ann",
      pts: [
        [0.1, 0.1],
        [0.2, 0.2],
      ],
    },
    {
      t: "s",
      id: "2",
      from: null,
      n: "Bob",
      tool: "rect",
      pts: [
        [0.5, 0.5],
        [0.3, 0.4],
      ],
    },
    { t: "s", id: "3", from: "u1", n: "Ann", pts: [[0.6, 0.7]] },
    { t: "s", id: "4", from: "u2", pts: [[0.9, 0.9]] },
    { t: "s", id: "5", from: "u3", n: "Cy", pts: [] },
  ];
  const labelled = Z.createScene({ labels: true });
  const plain = Z.createScene();
  for (const m of messages) {
    labelled.apply(m, 0);
    plain.apply(m, 0);
  }
  const ctx = recordingContext();
  labelled.draw(ctx, 1000, 500, 0);
  const texts = ctx.ops.filter((o) => o.op === "fillText").map((o) => o.text);
  assert.deepEqual(texts, ["Ann", "Bob"]);
  const pills = ctx.ops.filter((o) => o.op === "fill" && o.fillStyle === "rgba(32,33,36,.88)");
  assert.deepEqual(
    pills.map((o) => o.path[0].slice(1, 3)),
    [
      [608, 358],
      [308, 208],
    ],
  );
  const dots = ctx.ops
    .filter((o) => o.op === "fill" && o.path[0][0] === "arc")
    .map((o) => o.fillStyle);
  assert.deepEqual(dots, [Z.personColor("u1"), Z.personColor(null)]);

  const bare = recordingContext();
  plain.draw(bare, 1000, 500, 0);
  assert.equal(bare.ops.filter((o) => o.op === "fillText").length, 0);
});

// ---- outlines ----

function trace(stroke, W, H) {
  const ctx = recordingContext();
  ctx.beginPath();
  ctx.moveTo(-1, -1);
  const ok = Z.tracePath(ctx, stroke, W, H);
  ctx.stroke();
  return { ok, path: ctx.ops[0].path };
}

test("tracePath refuses strokes without enough points", () => {
  const cases = [
    { tool: "pen", pts: [] },
    { tool: "hl", pts: [] },
    { tool: "rect", pts: [[0.5, 0.5]] },
    { tool: "arrow", pts: [[0.5, 0.5]] },
  ];
  for (const s of cases) assert.equal(trace({ w: 0.006, ...s }, 100, 100).ok, false, s.tool);
});

test("tracePath: a rectangle spans the first and last points whatever the drag direction", () => {
  const cases = [
    [
      [
        [0.2, 0.1],
        [0.6, 0.5],
      ],
      [40, 10, 80, 40],
    ],
    [
      [
        [0.6, 0.5],
        [0.3, 0.9],
        [0.2, 0.1],
      ],
      [40, 10, 80, 40],
    ],
    [
      [
        [0.5, 0.5],
        [0.5, 0.5],
      ],
      [100, 50, 0, 0],
    ],
  ];
  for (const [pts, rect] of cases) {
    const { ok, path } = trace({ tool: "rect", w: 0.006, pts }, 200, 100);
    assert.equal(ok, true);
    assert.deepEqual(path, [["rect", ...rect]]);
  }
});

function barbCheck(path, tip, tail, head) {
  assert.deepEqual(
    path.map((s) => s[0]),
    ["moveTo", "lineTo", "moveTo", "lineTo", "lineTo"],
  );
  assert.deepEqual(path[0].slice(1), tail);
  assert.deepEqual(path[1].slice(1), tip);
  assert.deepEqual(path[3].slice(1), tip);
  const back = Math.atan2(tail[1] - tip[1], tail[0] - tip[0]);
  for (const barb of [path[2], path[4]]) {
    const dx = barb[1] - tip[0];
    const dy = barb[2] - tip[1];
    close(Math.hypot(dx, dy), head, 1e-9, "barb length");
    let off = Math.abs(Math.atan2(dy, dx) - back);
    if (off > Math.PI) off = 2 * Math.PI - off;
    close(off, Math.PI / 7, 1e-9, "barb angle");
  }
  const cross = (b) => (tail[0] - tip[0]) * (b[2] - tip[1]) - (tail[1] - tip[1]) * (b[1] - tip[0]);
  assert.ok(cross(path[2]) * cross(path[4]) < 0, "barbs on both sides of the shaft");
}

test("tracePath: the arrow's head sits at the first point with barbs of the right length", () => {
  const cases = [
    {
      pts: [
        [0.6, 0.2],
        [0.6, 0.7],
      ],
      W: 500,
      H: 500,
      w: 0.01,
      tip: [300, 100],
      tail: [300, 350],
      head: 20,
    },
    {
      pts: [
        [0.5, 0.5],
        [0.25, 0.5],
      ],
      W: 1000,
      H: 1000,
      w: 0.006,
      tip: [500, 500],
      tail: [250, 500],
      head: 24,
    },
    {
      pts: [
        [0.1, 0.9],
        [0.5, 0.5],
        [0.9, 0.1],
      ],
      W: 100,
      H: 100,
      w: 0.006,
      tip: [10, 90],
      tail: [90, 10],
      head: 12,
    },
  ];
  for (const c of cases) {
    const { ok, path } = trace({ tool: "arrow", w: c.w, pts: c.pts }, c.W, c.H);
    assert.equal(ok, true);
    barbCheck(path, c.tip, c.tail, c.head);
  }
});

test("tracePath: freehand lines are smoothed through the midpoints", () => {
  const one = trace({ tool: "pen", pts: [[0.5, 0.5]] }, 100, 100).path;
  assert.deepEqual(one, [
    ["moveTo", 50, 50],
    ["lineTo", 50.01, 50],
  ]);
  const two = trace(
    {
      tool: "pen",
      pts: [
        [0, 0],
        [1, 1],
      ],
    },
    100,
    100,
  ).path;
  assert.deepEqual(two, [
    ["moveTo", 0, 0],
    ["lineTo", 100, 100],
  ]);
  const four = trace(
    {
      tool: "mystery",
      pts: [
        [0, 0],
        [0.2, 0],
        [0.2, 0.4],
        [0.6, 0.4],
      ],
    },
    100,
    100,
  ).path;
  assert.deepEqual(four, [
    ["moveTo", 0, 0],
    ["quadraticCurveTo", 20, 0, 20, 20],
    ["quadraticCurveTo", 20, 40, 40, 40],
    ["lineTo", 60, 40],
  ]);
});

// ---- strokes ----

test("drawStroke: halo first, then the line, with minimum widths", () => {
  const cases = [
    { w: 0.001, H: 1000, lw: 3, halo: 5 },
    { w: 0.002, H: 1000, lw: 3, halo: 5 },
    { w: 0.006, H: 1000, lw: 6, halo: 9.6 },
    { w: 0.02, H: 1000, lw: 20, halo: 32 },
    { w: "oops", H: 1000, lw: 3, halo: 5 },
  ];
  for (const c of cases) {
    const ctx = recordingContext();
    Z.drawStroke(
      ctx,
      {
        tool: "pen",
        color: "#0a84ff",
        w: c.w,
        pts: [
          [0.1, 0.1],
          [0.2, 0.2],
        ],
      },
      1000,
      c.H,
      0.8,
    );
    const [halo, line] = strokes(ctx);
    assert.equal(strokes(ctx).length, 2);
    close(halo.lineWidth, c.halo, 1e-9, "halo width");
    close(line.lineWidth, c.lw, 1e-9, "line width");
    assert.deepEqual([halo.strokeStyle, line.strokeStyle], ["#000", "#0a84ff"]);
    close(halo.globalAlpha, 0.8 * 0.55);
    assert.equal(line.globalAlpha, 0.8);
    for (const s of [halo, line]) assert.deepEqual([s.lineCap, s.lineJoin], ["round", "round"]);
    assert.equal(ctx.depth(), 0);
    assert.equal(ctx.lineWidth, 1, "no setting left behind");
  }
});

test("a malformed point from a peer is skipped instead of breaking the frame", () => {
  const bad = [[0.1, 0.1], null, "x", [0.3, 0.3]];
  for (const tool of ["pen", "hl", "arrow", "rect"]) {
    const ctx = recordingContext();
    Z.drawStroke(ctx, { tool, color: "#fff", w: 0.006, pts: bad }, 100, 100, 1);
    assert.ok(strokes(ctx).length > 0, tool);
  }
  const scene = Z.createScene({ labels: true });
  scene.apply({ t: "s", id: "a", n: "Ann", pts: [[0.5, 0.5], undefined] }, 0);
  assert.doesNotThrow(() => scene.draw(recordingContext(), 100, 100, 0));
});

test("drawStroke draws nothing at zero opacity or without an outline", () => {
  const cases = [
    [{ tool: "pen", pts: [[0, 0]] }, 0],
    [{ tool: "hl", pts: [[0, 0]] }, -1],
    [{ tool: "arrow", pts: [[0, 0]] }, 1],
    [{ tool: "hl", pts: [] }, 1],
  ];
  for (const [s, alpha] of cases) {
    const ctx = recordingContext();
    Z.drawStroke(ctx, { color: "#fff", w: 0.006, ...s }, 100, 100, alpha);
    assert.equal(ctx.ops.length, 0, JSON.stringify(s));
  }
});

test("drawStroke: the highlighter is one straight, butt-ended band at 0.38 opacity", () => {
  const cases = [
    {
      w: 0.002,
      pts: [[0.1, 0.5]],
      lw: 4,
      path: [
        ["moveTo", 100, 500],
        ["lineTo", 102, 500],
      ],
    },
    {
      w: 0.05,
      pts: [[0.1, 0.5]],
      lw: 50,
      path: [
        ["moveTo", 100, 500],
        ["lineTo", 107.5, 500],
      ],
    },
    {
      w: 0.05,
      pts: [
        [0.1, 0.5],
        [0.3, 0.5],
        [0.2, 0.4],
      ],
      lw: 50,
      path: [
        ["moveTo", 100, 500],
        ["lineTo", 300, 500],
        ["lineTo", 200, 400],
      ],
    },
  ];
  for (const c of cases) {
    const ctx = recordingContext();
    Z.drawStroke(ctx, { tool: "hl", color: "#ffcc00", w: c.w, pts: c.pts }, 1000, 1000, 0.5);
    assert.equal(strokes(ctx).length, 1);
    const [band] = strokes(ctx);
    close(band.lineWidth, c.lw);
    assert.deepEqual(band.path, c.path);
    assert.deepEqual([band.strokeStyle, band.lineCap, band.lineJoin], ["#ffcc00", "butt", "round"]);
    close(band.globalAlpha, 0.5 * 0.38);
  }
});

// ---- small pictures ----

test("drawIBeam: a stem with two serifs, dark under light", () => {
  const cases = [
    { h: 40, half: 20, serif: 7.2 },
    { h: 4, half: 4, serif: 4 },
    { h: 100, half: 50, serif: 10 },
  ];
  for (const { h, half, serif } of cases) {
    const ctx = recordingContext();
    Z.drawIBeam(ctx, 100, 200, h, "#bf5af2");
    const [under, over] = strokes(ctx);
    assert.deepEqual(under.path, [
      ["moveTo", 100, 200 - half],
      ["lineTo", 100, 200 + half],
      ["moveTo", 100 - serif, 200 - half],
      ["lineTo", 100 + serif, 200 - half],
      ["moveTo", 100 - serif, 200 + half],
      ["lineTo", 100 + serif, 200 + half],
    ]);
    assert.deepEqual(
      [under.strokeStyle, under.lineWidth, over.strokeStyle, over.lineWidth],
      ["rgba(0,0,0,.6)", 4, "#bf5af2", 2],
    );
    assert.equal(under.lineCap, "round");
    assert.equal(ctx.depth(), 0);
  }
});

function referenceHue(text) {
  let h = 0n;
  for (let i = 0; i < text.length; i++) h = (h * 31n + BigInt(text.charCodeAt(i))) % 2n ** 32n;
  return Math.round((Number(h) * 137.508) % 360);
}

test("personColor gives each author a stable hue", () => {
  const cases = [
    ["1", "hsl(258, 80%, 55%)"],
    [1, "hsl(258, 80%, 55%)"],
    ["abc", "hsl(6, 80%, 55%)"],
    [null, "hsl(0, 80%, 55%)"],
    [undefined, "hsl(0, 80%, 55%)"],
    ["", "hsl(0, 80%, 55%)"],
  ];
  for (const [id, want] of cases) assert.equal(Z.personColor(id), want, String(id));
  for (const id of [
    "a participant with a long relay id 0123456789",
    "žluťoučký kůň",
    "\u{1F600}x",
  ]) {
    assert.equal(Z.personColor(id), `hsl(${referenceHue(id)}, 80%, 55%)`, id);
  }
  const hues = [1, 2, 3].map((i) => Number(/\d+/.exec(Z.personColor(i))[0]));
  assert.equal(new Set(hues).size, 3);
});

function pill(text, H) {
  const ctx = recordingContext();
  Z.drawLabel(ctx, 10, 20, text, "#34c759", 0.7, H);
  return ctx;
}

test("drawLabel: long names are cut to 23 code units and an ellipsis", () => {
  const cases = [
    ["x".repeat(24), "x".repeat(24)],
    ["y".repeat(25), "y".repeat(23) + "\u2026"],
    ["Bartoloměj Zachariáš Nepomucký", "Bartoloměj Zachariáš Ne\u2026"],
    ["a".repeat(22) + "\u{1F600}bbb", "a".repeat(22) + "\u2026"],
    [42, "42"],
  ];
  for (const [text, want] of cases) {
    const [label] = pill(text, 720).ops.filter((o) => o.op === "fillText");
    assert.equal(label.text, want);
  }
});

test("drawLabel: the pill's size follows the font size and the measured text", () => {
  const cases = [
    { H: 1000, fs: 13 },
    { H: 500, fs: 10 },
    { H: 2160, fs: 28 },
  ];
  for (const { H, fs } of cases) {
    const ctx = pill("Ann", H);
    const [bg, dot] = ctx.ops.filter((o) => o.op === "fill");
    const [text] = ctx.ops.filter((o) => o.op === "fillText");
    const tw = 3 * (fs / 2);
    const w = tw + 2 * fs * 0.55 + 2 * fs * 0.28 + fs * 0.35;
    const h = fs * 1.55;
    assert.equal(text.font, "600 " + fs + FONT_TAIL);
    assert.deepEqual(bg.path[0].slice(0, 3), ["roundRect", 10, 20]);
    close(bg.path[0][3], w, 1e-9, "pill width");
    close(bg.path[0][4], h, 1e-9, "pill height");
    close(bg.path[0][5], h / 2, 1e-9, "corner radius");
    assert.equal(bg.fillStyle, "rgba(32,33,36,.88)");
    assert.equal(dot.fillStyle, "#34c759");
    close(dot.path[0][1], 10 + fs * 0.55 + fs * 0.28);
    close(dot.path[0][3], fs * 0.28);
    assert.equal(text.fillStyle, "#fff");
    close(text.x, 10 + fs * 0.55 + 2 * fs * 0.28 + fs * 0.35);
    close(text.y, 20 + h / 2 + 1);
    for (const op of ctx.ops) assert.equal(op.globalAlpha, 0.7);
  }
});

test("drawLabel draws nothing for an empty name or zero opacity", () => {
  for (const [text, alpha] of [
    ["", 1],
    [null, 1],
    [undefined, 1],
    ["Ann", 0],
  ]) {
    const ctx = recordingContext();
    Z.drawLabel(ctx, 0, 0, text, "#fff", alpha, 720);
    assert.equal(ctx.ops.length, 0);
  }
});

test("drawCursor: the pointer grows with the area height above 720 pixels", () => {
  const shape = [
    [0, 0],
    [0, 17],
    [4.5, 13.2],
    [7.8, 20.5],
    [10.6, 19.3],
    [7.4, 12.2],
    [13, 12.2],
  ];
  for (const [H, k] of [
    [360, 1],
    [720, 1],
    [1080, 1.5],
    [1440, 2],
  ]) {
    const ctx = recordingContext();
    Z.drawCursor(ctx, 100, 50, "Eva", "#0a84ff", 0.6, H);
    const [fill, outline] = ctx.ops.filter((o) => o.op !== "fillText" && o.path.length > 3);
    const corners = fill.path.filter((s) => s[0] !== "closePath").map((s) => [s[1], s[2]]);
    shape.forEach(([x, y], i) => {
      close(corners[i][0], 100 + x * k);
      close(corners[i][1], 50 + y * k);
    });
    assert.equal(fill.fillStyle, "#0a84ff");
    assert.deepEqual([outline.op, outline.strokeStyle], ["stroke", "#fff"]);
    close(outline.lineWidth, 1.5 * k);
    const pillBg = ctx.ops.find((o) => o.fillStyle === "rgba(32,33,36,.88)");
    assert.deepEqual(pillBg.path[0].slice(1, 3), [100 + 11 * k, 50 + 15 * k]);
    assert.equal(ctx.ops.find((o) => o.op === "fillText").text, "Eva");
    for (const op of ctx.ops) assert.equal(op.globalAlpha, 0.6);
  }
  const hidden = recordingContext();
  Z.drawCursor(hidden, 0, 0, "Eva", "#fff", 0, 720);
  assert.equal(hidden.ops.length, 0);
});
