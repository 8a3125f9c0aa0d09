// A smoke test on GNOME's compositor: mutter with XWayland (tests/wayland/mutter-session.sh).
// The program runs on XWayland as in a GNOME Wayland session. Clicks pass through the overlay to
// the window below it, also after the overlay has repainted; while drawing, the overlay takes the
// drag as a stroke and Escape gives the clicks back.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import {
  drawStates,
  geometry,
  hex,
  near,
  pixel,
  screenShared,
  screenSize,
  waitFor,
  windowTitled,
} from "../e2e/harness.mjs";

const outer = { ...process.env, DISPLAY: process.env.OUTER_DISPLAY };

// Where mutter's output starts on the X server around it, where input is injected.
function outputOrigin() {
  const text = execFileSync("xwininfo", ["-name", "mutter"], { encoding: "utf8", env: outer });
  const number = (label) => Number(text.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
  return { x: number("Absolute upper-left X"), y: number("Absolute upper-left Y") };
}

function xdotool(...args) {
  execFileSync("xdotool", args.map(String), { env: outer });
}

// A plain X11 window that records the button presses it gets.
async function clickTarget(t) {
  const child = spawn(
    "stdbuf",
    ["-oL", "xev", "-geometry", "400x300+200+200", "-event", "button", "-name", "zeb-target"],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  t.after(() => child.kill());
  const target = { presses: 0 };
  child.stdout.on("data", (chunk) => {
    target.presses += (String(chunk).match(/^ButtonPress event/gm) ?? []).length;
  });
  target.rect = geometry(await windowTitled("zeb-target"));
  return target;
}

test("on mutter with XWayland: clicks pass through the overlay, drawing takes them", async (t) => {
  assert.ok(process.env.OUTER_DISPLAY, "runs inside tests/wayland/mutter-session.sh");
  const { width, height } = screenSize();
  const target = await clickTarget(t);
  const origin = outputOrigin();
  const clickOnTarget = async (dx, what) => {
    const before = target.presses;
    const { x, y } = target.rect;
    xdotool("mousemove", origin.x + x + 200 + dx, origin.y + y + 150, "click", 1);
    await waitFor(() => target.presses > before, what);
  };
  // The seat of nested mutter learns of the pointer with its first motion into mutter's window;
  // a first click made while the overlay is up was lost in some runs, before any of our doing.
  await clickOnTarget(0, "a click on the target before the share");

  const { host, overlay } = await screenShared(t, { label: "screen:3:0", helloOnly: true });
  await waitFor(() => {
    const g = geometry(overlay);
    return g.viewable && g.x === 0 && g.y === 0 && g.width === width && g.height === height;
  }, "the overlay over the whole output");

  await clickOnTarget(1, "a click through the overlay");

  // A remote stroke above the target repaints the overlay; the clicks still pass.
  const blue = hex("#2040ff");
  host.send({ t: "s", id: "m1", tool: "pen", color: "#2040ff", w: 0.02, pts: [[0.1, 0.15]] });
  host.send({ t: "p", id: "m1", pts: [[0.9, 0.15]] });
  const [sx, sy] = [Math.round(width / 2), Math.round(height * 0.15)];
  await waitFor(
    () => near(pixel(origin.x + sx, origin.y + sy, outer.DISPLAY), blue),
    "the stroke on mutter's output",
  );
  await clickOnTarget(2, "a click through the overlay after it repainted");

  // The toolbar's pencil turns drawing on: the overlay takes a drag over the target as a stroke.
  const bar = geometry(await windowTitled("ZEB Toolbar"));
  const half = Math.round(bar.height / 2);
  xdotool("mousemove", origin.x + bar.x + half, origin.y + bar.y + half, "click", 1);
  await waitFor(() => drawStates(host.log()).at(-1) === "true", "drawing on from the pencil");
  const pressesBefore = target.presses;
  const { x, y } = target.rect;
  xdotool(
    "mousemove",
    origin.x + x + 100,
    origin.y + y + 100,
    "mousedown",
    1,
    "mousemove",
    origin.x + x + 250,
    origin.y + y + 200,
    "mouseup",
    1,
  );
  await host.waitForFrame((f) => f.t === "e" && f.id !== "m1", "the presenter's stroke");
  assert.equal(target.presses, pressesBefore, "the drag reached the window below");

  xdotool("key", "Escape");
  await waitFor(() => drawStates(host.log()).at(-1) === "false", "drawing off after Escape");
  await clickOnTarget(3, "a click through the overlay after drawing");
  host.send({ t: "e", id: "m1" });
});
