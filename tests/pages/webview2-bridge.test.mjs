// The command bridge that both shells put into every page, run against a stand-in for each web
// engine's way out (WebView2's message port, WebKitGTK's message handler with reply): what a
// call posts, and how replies settle the calls.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import vm from "node:vm";

// The one raw script of a C++ source.
function rawScript(path) {
  const cpp = readFileSync(new URL(`../../src/platform/${path}`, import.meta.url), "utf8");
  const match = cpp.match(/R"js\(([\s\S]*?)\)js"/);
  assert.ok(match, `the script in ${path}`);
  return match[1];
}

const BRIDGE = rawScript("common/page_bridge.cpp");

// Each engine: its part of the bridge and a window whose way out records what is posted;
// reply(json) brings a reply back as that engine does.
const ENGINES = {
  webview2: {
    engine: rawScript("windows/webview2_pages.cpp"),
    window(posted) {
      const listeners = [];
      const webview = {
        postMessage: (m) => posted.push(structuredClone(m)),
        addEventListener: (type, f) => type === "message" && listeners.push(f),
      };
      const reply = async (json) => listeners.forEach((f) => f({ data: JSON.parse(json) }));
      return { window: { chrome: { webview } }, reply };
    },
  },
  webkitgtk: {
    engine: rawScript("linux/web/command_channel.cpp"),
    window(posted) {
      // Each message's reply promise, settled by the host's reply in the order the test gives.
      const pending = [];
      const zeb = {
        postMessage: (m) => {
          posted.push(structuredClone(m));
          return new Promise((resolve) => pending.push({ id: m.id, resolve }));
        },
      };
      const reply = async (json) => {
        const value = JSON.parse(json);
        const call = pending.find((p) => value && p.id === value.id) ?? pending[0];
        if (!call) return;
        pending.splice(pending.indexOf(call), 1);
        call.resolve(value);
        await new Promise((resolve) => setImmediate(resolve));
      };
      return { window: { webkit: { messageHandlers: { zeb } } }, reply };
    },
  },
};

function page(name) {
  const posted = [];
  const { window, reply } = ENGINES[name].window(posted);
  const source = BRIDGE.replace("ENGINE", ENGINES[name].engine);
  vm.runInNewContext(source, { window, Map, Promise, Error, JSON });
  return { window, posted, reply };
}

for (const name of Object.keys(ENGINES)) {
  test(`${name}: a call posts its id, command and its named arguments as JSON text`, () => {
    const p = page(name);
    p.window.__zebInvoke("cmd_toolbar_layout", { width: 120.5, height: 40 });
    p.window.__zebInvoke("cmd_toolbar_drag");
    assert.deepEqual(p.posted, [
      { id: 1, command: "cmd_toolbar_layout", args: '{"width":120.5,"height":40}' },
      { id: 2, command: "cmd_toolbar_drag", args: "{}" },
    ]);
  });

  test(`${name}: arguments too deep to write reject the call and post nothing`, async () => {
    const p = page(name);
    let deep = {};
    for (let i = 0; i < 100000; i++) deep = { a: deep };
    await assert.rejects(p.window.__zebInvoke("cmd_stroke", { msg: deep }), RangeError);
    assert.deepEqual(p.posted, []);
  });

  test(`${name}: each reply settles the call with its id, in any order`, async () => {
    const p = page(name);
    const first = p.window.__zebInvoke("cmd_stroke", { msg: { t: "s" } });
    const second = assert.rejects(
      p.window.__zebInvoke("cmd_set_draw", { state: { on: "yes" } }),
      (e) => e.message === "invalid args `state` for command `cmd_set_draw`",
    );
    await p.reply('{"id":2,"ok":false,"error":"invalid args `state` for command `cmd_set_draw`"}');
    await p.reply('{"id":1,"ok":true,"value":null}');
    assert.equal(await first, null);
    await second;
  });

  test(`${name}: a value comes back as the host sent it`, async () => {
    const p = page(name);
    const call = p.window.__zebInvoke("cmd_stroke", {});
    await p.reply('{"id":1,"ok":true,"value":{"x":"ž","n":[1,2]}}');
    assert.deepEqual(await call, { x: "ž", n: [1, 2] });
  });

  test(`${name}: without the engine's way out the page gets no bridge`, () => {
    const window = {};
    vm.runInNewContext(BRIDGE.replace("ENGINE", ENGINES[name].engine), {
      window,
      Map,
      Promise,
      Error,
      JSON,
    });
    assert.equal(window.__zebInvoke, undefined);
  });
}

// WebView2 delivers every message the page gets, not only the replies to its own calls.
test("webview2: replies to no waiting call are ignored, and a call settles once", async () => {
  const p = page("webview2");
  const call = p.window.__zebInvoke("cmd_stroke", {});
  await p.reply('{"id":9,"ok":false,"error":"stray"}');
  await p.reply("null");
  await p.reply('"text"');
  await p.reply('{"id":1,"ok":true,"value":1}');
  await p.reply('{"id":1,"ok":false,"error":"late"}');
  assert.equal(await call, 1);
});
