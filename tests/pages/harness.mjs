// Serves ui/ the way the shell does (policy header with script hashes and a fresh
// style nonce per page) and opens pages in Debian's Chromium with a recording bridge.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { readFileSync } from "node:fs";
import http from "node:http";
import { after, before } from "node:test";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGS } from "../chromium.mjs";

const UI = new URL("../../ui/", import.meta.url);
const PAGES = ["index.html", "toolbar.html", "status.html"];
const SCRIPTS = ["draw.js", "overlay.js", "toolbar.js"];
const BASE_POLICY =
  "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'";
const NONCE_PLACEHOLDER = /__ZEB_STYLE_NONCE__/g;

export function readUi(name) {
  return readFileSync(new URL(name, UI), "utf8");
}

function hashSource(text) {
  return "'sha256-" + createHash("sha256").update(text, "utf8").digest("base64") + "'";
}

export function inlineScripts(html) {
  return [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
}

export function policyFor(name, nonce, { inlineHash = true } = {}) {
  const hashes = SCRIPTS.map((f) => hashSource(readUi(f).replace(/\r\n/g, "\n")));
  if (inlineHash) hashes.push(...inlineScripts(readUi(name)).map(hashSource));
  return BASE_POLICY.replace("script-src 'self' 'unsafe-inline'", "$& " + hashes.join(" ")).replace(
    "style-src 'self' 'unsafe-inline'",
    "$& 'nonce-" + nonce + "'",
  );
}

// inlineHash: false leaves the status page's inline script out of the policy, to
// prove that a script the policy refuses is noticed.
export function startServer(options = {}) {
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, "http://x").pathname.slice(1);
    if (SCRIPTS.includes(name)) {
      res.writeHead(200, { "Content-Type": "text/javascript; charset=utf-8" });
      res.end(readUi(name));
    } else if (PAGES.includes(name)) {
      const nonce = randomBytes(16).toString("base64");
      res.writeHead(200, {
        "Content-Type": "text/html; charset=utf-8",
        "Content-Security-Policy": policyFor(name, nonce, options),
      });
      res.end(readUi(name).replace(NONCE_PLACEHOLDER, nonce));
    } else if (name === "favicon.ico") {
      // Chromium asks for it on its own; the shell has none and that is no page fault.
      res.writeHead(204);
      res.end();
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({
        url: (name) => `http://127.0.0.1:${server.address().port}/${name}`,
        close: () => server.close(),
      });
    });
  });
}

function launchBrowser() {
  return chromium.launch({ executablePath: "/usr/bin/chromium", args: CHROMIUM_ARGS });
}

// One browser and one page server for all tests of a file, started before the first test.
export function browserSession() {
  const session = {};
  before(async () => {
    session.browser = await launchBrowser();
    session.server = await startServer();
  });
  after(async () => {
    await session.browser.close();
    session.server.close();
  });
  return session;
}

// Runs in the page before its scripts: records every command, optionally rejects some,
// and answers cmd_set_draw the way the host does, by calling the page back.
function installBridge({ bridge, reject, echo }) {
  window.__zebCalls = [];
  window.__zebViolations = [];
  document.addEventListener("securitypolicyviolation", (e) => {
    window.__zebViolations.push(e.violatedDirective + " " + e.blockedURI);
  });
  if (!bridge) return;
  window.__zebInvoke = (cmd, args) => {
    window.__zebCalls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
    if (reject.includes(cmd)) return Promise.reject(new Error("refused by test"));
    if (cmd === "cmd_set_draw" && echo)
      queueMicrotask(() => window[echo] && window[echo](args.state));
    return Promise.resolve(null);
  };
}

export async function openPage(browser, server, name, options = {}) {
  const context = await browser.newContext({
    viewport: options.viewport || { width: 800, height: 600 },
    deviceScaleFactor: 1,
  });
  const page = await context.newPage();
  const errors = [];
  const warnings = [];
  page.on("pageerror", (err) => errors.push(String(err)));
  page.on("console", (msg) => {
    if (msg.type() === "error") errors.push(msg.text());
    if (msg.type() === "warning") warnings.push(msg.text());
  });
  await page.addInitScript(installBridge, {
    bridge: options.bridge !== false,
    reject: options.reject || [],
    echo: options.echo || null,
  });
  if (options.init) await page.addInitScript(options.init.fn, options.init.arg);
  if (options.clock) await page.clock.install({ time: 0 });
  await page.goto(server.url(name));
  return {
    page,
    errors,
    warnings,
    calls: () => page.evaluate(() => window.__zebCalls),
    violations: () => page.evaluate(() => window.__zebViolations),
    close: () => context.close(),
  };
}

// Every page test ends here: a refused script or style, or any script error, fails it.
export async function closeClean(opened) {
  const violations = await opened.violations();
  await opened.close();
  assert.deepEqual(violations, [], "policy violations");
  assert.deepEqual(opened.errors, [], "console errors");
}

export async function strokesSent(opened) {
  return (await opened.calls()).filter((c) => c.cmd === "cmd_stroke").map((c) => c.args.msg);
}

export function pixel(page, x, y) {
  return page.evaluate(
    ([px, py]) => [
      ...document.getElementById("c").getContext("2d").getImageData(px, py, 1, 1).data,
    ],
    [x, y],
  );
}
