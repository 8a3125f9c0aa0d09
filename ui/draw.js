// Stroke model and renderer. Every peer draws the same messages with these rules,
// so the numbers below are part of the stroke protocol and must not drift.
(function () {
  "use strict";
  if (globalThis.__zebDraw) return;

  // The presenter's drawing state before any change; a peer's stroke without a tool or a colour
  // takes the same. The host starts from the same state (src/host/draw_state.h).
  const DRAW_DEFAULTS = Object.freeze({
    on: false,
    tool: "pen",
    color: "#ff3b30",
    headAtStart: true,
    hlSize: 0.05,
  });
  // The highlighter's size, as a fraction of the overlay's height: its bounds, and the factor of
  // one step up or down. The host's size keys keep to the same.
  const HL_SIZE = Object.freeze({ min: 0.015, max: 0.25, step: 1.15 });
  // The width of a stroke that names none, and of the presenter's own strokes but the highlighter.
  const STROKE_W = 0.006;
  // A peer's stroke keeps at most this many points; further points are dropped, so a flood of
  // "p" messages cannot grow one stroke (and every frame that redraws it) without bound.
  const MAX_POINTS = 10000;
  const HALO_COLOR = "#000";
  const HALO_ALPHA = 0.55;
  const HL_ALPHA = 0.38;
  const ARROW_BARB_ANGLE = Math.PI / 7;
  const LABEL_MAX = 24;
  const LABEL_FONT = "px system-ui, -apple-system, Segoe UI, sans-serif";
  const CURSOR_SHAPE = [
    [0, 0],
    [0, 17],
    [4.5, 13.2],
    [7.8, 20.5],
    [10.6, 19.3],
    [7.4, 12.2],
    [13, 12.2],
  ];

  function isObject(v) {
    return typeof v === "object" && v !== null && !Array.isArray(v);
  }

  // A command to the program through the bridge that the shell defines before any page script
  // runs. A refused command is logged, not thrown: the pages go on drawing. Without a shell (a
  // page opened on its own) commands go nowhere.
  function invoke(command, args) {
    const bridge = globalThis.__zebInvoke;
    if (typeof bridge !== "function") return Promise.resolve();
    return bridge(command, args).catch((err) => console.warn("[ZEB]", command, err));
  }

  // A malformed point from a peer must not throw inside the frame loop;
  // NaN coordinates are skipped by the canvas instead.
  function px(p, W) {
    return p == null ? NaN : p[0] * W;
  }

  function py(p, H) {
    return p == null ? NaN : p[1] * H;
  }

  // A width that is not a finite number falls back to the minimum, so a bad
  // `w` cannot leave the context's previous line width in force.
  function pixelWidth(min, w, H) {
    const v = w * H;
    return Number.isFinite(v) ? Math.max(min, v) : min;
  }

  function fadeAlpha(endAt, t, holdMs, fadeMs) {
    if (endAt === null || endAt === undefined) return 1;
    return fadeFrom(t - endAt, holdMs, fadeMs);
  }

  function fadeFrom(age, holdMs, fadeMs) {
    if (age <= holdMs) return 1;
    return Math.max(0, 1 - (age - holdMs) / fadeMs);
  }

  function tracePath(ctx, s, W, H) {
    const pts = s.pts;
    if (!pts || pts.length === 0) return false;
    ctx.beginPath();
    if (s.tool === "rect" || s.tool === "arrow") {
      if (pts.length < 2) return false;
      const ax = px(pts[0], W),
        ay = py(pts[0], H);
      const bx = px(pts[pts.length - 1], W),
        by = py(pts[pts.length - 1], H);
      if (s.tool === "rect") traceRect(ctx, ax, ay, bx, by);
      else traceArrow(ctx, ax, ay, bx, by, pixelWidth(0, s.w, H));
      return true;
    }
    traceFreehand(ctx, pts, W, H);
    return true;
  }

  function traceRect(ctx, ax, ay, bx, by) {
    ctx.rect(Math.min(ax, bx), Math.min(ay, by), Math.abs(bx - ax), Math.abs(by - ay));
  }

  // The head sits where the user pressed (first point); the tail follows the drag.
  function traceArrow(ctx, ax, ay, bx, by, widthPx) {
    const ang = Math.atan2(ay - by, ax - bx);
    const head = Math.max(12, widthPx * 4);
    ctx.moveTo(bx, by);
    ctx.lineTo(ax, ay);
    ctx.moveTo(
      ax - head * Math.cos(ang - ARROW_BARB_ANGLE),
      ay - head * Math.sin(ang - ARROW_BARB_ANGLE),
    );
    ctx.lineTo(ax, ay);
    ctx.lineTo(
      ax - head * Math.cos(ang + ARROW_BARB_ANGLE),
      ay - head * Math.sin(ang + ARROW_BARB_ANGLE),
    );
  }

  // Quadratic segments through the midpoints smooth the line without overshooting the samples.
  function traceFreehand(ctx, pts, W, H) {
    const n = pts.length;
    const x0 = px(pts[0], W),
      y0 = py(pts[0], H);
    ctx.moveTo(x0, y0);
    if (n === 1) {
      ctx.lineTo(x0 + 0.01, y0);
      return;
    }
    for (let i = 1; i < n - 1; i++) {
      const cx = px(pts[i], W),
        cy = py(pts[i], H);
      ctx.quadraticCurveTo(cx, cy, (cx + px(pts[i + 1], W)) / 2, (cy + py(pts[i + 1], H)) / 2);
    }
    ctx.lineTo(px(pts[n - 1], W), py(pts[n - 1], H));
  }

  function drawStroke(ctx, s, W, H, alpha) {
    if (!(alpha > 0)) return;
    if (s.tool === "hl") {
      drawHighlight(ctx, s, W, H, alpha);
      return;
    }
    const lw = pixelWidth(3, s.w, H);
    if (!tracePath(ctx, s, W, H)) return;
    ctx.save();
    ctx.lineCap = "round";
    ctx.lineJoin = "round";
    ctx.strokeStyle = HALO_COLOR;
    ctx.globalAlpha = alpha * HALO_ALPHA;
    ctx.lineWidth = lw + Math.max(2, lw * 0.6);
    ctx.stroke();
    ctx.strokeStyle = s.color;
    ctx.globalAlpha = alpha;
    ctx.lineWidth = lw;
    ctx.stroke();
    ctx.restore();
  }

  // One path stroked once, so a band crossing itself is not darker at the crossing.
  function drawHighlight(ctx, s, W, H, alpha) {
    const pts = s.pts;
    if (!pts || pts.length === 0) return;
    const lw = pixelWidth(4, s.w, H);
    ctx.beginPath();
    const x0 = px(pts[0], W),
      y0 = py(pts[0], H);
    ctx.moveTo(x0, y0);
    if (pts.length === 1) ctx.lineTo(x0 + Math.max(2, lw * 0.15), y0);
    for (let i = 1; i < pts.length; i++) ctx.lineTo(px(pts[i], W), py(pts[i], H));
    ctx.save();
    ctx.strokeStyle = s.color;
    ctx.globalAlpha = alpha * HL_ALPHA;
    ctx.lineWidth = lw;
    ctx.lineJoin = "round";
    ctx.lineCap = "butt";
    ctx.stroke();
    ctx.restore();
  }

  function drawIBeam(ctx, x, y, h, color) {
    const half = Math.max(4, h / 2);
    const serif = Math.max(4, Math.min(10, h * 0.18));
    ctx.save();
    ctx.beginPath();
    ctx.moveTo(x, y - half);
    ctx.lineTo(x, y + half);
    ctx.moveTo(x - serif, y - half);
    ctx.lineTo(x + serif, y - half);
    ctx.moveTo(x - serif, y + half);
    ctx.lineTo(x + serif, y + half);
    ctx.lineCap = "round";
    ctx.strokeStyle = "rgba(0,0,0,.6)";
    ctx.lineWidth = 4;
    ctx.stroke();
    ctx.strokeStyle = color;
    ctx.lineWidth = 2;
    ctx.stroke();
    ctx.restore();
  }

  // 137.508 is the golden angle: neighbouring ids (1, 2, 3 …) get clearly different hues.
  function personColor(id) {
    const text = id === null || id === undefined ? "" : String(id);
    let h = 0;
    for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) >>> 0;
    const hue = Math.round((h * 137.508) % 360);
    return "hsl(" + hue + ", 80%, 55%)";
  }

  // Cuts to 23 code units and an ellipsis; a cut inside a surrogate pair drops
  // the lone high half rather than render a broken character.
  function labelText(text) {
    if (text.length <= LABEL_MAX) return text;
    let cut = LABEL_MAX - 1;
    const last = text.charCodeAt(cut - 1);
    if (last >= 0xd800 && last <= 0xdbff) cut -= 1;
    return text.slice(0, cut) + "\u2026";
  }

  function drawLabel(ctx, x, y, text, dot, alpha, H) {
    if (text === null || text === undefined || text === "" || !(alpha > 0)) return;
    const fs = Math.max(10, Math.round(H * 0.013));
    const label = labelText(String(text));
    ctx.save();
    ctx.font = "600 " + fs + LABEL_FONT;
    const tw = ctx.measureText(label).width;
    const padX = fs * 0.55;
    const dotR = fs * 0.28;
    const w = tw + 2 * padX + 2 * dotR + fs * 0.35;
    const h = fs * 1.55;
    ctx.globalAlpha = alpha;
    ctx.fillStyle = "rgba(32,33,36,.88)";
    ctx.beginPath();
    if (typeof ctx.roundRect === "function") ctx.roundRect(x, y, w, h, h / 2);
    else ctx.rect(x, y, w, h);
    ctx.fill();
    ctx.fillStyle = dot;
    ctx.beginPath();
    ctx.arc(x + padX + dotR, y + h / 2, dotR, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillStyle = "#fff";
    ctx.textBaseline = "middle";
    ctx.fillText(label, x + padX + 2 * dotR + fs * 0.35, y + h / 2 + 1);
    ctx.restore();
  }

  function drawCursor(ctx, x, y, name, color, alpha, H) {
    if (!(alpha > 0)) return;
    const k = Math.max(1, H / 720);
    ctx.save();
    ctx.globalAlpha = alpha;
    ctx.beginPath();
    ctx.moveTo(x, y);
    for (let i = 1; i < CURSOR_SHAPE.length; i++)
      ctx.lineTo(x + CURSOR_SHAPE[i][0] * k, y + CURSOR_SHAPE[i][1] * k);
    ctx.closePath();
    ctx.fillStyle = color;
    ctx.fill();
    ctx.strokeStyle = "#fff";
    ctx.lineWidth = 1.5 * k;
    ctx.stroke();
    ctx.restore();
    drawLabel(ctx, x + 11 * k, y + 15 * k, name, color, alpha, H);
  }

  // How far beyond its points a stroke's paint may reach, in pixels: an arrow's head and a
  // whole width of the halo or band, not half of it. The renderer antialiases a path that lies
  // wholly inside the clip slightly differently from one that the clip cuts, so a box that is
  // repainted must hold every directly painted stroke it meets by this generous reach.
  function strokeMargin(s, H) {
    if (s.tool === "hl") {
      const band = pixelWidth(4, s.w, H);
      return band + Math.max(2, band * 0.15) + 2;
    }
    const lw = pixelWidth(3, s.w, H);
    const head = s.tool === "arrow" ? Math.max(12, pixelWidth(0, s.w, H) * 4) : 0;
    return head + lw + Math.max(2, lw * 0.6) + 2;
  }

  // Normalised bounds of a point list, kept per list and extended as points are appended.
  // Coordinates the canvas would skip (not finite) are skipped here too.
  const listBounds = new WeakMap();

  function boundsOf(pts, from) {
    if (from > 0)
      return scanBounds(pts, from, {
        n: from,
        x0: Infinity,
        y0: Infinity,
        x1: -Infinity,
        y1: -Infinity,
      });
    let b = listBounds.get(pts);
    if (!b) {
      b = { n: 0, x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
      listBounds.set(pts, b);
    }
    return scanBounds(pts, b.n, b);
  }

  function scanBounds(pts, from, b) {
    for (let i = from; i < pts.length; i++) {
      const x = px(pts[i], 1),
        y = py(pts[i], 1);
      if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
      b.x0 = Math.min(b.x0, x);
      b.y0 = Math.min(b.y0, y);
      b.x1 = Math.max(b.x1, x);
      b.y1 = Math.max(b.y1, y);
    }
    b.n = pts.length;
    return b;
  }

  // The pixel box that stroke `s` paints with the points `pts` from index `from` on, or null.
  function strokeBox(s, pts, from, W, H) {
    if (!Array.isArray(pts) || pts.length === 0) return null;
    const b = boundsOf(pts, from);
    if (b.x0 > b.x1) return null;
    const m = strokeMargin(s, H);
    return { x0: b.x0 * W - m, y0: b.y0 * H - m, x1: b.x1 * W + m, y1: b.y1 * H + m };
  }

  function unite(a, b) {
    if (a === null) return b;
    if (b === null) return a;
    return {
      x0: Math.min(a.x0, b.x0),
      y0: Math.min(a.y0, b.y0),
      x1: Math.max(a.x1, b.x1),
      y1: Math.max(a.y1, b.y1),
    };
  }

  function meets(a, b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
  }

  // Finished strokes are painted once into an offscreen layer and reused while the
  // drawing is fully opaque, so a frame repaints only the strokes still in progress.
  // The layer remembers each painted stroke with its point list and length, which is
  // how it notices points added or replaced later, a reused id and an evicted stroke.
  function createLayer() {
    const supported = typeof OffscreenCanvas === "function";
    let canvas = null;
    let baked = [];

    function stillValid(list, W, H) {
      if (canvas === null || canvas.width !== W || canvas.height !== H) return false;
      return baked.every(
        (b, i) => b.s === list[i] && b.pts === list[i].pts && b.n === list[i].pts.length,
      );
    }

    function reset(W, H) {
      canvas = canvas || new OffscreenCanvas(W, H);
      canvas.width = W;
      canvas.height = H;
      baked = [];
    }

    // Paints the leading finished strokes of `list`, within `area` when given; returns how
    // many it covered.
    function paint(ctx, list, W, H, area) {
      let done = 0;
      while (done < list.length && list[done].endAt !== null) done++;
      if (!stillValid(list, W, H)) reset(W, H);
      const layerCtx = canvas.getContext("2d");
      for (let i = baked.length; i < done; i++) {
        drawStroke(layerCtx, list[i], W, H, 1);
        baked.push({ s: list[i], pts: list[i].pts, n: list[i].pts.length });
      }
      if (baked.length === 0) return 0;
      if (area) {
        const w = area.x1 - area.x0,
          h = area.y1 - area.y0;
        ctx.drawImage(canvas, area.x0, area.y0, w, h, area.x0, area.y0, w, h);
      } else {
        ctx.drawImage(canvas, 0, 0);
      }
      return baked.length;
    }

    return { supported, paint };
  }

  function option(options, name, fallback) {
    const v = options ? options[name] : undefined;
    return v === undefined || v === null ? fallback : v;
  }

  function strokeFrom(msg, t) {
    return {
      tool: msg.tool || DRAW_DEFAULTS.tool,
      color: msg.color || DRAW_DEFAULTS.color,
      w: msg.w || STROKE_W,
      pts: Array.isArray(msg.pts) ? msg.pts.slice(0, MAX_POINTS) : [],
      from: msg.from === undefined ? null : msg.from,
      name: msg.n || null,
      lastAt: t,
      endAt: null,
    };
  }

  // Strokes of one author share a key; `from` and a bare name never collide.
  function authorKey(s) {
    return s.from === null ? "n:" + s.name : "f:" + JSON.stringify(s.from);
  }

  function createScene(options) {
    const holdMs = option(options, "holdMs", 2000);
    const fadeMs = option(options, "fadeMs", 1500);
    const staleMs = option(options, "staleMs", 30000);
    const max = option(options, "max", 500);
    const labels = option(options, "labels", false);
    const strokes = new Map();
    const layer = createLayer();
    let lastActivity = -Infinity;
    // What changed since the picture was last taken: {s, pts, from} entries for the points
    // painted differently, or everything once too much piled up unseen.
    let changed = [];
    let changedAll = false;
    let paintedAlpha = 0;

    function touch(s, pts, from) {
      if (changedAll) return;
      if (changed.length >= max + 1000) {
        changed = [];
        changedAll = true;
        return;
      }
      changed.push({ s, pts, from });
    }

    function touchAll() {
      for (const s of strokes.values()) touch(s, s.pts, 0);
    }

    function apply(msg, t) {
      if (!isObject(msg)) return false;
      switch (msg.t) {
        case "s":
          start(msg, t);
          break;
        case "p":
        case "u":
          if (!extend(msg, t)) return false;
          break;
        case "e":
          end(msg.id, t);
          break;
        case "clear":
          touchAll();
          strokes.clear();
          return true;
        default:
          return false;
      }
      lastActivity = t;
      return true;
    }

    // Map.set on an existing key keeps its original position, which is the
    // in-place replacement a reused id needs. The eviction happens first all the same, as on
    // every peer: a reused id that was itself the oldest is evicted and comes back as the newest.
    function start(msg, t) {
      if (strokes.size >= max) {
        const oldest = strokes.keys().next().value;
        const evicted = strokes.get(oldest);
        touch(evicted, evicted.pts, 0);
        strokes.delete(oldest);
      }
      const replaced = strokes.get(msg.id);
      if (replaced) touch(replaced, replaced.pts, 0);
      const s = strokeFrom(msg, t);
      strokes.set(msg.id, s);
      touch(s, s.pts, 0);
    }

    // Appended points change the line from two points back, where the smoothing curve
    // through the old last point is rebuilt.
    function extend(msg, t) {
      const s = strokes.get(msg.id);
      if (!s || !Array.isArray(msg.pts)) return false;
      if (msg.t === "u") {
        touch(s, s.pts, 0);
        s.pts = msg.pts.slice(0, MAX_POINTS);
        touch(s, s.pts, 0);
      } else {
        touch(s, s.pts, Math.max(0, s.pts.length - 2));
        for (let i = 0; i < msg.pts.length && s.pts.length < MAX_POINTS; i++)
          s.pts.push(msg.pts[i]);
      }
      s.lastAt = t;
      return true;
    }

    function end(id, t) {
      const s = strokes.get(id);
      if (s && s.endAt === null) s.endAt = t;
    }

    // A stroke whose end message was lost is ended here, at the time of the check.
    function anyoneDrawing(t) {
      let drawing = false;
      for (const s of strokes.values()) {
        if (s.endAt !== null) continue;
        if (t - s.lastAt > staleMs) s.endAt = t;
        else drawing = true;
      }
      return drawing;
    }

    function alpha(t) {
      if (strokes.size === 0) return 0;
      if (anyoneDrawing(t)) return 1;
      return fadeFrom(t - lastActivity, holdMs, fadeMs);
    }

    function prune(t) {
      if (strokes.size > 0 && alpha(t) <= 0) {
        touchAll();
        strokes.clear();
      }
      return strokes.size > 0;
    }

    // The pixel box of a W × H picture that differs from the one last painted, or null; the
    // whole area when the opacity changed, or for name pills, whose size is not tracked.
    function damage(W, H, t) {
      const a = alpha(t);
      let box = null;
      if (changedAll || (labels && (changed.length > 0 || a !== paintedAlpha))) {
        box = { x0: 0, y0: 0, x1: W, y1: H };
      } else {
        if (a !== paintedAlpha)
          for (const s of strokes.values()) box = unite(box, strokeBox(s, s.pts, 0, W, H));
        for (const c of changed) box = unite(box, strokeBox(c.s, c.pts, c.from, W, H));
      }
      changed = [];
      changedAll = false;
      paintedAlpha = a;
      return box;
    }

    // `box` grown until it wholly holds every stroke that it meets and that is painted
    // directly, not copied from the layer of finished strokes.
    function reach(box, W, H, t) {
      const a = alpha(t);
      if (box === null || a <= 0) return box;
      const list = [...strokes.values()];
      let first = 0;
      if (a === 1 && layer.supported)
        while (first < list.length && list[first].endAt !== null) first++;
      for (let grown = true; grown; ) {
        grown = false;
        for (let i = first; i < list.length; i++) {
          const b = strokeBox(list[i], list[i].pts, 0, W, H);
          if (b === null || !meets(b, box)) continue;
          const next = unite(box, b);
          if (next.x0 < box.x0 || next.y0 < box.y0 || next.x1 > box.x1 || next.y1 > box.y1)
            grown = true;
          box = next;
        }
      }
      return box;
    }

    // Draws the whole picture, or within `area` ({x0, y0, x1, y1} pixels) only the strokes
    // that reach into it; the caller clips to the area.
    function draw(ctx, W, H, t, area) {
      const a = alpha(t);
      if (a <= 0) return;
      const list = [...strokes.values()];
      const first = a === 1 && layer.supported ? layer.paint(ctx, list, W, H, area) : 0;
      for (let i = first; i < list.length; i++) {
        const s = list[i];
        if (area) {
          const box = strokeBox(s, s.pts, 0, W, H);
          if (box === null || !meets(box, area)) continue;
        }
        drawStroke(ctx, s, W, H, a);
      }
      if (labels) drawLabels(ctx, list, W, H, a);
    }

    // One pill per author, at the author's latest stroke, in the order authors first appeared.
    function drawLabels(ctx, list, W, H, a) {
      const authors = new Map();
      for (const s of list) if (s.name !== null && s.pts.length > 0) authors.set(authorKey(s), s);
      for (const s of authors.values()) drawAuthorLabel(ctx, s, W, H, a);
    }

    function drawAuthorLabel(ctx, s, W, H, a) {
      const p = s.pts[s.pts.length - 1];
      drawLabel(ctx, px(p, W) + 8, py(p, H) + 8, s.name, personColor(s.from), a, H);
    }

    return {
      apply,
      alpha,
      prune,
      damage,
      reach,
      draw,
      get strokes() {
        return strokes;
      },
    };
  }

  globalThis.__zebDraw = Object.freeze({
    DRAW_DEFAULTS,
    HL_SIZE,
    STROKE_W,
    isObject,
    invoke,
    tracePath,
    drawStroke,
    drawIBeam,
    drawLabel,
    drawCursor,
    personColor,
    fadeAlpha,
    createScene,
  });
})();
