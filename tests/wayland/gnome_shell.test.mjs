// The real program in a real GNOME Shell session (tests/wayland/gnome-shell-session.sh): two
// monitors of one size, the top bar on the first, the shell's own notification server, no tray
// and a portal without GlobalShortcuts. The overlay must lie exactly over the shared monitor, the
// top bar's 32 pixels included, where mutter holds ordinary windows off the bar; the shell's
// notification moves it to the other monitor and back; the program says what it cannot do. A
// shared window below the top bar is followed exactly.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { hex, hostReady, near, start, waitFor, windowTitled } from "../e2e/harness.mjs";

const moveText = "Přesunout kreslení na další monitor";

// Runs JavaScript in the shell (its test mode allows it); resolves with the parsed result.
function shellEval(code) {
  const out = execFileSync(
    "gdbus",
    [
      "call",
      "--session",
      "--dest",
      "org.gnome.Shell",
      "--object-path",
      "/org/gnome/Shell",
      "--method",
      "org.gnome.Shell.Eval",
      code,
    ],
    { encoding: "utf8" },
  );
  const match = out.trim().match(/^\((true|false), '(.*)'\)$/s);
  if (!match || match[1] !== "true") throw new Error(`the shell refused ${code}: ${out}`);
  return match[2] === "" ? undefined : JSON.parse(match[2].replace(/\\'/g, "'"));
}

// The frame of our window as the shell itself has it: [x, y, width, height].
const overlay = "Quorvel Overlay";
const frameOf = (title) =>
  shellEval(
    `global.get_window_actors().map(a => a.meta_window)` +
      `.filter(w => w.get_title() === ${JSON.stringify(title)} && w.showing_on_its_workspace())` +
      `.map(w => { const r = w.get_frame_rect(); return [r.x, r.y, r.width, r.height]; })`,
  )[0];

async function overlayAt(rect, what) {
  let frame;
  try {
    await waitFor(() => {
      frame = frameOf(overlay);
      return JSON.stringify(frame) === JSON.stringify(rect);
    }, `the overlay exactly at ${rect} (${what})`);
  } catch (error) {
    throw new Error(`${error.message}; the shell has it at ${JSON.stringify(frame)}`);
  }
}

// The notifications the shell shows: {title, body, actions}.
const notifications = () =>
  shellEval(
    `Main.messageTray.getSources().flatMap(s => s.notifications)` +
      `.map(n => ({ title: n.title, body: n.bannerBodyText, actions: n.actions.map(a => a.label) }))`,
  );

// Clicks the action of the newest notification that has it, as the user would in the shell.
function clickAction(label) {
  shellEval(
    `Main.messageTray.getSources().flatMap(s => s.notifications)` +
      `.filter(n => n.actions.some(a => a.label === ${JSON.stringify(label)})).at(-1)` +
      `.actions.find(a => a.label === ${JSON.stringify(label)}).callback()`,
  );
}

// A pixel of the shell's own picture of the screen.
const shots = mkdtempSync(path.join(tmpdir(), "zeb-gnome-shot-"));
let shotCount = 0;
function screenPixel(x, y) {
  const file = path.join(shots, `${++shotCount}.png`);
  execFileSync("gdbus", [
    "call",
    "--session",
    "--dest",
    "org.gnome.Shell.Screenshot",
    "--object-path",
    "/org/gnome/Shell/Screenshot",
    "--method",
    "org.gnome.Shell.Screenshot.ScreenshotArea",
    String(x),
    String(y),
    "1",
    "1",
    "false",
    file,
  ]);
  const text = execFileSync("convert", [file, "-depth", "8", "txt:-"], { encoding: "utf8" });
  return hex(text.match(/#([0-9A-Fa-f]{6})/)[0]);
}

function share(host, label) {
  const count = host.frames.length;
  host.send({ t: "share", share: { w: 1920, h: 1080, surface: "monitor", label } });
  return host.waitForFrame((f, i) => i >= count && f.t === "status", "the status of the share");
}

test("on GNOME Shell the overlay lies exactly over the monitor with the top bar and moves", async (t) => {
  const host = start(undefined, { XDG_SESSION_TYPE: "wayland" });
  t.after(() => host.stop());
  await hostReady(host);
  await host.waitForLog(/the tray icon cannot be shown: no StatusNotifier watcher/, "no tray");
  await host.waitForLog(
    // The portal frontend itself answers (as on GNOME before 48): it has no such interface.
    /shortcuts work only while an X11 window has focus: no GlobalShortcuts portal on the session bus \(.*No such interface .org\.freedesktop\.portal\.GlobalShortcuts/,
    "no GlobalShortcuts portal",
  );
  assert.equal(shellEval("Main.panel.height"), 32);

  // Both monitors have the captured size: the guess falls on one of them, and the shell's
  // notification names it, with the move to the other one as its action.
  const status = await share(host, "screen:1:0");
  assert.equal(status.ok, true, status.info);
  const monitors = [
    [0, 0, 1920, 1080],
    [1920, 0, 1920, 1080],
  ];
  let first = -1;
  await waitFor(() => {
    const frame = JSON.stringify(frameOf(overlay));
    first = monitors.findIndex((m) => JSON.stringify(m) === frame);
    return first !== -1;
  }, "the overlay exactly over one of the monitors");
  const statuses = () => host.frames.filter((f) => f.t === "status");
  for (const step of [1, 2]) {
    const shown = statuses().length;
    const ours = () => notifications().filter((n) => n.actions.includes(moveText));
    // The shell replaces the notification of the move before in its own time.
    const named = () => `Kreslí na: ${statuses().at(-1).info}`;
    await waitFor(
      () => ours().length === 1 && ours()[0].title === named(),
      "the notification with the move, naming the monitor",
    );
    assert.equal(ours()[0].title, named());
    clickAction(moveText);
    await overlayAt(monitors[(first + step) % 2], `after move ${step}`);
    await waitFor(() => statuses().length > shown, "the status after the move");
  }

  // On the monitor with the top bar, the overlay lies under the bar's rows too: a remote stroke
  // across the monitor's middle lands where it was drawn, not 32 pixels lower.
  if (first === 1) {
    clickAction(moveText);
    await overlayAt(monitors[0], "back on the monitor with the top bar");
  }
  const green = hex("#20c040");
  host.send({ t: "s", id: "g1", tool: "pen", color: "#20c040", w: 0.02, pts: [[0.25, 0.5]] });
  host.send({ t: "p", id: "g1", pts: [[0.75, 0.5]] });
  await waitFor(() => near(screenPixel(960, 540), green), "the stroke in the middle");
  assert.ok(!near(screenPixel(960, 500), green), "the stroke is not shifted");
  assert.doesNotMatch(host.log(), /the window manager placed the overlay/);
  host.send({ t: "e", id: "g1" });
});

// Mutter's constraints hold for every X11 window, also on XWayland: the program run as an X11
// client of the same session follows a shared window, which mutter keeps below the top bar,
// exactly (on Wayland itself a shared window cannot be followed).
test("on GNOME Shell the overlay follows a shared window below the top bar exactly", async (t) => {
  const other = spawn("xmessage", ["-geometry", "600x300+300+0", "shared window"], {
    stdio: "ignore",
  });
  t.after(() => other.kill());
  const shared = await windowTitled("xmessage");
  const host = start(undefined, { XDG_SESSION_TYPE: "x11", WAYLAND_DISPLAY: "" });
  t.after(() => host.stop());
  await hostReady(host);
  host.send({ t: "share", share: { surface: "window", label: `window:${Number(shared)}:0` } });
  const target = await waitFor(() => frameOf("xmessage"), "the shared window on the screen");
  assert.ok(target[1] >= 32, `mutter keeps the window below the top bar: ${target}`);
  await overlayAt(target, "over the shared window");

  // The window moves; the overlay follows it there.
  shellEval(
    `global.get_window_actors().map(a => a.meta_window).find(w => w.get_title() === "xmessage")` +
      `.move_frame(true, 700, 200)`,
  );
  await overlayAt([700, 200, target[2], target[3]], "after the window moved");
  assert.doesNotMatch(host.log(), /the window manager placed the overlay/);
});
