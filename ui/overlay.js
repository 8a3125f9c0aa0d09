// Overlay page: draws everyone's strokes and live pointers over the shared area,
// and turns the presenter's pointer into stroke messages while drawing is on.
(function () {
  "use strict";

  const SEND_MS = 25;
  const HL_LOCK_PX = 16;
  const HL_LOCK_REL = 0.3;
  const CURSOR_IDLE_MS = 3000;
  const CURSOR_FADE_MS = 500;
  const DEBUG_MS = 4000;
  // A peer's "debug" keeps the frame loop running for its whole duration; never longer than this.
  const DEBUG_MAX_MS = 60000;
  const OWN_MAX = 500;
  const MIN_STEP = 0.0008;
  const SELFTEST_COLOR = "#34c759";
  // The area frame is a 4-pixel line along the edges, 2 pixels in.
  const FRAME_BAND = 6;

  const Z = globalThis.__zebDraw;
  const { invoke, isObject, STROKE_W } = Z;
  const canvas = document.getElementById("c");
  const ctx = canvas.getContext("2d");
  const scene = Z.createScene();
  const cursors = new Map();
  const own = new Set();
  const draw = { ...Z.DRAW_DEFAULTS };

  let framePending = false;
  // What the canvas shows now, so that a frame repaints only what differs.
  const painted = { look: null, beam: null, cursors: new Map() };
  let frameArt = { key: null, strips: [] };
  let debugUntil = 0;
  let hover = null;
  let active = null;
  let pendingPts = [];
  let sendTimer = null;

  function now() {
    return performance.now();
  }

  // ---- messages ----

  function handle(msg) {
    if (!isObject(msg)) return;
    const t = now();
    if (msg.t === "debug") debugUntil = t + debugMs(msg.ms);
    else if (msg.t === "c") trackCursor(msg, t);
    else if (!scene.apply(msg, t)) return;
    requestFrame();
  }

  function debugMs(ms) {
    if (typeof ms !== "number" || !Number.isFinite(ms) || ms === 0) return DEBUG_MS;
    return Math.min(ms, DEBUG_MAX_MS);
  }

  // Cursors are keyed by the author's id as JSON, so equal ids of any type meet.
  function trackCursor(msg, t) {
    const from = msg.from === undefined ? null : msg.from;
    const key = JSON.stringify(from);
    if (msg.x === undefined || msg.x === null) cursors.delete(key);
    else cursors.set(key, { from, x: msg.x, y: msg.y, name: msg.n, color: msg.color, at: t });
  }

  // The relay echoes the presenter's own strokes back; they were drawn when made.
  function zebApply(msg) {
    if (isObject(msg) && own.has(msg.id)) return;
    handle(msg);
  }

  function zebDraw(state) {
    mergeDrawState(state);
    if (!draw.on) finish();
    else if (active && active.tool === "arrow") {
      orient(active);
      handle({ t: "u", id: active.id, pts: active.pts.slice() });
      armSendTimer();
    }
    const root = document.documentElement;
    root.classList.toggle("drawing", draw.on);
    root.classList.toggle("hl", draw.on && draw.tool === "hl");
    requestFrame();
  }

  function mergeDrawState(state) {
    if (!isObject(state)) return;
    for (const key of Object.keys(draw)) if (key in state) draw[key] = state[key];
  }

  // ---- frames ----

  function requestFrame() {
    if (framePending) return;
    framePending = true;
    requestAnimationFrame(frame);
  }

  function frame() {
    framePending = false;
    const t = paint();
    if (scene.strokes.size > 0 || cursors.size > 0 || draw.on || t < debugUntil) requestFrame();
  }

  // Works out what the picture should hold now, and repaints only the box where that differs
  // from what the canvas shows: clearing and redrawing the whole canvas would make the web view
  // copy every pixel to the screen on every frame. Returns the time it painted for.
  function paint() {
    const resized = fitCanvas();
    const t = now();
    scene.prune(t);
    const W = canvas.width;
    const H = canvas.height;
    const look = draw.on ? "rgba(255,59,48,.85)" : t < debugUntil ? "rgba(138,180,248,.9)" : null;
    const beam = iBeamNow(W, H);
    const marks = cursorsNow(W, H, t);
    let box = scene.damage(W, H, t);
    if (resized) box = { x0: 0, y0: 0, x1: W, y1: H };
    if (!sameMark(beam, painted.beam))
      box = unite(unite(box, beam && beam.box), painted.beam && painted.beam.box);
    for (const [key, old] of painted.cursors) {
      if (!sameMark(marks.get(key), old)) box = unite(box, old.box);
    }
    for (const [key, mark] of marks) {
      if (!sameMark(mark, painted.cursors.get(key))) box = unite(box, mark.box);
    }
    if (box) repaint(pixelBox(box, W, H), W, H, t, look, beam, marks);
    // The frame lies along the edges: its change repaints those strips, not the whole view.
    if (!resized && look !== painted.look) {
      for (const strip of frameStrips(W, H)) repaint(strip, W, H, t, look, beam, marks);
    }
    painted.look = look;
    painted.beam = beam;
    painted.cursors = marks;
    return t;
  }

  function repaint(box, W, H, t, look, beam, marks) {
    if (box === null) return;
    ctx.save();
    ctx.beginPath();
    ctx.rect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    ctx.clip();
    ctx.clearRect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    if (look) drawAreaFrame(box, W, H, look);
    scene.draw(ctx, W, H, t, box);
    if (beam) Z.drawIBeam(ctx, beam.x, beam.y, beam.h, beam.color);
    for (const m of marks.values()) Z.drawCursor(ctx, m.x, m.y, m.name, m.color, m.alpha, H);
    ctx.restore();
  }

  function unite(a, b) {
    if (!a) return b || null;
    if (!b) return a;
    return {
      x0: Math.min(a.x0, b.x0),
      y0: Math.min(a.y0, b.y0),
      x1: Math.max(a.x1, b.x1),
      y1: Math.max(a.y1, b.y1),
    };
  }

  // Whole pixels inside the canvas, so the clip has no soft edge; null when nothing is left.
  function pixelBox(b, W, H) {
    const x0 = Math.max(0, Math.floor(b.x0)),
      y0 = Math.max(0, Math.floor(b.y0));
    const x1 = Math.min(W, Math.ceil(b.x1)),
      y1 = Math.min(H, Math.ceil(b.y1));
    return x1 > x0 && y1 > y0 ? { x0, y0, x1, y1 } : null;
  }

  // Marks (the I-beam, live cursors) are equal when they would paint the same pixels.
  function sameMark(a, b) {
    if (!a || !b) return a === b;
    return (
      a.x === b.x &&
      a.y === b.y &&
      a.h === b.h &&
      a.color === b.color &&
      a.name === b.name &&
      a.alpha === b.alpha
    );
  }

  function iBeamNow(W, H) {
    if (!(draw.on && draw.tool === "hl" && hover && !active)) return null;
    const x = hover[0] * W,
      y = hover[1] * H,
      h = draw.hlSize * H;
    const half = Math.max(4, h / 2),
      serif = 10;
    return {
      x,
      y,
      h,
      color: draw.color,
      box: { x0: x - serif - 4, y0: y - half - 4, x1: x + serif + 4, y1: y + half + 4 },
    };
  }

  // The live cursors to show at time t; cursors idle too long are forgotten.
  function cursorsNow(W, H, t) {
    const marks = new Map();
    for (const [key, c] of cursors) {
      const idle = t - c.at;
      if (idle > CURSOR_IDLE_MS + CURSOR_FADE_MS) {
        cursors.delete(key);
        continue;
      }
      const alpha = idle <= CURSOR_IDLE_MS ? 1 : 1 - (idle - CURSOR_IDLE_MS) / CURSOR_FADE_MS;
      const mark = {
        x: c.x * W,
        y: c.y * H,
        h: H,
        name: c.name || "Anonym",
        color: c.color || Z.personColor(c.from),
        alpha,
      };
      mark.box = cursorBox(mark.x, mark.y, W, H);
      marks.set(key, mark);
    }
    return marks;
  }

  // The pointer is at most 13 × 20.5 units of H / 720 pixels; its name pill, in a font
  // H × 0.013 pixels high, starts at 11 × 15 units and is as wide as its glyphs make it, so the
  // box runs to the right edge, and leaves room for glyphs taller than the pill.
  function cursorBox(x, y, W, H) {
    const k = Math.max(1, H / 720);
    const fs = Math.max(10, Math.round(H * 0.013));
    return {
      x0: x - 2 * k - 2,
      y0: Math.min(y - 2 * k, y + 15 * k - 4 * fs) - 2,
      x1: W,
      y1: Math.max(y + 22 * k, y + 15 * k + 6 * fs) + 2,
    };
  }

  // Assigning a canvas size clears it, so only a real change is assigned.
  function fitCanvas() {
    const dpr = window.devicePixelRatio || 1;
    const w = Math.round(innerWidth * dpr);
    const h = Math.round(innerHeight * dpr);
    const resized = canvas.width !== w || canvas.height !== h;
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
    return resized;
  }

  // The four bands along the edges that the area frame paints, with a pixel to spare.
  function frameStrips(W, H) {
    const b = FRAME_BAND;
    return [
      { x0: 0, y0: 0, x1: W, y1: b },
      { x0: 0, y0: H - b, x1: W, y1: H },
      { x0: 0, y0: b, x1: b, y1: H - b },
      { x0: W - b, y0: b, x1: W, y1: H - b },
    ]
      .map((strip) => pixelBox(strip, W, H))
      .filter(Boolean);
  }

  // The area frame within a repainted box, copied from strips stroked once per size and look.
  // Stroking the whole frame on the canvas would mark all of it changed, whatever the clip, and
  // the web view would then copy every pixel to the screen for each stroke.
  function drawAreaFrame(box, W, H, look) {
    const key = `${W}x${H} ${look}`;
    if (frameArt.key !== key) {
      frameArt = {
        key,
        strips: frameStrips(W, H).map((strip) => strokeFrameStrip(strip, W, H, look)),
      };
    }
    for (const { strip, art } of frameArt.strips) {
      const part = intersection(strip, box);
      if (part === null) continue;
      const w = part.x1 - part.x0,
        h = part.y1 - part.y0;
      ctx.drawImage(art, part.x0 - strip.x0, part.y0 - strip.y0, w, h, part.x0, part.y0, w, h);
    }
  }

  // Red marks the drawable area while drawing; blue is only a diagnostic.
  function strokeFrameStrip(strip, W, H, color) {
    const art = document.createElement("canvas");
    art.width = strip.x1 - strip.x0;
    art.height = strip.y1 - strip.y0;
    const artCtx = art.getContext("2d");
    artCtx.translate(-strip.x0, -strip.y0);
    artCtx.lineWidth = 4;
    artCtx.setLineDash([18, 12]);
    artCtx.strokeStyle = color;
    artCtx.strokeRect(2, 2, W - 4, H - 4);
    return { strip, art };
  }

  function intersection(a, b) {
    const x0 = Math.max(a.x0, b.x0),
      y0 = Math.max(a.y0, b.y0);
    const x1 = Math.min(a.x1, b.x1),
      y1 = Math.min(a.y1, b.y1);
    return x1 > x0 && y1 > y0 ? { x0, y0, x1, y1 } : null;
  }

  // ---- drawing input ----

  function clamp(n) {
    return Math.round(Math.min(1, Math.max(0, n)) * 10000) / 10000;
  }

  function pointOf(e) {
    return [clamp(e.clientX / innerWidth), clamp(e.clientY / innerHeight)];
  }

  function isTwoPoint(tool) {
    return tool === "arrow" || tool === "rect";
  }

  function newId() {
    return "o" + Math.random().toString(36).slice(2, 9) + Date.now().toString(36);
  }

  function rememberOwn(id) {
    own.add(id);
    if (own.size > OWN_MAX) own.delete(own.values().next().value);
  }

  function send(msg) {
    handle(msg);
    relay(msg);
  }

  function relay(msg) {
    invoke("cmd_stroke", { msg });
  }

  function onPointerDown(e) {
    if (!draw.on || e.button !== 0) return;
    e.preventDefault();
    try {
      canvas.setPointerCapture(e.pointerId);
    } catch (err) {
      // Drawing works without capture; the stroke just ends at the window's edge.
    }
    finish();
    const id = newId();
    rememberOwn(id);
    const p = pointOf(e);
    const tool = draw.tool;
    active = {
      id,
      tool,
      anchor: p,
      cur: p,
      pts: isTwoPoint(tool) ? [p, p] : [p],
      lockY: p[1],
      locked: true,
    };
    const w = tool === "hl" ? draw.hlSize : STROKE_W;
    send({ t: "s", id, tool, color: draw.color, w, pts: active.pts.slice() });
  }

  function onPointerMove(e) {
    if (!active) {
      if (draw.on) {
        hover = pointOf(e);
        requestFrame();
      }
      return;
    }
    // Drawn at once, in the next frame; sent to the peers in batches.
    if (isTwoPoint(active.tool)) {
      active.cur = pointOf(e);
      orient(active);
      handle({ t: "u", id: active.id, pts: active.pts.slice() });
    } else {
      const fresh = samplesOf(e)
        .map(addSample)
        .filter((p) => p !== null);
      if (fresh.length > 0) handle({ t: "p", id: active.id, pts: fresh });
    }
    armSendTimer();
  }

  // Coalesced events keep every sample of a fast stroke, not just one per frame.
  function samplesOf(e) {
    const list = typeof e.getCoalescedEvents === "function" ? e.getCoalescedEvents() : [];
    return list.length > 0 ? list : [e];
  }

  // The sample's point, or null when it is too close to the last one to keep.
  function addSample(e) {
    let p = pointOf(e);
    if (active.tool === "hl" && active.locked) p = lockHorizontal(p);
    const last = active.pts[active.pts.length - 1];
    if (Math.abs(p[0] - last[0]) < MIN_STEP && Math.abs(p[1] - last[1]) < MIN_STEP) return null;
    active.pts.push(p);
    pendingPts.push(p);
    return p;
  }

  // A highlight stays perfectly horizontal until the hand clearly leaves the line.
  function lockHorizontal(p) {
    const tolerance = Math.max(HL_LOCK_PX, HL_LOCK_REL * draw.hlSize * innerHeight);
    if (Math.abs(p[1] - active.lockY) * innerHeight > tolerance) {
      active.locked = false;
      return p;
    }
    return [p[0], active.lockY];
  }

  // The head is drawn at the first point, so a flipped arrow is sent reversed.
  function orient(stroke) {
    const flipped = stroke.tool === "arrow" && !draw.headAtStart;
    stroke.pts = flipped ? [stroke.cur, stroke.anchor] : [stroke.anchor, stroke.cur];
  }

  function armSendTimer() {
    if (sendTimer === null) sendTimer = setTimeout(flush, SEND_MS);
  }

  function flush() {
    clearTimeout(sendTimer);
    sendTimer = null;
    if (!active) return;
    // Already drawn as they came.
    if (isTwoPoint(active.tool)) {
      relay({ t: "u", id: active.id, pts: active.pts.slice() });
    } else if (pendingPts.length > 0) {
      const pts = pendingPts;
      pendingPts = [];
      relay({ t: "p", id: active.id, pts });
    }
  }

  function finish() {
    if (!active) return;
    flush();
    const id = active.id;
    active = null;
    send({ t: "e", id });
  }

  // The I-beam reappears where the pointer was released, not where the stroke began.
  function onPointerUp(e) {
    finish();
    if (draw.on) hover = pointOf(e);
  }

  function onPointerLeave() {
    hover = null;
    requestFrame();
  }

  function onWheel(e) {
    if (!draw.on || draw.tool !== "hl") return;
    e.preventDefault();
    if (e.deltaY === 0) return;
    const step = Z.HL_SIZE.step;
    const size = e.deltaY < 0 ? draw.hlSize * step : draw.hlSize / step;
    draw.hlSize = Math.min(Z.HL_SIZE.max, Math.max(Z.HL_SIZE.min, size));
    requestFrame();
    invoke("cmd_set_draw", { state: Object.assign({}, draw) });
  }

  // ---- self-test ----

  function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
  }

  function dispatchPointer(type, fx, buttons) {
    canvas.dispatchEvent(
      new PointerEvent(type, {
        bubbles: true,
        cancelable: true,
        pointerId: 1,
        button: 0,
        buttons,
        clientX: fx * innerWidth,
        clientY: 0.5 * innerHeight,
      }),
    );
  }

  async function zebSelfTest() {
    await invoke("cmd_set_draw", {
      state: { on: true, tool: "pen", color: SELFTEST_COLOR, headAtStart: true },
    });
    await sleep(300);
    dispatchPointer("pointerdown", 0.25, 1);
    for (let i = 1; i <= 10; i++) {
      await sleep(15);
      dispatchPointer("pointermove", 0.25 + i * 0.05, 1);
    }
    await sleep(15);
    dispatchPointer("pointerup", 0.75, 0);
    await sleep(50);
    await invoke("cmd_stroke", { msg: { t: "selftest-done", id: "x" } });
  }

  // ---- wiring ----

  // What the presenter's own pointer changes is painted as soon as its event is handled, not in
  // the next animation frame: the web view shows a painted change at once, while the next frame
  // may be most of a refresh away.
  function painting(handler) {
    return (e) => {
      handler(e);
      paint();
    };
  }

  canvas.addEventListener("pointerdown", painting(onPointerDown));
  canvas.addEventListener("pointermove", painting(onPointerMove));
  canvas.addEventListener("pointerup", painting(onPointerUp));
  canvas.addEventListener("pointercancel", painting(finish));
  canvas.addEventListener("pointerleave", painting(onPointerLeave));
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  canvas.addEventListener("wheel", painting(onWheel), { passive: false });
  window.addEventListener("resize", requestFrame);

  window.zebApply = zebApply;
  window.zebDraw = zebDraw;
  window.zebSelfTest = zebSelfTest;

  const queued = window.__zebQueue;
  if (Array.isArray(queued)) {
    for (const msg of queued) zebApply(msg);
    window.__zebQueue = null;
  }
})();
