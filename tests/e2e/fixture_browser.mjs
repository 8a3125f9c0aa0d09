// Debian's Chromium, headless, with the fixture extension loaded into a fresh profile: what the
// browser test and the package test drive the host through.
import path from "node:path";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGS } from "../chromium.mjs";
import { root, waitFor } from "./harness.mjs";

export const fixtureExtensionDir = path.join(root, "tests/e2e/fixture-extension");

// Runs `use` with the extension's service worker once its script has run, then closes Chromium.
export async function withFixtureExtension(profile, env, use) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    env,
    ignoreDefaultArgs: ["--disable-extensions"],
    args: [
      ...CHROMIUM_ARGS,
      `--disable-extensions-except=${fixtureExtensionDir}`,
      `--load-extension=${fixtureExtensionDir}`,
    ],
  });
  try {
    const worker =
      context.serviceWorkers()[0] ??
      (await context.waitForEvent("serviceworker", { timeout: 15000 }));
    // The worker is announced when it starts, which may be before its script has run.
    await waitFor(
      () => worker.evaluate(() => typeof self.converse === "function"),
      "the extension's script run",
    );
    return await use(worker);
  } finally {
    await context.close();
  }
}
