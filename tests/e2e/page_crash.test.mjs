// The overlay's web process dies in the middle of a call (a crash, or the system killed it): the
// page comes back with the drawing state it had, and strokes sent meanwhile and afterwards still
// reach the screen.
import { test } from "node:test";
import {
  areaFrameShows,
  drawStates,
  hex,
  near,
  run,
  screenPixels,
  screenShared,
  waitFor,
  webProcesses,
} from "./harness.mjs";

function lineShows(x, y, color) {
  return near(screenPixels(x, y, 1, 1).at(0, 0), hex(color), 60);
}

test("after its web process is killed the overlay draws again, still in drawing mode", async (t) => {
  const { host, width, height } = await screenShared(t);
  // A long diagnostic frame shows once the page has loaded, however long loading takes.
  host.send({ t: "debug", ms: 60000 });
  await waitFor(() => areaFrameShows([138, 180, 248]), "the overlay page loaded (its blue frame)");
  run("xdotool", ["key", "ctrl+alt+d"]);
  await waitFor(() => drawStates(host.log()).at(-1) === "true", "drawing on");
  await waitFor(() => areaFrameShows([255, 59, 48]), "the overlay page in drawing mode");

  const victims = webProcesses(host.child.pid);
  if (victims.length === 0) throw new Error("no web process found under the program");
  for (const pid of victims) process.kill(pid, "SIGKILL");
  // Sent once the host knows that the page is gone (what was on its way to the old process is
  // lost with it): held until the page is back.
  await host.waitForLog(/page overlay: its process ended, loading it again/, "the page lost");
  host.send({ t: "s", id: "during", tool: "pen", color: "#00ff00", w: 0.02, pts: [[0.2, 0.4]] });
  host.send({ t: "p", id: "during", pts: [[0.8, 0.4]] });
  await waitFor(
    () => webProcesses(host.child.pid).some((pid) => !victims.includes(pid)),
    "a new web process",
  );

  await waitFor(
    () => lineShows(Math.round(width / 2), Math.round(height * 0.4), "#00ff00"),
    "the stroke sent while the page was gone on the screen",
  );
  await waitFor(() => areaFrameShows([255, 59, 48]), "the page back in drawing mode (red frame)");
  host.send({ t: "s", id: "after", tool: "pen", color: "#0000ff", w: 0.02, pts: [[0.2, 0.6]] });
  host.send({ t: "p", id: "after", pts: [[0.8, 0.6]] });
  await waitFor(
    () => lineShows(Math.round(width / 2), Math.round(height * 0.6), "#0000ff"),
    "a stroke sent afterwards on the screen",
  );
});
