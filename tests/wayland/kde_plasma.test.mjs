// The real program in a real KDE Plasma 5.27 session (tests/wayland/kde-session.sh): the real
// portal with KDE's back end, KWin's kglobalaccel and kded's StatusNotifier watcher. Plasma 5.27
// binds only the shortcuts given to CreateSession, and its BindShortcuts only opens System
// Settings: the toggle must reach kglobalaccel as Ctrl+Alt+D without that window, under one
// component at every start, and a press there must turn drawing on.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { drawStates, hostReady, start, waitFor } from "../e2e/harness.mjs";

// Qt's key codes: Ctrl+Alt+D, Ctrl+Alt+M.
const ctrlAltD = 0x04000000 + 0x08000000 + 0x44;
const ctrlAltM = 0x04000000 + 0x08000000 + 0x4d;

function call(dest, objectPath, method, ...args) {
  return execFileSync(
    "gdbus",
    ["call", "--session", "--dest", dest, "--object-path", objectPath, "--method", method, ...args],
    { encoding: "utf8" },
  );
}

const components = () =>
  call("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel.allComponents");
const component = (method, ...args) =>
  call(
    "org.kde.kglobalaccel",
    "/component/zeb_overlay",
    `org.kde.kglobalaccel.Component.${method}`,
    ...args,
  );

// What System Settings (or anything else) was asked to open so far.
function opened() {
  const calls = path.join(process.env.KDE_SESSION_WORK, "xdg-open.calls");
  return existsSync(calls) ? readFileSync(calls, "utf8") : "";
}

test("on Plasma 5.27 the toggle reaches kglobalaccel as Ctrl+Alt+D, and its press draws", async (t) => {
  for (const run of ["first", "second"]) {
    const host = start(undefined, { XDG_SESSION_TYPE: "wayland" });
    t.after(() => host.stop());
    await hostReady(host);
    await host.waitForLog(/shortcut toggle bound by the desktop to Ctrl\+Alt\+D/, `${run} start`);
    await host.waitForLog(/shortcut next-monitor bound by the desktop to Ctrl\+Alt\+M/, "the move");

    // One component, named after the fixed session, holds both keys at every start.
    assert.equal(components().match(/'\/component\/zeb_overlay'/g).length, 1);
    const infos = component("allShortcutInfos");
    assert.match(
      infos,
      new RegExp(`\\('toggle', 'Kreslení zapnout / vypnout'.*?\\[${ctrlAltD}\\]`),
    );
    assert.match(infos, new RegExp(`\\('next-monitor', .*?\\[${ctrlAltM}\\]`));

    // The tray item reached kded's watcher.
    const items = call(
      "org.kde.StatusNotifierWatcher",
      "/StatusNotifierWatcher",
      "org.freedesktop.DBus.Properties.Get",
      "org.kde.StatusNotifierWatcher",
      "RegisteredStatusNotifierItems",
    );
    assert.match(items, /zeb_tray/);
    assert.doesNotMatch(host.log(), /the tray icon cannot be shown/);

    // A press of the toggle in kglobalaccel turns drawing on, the next one off.
    host.send({ t: "share", share: { w: 1920, h: 1080, surface: "monitor", label: "screen:1:0" } });
    await host.waitForFrame((f) => f.t === "status", "the status of the share");
    for (const state of ["true", "false"]) {
      component("invokeShortcut", "toggle");
      await waitFor(
        () => drawStates(host.log()).at(-1) === state,
        `drawing ${state}, ${run} start`,
      );
    }
    await host.stop();
  }
  assert.equal(opened(), "", "nothing asked to open a settings window");
});
