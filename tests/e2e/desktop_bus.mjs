// A session bus of a test's own with stand-ins for the desktop's services on it: the
// GlobalShortcuts portal (tests/wayland/global_shortcuts_portal.py), a notification server
// (python3-dbusmock's notification_daemon template) and a StatusNotifier watcher, all run by
// Debian's python3-dbusmock.
import { execFileSync, spawn } from "node:child_process";
import path from "node:path";
import { root, waitFor } from "./harness.mjs";

const portalTemplate = path.join(root, "tests/wayland/global_shortcuts_portal.py");

// Starts a dbus-daemon that ends with the test and starts no service on demand; resolves with
// its address.
export async function privateBus(t) {
  const config = path.join(root, "tests/e2e/private-bus.conf");
  const daemon = spawn(
    "dbus-daemon",
    [`--config-file=${config}`, "--nofork", "--print-address=1"],
    {
      stdio: ["ignore", "pipe", "inherit"],
    },
  );
  t.after(() => daemon.kill());
  let text = "";
  return new Promise((resolve, reject) => {
    daemon.stdout.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.split("\n")[0]);
    });
    daemon.on("exit", () => reject(new Error("dbus-daemon ended")));
  });
}

// Calls a method on the bus; the reply in gdbus's text form.
export function busCall(address, dest, objectPath, method, ...args) {
  return execFileSync(
    "gdbus",
    ["call", "--session", "--dest", dest, "--object-path", objectPath, "--method", method, ...args],
    {
      encoding: "utf8",
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
      stdio: ["ignore", "pipe", "pipe"],
    },
  );
}

// Debian's python3 has python3-dbusmock; a python3 earlier on PATH may not. `what`: the
// template and its parameters, or a bus name, an object path and an interface.
async function startMock(t, address, what, ready) {
  const mock = spawn("/usr/bin/python3", ["-m", "dbusmock", "--session", ...what], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
    stdio: "ignore",
  });
  t.after(() => mock.kill());
  await waitFor(() => {
    try {
      ready();
      return true;
    } catch {
      return false;
    }
  }, `the ${what[0]} mock on the bus`);
}

export function portalCall(address, method, ...args) {
  return busCall(
    address,
    "org.freedesktop.portal.Desktop",
    "/org/freedesktop/portal/desktop",
    `org.quorvel.test.PortalControl.${method}`,
    ...args,
  );
}

export function fakePortal(t, address, parameters = {}) {
  return startMock(
    t,
    address,
    ["--template", portalTemplate, "--parameters", JSON.stringify(parameters)],
    () => portalCall(address, "GetBindings"),
  );
}

// [session, id, trigger] of every binding made so far.
export function bindings(address) {
  const text = portalCall(address, "GetBindings");
  return [...text.matchAll(/\('([^']*)', '([^']*)', '([^']*)'\)/g)].map((m) => m.slice(1));
}

const notifications = ["org.freedesktop.Notifications", "/org/freedesktop/Notifications"];

export function notificationCall(address, method, ...args) {
  return busCall(address, ...notifications, method, ...args);
}

// A notification server offering the capabilities (space-separated, "body actions").
export function fakeNotifications(t, address, capabilities) {
  return startMock(
    t,
    address,
    ["--template", "notification_daemon", "--parameters", JSON.stringify({ capabilities })],
    () => notificationCall(address, "org.freedesktop.Notifications.GetCapabilities"),
  );
}

// The notifications asked for so far: {replaces, summary, body, actions}.
export function notified(address) {
  const text = notificationCall(address, "org.freedesktop.DBus.Mock.GetMethodCalls", "Notify");
  const call =
    /\[<'[^']*'>, <uint32 (\d+)>, <'[^']*'>, <'([^']*)'>, <'([^']*)'>, <(?:@as )?\[([^\]]*)\]>/g;
  return [...text.matchAll(call)].map((m) => ({
    replaces: Number(m[1]),
    summary: m[2],
    body: m[3],
    actions: [...m[4].matchAll(/'([^']*)'/g)].map((a) => a[1]),
  }));
}

// The ids of the notifications asked to close so far.
export function closed(address) {
  const text = notificationCall(
    address,
    "org.freedesktop.DBus.Mock.GetMethodCalls",
    "CloseNotification",
  );
  return [...text.matchAll(/\[<(?:uint32 )?(\d+)>\]/g)].map((m) => Number(m[1]));
}

// The user chooses the action of the notification, as the server reports it.
export function invokeAction(address, id, action) {
  notificationCall(
    address,
    "org.freedesktop.DBus.Mock.EmitSignal",
    "org.freedesktop.Notifications",
    "ActionInvoked",
    "us",
    `[<uint32 ${id}>, <'${action}'>]`,
  );
}

const watcher = ["org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher"];
const watcherInterface = "org.kde.StatusNotifierWatcher";

// A StatusNotifier watcher, with a host registered or not, that takes the items registered with
// it; its method calls go to the log file.
export async function fakeWatcher(t, address, hostRegistered, log) {
  await startMock(t, address, ["--logfile", log, ...watcher, watcherInterface], () =>
    busCall(address, ...watcher, "org.freedesktop.DBus.Introspectable.Introspect"),
  );
  busCall(
    address,
    ...watcher,
    "org.freedesktop.DBus.Mock.AddMethod",
    watcherInterface,
    "RegisterStatusNotifierItem",
    "s",
    "",
    "",
  );
  busCall(
    address,
    ...watcher,
    "org.freedesktop.DBus.Mock.AddProperty",
    watcherInterface,
    "IsStatusNotifierHostRegistered",
    `<${hostRegistered}>`,
  );
}

// The watcher's host goes away.
export function unregisterHost(address) {
  busCall(
    address,
    ...watcher,
    "org.freedesktop.DBus.Properties.Set",
    watcherInterface,
    "IsStatusNotifierHostRegistered",
    "<false>",
  );
  busCall(
    address,
    ...watcher,
    "org.freedesktop.DBus.Mock.EmitSignal",
    watcherInterface,
    "StatusNotifierHostUnregistered",
    "",
    "[]",
  );
}
