// Sharing another application's window: the overlay covers the window with its frame, follows
// it when it moves, hides (and drawing stops) while it is minimised, and comes back with it.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  drawStates,
  framed,
  geometry,
  otherWindow,
  run,
  start,
  waitFor,
  windowTitled,
} from "./harness.mjs";

test("the overlay follows a shared window, hides while it is minimised and returns", async (t) => {
  const shared = await otherWindow(t, "420x180+300+200");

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
  await waitFor(() => drawStates(host.log()).at(-1) === "true", "drawing switched on");

  run("xdotool", ["windowminimize", shared]);
  await waitFor(() => !geometry(overlay).viewable, "the overlay hidden");
  await waitFor(() => drawStates(host.log()).at(-1) === "false", "drawing switched off");

  run("xdotool", ["windowmap", shared]);
  await waitFor(covers, "the overlay back over the restored window");
});
