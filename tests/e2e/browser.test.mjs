// Chromium starts the real program as a native-messaging host for a fixture extension, after a
// real registration run, and the two talk the way the companion extension and the host do.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fixtureExtensionDir as extensionDir, withFixtureExtension } from "./fixture_browser.mjs";
import { extensionId, program, version, waitFor } from "./harness.mjs";

const hostName = "cz.quorvel.zeb_overlay";

// Runs the program by hand in a fresh HOME and waits until the manifest and the Chromium link
// exist. The caller ends that run: its status window is not what this test looks at.
async function registerIn(home) {
  const env = { ...process.env, HOME: home, TMPDIR: home };
  delete env.XDG_CONFIG_HOME;
  delete env.XDG_DATA_HOME;
  delete env.XDG_RUNTIME_DIR;
  const run = spawn(program, [], { env, stdio: "ignore" });
  const exited = new Promise((resolve) => run.on("exit", (code) => resolve(code)));
  const manifest = path.join(home, ".local/share/ZEBOverlay", `${hostName}.json`);
  const link = path.join(home, ".config/chromium/NativeMessagingHosts", `${hostName}.json`);
  await waitFor(() => existsSync(manifest) && existsSync(link), "the registration");
  return { manifest, env, stop: () => (run.kill("SIGTERM"), exited) };
}

test("Chromium starts the registered host for an allowed extension and talks to it", async () => {
  const home = mkdtempSync(path.join(tmpdir(), "zeb-browser-"));
  const registration = await registerIn(home);
  await registration.stop();

  // Allow the fixture extension besides the two companion extensions.
  const manifest = JSON.parse(readFileSync(registration.manifest, "utf8"));
  manifest.allowed_origins.push(`chrome-extension://${extensionId(extensionDir)}/`);
  writeFileSync(registration.manifest, JSON.stringify(manifest, null, 2));

  await withFixtureExtension(
    path.join(home, ".config/chromium"),
    registration.env,
    async (worker) => {
      const share = {
        t: "share",
        share: { w: 1920, h: 1080, surface: "monitor", label: "screen:-1:0" },
      };
      const { received, error } = await worker.evaluate(
        ([host, replies]) => self.converse(host, replies),
        [hostName, { hello: share, status: { t: "stop" } }],
      );

      assert.deepEqual(received[0], { t: "hello", version });
      assert.equal(received[1].t, "status");
      assert.equal(received[1].ok, true);
      assert.match(received[1].info, /^monitor \S+ \(1920×1080\)$/);
      assert.equal(received.length, 2);
      // The host ended by itself on "stop", so the browser saw it exit.
      assert.equal(error, "Native host has exited.");
    },
  );
});
