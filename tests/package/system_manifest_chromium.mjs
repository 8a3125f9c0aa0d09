// Debian's Chromium of this machine, headless, with a fresh profile and no registration of the
// user, starts the packaged program through the manifest the package installed for all users.
// Usage (as root): unshare -m --propagation private node system_manifest_chromium.mjs ROOT
// In that private mount namespace /etc/chromium, /usr/bin and /usr/lib also show what the
// package installed into ROOT (this machine's own files first); nothing outside it sees them.
// The fixture extension is allowed besides the companion extensions, as in the browser test.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import {
  fixtureExtensionDir as extensionDir,
  withFixtureExtension,
} from "../e2e/fixture_browser.mjs";
import { extensionId } from "../e2e/harness.mjs";

const packageRoot = process.argv[2];
const hostName = "cz.quorvel.zeb_overlay";
const installed = path.join(packageRoot, "etc/chromium/native-messaging-hosts", `${hostName}.json`);

const work = mkdtempSync(path.join(tmpdir(), "zeb-system-manifest-"));
const manifest = JSON.parse(readFileSync(installed, "utf8"));
assert.equal(manifest.path, "/usr/bin/zeb-overlay");
manifest.allowed_origins.push(`chrome-extension://${extensionId(extensionDir)}/`);
mkdirSync(path.join(work, "etc/native-messaging-hosts"), { recursive: true });
writeFileSync(
  path.join(work, "etc/native-messaging-hosts", `${hostName}.json`),
  JSON.stringify(manifest),
);
const overlay = (lower, where) =>
  execFileSync("mount", ["-t", "overlay", "overlay", "-o", `lowerdir=${lower}`, where]);
overlay(`${path.join(work, "etc")}:/etc/chromium`, "/etc/chromium");
overlay(`/usr/bin:${path.join(packageRoot, "usr/bin")}`, "/usr/bin");
overlay(`/usr/lib:${path.join(packageRoot, "usr/lib")}`, "/usr/lib");

const home = path.join(work, "home");
const profile = path.join(home, ".config/chromium");
const env = { ...process.env, HOME: home };
delete env.XDG_CONFIG_HOME;
delete env.CHROME_CONFIG_HOME;
await withFixtureExtension(profile, env, async (worker) => {
  const { received, error } = await worker.evaluate(
    ([host, replies]) => self.converse(host, replies),
    [hostName, { hello: { t: "stop" } }],
  );
  assert.equal(existsSync(path.join(profile, "NativeMessagingHosts", `${hostName}.json`)), false);
  assert.equal(received.length, 1, JSON.stringify(received));
  assert.equal(received[0].t, "hello");
  assert.equal(error, "Native host has exited.");
  console.log("Chromium started the packaged program through the manifest for all users");
});
