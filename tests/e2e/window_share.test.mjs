// Sharing another application's window: the overlay covers the window with its frame, follows
// it when it moves, hides (and drawing stops) while it is minimised, and comes back with it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { geometry, run, start, waitFor, windowTitled } from "./harness.mjs";

// The rectangle of a client window together with the frame the window manager draws.
function framed(id) {
  const client = geometry(id);
  const extents = run("xprop", ["-id", id, "_NET_FRAME_EXTENTS"]).match(
    /= (\d+), (\d+), (\d+), (\d+)/,
  );
  const [left, right, top, bottom] = extents ? extents.slice(1).map(Number) : [0, 0, 0, 0];
  return {
    x: client.x - left,
    y: client.y - top,
    width: client.width + left + right,
    height: client.height + top + bottom,
    viewable: client.viewable,
  };
}

const lastDrawState = (log) => [...log.matchAll(/set_draw DrawState \{ on: (\w+)/g)].pop()?.[1];

test("the overlay follows a shared window, hides while it is minimised and returns", async (t) => {
  const other = spawn("xmessage", ["-geometry", "420x180+300+200", "shared window"], {
    stdio: "ignore",
  });
  t.after(() => other.kill());
  const shared = await windowTitled("xmessage");
  await waitFor(
    () => /= \d+, \d+, \d+, \d+/.test(run("xprop", ["-id", shared, "_NET_FRAME_EXTENTS"])),
    "the window manager framing the window",
  );

  const host = start();
  t.after(() => host.stop());
  await host.waitForFrame((f) => f.t === "hello", "the hello frame");
  host.send({ t: "share", share: { surface: "window", label: `window:${Number(shared)}:0` } });
  const status = await host.waitForFrame((f) => f.t === "status", "the status frame");
  assert.equal(status.ok, true, status.info);

  const overlay = await windowTitled("Quorvel Overlay");
  const covers = () => {
    const o = geometry(overlay);
    return o.viewable && JSON.stringify(o) === JSON.stringify(framed(shared));
  };
  await waitFor(covers, "the overlay over the shared window");

  const before = framed(shared);
  run("xdotool", ["windowmove", shared, "700", "450"]);
  await waitFor(
    () => framed(shared).x !== before.x && covers(),
    "the overlay following the window",
  );

  run("xdotool", ["key", "ctrl+alt+d"]);
  await waitFor(() => lastDrawState(host.log()) === "true", "drawing switched on");

  run("xdotool", ["windowminimize", shared]);
  await waitFor(() => !geometry(overlay).viewable, "the overlay hidden");
  await waitFor(() => lastDrawState(host.log()) === "false", "drawing switched off");

  run("xdotool", ["windowmap", shared]);
  await waitFor(covers, "the overlay back over the restored window");
});
