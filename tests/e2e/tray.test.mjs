// The tray icon where a desktop without a StatusNotifier host shows it: an XEmbed icon in a
// system tray (Debian's trayer). Its image, its menu opened with the mouse, the status line
// following a share, and the items that stop drawing and quit.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fakeWatcher, privateBus, unregisterHost } from "./desktop_bus.mjs";
import { drawStates, geometry, near, run, screenPixels, start, waitFor } from "./harness.mjs";
import { choose, openMenu, shownWithClass, startTray } from "./tray_menu.mjs";

function tryRun(command, args) {
  try {
    return run(command, args);
  } catch {
    return null;
  }
}

// How many pixels of the area are near the colour.
function count(area, rgb, tolerance) {
  const shot = screenPixels(area.x, area.y, area.width, area.height);
  let n = 0;
  for (let j = 0; j < area.height; j++) {
    for (let i = 0; i < area.width; i++) if (near(shot.at(i, j), rgb, tolerance)) n++;
  }
  return n;
}

// The icon's dark screen and its blue pen.
const iconDark = [32, 33, 36];
const iconBlue = [138, 180, 248];
const showsTheIcon = (area) => count(area, iconDark, 10) >= 150 && count(area, iconBlue, 20) >= 10;

// A call to the session bus itself; with tryRun, none when it fails.
function session(method, args = [], runner = run) {
  return runner("gdbus", [
    "call",
    "--session",
    "--dest",
    "org.freedesktop.DBus",
    "--object-path",
    "/org/freedesktop/DBus",
    "--method",
    `org.freedesktop.DBus.${method}`,
    "--",
    ...args,
  ]);
}

// The texts of the tray menu's items as the program publishes the menu on the session bus.
function menuLabels(pid) {
  const names = session("ListNames")
    .match(/':[0-9.]+'/g)
    .map((n) => n.slice(1, -1));
  for (const name of names) {
    const owner = session("GetConnectionUnixProcessID", [name], tryRun);
    if (owner?.match(/uint32 (\d+)/)?.[1] !== String(pid)) continue;
    const layout = run("gdbus", [
      "call",
      "--session",
      "--dest",
      name,
      "--object-path",
      "/org/ayatana/NotificationItem/zeb_tray/Menu",
      "--method",
      "com.canonical.dbusmenu.GetLayout",
      "--",
      "0",
      "-1",
      "[]",
    ]);
    return [...layout.matchAll(/'label': <'([^']*)'>/g)].map((m) => m[1]);
  }
  return [];
}

test("the tray icon shows the program, its menu follows the share, stops drawing and quits", async (t) => {
  const panel = await startTray(t);
  assert.equal(showsTheIcon(panel), false);

  const host = start();
  t.after(() => host.stop());
  await host.waitForFrame((f) => f.t === "hello", "the hello frame");
  await host.waitForLog(/shortcut toggle = Ctrl\+Alt\+KeyD -> ok/, "the toggle registered");
  const icon = await waitFor(() => shownWithClass("zeb-tray")[0], "the icon in the tray");
  await waitFor(() => showsTheIcon(geometry(icon)), "the program's image in the tray");
  // The tray is there, so nothing says it is missing.
  assert.doesNotMatch(host.log(), /the tray icon cannot be shown/);
  assert.deepEqual(menuLabels(host.child.pid), [
    "Čekám na sdílení obrazovky",
    "Přestat kreslit (Esc)",
    "Ukončit Quorvel Overlay",
  ]);

  // A shared window, so that the overlay (which takes the pointer while drawing) leaves the
  // tray uncovered.
  const other = spawn("xmessage", ["-geometry", "400x200+300+300", "shared"], { stdio: "ignore" });
  t.after(() => other.kill());
  const shared = await waitFor(() => shownWithClass("xmessage")[0], "the window to share");
  host.send({ t: "share", share: { surface: "window", label: `window:${shared}:0` } });
  const status = await host.waitForFrame((f) => f.t === "status", "the status frame");
  assert.equal(status.ok, true, status.info);
  await waitFor(
    () => menuLabels(host.child.pid)[0] === `Kreslí na: ${status.info}`,
    "the status line following the share",
  );

  // Drawing on with the shortcut, off through the menu.
  run("xdotool", ["key", "ctrl+alt+d"]);
  await waitFor(() => drawStates(host.log()).at(-1) === "true", "drawing on");
  let menu = await openMenu(icon);
  choose(menu, 1);
  await waitFor(() => drawStates(host.log()).at(-1) === "false", "drawing off from the menu");

  menu = await openMenu(icon);
  choose(menu, 2);
  const exit = await host.exited;
  assert.deepEqual(exit, { code: 0, signal: null });
  assert.deepEqual(host.frames.at(-1), { t: "bye", reason: "user" });
  assert.equal(host.frames.filter((f) => f.t === "bye").length, 1);
});

test("a tray that goes away is logged", async (t) => {
  const panel = await startTray(t);
  const host = start();
  t.after(() => host.stop());
  await waitFor(() => shownWithClass("zeb-tray")[0], "the icon in the tray");
  assert.doesNotMatch(host.log(), /the tray icon cannot be shown/);
  panel.stop();
  await host.waitForLog(
    /the tray icon cannot be shown: no StatusNotifier watcher on the session bus and no XEmbed system tray \(_NET_SYSTEM_TRAY_S0\)/,
    "the missing tray in the log",
  );
});

test("a StatusNotifier host that goes away is logged", async (t) => {
  const address = await privateBus(t);
  const calls = path.join(mkdtempSync(path.join(tmpdir(), "zeb-watcher-")), "calls.log");
  await fakeWatcher(t, address, true, calls);
  const host = start(undefined, { DBUS_SESSION_BUS_ADDRESS: address });
  t.after(() => host.stop());
  await host.waitForFrame((f) => f.t === "hello", "the hello frame");
  const asked = () =>
    /Get \/StatusNotifierWatcher org\.kde\.StatusNotifierWatcher\.IsStatusNotifierHostRegistered/.test(
      readFileSync(calls, "utf8"),
    );
  await waitFor(asked, "the program asking the watcher");
  assert.doesNotMatch(host.log(), /the tray icon cannot be shown/);
  unregisterHost(address);
  await host.waitForLog(
    /the tray icon cannot be shown: the StatusNotifier watcher has no host registered and no XEmbed system tray/,
    "the missing host in the log",
  );
});
