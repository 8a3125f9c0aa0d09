// The real program in a real KDE Plasma 5.27 session (tests/wayland/kde-session.sh): KWin with
// Plasma's own panel along the bottom edge, the real portal with KDE's back end, KWin's
// kglobalaccel and kded's StatusNotifier watcher; keys are pressed on KWin's keyboard. Plasma
// 5.27 binds only the shortcuts given to CreateSession, and its BindShortcuts only opens System
// Settings: the toggle must reach kglobalaccel as Ctrl+Alt+D without that window, under one
// component at every start, and its key must turn drawing on. The overlay must lie exactly over
// the shared monitor, the panel's rows included, as KWin has its frame, and take the keyboard
// while drawing (KWin gives a dock the focus only when asked as by a pager), so that Escape in it
// ends drawing, and then the window before it has the keyboard again. A shared window next to
// the panel is followed exactly.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import {
  drawStates,
  hex,
  hostReady,
  near,
  pixel,
  start,
  waitFor,
  windowTitled,
} from "../e2e/harness.mjs";

// Qt's key codes: Ctrl+Alt+D, Ctrl+Alt+M.
const ctrlAltD = 0x04000000 + 0x08000000 + 0x44;
const ctrlAltM = 0x04000000 + 0x08000000 + 0x4d;
const work = process.env.KDE_SESSION_WORK;
const monitor = [0, 0, 1920, 1080];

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
  const calls = path.join(work, "xdg-open.calls");
  return existsSync(calls) ? readFileSync(calls, "utf8") : "";
}

// Presses keys on KWin's keyboard, the X server around it.
const press = (keys) =>
  execFileSync("xdotool", ["key", keys], {
    env: { ...process.env, DISPLAY: process.env.OUTER_DISPLAY },
  });

// A pixel of what KWin composited, as its window on the X server around it shows it.
const screenPixel = (x, y) => pixel(x, y, process.env.OUTER_DISPLAY);

// Runs a script in KWin; resolves with the value of the expression, which the script prints to
// KWin's log.
let scripts = 0;
async function kwinEval(expression) {
  const name = `zeb_script_${++scripts}`;
  const file = path.join(work, `${name}.js`);
  writeFileSync(file, `print(${JSON.stringify(`${name} `)} + JSON.stringify([${expression}]));`);
  const scripting = (method, ...args) =>
    call("org.kde.KWin", "/Scripting", `org.kde.kwin.Scripting.${method}`, ...args);
  scripting("loadScript", file, name);
  scripting("start");
  const prefix = `js: ${name} `;
  // Whole lines only: KWin may be writing the last one.
  const kwinLog = () => readFileSync(path.join(work, "kwin.log"), "utf8").split("\n").slice(0, -1);
  try {
    const line = await waitFor(() => kwinLog().find((l) => l.startsWith(prefix)), `${name} run`);
    return JSON.parse(line.slice(prefix.length))[0];
  } finally {
    scripting("unloadScript", name);
  }
}

// The windows KWin shows, with their frames as KWin has them: [x, y, width, height].
const kwinWindows = () =>
  kwinEval(
    `workspace.clientList().map(w => ({ caption: w.caption, dock: w.dock, active: w.active,` +
      ` frame: [w.frameGeometry.x, w.frameGeometry.y, w.frameGeometry.width,` +
      ` w.frameGeometry.height] }))`,
  );
const windowNamed = async (caption) => (await kwinWindows()).find((w) => w.caption === caption);
const overlay = "Quorvel Overlay";

async function overlayAt(rect, what) {
  let frame;
  try {
    await waitFor(async () => {
      frame = (await windowNamed(overlay))?.frame;
      return JSON.stringify(frame) === JSON.stringify(rect);
    }, `the overlay exactly at ${rect} (${what})`);
  } catch (error) {
    throw new Error(`${error.message}; KWin has it at ${JSON.stringify(frame)}`);
  }
}

// Plasma's panel: the dock along the bottom edge of the monitor.
async function panel() {
  const docks = (await kwinWindows()).filter((w) => w.dock && w.caption !== overlay);
  assert.equal(docks.length, 1, `one panel: ${JSON.stringify(docks)}`);
  const [x, y, width, height] = docks[0].frame;
  assert.deepEqual([x, y + height, width], [0, 1080, 1920], "the panel along the bottom edge");
  return { top: y, height };
}

function shareMonitor(host) {
  const count = host.frames.length;
  host.send({ t: "share", share: { w: 1920, h: 1080, surface: "monitor", label: "screen:1:0" } });
  return host.waitForFrame((f, i) => i >= count && f.t === "status", "the status of the share");
}

test("on Plasma 5.27 the toggle reaches kglobalaccel as Ctrl+Alt+D, and its key draws", async (t) => {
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

    // Ctrl+Alt+D on the keyboard turns drawing on, the next press off.
    await shareMonitor(host);
    for (const state of ["true", "false"]) {
      press("ctrl+alt+d");
      await waitFor(
        () => drawStates(host.log()).at(-1) === state,
        `drawing ${state}, ${run} start`,
      );
    }
    await host.stop();
  }
  assert.equal(opened(), "", "nothing asked to open a settings window");
});

// The windows a presenter works in while sharing: the browser may be an X11 or a Wayland window.
const presenterWindows = [
  {
    kind: "an X11 window",
    caption: "zeb-presenter",
    command: ["xmessage", "-title", "zeb-presenter", "work"],
  },
  { kind: "a Wayland window", caption: "Flower", command: ["weston-flower"] },
];

test("on Plasma the overlay lies exactly over the monitor with the panel, and Escape in it ends drawing", async (t) => {
  const { top, height } = await panel();
  const green = hex("#20c040");
  const row = top + Math.round(height / 2);
  for (const { kind, caption, command } of presenterWindows) {
    // The presenter works in the window and shares the monitor from there: the program's
    // windows come while it is active.
    const other = spawn(command[0], command.slice(1), { stdio: "ignore" });
    t.after(() => other.kill());
    await waitFor(() => windowNamed(caption), `${kind} on the screen`);
    await kwinEval(
      `(workspace.activeClient = workspace.clientList().find(w => w.caption === "${caption}"), 0)`,
    );
    await waitFor(async () => (await windowNamed(caption))?.active, `${kind} active`);
    const host = start(undefined, { XDG_SESSION_TYPE: "wayland" });
    t.after(() => host.stop());
    await hostReady(host);
    const status = await shareMonitor(host);
    assert.equal(status.ok, true, status.info);
    await overlayAt(monitor, "over the monitor, the panel included");

    // A remote stroke across the panel's rows lands there, above the panel: not higher up,
    // where an overlay held within the work area would draw it.
    host.send({
      t: "s",
      id: "k1",
      tool: "pen",
      color: "#20c040",
      w: 0.02,
      pts: [[0.25, row / 1080]],
    });
    host.send({ t: "p", id: "k1", pts: [[0.75, row / 1080]] });
    await waitFor(() => near(screenPixel(960, row), green), "the stroke over the panel");
    assert.ok(!near(screenPixel(960, row - height), green), "the stroke is not shifted");
    host.send({ t: "e", id: "k1" });

    // Drawing on, the overlay has the keyboard: Escape there ends drawing, and the window the
    // presenter worked in has the keyboard again.
    press("ctrl+alt+d");
    await waitFor(() => drawStates(host.log()).at(-1) === "true", `drawing on over ${kind}`);
    await waitFor(async () => (await windowNamed(overlay))?.active, "the overlay active");
    press("Escape");
    await waitFor(() => drawStates(host.log()).at(-1) === "false", "drawing off after Escape");
    await waitFor(async () => (await windowNamed(caption))?.active, `the focus back in ${kind}`);
    assert.doesNotMatch(host.log(), /the window manager placed the overlay/);
    await host.stop();
    other.kill();
  }
});

// The program as an X11 client of the session follows a shared window, moved by KWin next to
// the panel and then partly over it, exactly (on Wayland itself a shared window cannot be
// followed).
test("on Plasma the overlay follows a shared window next to the panel exactly", async (t) => {
  const { top } = await panel();
  const title = "zeb-shared";
  const other = spawn("xmessage", ["-title", title, "-geometry", "600x300+300+200", "shared"], {
    stdio: "ignore",
  });
  t.after(() => other.kill());
  const shared = await windowTitled(title);
  const [, , width, height] = await waitFor(
    async () => (await windowNamed(title))?.frame,
    "the shared window on the screen",
  );
  const moveShared = (x, y) =>
    kwinEval(
      `workspace.clientList().filter(w => w.caption === "${title}").map(w =>` +
        ` { w.frameGeometry = { x: ${x}, y: ${y}, width: ${width}, height: ${height} }; })`,
    );
  const nextToPanel = [300, top - height, width, height];
  await moveShared(nextToPanel[0], nextToPanel[1]);
  await waitFor(
    async () => JSON.stringify((await windowNamed(title))?.frame) === JSON.stringify(nextToPanel),
    "the shared window next to the panel",
  );

  const host = start(undefined, { XDG_SESSION_TYPE: "x11", WAYLAND_DISPLAY: "" });
  t.after(() => host.stop());
  await hostReady(host);
  host.send({ t: "share", share: { surface: "window", label: `window:${Number(shared)}:0` } });
  await overlayAt(nextToPanel, "over the shared window next to the panel");

  const overPanel = [700, top - Math.round(height / 2), width, height];
  await moveShared(overPanel[0], overPanel[1]);
  await overlayAt(overPanel, "after the window moved partly over the panel");
  assert.doesNotMatch(host.log(), /the window manager placed the overlay/);
});
