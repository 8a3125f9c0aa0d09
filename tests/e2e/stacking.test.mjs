// Every switch of drawing mode brings the overlay back above all other windows and keeps it
// there, also when another always-on-top window was raised over it or its keep-above was lost.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { drawStates, geometry, run, screenShared, waitFor, windowTitled } from "./harness.mjs";

// The managed windows from bottom to top, as decimal ids.
function stacking() {
  const text = run("xprop", ["-root", "_NET_CLIENT_LIST_STACKING"]);
  return (text.split("#")[1] ?? "").split(",").map((id) => String(parseInt(id, 16)));
}

const above = (upper, lower) => stacking().indexOf(upper) > stacking().indexOf(lower);
const keptAbove = (id) => /_NET_WM_STATE_ABOVE/.test(run("xprop", ["-id", id, "_NET_WM_STATE"]));
const hexId = (id) => `0x${Number(id).toString(16)}`;

// Another always-on-top window is raised over the overlay, which loses its own keep-above.
async function coverOverlay(other, overlay) {
  run("wmctrl", ["-i", "-r", hexId(overlay), "-b", "remove,above"]);
  run("wmctrl", ["-i", "-r", hexId(other), "-b", "add,above"]);
  run("wmctrl", ["-i", "-a", hexId(other)]);
  await waitFor(
    () => !keptAbove(overlay) && keptAbove(other) && above(other, overlay),
    "the other window over the overlay",
  );
}

test("drawing on and off raises the overlay and keeps it above", async (t) => {
  const { host, overlay } = await screenShared(t);
  await waitFor(() => keptAbove(overlay), "the overlay shown on top");

  const xmessage = spawn("xmessage", ["-geometry", "300x120+200+200", "on top"], {
    stdio: "ignore",
  });
  t.after(() => xmessage.kill());
  const other = await windowTitled("xmessage");

  await coverOverlay(other, overlay);
  run("xdotool", ["key", "ctrl+alt+d"]);
  await waitFor(() => drawStates(host.log()).at(-1) === "true", "drawing on");
  await waitFor(() => keptAbove(overlay) && above(overlay, other), "the overlay on top again");

  await coverOverlay(other, overlay);
  run("xdotool", ["key", "Escape"]);
  await waitFor(() => drawStates(host.log()).at(-1) === "false", "drawing off");
  await waitFor(() => keptAbove(overlay) && above(overlay, other), "the overlay on top again");
  assert.ok(geometry(overlay).viewable);
});
