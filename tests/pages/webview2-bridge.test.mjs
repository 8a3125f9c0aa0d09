// The command bridge that the Windows shell puts into every page, run against a stand-in for
// the web view's message port: what a call posts, and how replies settle the calls.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import vm from "node:vm";

const SOURCE = (() => {
  const cpp = readFileSync(
    new URL("../../src/platform/windows/webview2_pages.cpp", import.meta.url),
    "utf8",
  );
  const match = cpp.match(/R"js\(([\s\S]*?)\)js"/);
  assert.ok(match, "the bridge script in webview2_pages.cpp");
  return match[1];
})();

// A page with the bridge: posted messages are recorded, replies are delivered as the web view
// delivers PostWebMessageAsJson (the parsed value as event.data).
function page() {
  const posted = [];
  const listeners = [];
  const webview = {
    postMessage: (m) => posted.push(structuredClone(m)),
    addEventListener: (type, f) => type === "message" && listeners.push(f),
  };
  const window = { chrome: { webview } };
  vm.runInNewContext(SOURCE, { window, Map, Promise, Error, JSON });
  const reply = (json) => listeners.forEach((f) => f({ data: JSON.parse(json) }));
  return { window, posted, reply };
}

test("a call posts its id, command and its named arguments as JSON text", () => {
  const p = page();
  p.window.__zebInvoke("cmd_toolbar_layout", { width: 120.5, height: 40 });
  p.window.__zebInvoke("cmd_toolbar_drag");
  assert.deepEqual(p.posted, [
    { id: 1, command: "cmd_toolbar_layout", args: '{"width":120.5,"height":40}' },
    { id: 2, command: "cmd_toolbar_drag", args: "{}" },
  ]);
});

test("arguments too deep to write reject the call and post nothing", async () => {
  const p = page();
  let deep = {};
  for (let i = 0; i < 100000; i++) deep = { a: deep };
  await assert.rejects(p.window.__zebInvoke("cmd_stroke", { msg: deep }), RangeError);
  assert.deepEqual(p.posted, []);
});

test("each reply settles the call with its id, in any order", async () => {
  const p = page();
  const first = p.window.__zebInvoke("cmd_stroke", { msg: { t: "s" } });
  const second = p.window.__zebInvoke("cmd_set_draw", { state: { on: "yes" } });
  p.reply('{"id":2,"ok":false,"error":"invalid args `state` for command `cmd_set_draw`"}');
  p.reply('{"id":1,"ok":true,"value":null}');
  assert.equal(await first, null);
  await assert.rejects(
    second,
    (e) => e.message === "invalid args `state` for command `cmd_set_draw`",
  );
});

test("a value comes back as the host sent it", async () => {
  const p = page();
  const call = p.window.__zebInvoke("cmd_stroke", {});
  p.reply('{"id":1,"ok":true,"value":{"x":"ž","n":[1,2]}}');
  assert.deepEqual(await call, { x: "ž", n: [1, 2] });
});

test("replies to no waiting call are ignored, and a call settles once", async () => {
  const p = page();
  const call = p.window.__zebInvoke("cmd_stroke", {});
  p.reply('{"id":9,"ok":false,"error":"stray"}');
  p.reply("null");
  p.reply('"text"');
  p.reply('{"id":1,"ok":true,"value":1}');
  p.reply('{"id":1,"ok":false,"error":"late"}');
  assert.equal(await call, 1);
});

test("without the web view's port the page gets no bridge", () => {
  const window = {};
  vm.runInNewContext(SOURCE, { window, Map, Promise, Error, JSON });
  assert.equal(window.__zebInvoke, undefined);
});
