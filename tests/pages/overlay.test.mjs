import assert from "node:assert/strict";
import { test } from "node:test";
import { browserSession, closeClean, openPage, pixel, strokesSent } from "./harness.mjs";

const ID = /^o[0-9a-z]{1,7}[0-9a-z]{8,}$/;
const RED_FRAME = [255, 59, 48];
const BLUE_FRAME = [138, 180, 248];

const session = browserSession();

function openOverlay(options = {}) {
  return openPage(session.browser, session.server, "index.html", options);
}

// Once the clock is paused, timers and frames run only when the test says so. The fake
// clock flows from 0 while the page loads, so the pause lies well beyond any load time.
async function openPaused(options = {}) {
  const opened = await openOverlay({ ...options, clock: true });
  await opened.page.clock.pauseAt(60000);
  return opened;
}

function setDraw(page, state) {
  return page.evaluate((s) => window.zebDraw(s), state);
}

function apply(page, ...messages) {
  return page.evaluate((list) => list.forEach((m) => window.zebApply(m)), messages);
}

function nextFrames(page) {
  return page.evaluate(
    () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))),
  );
}

async function drag(page, points) {
  const [first, ...rest] = points;
  await page.mouse.move(...first);
  await page.mouse.down();
  for (const p of rest) await page.mouse.move(...p);
  await page.mouse.up();
}

function waitForEnd(page) {
  return page.waitForFunction(() =>
    window.__zebCalls.some((c) => c.cmd === "cmd_stroke" && c.args.msg.t === "e"),
  );
}

function near(actual, expected, tolerance, what) {
  actual.forEach((v, i) =>
    assert.ok(Math.abs(v - expected[i]) <= tolerance, `${what}: ${actual} vs ${expected}`),
  );
}

function allPoints(msgs) {
  return msgs.filter((m) => m.t === "s" || m.t === "p").flatMap((m) => m.pts);
}

async function canvasIsEmpty(page) {
  return page.evaluate(() => {
    const c = document.getElementById("c");
    const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) return false;
    return true;
  });
}

// ---- drawing input ----

test("a pen stroke drawn with the mouse is sent as s, p and e with normalised points", async () => {
  const opened = await openOverlay();
  const { page } = opened;
  await setDraw(page, { on: true, color: "#0a84ff" });
  await page.mouse.move(80, 60);
  await page.mouse.down();
  await page.mouse.move(160, 120, { steps: 8 });
  await page.mouse.move(400, 300, { steps: 10 });
  await page.mouse.up();
  await waitForEnd(page);
  const msgs = await strokesSent(opened);
  await closeClean(opened);

  const [start, ...rest] = msgs;
  const end = rest.pop();
  assert.match(start.id, ID);
  assert.deepEqual(start, {
    t: "s",
    id: start.id,
    tool: "pen",
    color: "#0a84ff",
    w: 0.006,
    pts: [[0.1, 0.1]],
  });
  assert.deepEqual(end, { t: "e", id: start.id });
  assert.ok(rest.length > 0);
  for (const m of rest) assert.deepEqual(Object.keys(m), ["t", "id", "pts"]);
  assert.ok(rest.every((m) => m.t === "p" && m.id === start.id));
  const pts = allPoints(msgs);
  assert.deepEqual(pts.at(-1), [0.5, 0.5]);
  for (const [x, y] of pts) {
    assert.equal(Math.round(x * 10000) / 10000, x);
    assert.ok(x >= 0.1 && x <= 0.5 && y >= 0.1 && y <= 0.5);
  }
  for (let i = 1; i < pts.length; i++) {
    const far =
      Math.abs(pts[i][0] - pts[i - 1][0]) >= 0.0008 ||
      Math.abs(pts[i][1] - pts[i - 1][1]) >= 0.0008;
    assert.ok(far, `near-duplicate point ${pts[i]}`);
  }
});

test("own points go out at most every 25 ms, without near-duplicates", async () => {
  const opened = await openPaused({ viewport: { width: 1600, height: 1000 } });
  const { page } = opened;
  await setDraw(page, { on: true });
  await page.mouse.move(400, 500);
  await page.mouse.down();
  for (const [x, y] of [
    [401, 500],
    [404, 500],
    [405, 500],
    [405, 501],
    [408, 501],
  ])
    await page.mouse.move(x, y);
  await page.clock.runFor(24);
  const early = await strokesSent(opened);
  await page.clock.runFor(1);
  const batched = await strokesSent(opened);
  await page.mouse.move(480, 500);
  await page.mouse.up();
  const all = await strokesSent(opened);
  await closeClean(opened);

  assert.deepEqual(
    early.map((m) => m.t),
    ["s"],
  );
  assert.deepEqual(batched[1].pts, [
    [0.2525, 0.5],
    [0.2531, 0.501],
    [0.255, 0.501],
  ]);
  assert.deepEqual(
    all.map((m) => m.t),
    ["s", "p", "p", "e"],
  );
  assert.deepEqual(all[2].pts, [[0.3, 0.5]]);
});

// The presenter's own ink is painted as soon as its pointer event is handled: with the clock
// paused, no animation frame runs, and its batch (25 ms) is not sent yet.
for (const [tool, end, probe] of [
  ["pen", [500, 300], [300, 300]],
  ["rect", [500, 200], [300, 200]],
]) {
  test(`the presenter's own ${tool} is drawn as the pointer moves, before any frame`, async () => {
    const opened = await openPaused();
    const { page } = opened;
    await setDraw(page, { on: true, tool, color: "#0a84ff" });
    await page.mouse.move(100, 300);
    await page.mouse.down();
    await page.mouse.move(300, 300);
    await page.mouse.move(...end);
    const shown = await pixel(page, ...probe);
    const sent = await strokesSent(opened);
    await page.mouse.up();
    await closeClean(opened);
    near(shown, [10, 132, 255, 255], 2, `the ${tool} at ${probe}`);
    assert.deepEqual(
      sent.map((m) => m.t),
      ["s"],
    );
  });
}

test("the highlighter's I-beam is painted as the pointer hovers, before any frame", async () => {
  const opened = await openPaused();
  const { page } = opened;
  await setDraw(page, { on: true, tool: "hl", hlSize: 0.1, color: "#0a84ff" });
  await page.mouse.move(400, 300);
  const stem = await pixel(page, 400, 280);
  await closeClean(opened);
  near(stem, [10, 132, 255, 255], 2, "the I-beam's stem");
});

test("points outside the window are clamped to its edges", async () => {
  const opened = await openPaused();
  const { page } = opened;
  await setDraw(page, { on: true, tool: "rect" });
  await drag(page, [
    [400, 300],
    [-50, 700],
  ]);
  const msgs = await strokesSent(opened);
  await closeClean(opened);
  assert.deepEqual(msgs.at(-2).pts, [
    [0.5, 0.5],
    [0, 1],
  ]);
});

const CLICKS = [
  { tool: "pen", types: ["s", "e"], start: [[0.5, 0.5]] },
  { tool: "hl", types: ["s", "e"], start: [[0.5, 0.5]] },
  {
    tool: "rect",
    types: ["s", "u", "e"],
    start: [
      [0.5, 0.5],
      [0.5, 0.5],
    ],
  },
  {
    tool: "arrow",
    types: ["s", "u", "e"],
    start: [
      [0.5, 0.5],
      [0.5, 0.5],
    ],
  },
];

for (const { tool, types, start } of CLICKS) {
  test(`a click without movement with the ${tool} tool`, async () => {
    const opened = await openPaused();
    const { page } = opened;
    await setDraw(page, { on: true, tool, color: "#ffcc00", hlSize: 0.1 });
    await page.mouse.click(400, 300);
    await page.clock.runFor(32);
    const msgs = await strokesSent(opened);
    const centre = await pixel(page, 400, 300);
    await closeClean(opened);
    assert.deepEqual(
      msgs.map((m) => m.t),
      types,
    );
    assert.equal(msgs[0].tool, tool);
    assert.equal(msgs[0].w, tool === "hl" ? 0.1 : 0.006);
    assert.deepEqual(msgs[0].pts, start);
    if (types.includes("u")) assert.deepEqual(msgs[1].pts, start);
    if (tool === "pen") near(centre, [255, 204, 0, 255], 2, "the dot");
  });
}

test("flipping the head mid-drag sends the arrow reversed within 25 ms", async () => {
  const opened = await openPaused();
  const { page } = opened;
  await setDraw(page, { on: true, tool: "arrow" });
  await page.mouse.move(80, 60);
  await page.mouse.down();
  await page.mouse.move(400, 300);
  await page.clock.runFor(25);
  await setDraw(page, { headAtStart: false });
  await page.clock.runFor(24);
  const beforeTimer = await strokesSent(opened);
  await page.clock.runFor(1);
  const flipped = await strokesSent(opened);
  await page.mouse.up();
  const all = await strokesSent(opened);
  await closeClean(opened);

  assert.deepEqual(
    beforeTimer.map((m) => m.t),
    ["s", "u"],
  );
  assert.deepEqual(beforeTimer[1].pts, [
    [0.1, 0.1],
    [0.5, 0.5],
  ]);
  assert.deepEqual(flipped[2], {
    t: "u",
    id: flipped[0].id,
    pts: [
      [0.5, 0.5],
      [0.1, 0.1],
    ],
  });
  assert.deepEqual(
    all.slice(3).map((m) => m.t),
    ["u", "e"],
  );
  assert.deepEqual(all[3].pts, [
    [0.5, 0.5],
    [0.1, 0.1],
  ]);
});

// Tolerance is max(16 px, 0.3 × band height); the viewport is 800 px high.
const HIGHLIGHTS = [
  {
    hlSize: 0.05,
    moves: [
      [150, 412],
      [200, 388],
      [250, 432],
      [300, 404],
    ],
    want: [
      [0.1, 0.5],
      [0.15, 0.5],
      [0.2, 0.5],
      [0.25, 0.54],
      [0.3, 0.505],
    ],
  },
  {
    hlSize: 0.25,
    moves: [
      [150, 440],
      [200, 360],
      [250, 468],
      [300, 400],
    ],
    want: [
      [0.1, 0.5],
      [0.15, 0.5],
      [0.2, 0.5],
      [0.25, 0.585],
      [0.3, 0.5],
    ],
  },
];

for (const { hlSize, moves, want } of HIGHLIGHTS) {
  test(`a highlight of height ${hlSize} stays level until the pointer clearly leaves the line`, async () => {
    const opened = await openOverlay({ viewport: { width: 1000, height: 800 } });
    const { page } = opened;
    await setDraw(page, { on: true, tool: "hl", hlSize });
    await drag(page, [[100, 400], ...moves]);
    await waitForEnd(page);
    const msgs = await strokesSent(opened);
    await closeClean(opened);
    assert.deepEqual(allPoints(msgs), want);
  });
}

test("turning drawing off finishes the stroke and drops the drawing classes", async () => {
  const opened = await openPaused();
  const { page } = opened;
  const classes = () => page.evaluate(() => document.documentElement.className);
  const seen = [];
  for (const state of [
    { on: true, tool: "hl" },
    { on: true, tool: "pen" },
  ]) {
    await setDraw(page, state);
    seen.push(await classes());
  }
  await page.mouse.move(100, 150);
  await page.mouse.down();
  await page.mouse.move(200, 150);
  await setDraw(page, { on: false, tool: "hl" });
  seen.push(await classes());
  const msgs = await strokesSent(opened);
  await page.mouse.up();
  const after = await strokesSent(opened);
  await closeClean(opened);
  assert.deepEqual(seen, ["drawing hl", "drawing", ""]);
  assert.deepEqual(
    msgs.map((m) => m.t),
    ["s", "p", "e"],
  );
  assert.deepEqual(msgs[0].pts, [[0.125, 0.25]]);
  assert.deepEqual(msgs[1].pts, [[0.25, 0.25]]);
  assert.equal(after.length, 3);
});

test("the wheel resizes the highlighter within its limits and tells the host", async () => {
  const cases = [
    { tool: "hl", hlSize: 0.25, dy: -100, want: 0.25 },
    { tool: "hl", hlSize: 0.015, dy: 100, want: 0.015 },
    { tool: "hl", hlSize: 0.05, dy: -100, want: 0.0575 },
    { tool: "hl", hlSize: 0.05, dy: 100, want: 0.05 / 1.15 },
    { tool: "pen", hlSize: 0.05, dy: -100, want: null },
  ];
  const opened = await openOverlay();
  const { page } = opened;
  await page.mouse.move(400, 300);
  for (const { tool, hlSize, dy, want } of cases) {
    await page.evaluate(() => (window.__zebCalls.length = 0));
    await setDraw(page, { on: true, tool, hlSize, color: "#bf5af2" });
    await page.mouse.wheel(0, dy);
    await page.mouse.wheel(40, 0);
    await nextFrames(page);
    const calls = await opened.calls();
    if (want === null) {
      assert.deepEqual(calls, []);
      continue;
    }
    assert.equal(calls.length, 1, `one report for ${hlSize} ${dy}`);
    const { state } = calls[0].args;
    assert.equal(calls[0].cmd, "cmd_set_draw");
    assert.deepEqual(
      { ...state, hlSize: 0 },
      { on: true, tool: "hl", color: "#bf5af2", headAtStart: true, hlSize: 0 },
    );
    assert.ok(Math.abs(state.hlSize - want) < 1e-12, `${state.hlSize} vs ${want}`);
  }
  await closeClean(opened);
});

// ---- messages from the host ----

const THICK = 0.05;

function thickStroke(id, pts, color = "#00ff00") {
  return { t: "s", id, tool: "pen", color, w: THICK, pts };
}

test("the relay's echo of an own stroke is dropped until 500 newer own strokes have pushed it out", async () => {
  const opened = await openOverlay({ viewport: { width: 400, height: 400 } });
  const { page } = opened;
  await setDraw(page, { on: true });
  await page.evaluate(() => {
    const canvas = document.getElementById("c");
    for (let i = 0; i < 501; i++) {
      for (const [type, buttons] of [
        ["pointerdown", 1],
        ["pointerup", 0],
      ]) {
        canvas.dispatchEvent(
          new PointerEvent(type, { bubbles: true, button: 0, buttons, clientX: 20, clientY: 20 }),
        );
      }
    }
  });
  const starts = (await strokesSent(opened)).filter((m) => m.t === "s");
  assert.equal(starts.length, 501);
  assert.equal(new Set(starts.map((m) => m.id)).size, 501);
  const cases = [
    { id: starts[1].id, at: [100, 200], drawn: false },
    { id: starts[500].id, at: [200, 200], drawn: false },
    { id: "peer-1", at: [300, 200], drawn: true },
    { id: starts[0].id, at: [200, 300], drawn: true },
  ];
  for (const { id, at } of cases) await apply(page, thickStroke(id, [[at[0] / 400, at[1] / 400]]));
  await nextFrames(page);
  for (const { id, at, drawn } of cases) {
    const [, g, , a] = await pixel(page, ...at);
    assert.equal(a > 0 && g > 200, drawn, `echo of ${id} at ${at}`);
  }
  await closeClean(opened);
});

test("messages queued before the page loaded are applied once, in order", async () => {
  const queue = [
    thickStroke("q1", [[0.25, 0.25]]),
    { t: "u", id: "q1", pts: [[0.75, 0.75]] },
    { t: "nonsense" },
    null,
  ];
  const opened = await openOverlay({
    init: {
      fn: (q) => {
        window.__zebQueue = q;
      },
      arg: queue,
    },
  });
  const { page } = opened;
  await nextFrames(page);
  const left = await page.evaluate(() => window.__zebQueue);
  const moved = await pixel(page, 600, 450);
  const old = await pixel(page, 200, 150);
  await closeClean(opened);
  assert.equal(left, null);
  near(moved, [0, 255, 0, 255], 2, "the updated stroke");
  assert.equal(old[3], 0);
});

test("a pen stroke shows its colour over a dark halo", async () => {
  const opened = await openPaused();
  const { page } = opened;
  await setDraw(page, { on: true, color: "#0a84ff" });
  await drag(page, [
    [100, 300],
    [300, 300],
    [500, 300],
  ]);
  await page.clock.runFor(32);
  const rows = {};
  for (const y of [293, 297, 300, 302, 307]) rows[y] = await pixel(page, 300, y);
  await closeClean(opened);
  near(rows[300], [10, 132, 255, 255], 2, "line");
  for (const y of [297, 302]) {
    const [r, g, b, a] = rows[y];
    assert.ok(r < 30 && g < 30 && b < 30 && a > 80 && a < 160, `halo at ${y}: ${rows[y]}`);
  }
  assert.equal(rows[293][3], 0);
  assert.equal(rows[307][3], 0);
});

test("an arrow points at its first point", async () => {
  const opened = await openOverlay({ viewport: { width: 800, height: 800 } });
  const { page } = opened;
  await apply(page, {
    t: "s",
    id: "a",
    tool: "arrow",
    color: "#ffffff",
    w: 0.006,
    pts: [
      [0.5, 0.5],
      [0.25, 0.5],
    ],
  });
  await nextFrames(page);
  const probe = {};
  const spots = {
    shaft: [300, 400],
    tip: [398, 400],
    past: [406, 400],
    barb: [391, 395],
    otherBarb: [391, 404],
    mirror: [408, 395],
  };
  for (const [name, at] of Object.entries(spots)) probe[name] = await pixel(page, ...at);
  await closeClean(opened);
  for (const name of ["shaft", "tip", "barb", "otherBarb"]) {
    assert.ok(probe[name][0] > 200 && probe[name][3] > 200, `${name}: ${probe[name]}`);
  }
  assert.equal(probe.past[3], 0);
  assert.equal(probe.mirror[3], 0);
});

test("a highlighter band crossing itself is no darker at the crossing", async () => {
  const opened = await openOverlay();
  const { page } = opened;
  await apply(page, {
    t: "s",
    id: "h",
    tool: "hl",
    color: "#0000ff",
    w: 0.05,
    pts: [
      [0.25, 0.5],
      [0.75, 0.5],
      [0.75, 0.3],
      [0.5, 0.3],
      [0.5, 0.7],
    ],
  });
  await nextFrames(page);
  const crossing = await pixel(page, 400, 300);
  const plain = await pixel(page, 300, 300);
  await closeClean(opened);
  assert.ok(plain[3] > 80 && plain[3] < 115, `band alpha ${plain}`);
  near(crossing, plain, 1, "crossing");
});

test("the whole drawing fades out together and the frame loop stops", async () => {
  const opened = await openPaused();
  const { page } = opened;
  await apply(
    page,
    thickStroke("a", [
      [0.25, 0.25],
      [0.3, 0.25],
    ]),
    thickStroke("b", [
      [0.75, 0.75],
      [0.8, 0.75],
    ]),
    { t: "e", id: "a" },
  );
  await page.clock.runFor(500);
  await apply(page, { t: "e", id: "b" });
  await page.evaluate(() => {
    window.__frames = 0;
    const raf = window.requestAnimationFrame;
    window.requestAnimationFrame = (cb) => {
      window.__frames += 1;
      return raf(cb);
    };
  });
  const alphaAt = async () => [(await pixel(page, 220, 150))[3], (await pixel(page, 620, 450))[3]];
  await page.clock.runFor(1990);
  const held = await alphaAt();
  await page.clock.runFor(750);
  const half = await alphaAt();
  await page.clock.runFor(800);
  const gone = await canvasIsEmpty(page);
  const framesWhileVisible = await page.evaluate(() => window.__frames);
  await page.clock.runFor(1000);
  const framesAfter = await page.evaluate(() => window.__frames);
  await closeClean(opened);
  assert.deepEqual(held, [255, 255]);
  // At opacity ≈ 0.5 the line over its halo covers 0.5 + 0.55 × 0.5 × 0.5 ≈ 0.64.
  for (const a of half) assert.ok(a > 150 && a < 178, `half faded: ${half}`);
  assert.equal(gone, true);
  assert.ok(framesWhileVisible > 100);
  assert.equal(framesAfter, framesWhileVisible);
});

test("the diagnostic frame: blue for 4000 ms by default, never over 60 s, red while drawing", async () => {
  const cases = [
    { msg: { t: "debug" }, shownAt: 3990, goneAt: 4020, color: BLUE_FRAME },
    { msg: { t: "debug", ms: 0 }, shownAt: 3990, goneAt: 4020, color: BLUE_FRAME },
    { msg: { t: "debug", ms: 1000 }, shownAt: 990, goneAt: 1020, color: BLUE_FRAME },
    { msg: { t: "debug", ms: "50" }, shownAt: 3990, goneAt: 4020, color: BLUE_FRAME },
    { msg: { t: "debug", ms: 1e300 }, shownAt: 59990, goneAt: 60020, color: BLUE_FRAME },
    { msg: { t: "debug", ms: 90000 }, shownAt: 59990, goneAt: 60020, color: BLUE_FRAME },
  ];
  for (const { msg, shownAt, goneAt, color } of cases) {
    const opened = await openPaused();
    const { page } = opened;
    await apply(page, msg);
    await page.clock.runFor(shownAt);
    const shown = await pixel(page, 8, 2);
    await page.clock.runFor(goneAt - shownAt);
    const gone = await canvasIsEmpty(page);
    await closeClean(opened);
    near(shown.slice(0, 3), color, 1, JSON.stringify(msg));
    assert.equal(gone, true);
  }
  const opened = await openPaused();
  const { page } = opened;
  await apply(page, { t: "debug" });
  await setDraw(page, { on: true });
  await page.clock.runFor(20);
  const drawing = await pixel(page, 8, 2);
  const gap = await pixel(page, 24, 2);
  await closeClean(opened);
  near(drawing.slice(0, 3), RED_FRAME, 1, "drawing frame");
  assert.equal(gap[3], 0, "dash gap");
});

// The boxes the page clears from now on, [x, y, width, height] each, in window.__clears; and
// the boxes it paints with rectangles and images, in window.__paints.
function recordClears(page) {
  return page.evaluate(() => {
    const ctx = document.getElementById("c").getContext("2d");
    const record = (name, list, boxOf) => {
      const call = ctx[name].bind(ctx);
      ctx[name] = (...args) => {
        list.push(boxOf(args));
        call(...args);
      };
    };
    window.__clears = [];
    window.__paints = [];
    record("clearRect", window.__clears, (box) => box);
    record("fillRect", window.__paints, (box) => box);
    record("strokeRect", window.__paints, (box) => box);
    // drawImage(image, dx, dy), (image, dx, dy, dw, dh) or (image, sx, sy, sw, sh, dx, dy, dw, dh).
    record("drawImage", window.__paints, ([image, ...n]) =>
      n.length === 8 ? n.slice(4) : [n[0], n[1], n[2] ?? image.width, n[3] ?? image.height],
    );
  });
}

const within = (boxes, x0, y0, x1, y1) =>
  boxes.every(([x, y, w, h]) => x >= x0 && y >= y0 && x + w <= x1 && y + h <= y1);

test("clears, fades and the end of the frame clear only what was drawn", async () => {
  const opened = await openPaused();
  const { page } = opened;
  await apply(page, { t: "debug", ms: 1000 });
  await page.clock.runFor(20);
  await recordClears(page);
  await page.clock.runFor(1000);
  const frameClears = await page.evaluate(() => window.__clears);
  const frameGone = await canvasIsEmpty(page);

  await apply(
    page,
    thickStroke("a", [
      [0.25, 0.25],
      [0.3, 0.25],
    ]),
    { t: "e", id: "a" },
  );
  await page.clock.runFor(20);
  await recordClears(page);
  await apply(page, { t: "clear" });
  await page.clock.runFor(20);
  const strokeClears = await page.evaluate(() => window.__clears);
  const strokeGone = await canvasIsEmpty(page);

  await apply(
    page,
    thickStroke("b", [
      [0.75, 0.75],
      [0.8, 0.75],
    ]),
    { t: "e", id: "b" },
  );
  await page.clock.runFor(20);
  await recordClears(page);
  await page.clock.runFor(4000);
  const fadeClears = await page.evaluate(() => window.__clears);
  const fadeGone = await canvasIsEmpty(page);
  await closeClean(opened);

  // The frame is a band along the edges of the 800 × 600 view: only such bands are cleared.
  assert.equal(frameGone, true);
  assert.ok(frameClears.length > 0);
  for (const [, , w, h] of frameClears) assert.ok(Math.min(w, h) <= 6, `${frameClears}`);
  // A stroke near (200, 150) and one near (620, 450): their boxes, not the view.
  assert.equal(strokeGone, true);
  assert.ok(strokeClears.length > 0 && within(strokeClears, 100, 50, 300, 250), `${strokeClears}`);
  assert.equal(fadeGone, true);
  assert.ok(fadeClears.length > 0 && within(fadeClears, 500, 350, 750, 550), `${fadeClears}`);
});

// The web engine takes the whole extent of a drawing call as changed, whatever the clip: a
// frame drawn around the view on each stroke would make it copy every pixel to the screen.
test("while the area frame shows, a stroke paints only its box, and the frame stays whole", async () => {
  const picture = (page) =>
    page.evaluate(() => {
      const c = document.getElementById("c");
      return Array.from(c.getContext("2d").getImageData(0, 0, c.width, c.height).data).join();
    });
  for (const msg of [{ t: "debug" }, null]) {
    const opened = await openPaused();
    const { page } = opened;
    if (msg) await apply(page, msg);
    else await setDraw(page, { on: true });
    await page.clock.runFor(200);
    const frameOnly = await picture(page);
    await recordClears(page);
    // Across the top left corner of the 800 × 600 view, over the frame.
    await apply(
      page,
      thickStroke("a", [
        [0.02, 0.02],
        [0.3, 0.02],
      ]),
      { t: "e", id: "a" },
    );
    await page.clock.runFor(200);
    await apply(page, { t: "clear" });
    await page.clock.runFor(200);
    const paints = await page.evaluate(() => window.__paints);
    const afterClear = await picture(page);
    await closeClean(opened);
    const what = msg ? "diagnostic frame" : "drawing frame";
    assert.ok(
      paints.length > 0 && within(paints, 0, 0, 320, 80),
      `${what}: ${JSON.stringify(paints)}`,
    );
    assert.ok(afterClear === frameOnly, `${what}: the frame after the clear differs`);
  }
});

test("live cursors: drawn at their tip, removed on leave, faded after 3000 ms idle", async () => {
  const opened = await openPaused();
  const { page } = opened;
  const inside = (x, y) => pixel(page, x + 2, y + 10);
  await apply(
    page,
    { t: "c", from: "p1", x: 0.25, y: 0.5, n: "Eva", color: "#00ff00" },
    { t: "c", from: 1, x: 0.5, y: 0.5 },
    { t: "c", from: "p3", x: 0.75, y: 0.5, color: "#ff00ff" },
  );
  await page.clock.runFor(20);
  const first = await inside(200, 300);
  const second = await inside(400, 300);
  await apply(page, { t: "c", from: "p3", x: null });
  await page.clock.runFor(20);
  const left = await inside(600, 300);
  await page.clock.runFor(2950);
  const idle = await inside(200, 300);
  await page.clock.runFor(250);
  const fading = await inside(200, 300);
  await page.clock.runFor(300);
  const gone = await canvasIsEmpty(page);
  await closeClean(opened);
  near(first, [0, 255, 0, 255], 2, "given colour");
  near(second, [104, 48, 232, 255], 3, "person colour of 1");
  assert.equal(left[3], 0);
  assert.equal(idle[3], 255);
  assert.ok(fading[3] > 100 && fading[3] < 155, `fading ${fading}`);
  assert.equal(gone, true);
});

test("the highlighter's I-beam follows the hovering pointer and reappears where a stroke ended", async () => {
  const opened = await openOverlay();
  const { page } = opened;
  await setDraw(page, { on: true, tool: "hl", hlSize: 0.1, color: "#ffcc00" });
  await page.mouse.move(400, 300);
  await nextFrames(page);
  const stem = await pixel(page, 400, 280);
  const beyond = await pixel(page, 400, 340);
  await drag(page, [
    [200, 300],
    [600, 300],
  ]);
  await waitForEnd(page);
  await nextFrames(page);
  const serifAtRelease = await pixel(page, 608, 270);
  await closeClean(opened);
  near(stem, [255, 204, 0, 255], 2, "stem");
  assert.equal(beyond[3], 0);
  assert.ok(
    serifAtRelease[0] > 200 && serifAtRelease[3] > 200,
    `serif at the release point: ${serifAtRelease}`,
  );
});

// ---- self-test and the bridge ----

test("the self-test turns drawing on, draws one green line and reports done", async () => {
  const opened = await openPaused({ echo: "zebDraw" });
  const { page } = opened;
  await page.evaluate(() => {
    window.__selfTest = window.zebSelfTest();
  });
  await page.clock.runFor(700);
  await page.evaluate(() => window.__selfTest);
  const calls = await opened.calls();
  const green = await pixel(page, 400, 300);
  await closeClean(opened);

  assert.deepEqual(calls[0], {
    cmd: "cmd_set_draw",
    args: { state: { on: true, tool: "pen", color: "#34c759", headAtStart: true } },
  });
  assert.deepEqual(calls.at(-1), {
    cmd: "cmd_stroke",
    args: { msg: { t: "selftest-done", id: "x" } },
  });
  const msgs = calls.slice(1, -1).map((c) => c.args.msg);
  assert.ok(calls.slice(1, -1).every((c) => c.cmd === "cmd_stroke"));
  assert.deepEqual(
    { ...msgs[0], id: 0 },
    { t: "s", id: 0, tool: "pen", color: "#34c759", w: 0.006, pts: [[0.25, 0.5]] },
  );
  assert.deepEqual(msgs.at(-1), { t: "e", id: msgs[0].id });
  const xs = Array.from({ length: 11 }, (_, i) => Math.round((0.25 + i * 0.05) * 10000) / 10000);
  assert.deepEqual(
    allPoints(msgs),
    xs.map((x) => [x, 0.5]),
  );
  near(green, [52, 199, 89, 255], 2, "the green line");
});

test("a refused command is logged with [ZEB] and drawing goes on locally", async () => {
  const opened = await openPaused({ reject: ["cmd_stroke"] });
  const { page } = opened;
  await setDraw(page, { on: true, color: "#ffffff" });
  await page.mouse.click(300, 300);
  await page.clock.runFor(32);
  const dot = await pixel(page, 300, 300);
  await closeClean(opened);
  near(dot, [255, 255, 255, 255], 1, "local dot");
  assert.ok(
    opened.warnings.some((w) => w.startsWith("[ZEB] cmd_stroke")),
    opened.warnings.join("\n"),
  );
});

test("without the bridge the page draws and complains about nothing", async () => {
  const opened = await openPaused({ bridge: false });
  const { page } = opened;
  await setDraw(page, { on: true, color: "#ffffff" });
  await page.mouse.click(300, 300);
  await page.clock.runFor(32);
  const dot = await pixel(page, 300, 300);
  await page.mouse.move(350, 300);
  await page.mouse.wheel(0, -100);
  await closeClean(opened);
  near(dot, [255, 255, 255, 255], 1, "local dot");
  assert.deepEqual(opened.warnings, []);
});
