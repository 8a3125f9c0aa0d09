// Sharing a monitor: the overlay lies exactly over it, the toolbar sits at its bottom-left
// corner, the extension hears the outcome, and remote strokes appear on screen and fade.
import { test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import {
  geometry,
  hex,
  near,
  pixel,
  program,
  run,
  screenShared,
  screenSize,
  shareScreen,
  shownOverlay,
  start,
  strokeLands,
  waitFor,
  windowTitled,
} from "./harness.mjs";

// The name of the first RandR monitor: " 0: +*screen 1920/508x1080/286+0+0  screen".
function firstMonitorName() {
  const line = run("xrandr", ["--listmonitors"]).split("\n")[1];
  return line.match(/^\s*\d+:\s+[+*]*(\S+)/)[1];
}

test("a share of the screen places the overlay and the toolbar and reports the monitor", async (t) => {
  const { status, overlay, width, height } = await screenShared(t, { helloOnly: true });
  assert.deepEqual(status, {
    t: "status",
    ok: true,
    info: `monitor ${firstMonitorName()} (${width}×${height})`,
  });
  assert.deepEqual(geometry(overlay), { x: 0, y: 0, width, height, viewable: true });

  const toolbar = await windowTitled("ZEB Toolbar");
  // Its lower-left corner lies 16 pixels in from the monitor's left and bottom edges.
  const placed = (bar) => bar.viewable && bar.x === 16 && bar.y + bar.height === height - 16;
  await waitFor(() => placed(geometry(toolbar)), "the toolbar at the bottom-left corner");
});

test("remote strokes appear in their place and colour, then fade away", async (t) => {
  const { host, width, height } = await screenShared(t, { helloOnly: true });

  const blue = hex("#2040ff");
  const y = 0.6;
  const before = pixel(Math.round(width / 2), Math.round(height * y));
  host.send({ t: "s", id: "r1", tool: "pen", color: "#2040ff", w: 0.02, pts: [[0.2, y]] });
  host.send({
    t: "p",
    id: "r1",
    pts: [
      [0.5, y],
      [0.8, y],
    ],
  });

  // A stroke still being drawn stays fully visible, so a slow first paint cannot miss it; its end
  // starts the hold and the fade.
  const onLine = [0.3, 0.5, 0.7].map((x) => [Math.round(width * x), Math.round(height * y)]);
  await waitFor(
    () => onLine.every(([px, py]) => near(pixel(px, py), blue)),
    "the stroke on screen",
  );
  // Well above the line the screen is as it was.
  assert.ok(near(pixel(Math.round(width / 2), Math.round(height * (y - 0.1))), before, 8));
  // The scripts went through the web process's extension, which the build puts in place.
  assert.doesNotMatch(host.log(), /page scripts:/);
  host.send({ t: "e", id: "r1" });
  // The drawing holds 2 s after the last activity, then fades over 1.5 s.
  await waitFor(() => onLine.every(([px, py]) => near(pixel(px, py), before, 8)), "the fade");
});

test("a program whose web engine module is missing reports the share as failed and runs on", async (t) => {
  // A copy of the program in a folder of its own finds no module beside it or in ../lib.
  const copy = path.join(mkdtempSync(path.join(tmpdir(), "zeb-alone-")), "zeb-overlay");
  copyFileSync(program, copy);
  const host = start(undefined, {}, { executable: copy });
  t.after(() => host.stop());
  await host.waitForFrame((f) => f.t === "hello", "the hello frame");

  const status = await shareScreen(host);
  assert.equal(status.ok, false);
  assert.match(status.info, /zeb-overlay-web\.so/);
  assert.equal(host.child.exitCode, null, "the host still runs");
  host.send({ t: "stop" });
  assert.deepEqual(await host.exited, { code: 0, signal: null });
});

test("without the web process's extension the pages still run their scripts, and the log says so", async (t) => {
  // The program and its web engine module in a folder of their own, without the extension's.
  const folder = mkdtempSync(path.join(tmpdir(), "zeb-no-extension-"));
  const copy = path.join(folder, "zeb-overlay");
  copyFileSync(program, copy);
  copyFileSync(
    path.join(path.dirname(program), "zeb-overlay-web.so"),
    path.join(folder, "zeb-overlay-web.so"),
  );
  const host = start(undefined, {}, { executable: copy });
  t.after(() => host.stop());
  await host.waitForFrame((f) => f.t === "hello", "the hello frame");

  const status = await shareScreen(host);
  assert.equal(status.ok, true, status.info);
  await shownOverlay();
  const { width, height } = screenSize();
  await strokeLands(host, "n1", { x: 0, y: 0, width, height }, 0.4);
  await host.waitForLog(
    /page scripts: \S+\/web-extensions\/zeb-overlay-page\.so is missing; the engine evaluates them/,
    "the log line of the missing extension",
  );
});
