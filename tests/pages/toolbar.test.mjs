import assert from "node:assert/strict";
import { test } from "node:test";
import { browserSession, closeClean, openPage } from "./harness.mjs";

const COLORS = ["#ff3b30", "#ffcc00", "#34c759", "#0a84ff", "#bf5af2", "#ffffff"];
const DEFAULT_STATE = { on: false, tool: "pen", color: "#ff3b30", headAtStart: true, hlSize: 0.05 };
const DEFAULT_TIPS = {
  pencil: "Kreslit na obrazovku (Ctrl+Alt+D) \u00B7 tažením přesunete",
  close: "Ukončit kreslení (Esc nebo Ctrl+Alt+D)",
  pen: "Pero (P)",
  arrow: "Šipka (A) \u2013 Tab otočí hrot",
  rect: "Obdélník (R)",
  hl: "Zvýrazňovač (H) \u2013 výška kolečkem nebo = / -",
  color: "Barva (C)",
};
// Collapsed: one 30 px button in a bar with 4 px padding and a 1 px border, plus the body's 8.
// Expanded: six buttons with 2 px gaps. The open palette adds five buttons, 4 px gaps, padding,
// border and its 8 px bottom margin.
const COLLAPSED = { width: 48, height: 48 };
const EXPANDED = { width: 208, height: 48 };
const WITH_PALETTE = { width: 208, height: 232 };

const session = browserSession();

function openToolbar(options = {}) {
  return openPage(session.browser, session.server, "toolbar.html", {
    viewport: { width: 400, height: 300 },
    ...options,
  });
}

const SELECTORS = {
  pencil: ".pencil",
  close: ".close",
  pen: '.tool[data-tool="pen"]',
  arrow: '.tool[data-tool="arrow"]',
  rect: '.tool[data-tool="rect"]',
  hl: '.tool[data-tool="hl"]',
  color: ".color",
};

function tooltips(page) {
  return page.evaluate((sel) => {
    const out = {};
    for (const [k, s] of Object.entries(sel)) out[k] = document.querySelector(s).dataset.tip;
    return out;
  }, SELECTORS);
}

function view(page) {
  return page.evaluate(() => {
    const shown = (el) => el.getClientRects().length > 0;
    return {
      expanded: document.querySelector(".bar").classList.contains("expanded"),
      pencilShown: shown(document.querySelector(".pencil")),
      toolsShown: shown(document.querySelector(".tools")),
      paletteShown: shown(document.querySelector(".palette")),
      on: [...document.querySelectorAll(".tool.on")].map((b) => b.dataset.tool),
      swatch: getComputedStyle(document.querySelector(".sw.cur")).backgroundColor,
      picks: [...document.querySelectorAll(".palette button")].map((b) => b.dataset.tip),
    };
  });
}

async function center(page, selector) {
  const box = await page.locator(selector).boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
}

function nextFrames(page) {
  return page.evaluate(
    () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))),
  );
}

async function callsOf(opened, cmd) {
  return (await opened.calls()).filter((c) => c.cmd === cmd).map((c) => c.args);
}

function zebState(page, state) {
  return page.evaluate((s) => window.zebState(s), state);
}

test("the collapsed bar shows only the pencil, with the default tooltips", async () => {
  const opened = await openToolbar();
  const { page } = opened;
  const structure = await page.evaluate(() => ({
    bar: [...document.querySelector(".bar").children].map((e) => e.className),
    tools: [...document.querySelector(".tools").children].map(
      (e) => e.classList[0] + ":" + (e.dataset.tool || ""),
    ),
    pencil: document.querySelector(".pencil").textContent,
    title: document.title,
    wrap: [...document.querySelector(".wrap").children].map((e) => e.className),
  }));
  const tips = await tooltips(page);
  const seen = await view(page);
  await closeClean(opened);
  assert.deepEqual(structure, {
    bar: ["pencil", "tools"],
    tools: ["close:", "tool:pen", "tool:arrow", "tool:rect", "tool:hl", "color:"],
    pencil: "\u270F\uFE0F",
    title: "ZEB Toolbar",
    wrap: ["tip", "palette", "bar"],
  });
  assert.deepEqual(tips, DEFAULT_TIPS);
  assert.deepEqual(seen, {
    expanded: false,
    pencilShown: true,
    toolsShown: false,
    paletteShown: false,
    on: ["pen"],
    swatch: "rgb(255, 59, 48)",
    picks: ["#ffcc00", "#34c759", "#0a84ff", "#bf5af2", "#ffffff"],
  });
});

const KEY_CASES = [
  {
    name: "only the stop label replaced",
    steps: [{ stop: "Q" }],
    want: { ...DEFAULT_TIPS, close: "Ukončit kreslení (Q nebo Ctrl+Alt+D)" },
  },
  {
    name: "every label replaced",
    steps: [
      {
        toggle: "Alt+Shift+X",
        pen: "1",
        arrow: "2",
        rect: "3",
        highlight: "4",
        colors: "5",
        flip: "F",
        sizeUp: "PgUp",
        sizeDown: "PgDn",
        stop: "Q",
      },
    ],
    want: {
      pencil: "Kreslit na obrazovku (Alt+Shift+X) \u00B7 tažením přesunete",
      close: "Ukončit kreslení (Q nebo Alt+Shift+X)",
      pen: "Pero (1)",
      arrow: "Šipka (2) \u2013 F otočí hrot",
      rect: "Obdélník (3)",
      hl: "Zvýrazňovač (4) \u2013 výška kolečkem nebo PgUp / PgDn",
      color: "Barva (5)",
    },
  },
  {
    name: "null after a replacement keeps the labels",
    steps: [{ colors: "K" }, null],
    want: { ...DEFAULT_TIPS, color: "Barva (K)" },
  },
];

for (const { name, steps, want } of KEY_CASES) {
  test(`tooltips follow zebKeys: ${name}`, async () => {
    const opened = await openToolbar();
    const { page } = opened;
    for (const labels of steps) await page.evaluate((l) => window.zebKeys(l), labels);
    const direct = await tooltips(page);
    await zebState(page, { on: true });
    const afterRender = await tooltips(page);
    await closeClean(opened);
    assert.deepEqual(direct, want);
    assert.deepEqual(afterRender, want);
  });
}

// Labels as a peer might send them, built inside the page: JSON with a "__proto__" member and
// values that cannot become text, an object without a prototype, members behind getters.
const ODD_LABELS = [
  {
    name: "JSON with __proto__, toString and values that are not text",
    give: () =>
      window.zebKeys(
        JSON.parse(
          '{"__proto__":{"stop":"Z","pen":"Z"},"toString":"T","valueOf":null,' +
            '"pen":{"toString":1},"rect":7,"arrow":null,"highlight":["H"],"flip":"F"}',
        ),
      ),
    want: { ...DEFAULT_TIPS, arrow: "Šipka (A) \u2013 F otočí hrot" },
  },
  {
    name: "an object without a prototype",
    give: () =>
      window.zebKeys(
        Object.assign(Object.create(null), { stop: "Q", colors: Object.create(null) }),
      ),
    want: { ...DEFAULT_TIPS, close: "Ukončit kreslení (Q nebo Ctrl+Alt+D)" },
  },
  {
    name: "a getter and an inherited member",
    give: () => {
      const o = Object.create({ colors: "K" });
      Object.defineProperty(o, "pen", { enumerable: true, get: () => "G" });
      o.toggle = "F9";
      window.zebKeys(o);
    },
    want: {
      ...DEFAULT_TIPS,
      pencil: "Kreslit na obrazovku (F9) \u00B7 tažením přesunete",
      close: "Ukončit kreslení (Esc nebo F9)",
    },
  },
];

for (const { name, give, want } of ODD_LABELS) {
  test(`odd labels never break the toolbar: ${name}`, async () => {
    const opened = await openToolbar();
    const { page } = opened;
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.evaluate(give);
    await zebState(page, { on: true });
    const tips = await tooltips(page);
    await page.evaluate(() => window.zebKeys({ sizeUp: "+" }));
    const later = await tooltips(page);
    const expanded = (await view(page)).expanded;
    await closeClean(opened);
    assert.deepEqual(errors, []);
    assert.deepEqual(tips, want);
    assert.equal(later.hl, want.hl.replace("= /", "+ /"));
    assert.equal(expanded, true);
  });
}

const PRESSES = [
  { move: [3, 0], drag: false },
  { move: [0, -3], drag: false },
  { move: [2, 2], drag: false },
  { move: [4, 0], drag: true },
  { move: [0, 4], drag: true },
  { move: [3, 3], drag: true },
];

for (const { move, drag } of PRESSES) {
  test(`a pencil press moved by ${move} is a ${drag ? "drag" : "click"}`, async () => {
    const opened = await openToolbar();
    const { page } = opened;
    const [x, y] = await center(page, ".pencil");
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + move[0], y + move[1]);
    const dragsAtMove = await callsOf(opened, "cmd_toolbar_drag");
    if (drag) await page.mouse.move(x + 20, y + 20);
    await page.mouse.up();
    await nextFrames(page);
    const drags = await callsOf(opened, "cmd_toolbar_drag");
    const sets = await callsOf(opened, "cmd_set_draw");
    const { expanded } = await view(page);
    await closeClean(opened);
    assert.deepEqual(dragsAtMove, drag ? [{}] : []);
    assert.deepEqual(drags, dragsAtMove, "one drag however far the pointer goes");
    assert.deepEqual(sets, drag ? [] : [{ state: { ...DEFAULT_STATE, on: true } }]);
    assert.equal(expanded, !drag);
  });
}

test("layout reports follow the content and are not repeated", async () => {
  const opened = await openToolbar();
  const { page } = opened;
  const reports = () => callsOf(opened, "cmd_toolbar_layout");
  await nextFrames(page);
  const atLoad = await reports();
  const box = await page.evaluate(() => {
    const r = document.querySelector(".wrap").getBoundingClientRect();
    return { width: Math.ceil(r.width + 8), height: Math.ceil(r.height + 8) };
  });
  await zebState(page, { on: true });
  await nextFrames(page);
  await page.click(".color");
  await nextFrames(page);
  await page.click(".color");
  await nextFrames(page);
  await page.evaluate(() => window.zebKeys({ pen: "X" }));
  await zebState(page, { on: true, tool: "rect" });
  await nextFrames(page);
  const all = await reports();
  await closeClean(opened);
  assert.deepEqual(atLoad, [COLLAPSED]);
  assert.deepEqual(box, COLLAPSED);
  assert.deepEqual(all, [COLLAPSED, EXPANDED, WITH_PALETTE, EXPANDED]);
});

// The web view's own tooltips are windows of their own, which screen capture would show: the
// page draws its tooltips itself, above the bar, and the window grows to hold them.
test("tooltips are drawn inside the page on hover and the window grows for them", async () => {
  const opened = await openToolbar();
  const { page } = opened;
  const reports = () => callsOf(opened, "cmd_toolbar_layout");
  await nextFrames(page);
  const titled = await page.evaluate(() => document.querySelectorAll("[title]").length);
  const before = await page.locator(".tip").isVisible();
  await page.hover(".pencil");
  await page.locator(".tip.show").waitFor();
  const shown = await page.evaluate(() => {
    const tip = document.querySelector(".tip").getBoundingClientRect();
    const bar = document.querySelector(".bar").getBoundingClientRect();
    return { text: document.querySelector(".tip").textContent, above: tip.bottom <= bar.top };
  });
  await nextFrames(page);
  await page.mouse.move(390, 290);
  await page.locator(".tip.show").waitFor({ state: "detached" });
  await nextFrames(page);
  const all = await reports();
  await closeClean(opened);
  assert.equal(titled, 0);
  assert.equal(before, false);
  assert.deepEqual(shown, { text: DEFAULT_TIPS.pencil, above: true });
  assert.equal(all.length, 3, JSON.stringify(all));
  assert.deepEqual([all[0], all[2]], [COLLAPSED, COLLAPSED]);
  assert.ok(
    all[1].height > COLLAPSED.height && all[1].width > COLLAPSED.width,
    JSON.stringify(all),
  );
});

test("the palette offers the other colours above the colour button and commits a choice", async () => {
  const opened = await openToolbar();
  const { page } = opened;
  await zebState(page, { on: true, color: "#34c759" });
  await page.click(".color");
  const open = await view(page);
  const geometry = await page.evaluate(() => {
    const button = document.querySelector(".color").getBoundingClientRect();
    const picks = [...document.querySelectorAll(".palette button")].map((b) =>
      b.getBoundingClientRect(),
    );
    return {
      buttonLeft: button.left,
      buttonTop: button.top,
      lefts: picks.map((r) => r.left),
      tops: picks.map((r) => r.top),
    };
  });
  const setsBefore = await callsOf(opened, "cmd_set_draw");
  await page.click('.palette button[data-tip="#0a84ff"]');
  const closed = await view(page);
  const sets = await callsOf(opened, "cmd_set_draw");
  await closeClean(opened);

  assert.equal(open.paletteShown, true);
  assert.deepEqual(open.picks, ["#ff3b30", "#ffcc00", "#0a84ff", "#bf5af2", "#ffffff"]);
  assert.deepEqual(setsBefore, []);
  for (const left of geometry.lefts) assert.equal(left, geometry.buttonLeft);
  const tops = geometry.tops;
  assert.ok(
    tops.every((t, i) => i === 0 || t < tops[i - 1]),
    "stacked upwards",
  );
  assert.ok(tops[0] < geometry.buttonTop);
  assert.equal(closed.paletteShown, false);
  assert.equal(closed.swatch, "rgb(10, 132, 255)");
  assert.deepEqual(sets, [{ state: { ...DEFAULT_STATE, on: true, color: "#0a84ff" } }]);
});

test("a current colour outside the list leaves all six on offer", async () => {
  const opened = await openToolbar();
  const { page } = opened;
  await zebState(page, { on: true, color: "#123456" });
  await page.evaluate(() => window.zebTogglePalette());
  const { picks, swatch, paletteShown } = await view(page);
  await closeClean(opened);
  assert.equal(paletteShown, true);
  assert.deepEqual(picks, COLORS);
  assert.equal(swatch, "rgb(18, 52, 86)");
});

test("turning drawing off from the host collapses the bar and closes the palette silently", async () => {
  const opened = await openToolbar();
  const { page } = opened;
  await zebState(page, { on: true });
  await page.click(".color");
  await zebState(page, { on: false });
  const seen = await view(page);
  await zebState(page, { on: true });
  const again = await view(page);
  const sets = await callsOf(opened, "cmd_set_draw");
  await closeClean(opened);
  assert.deepEqual(
    [seen.expanded, seen.pencilShown, seen.toolsShown, seen.paletteShown],
    [false, true, false, false],
  );
  assert.equal(again.paletteShown, false);
  assert.deepEqual(sets, []);
});

test("choosing a tool closes the palette and commits the tool", async () => {
  const opened = await openToolbar();
  const { page } = opened;
  await zebState(page, { on: true });
  await page.click(".color");
  await page.click('.tool[data-tool="hl"]');
  const seen = await view(page);
  const sets = await callsOf(opened, "cmd_set_draw");
  await closeClean(opened);
  assert.equal(seen.paletteShown, false);
  assert.deepEqual(seen.on, ["hl"]);
  assert.deepEqual(sets, [{ state: { ...DEFAULT_STATE, on: true, tool: "hl" } }]);
});

test("the palette shortcut works only while drawing", async () => {
  const opened = await openToolbar();
  const { page } = opened;
  const toggle = async () => {
    await page.evaluate(() => window.zebTogglePalette());
    return (await view(page)).paletteShown;
  };
  const whileOff = await toggle();
  await zebState(page, { on: true });
  const opening = await toggle();
  const closing = await toggle();
  const sets = await callsOf(opened, "cmd_set_draw");
  await closeClean(opened);
  assert.deepEqual([whileOff, opening, closing], [false, true, false]);
  assert.deepEqual(sets, []);
});

test("the arrow's icon turns when heads go to the end", async () => {
  const opened = await openToolbar();
  const { page } = opened;
  const turned = () =>
    page.evaluate(
      () => getComputedStyle(document.querySelector('.tool[data-tool="arrow"] svg')).transform,
    );
  await zebState(page, { on: true, headAtStart: false });
  const flipped = await turned();
  await zebState(page, { headAtStart: true });
  const straight = await turned();
  await closeClean(opened);
  assert.match(flipped, /^matrix\(-1, [^,]+, [^,]+, -1, 0, 0\)$/);
  assert.equal(straight, "none");
});

test("the close button stops drawing", async () => {
  const opened = await openToolbar();
  const { page } = opened;
  await zebState(page, { on: true, tool: "rect", color: "#ffffff" });
  await page.click(".close");
  const seen = await view(page);
  const sets = await callsOf(opened, "cmd_set_draw");
  await closeClean(opened);
  assert.equal(seen.expanded, false);
  assert.deepEqual(sets, [{ state: { ...DEFAULT_STATE, tool: "rect", color: "#ffffff" } }]);
});

test("a press on the bar's background moves the window only while drawing", async () => {
  const opened = await openToolbar();
  const { page } = opened;
  const background = async () => {
    const box = await page.locator(".bar").boundingBox();
    await page.mouse.click(box.x + 2, box.y + box.height / 2);
  };
  await background();
  const whileOff = await callsOf(opened, "cmd_toolbar_drag");
  await zebState(page, { on: true });
  await background();
  const onBackground = await callsOf(opened, "cmd_toolbar_drag");
  await page.click('.tool[data-tool="pen"]');
  const onButton = await callsOf(opened, "cmd_toolbar_drag");
  await closeClean(opened);
  assert.deepEqual(whileOff, []);
  assert.deepEqual(onBackground, [{}]);
  assert.deepEqual(onButton, [{}]);
});

test("a refused command is logged with [ZEB] and the bar keeps its state", async () => {
  const opened = await openToolbar({ reject: ["cmd_set_draw"] });
  const { page } = opened;
  await page.click(".pencil");
  await nextFrames(page);
  const seen = await view(page);
  await closeClean(opened);
  assert.equal(seen.expanded, true);
  assert.ok(
    opened.warnings.some((w) => w.startsWith("[ZEB] cmd_set_draw")),
    opened.warnings.join("\n"),
  );
});
