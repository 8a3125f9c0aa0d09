import assert from "node:assert/strict";
import { test } from "node:test";
import {
  browserSession,
  closeClean,
  inlineScripts,
  openPage,
  readUi,
  startServer,
} from "./harness.mjs";

const GREEN = "rgb(24, 128, 56)";
const RED = "rgb(197, 34, 31)";
const WEIRD_PATH = "/home/a&b/<ZEBOverlay>/x.json";

const session = browserSession();

function withStatus(record) {
  return {
    fn: (r) => {
      window.__ZEB_STATUS = r;
    },
    arg: record,
  };
}

async function rendered(page) {
  return page.evaluate(() => {
    const out = document.getElementById("out");
    const head = out.firstElementChild;
    return {
      heading: document.querySelector("h1").textContent,
      lang: document.documentElement.lang,
      title: document.title,
      headClass: head.className,
      headText: head.textContent,
      headColor: getComputedStyle(head).color,
      items: [...out.querySelectorAll("ul > li")].map((li) => li.textContent),
      notes: [...out.querySelectorAll("p.muted")].map((p) => p.textContent),
      children: [...out.children].map((el) => el.tagName),
      markup: out.innerHTML,
    };
  });
}

const CASES = [
  {
    name: "successful registration",
    init: withStatus({
      ok: true,
      title: "Overlay je zaregistrovaný v prohlížeči",
      lines: ["Chrome: " + WEIRD_PATH, "Edge: ok", "Chromium: ok"],
      notes: ["a < b", "c & d", "třetí"],
    }),
    want: {
      headClass: "ok",
      headText: "\u2713 Overlay je zaregistrovaný v prohlížeči",
      headColor: GREEN,
      items: ["Chrome: " + WEIRD_PATH, "Edge: ok", "Chromium: ok"],
      notes: ["a < b", "c & d", "třetí"],
      children: ["P", "UL", "P", "P", "P"],
    },
  },
  {
    name: "failed registration with a path full of markup characters",
    init: withStatus({
      ok: false,
      title: "Registrace selhala: " + WEIRD_PATH,
      lines: [],
      notes: [],
    }),
    want: {
      headClass: "err",
      headText: "\u2717 Registrace selhala: " + WEIRD_PATH,
      headColor: RED,
      items: [],
      notes: [],
      children: ["P", "UL"],
    },
  },
  {
    name: "unregistration without notes",
    init: withStatus({ ok: true, title: "Registrace odstraněna", lines: [] }),
    want: {
      headClass: "ok",
      headText: "\u2713 Registrace odstraněna",
      headColor: GREEN,
      items: [],
      notes: [],
      children: ["P", "UL"],
    },
  },
  {
    name: "a record with nothing but ok",
    init: withStatus({ ok: true }),
    want: {
      headClass: "ok",
      headText: "\u2713 ",
      headColor: GREEN,
      items: [],
      notes: [],
      children: ["P", "UL"],
    },
  },
  {
    name: "page opened without a status record",
    init: null,
    want: {
      headClass: "err",
      headText: "\u2717 Neznámý stav",
      headColor: RED,
      items: [],
      notes: [],
      children: ["P", "UL"],
    },
  },
];

for (const { name, init, want } of CASES) {
  test(`status page: ${name}`, async () => {
    const opened = await openPage(
      session.browser,
      session.server,
      "status.html",
      init ? { init } : {},
    );
    const got = await rendered(opened.page);
    await closeClean(opened);
    assert.equal(got.heading, "\u270F\uFE0F Quorvel Overlay");
    assert.equal(got.lang, "cs");
    assert.equal(got.title, "Quorvel Overlay");
    for (const key of Object.keys(want)) assert.deepEqual(got[key], want[key], key);
    assert.doesNotMatch(got.markup, /<b>|<ZEBOverlay>/);
  });
}

test("status page: notes are grey and smaller than the body text", async () => {
  const opened = await openPage(session.browser, session.server, "status.html", {
    init: withStatus({ ok: true, title: "x", lines: [], notes: ["n"] }),
  });
  const style = await opened.page.evaluate(() => {
    const note = getComputedStyle(document.querySelector("p.muted"));
    return {
      color: note.color,
      size: note.fontSize,
      body: getComputedStyle(document.body).fontSize,
    };
  });
  await closeClean(opened);
  assert.deepEqual(style, { color: "rgb(95, 99, 104)", size: "13px", body: "14px" });
});

test("status page has exactly one inline script, without attributes", () => {
  const html = readUi("status.html");
  assert.equal(inlineScripts(html).length, 1);
  assert.equal((html.match(/<script/g) || []).length, 1);
});

test("an inline script left out of the policy is refused and noticed", async () => {
  const strict = await startServer({ inlineHash: false });
  const opened = await openPage(session.browser, strict, "status.html");
  const empty = await opened.page.evaluate(
    () => document.getElementById("out").childElementCount === 0,
  );
  const violations = await opened.violations();
  await opened.close();
  strict.close();
  assert.equal(empty, true);
  assert.match(violations.join("\n"), /script-src/);
  assert.ok(opened.errors.length > 0, "the refusal shows as a console error");
});
