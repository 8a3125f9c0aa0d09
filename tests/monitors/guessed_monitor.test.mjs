// Two monitors of 1920x1080 and no tray. In a Wayland session the captured size fits both, so
// the monitor is a guess: a notification names it and offers the move to the other one, which
// its action does, as does the move's shortcut at the GlobalShortcuts portal. On X11 the share
// names its monitor and nothing is said.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  bindings,
  closed,
  fakeNotifications,
  fakePortal,
  invokeAction,
  notified,
  portalCall,
  privateBus,
} from "../e2e/desktop_bus.mjs";
import { geometry, hostReady, run, start, waitFor, windowTitled } from "../e2e/harness.mjs";

const moveText = "Přesunout kreslení na další monitor";
const body =
  "stejnou velikost má více monitorů – pokud sdílíte jiný, přesuňte kreslení na další monitor";

async function share(host, label) {
  const count = host.frames.length;
  host.send({ t: "share", share: { w: 1920, h: 1080, surface: "monitor", label } });
  return host.waitForFrame((f, i) => i >= count && f.t === "status", "the status frame");
}

// The overlay and the toolbar both on the monitor that begins at x.
async function onMonitorAt(x) {
  const overlay = await windowTitled("Quorvel Overlay");
  const toolbar = await windowTitled("ZEB Toolbar");
  await waitFor(() => {
    const o = geometry(overlay);
    const bar = geometry(toolbar);
    return o.x === x && o.width === 1920 && bar.x >= x && bar.x < x + 1920;
  }, `the overlay and the toolbar on the monitor at x=${x}`);
}

async function startHost(t, env) {
  const host = start(undefined, env);
  t.after(() => host.stop());
  await hostReady(host);
  // The choice among the two falls on the monitor under the pointer.
  run("xdotool", ["mousemove", "100", "100"]);
  return host;
}

test("a guessed monitor is named in a notification whose action moves the drawing", async (t) => {
  const address = await privateBus(t);
  await fakeNotifications(t, address, "body actions");
  const host = await startHost(t, {
    XDG_SESSION_TYPE: "wayland",
    DBUS_SESSION_BUS_ADDRESS: address,
  });
  await host.waitForLog(
    /the tray icon cannot be shown: no StatusNotifier watcher on the session bus and no XEmbed system tray \(_NET_SYSTEM_TRAY_S0\)/,
    "the missing tray in the log",
  );

  assert.equal((await share(host, "screen:1:0")).info, "monitor DUMMY0 (1920×1080)");
  await onMonitorAt(0);
  await waitFor(() => notified(address).length === 1, "the notification");
  assert.deepEqual(notified(address)[0], {
    replaces: 0,
    summary: "Kreslí na: monitor DUMMY0 (1920×1080)",
    body,
    actions: ["next-monitor", moveText],
  });

  invokeAction(address, 1, "next-monitor");
  await onMonitorAt(1920);
  await host.waitForFrame(
    (f) => f.info === "monitor DUMMY1 (1920×1080)",
    "the status after the move",
  );
  await waitFor(() => notified(address).length === 2, "the notification replaced");
  assert.equal(notified(address)[1].replaces, 1);
  assert.equal(notified(address)[1].summary, "Kreslí na: monitor DUMMY1 (1920×1080)");

  // Another guess replaces it too; a window share, which Wayland cannot follow, takes it away.
  await share(host, "screen:2:0");
  await waitFor(() => notified(address).length === 3, "the notification of the next share");
  assert.equal(notified(address)[2].replaces, 1);
  host.send({ t: "share", share: { w: 800, h: 600, surface: "window", label: "window:3:0" } });
  await waitFor(() => closed(address).includes(1), "the notification closed");
  assert.equal(host.log().match(/the tray icon cannot be shown/g).length, 1);
});

test("a server without actions gets the notification alone; X11 shares name their monitor", async (t) => {
  const address = await privateBus(t);
  await fakeNotifications(t, address, "body");
  const wayland = await startHost(t, {
    XDG_SESSION_TYPE: "wayland",
    DBUS_SESSION_BUS_ADDRESS: address,
  });
  await share(wayland, "screen:1:0");
  await waitFor(() => notified(address).length === 1, "the notification");
  assert.deepEqual(notified(address)[0].actions, []);
  await wayland.stop();

  const x11 = await startHost(t, { DBUS_SESSION_BUS_ADDRESS: address });
  const status = await share(x11, "screen:1:0");
  assert.equal(status.ok, true, status.info);
  await onMonitorAt(1920);
  // The notification of a share comes right after its status; none came.
  await share(x11, "screen:0:0");
  await onMonitorAt(0);
  assert.equal(notified(address).length, 1);
});

// No notification server on this bus: the guess goes unsaid, and nothing else changes.
test("the move's shortcut at the portal, bound beside the toggle, moves the drawing", async (t) => {
  const address = await privateBus(t);
  await fakePortal(t, address);
  const host = await startHost(t, {
    XDG_SESSION_TYPE: "wayland",
    DBUS_SESSION_BUS_ADDRESS: address,
  });
  await waitFor(() => bindings(address).length === 2, "the two shortcuts bound");
  const [[session, toggle], [sameSession, move, trigger]] = bindings(address);
  assert.deepEqual(
    [toggle, move, trigger, sameSession],
    ["toggle", "next-monitor", "CTRL+ALT+m", session],
  );

  assert.equal((await share(host, "screen:1:0")).info, "monitor DUMMY0 (1920×1080)");
  await onMonitorAt(0);
  portalCall(address, "Activate", "next-monitor");
  await onMonitorAt(1920);
  portalCall(address, "Deactivate", "next-monitor");
  portalCall(address, "Activate", "next-monitor");
  await onMonitorAt(0);
});
