// Registration by hand: the status window with the record, the manifest and the three links,
// the end when the window is closed, and the removal with --unregister.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, lstatSync, mkdtempSync, readFileSync, readlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { geometry, program, run, start, windowTitled } from "./harness.mjs";

const hostName = "cz.quorvel.zeb_overlay";
const browsers = ["google-chrome", "microsoft-edge", "chromium"];

async function runUntilClosed(args, home) {
  const app = start(args, { HOME: home, XDG_CONFIG_HOME: "", XDG_DATA_HOME: "" });
  const window = await windowTitled("Quorvel Overlay");
  return { app, window };
}

test("registration writes the manifest and the links, and ends when its window closes", async () => {
  const home = mkdtempSync(path.join(tmpdir(), "zeb-home-"));
  const { app, window } = await runUntilClosed([], home);
  const { width, height } = geometry(window);
  assert.deepEqual({ width, height }, { width: 600, height: 340 });

  const manifest = path.join(home, ".local/share/ZEBOverlay", `${hostName}.json`);
  const content = JSON.parse(readFileSync(manifest, "utf8"));
  assert.equal(content.path, program.startsWith("/") ? path.resolve(program) : program);
  assert.equal(content.type, "stdio");
  for (const browser of browsers) {
    const link = path.join(home, ".config", browser, "NativeMessagingHosts", `${hostName}.json`);
    assert.ok(lstatSync(link).isSymbolicLink(), link);
    assert.equal(readlinkSync(link), manifest);
  }

  run("wmctrl", ["-i", "-c", window]);
  assert.deepEqual(await app.exited, { code: 0, signal: null });

  const removal = await runUntilClosed(["--unregister"], home);
  for (const browser of browsers) {
    const link = path.join(home, ".config", browser, "NativeMessagingHosts", `${hostName}.json`);
    assert.equal(existsSync(link) || lstatExists(link), false, link);
  }
  assert.equal(existsSync(manifest), false);
  run("wmctrl", ["-i", "-c", removal.window]);
  assert.deepEqual(await removal.app.exited, { code: 0, signal: null });
});

function lstatExists(file) {
  try {
    lstatSync(file);
    return true;
  } catch {
    return false;
  }
}
