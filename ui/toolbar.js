// Toolbar page: the presenter's pencil, tools and colours. It keeps a copy of the
// drawing state, sends every change made here to the host and sizes its window to fit.
(function () {
  "use strict";

  const COLORS = ["#ff3b30", "#ffcc00", "#34c759", "#0a84ff", "#bf5af2", "#ffffff"];
  const TOOLS = [
    { id: "pen", action: "pen", name: "Pero" },
    { id: "arrow", action: "arrow", name: "Šipka" },
    { id: "rect", action: "rect", name: "Obdélník" },
    { id: "hl", action: "highlight", name: "Zvýrazňovač" },
  ];
  const ICONS = {
    pen: ["M4 20l1-4.5L16 4.5a2.1 2.1 0 0 1 3 3L8 18.5z", "M14 6.5l3 3"],
    arrow: ["M6 6l13 13", "M6 6h7", "M6 6v7"],
    rect: ["M4.5 6.5h15v11h-15z"],
    hl: ["M13.5 4.5l5 5-7 7H7.5v-4z", "M4 20.5h16"],
    close: ["M6.5 6.5l11 11", "M17.5 6.5l-11 11"],
  };
  const SVG_NS = "http://www.w3.org/2000/svg";
  const DRAG_PX = 4;
  const BODY_PADDING = 8;
  const TIP_DELAY_MS = 500;

  const { DRAW_DEFAULTS, invoke, isObject } = globalThis.__zebDraw;
  const state = { ...DRAW_DEFAULTS };
  // Without a prototype, so a member named "__proto__" or "toString" is just another label.
  const labels = Object.assign(Object.create(null), {
    toggle: "Ctrl+Alt+D",
    pen: "P",
    arrow: "A",
    rect: "R",
    highlight: "H",
    colors: "C",
    flip: "Tab",
    sizeUp: "=",
    sizeDown: "-",
    stop: "Esc",
  });
  let paletteOpen = false;
  let lastSize = "";
  let press = null;
  let tipFor = null;
  let tipTimer = 0;

  // ---- building ----

  function icon(name) {
    const svg = document.createElementNS(SVG_NS, "svg");
    const attrs = {
      viewBox: "0 0 24 24",
      width: "20",
      height: "20",
      fill: "none",
      stroke: "currentColor",
      "stroke-width": "2",
      "stroke-linecap": "round",
      "stroke-linejoin": "round",
    };
    for (const [k, v] of Object.entries(attrs)) svg.setAttribute(k, v);
    for (const d of ICONS[name]) {
      const path = document.createElementNS(SVG_NS, "path");
      path.setAttribute("d", d);
      svg.appendChild(path);
    }
    return svg;
  }

  function button(className, ...children) {
    const b = document.createElement("button");
    b.className = className;
    b.append(...children);
    return b;
  }

  function swatch(className, color) {
    const s = document.createElement("span");
    s.className = className;
    s.style.background = color;
    return s;
  }

  const wrap = document.querySelector(".wrap");
  const palette = document.querySelector(".palette");
  const tip = document.querySelector(".tip");
  const bar = document.querySelector(".bar");
  const pencil = button("pencil", "\u270F\uFE0F");
  const closeButton = button("close", icon("close"));
  const toolButtons = TOOLS.map((tool) => {
    const b = button("tool", icon(tool.id));
    b.dataset.tool = tool.id;
    return b;
  });
  const currentSwatch = swatch("sw cur", state.color);
  const colorButton = button("color", currentSwatch);
  const tools = document.createElement("div");
  tools.className = "tools";
  tools.append(closeButton, ...toolButtons, colorButton);
  bar.append(pencil, tools);

  // ---- rendering ----

  function updateTooltips() {
    TOOLS.forEach((tool, i) => {
      toolButtons[i].dataset.tip = toolTooltip(tool);
    });
    colorButton.dataset.tip = "Barva (" + labels.colors + ")";
    closeButton.dataset.tip = "Ukončit kreslení (" + labels.stop + " nebo " + labels.toggle + ")";
    pencil.dataset.tip = "Kreslit na obrazovku (" + labels.toggle + ") \u00B7 tažením přesunete";
    if (tipFor) tip.textContent = tipFor.dataset.tip;
  }

  // The tooltips are drawn in the page, above the bar: the web view's own tooltips are windows
  // of their own, which screen capture would show. The window grows to hold them.
  function showTip(target) {
    clearTimeout(tipTimer);
    tipFor = target;
    if (!target) {
      tip.classList.remove("show");
      requestAnimationFrame(reportLayout);
      return;
    }
    tipTimer = setTimeout(() => {
      tip.textContent = target.dataset.tip;
      tip.classList.add("show");
      requestAnimationFrame(reportLayout);
    }, TIP_DELAY_MS);
  }

  function onTipOver(e) {
    const target = e.target.closest("[data-tip]");
    if (target !== tipFor) showTip(target);
  }

  function toolTooltip(tool) {
    let text = tool.name + " (" + labels[tool.action] + ")";
    if (tool.id === "arrow") text += " \u2013 " + labels.flip + " otočí hrot";
    if (tool.id === "hl")
      text += " \u2013 výška kolečkem nebo " + labels.sizeUp + " / " + labels.sizeDown;
    return text;
  }

  function render() {
    updateTooltips();
    bar.classList.toggle("expanded", state.on);
    TOOLS.forEach((tool, i) => toolButtons[i].classList.toggle("on", tool.id === state.tool));
    toolButtons[1].classList.toggle("flip", state.headAtStart === false);
    currentSwatch.style.background = state.color;
    const shown = paletteOpen && state.on;
    palette.classList.toggle("show", shown);
    fillPalette();
    // Stand the palette above the colour button; its padding and border are 5 pixels.
    palette.style.marginLeft = shown ? colorButton.offsetLeft + bar.offsetLeft - 5 + "px" : "0";
    requestAnimationFrame(reportLayout);
  }

  // The palette stacks in reverse column order: the first colour sits nearest to the bar.
  function fillPalette() {
    const choices = COLORS.filter((c) => c !== state.color).map((color) => {
      const b = button("pick", swatch("sw", color));
      b.dataset.tip = color;
      b.addEventListener("click", () => {
        paletteOpen = false;
        commit({ color });
      });
      return b;
    });
    palette.replaceChildren(...choices);
  }

  // The host keeps the window's bottom-left corner, so the bar grows right and the palette up.
  function reportLayout() {
    const box = wrap.getBoundingClientRect();
    const width = Math.ceil(box.width + BODY_PADDING);
    const height = Math.ceil(box.height + BODY_PADDING);
    const size = width + "x" + height;
    if (size === lastSize) return;
    lastSize = size;
    invoke("cmd_toolbar_layout", { width, height });
  }

  // ---- state ----

  function merge(change) {
    if (!isObject(change)) return;
    for (const key of Object.keys(state)) if (key in change) state[key] = change[key];
    if (!state.on) paletteOpen = false;
  }

  function commit(change) {
    merge(change);
    render();
    invoke("cmd_set_draw", { state: Object.assign({}, state) });
  }

  function zebState(change) {
    merge(change);
    render();
  }

  // Labels come from a peer: only its own members whose values are strings are taken, read as
  // plain data (no getters run), so no odd member can break the tooltips.
  function zebKeys(given) {
    if (isObject(given)) {
      for (const key of Object.getOwnPropertyNames(given)) {
        const member = Object.getOwnPropertyDescriptor(given, key);
        if (member && typeof member.value === "string") labels[key] = member.value;
      }
    }
    updateTooltips();
  }

  function zebTogglePalette() {
    if (!state.on) return;
    paletteOpen = !paletteOpen;
    render();
  }

  // ---- user actions ----

  // A press on the pencil is a click until it travels DRAG_PX screen pixels; then it moves the window.
  function onPencilDown(e) {
    if (e.button !== 0) return;
    press = { x: e.screenX, y: e.screenY, dragged: false };
    window.addEventListener("pointermove", onPressMove);
    window.addEventListener("pointerup", onPressUp);
  }

  function onPressMove(e) {
    if (press.dragged || Math.hypot(e.screenX - press.x, e.screenY - press.y) < DRAG_PX) return;
    press.dragged = true;
    invoke("cmd_toolbar_drag", {});
  }

  function onPressUp() {
    window.removeEventListener("pointermove", onPressMove);
    window.removeEventListener("pointerup", onPressUp);
    const dragged = press.dragged;
    press = null;
    if (!dragged) commit({ on: true });
  }

  function onBarDown(e) {
    if (e.button !== 0 || !state.on || e.target.closest("button")) return;
    invoke("cmd_toolbar_drag", {});
  }

  wrap.addEventListener("pointerover", onTipOver);
  wrap.addEventListener("pointerleave", () => showTip(null));
  wrap.addEventListener("pointerdown", () => showTip(null), true);
  pencil.addEventListener("pointerdown", onPencilDown);
  bar.addEventListener("pointerdown", onBarDown);
  closeButton.addEventListener("click", () => commit({ on: false }));
  TOOLS.forEach((tool, i) => {
    toolButtons[i].addEventListener("click", () => {
      paletteOpen = false;
      commit({ tool: tool.id });
    });
  });
  colorButton.addEventListener("click", () => {
    paletteOpen = !paletteOpen;
    render();
  });

  window.zebState = zebState;
  window.zebKeys = zebKeys;
  window.zebTogglePalette = zebTogglePalette;

  render();
})();
