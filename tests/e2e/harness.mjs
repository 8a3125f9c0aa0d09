// What the end-to-end tests of the real program share: starting it with pipes and a private
// temporary folder, the native-messaging frames in both directions, and looking at the X11
// desktop the way a user would (xwininfo, xdotool, screenshots).
import { execFileSync, spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterEach } from "node:test";
import { fileURLToPath } from "node:url";
import { sanitizerFindings } from "./sanitizer_reports.mjs";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const program = process.env.ZEB_OVERLAY ?? path.join(root, "build/zeb-overlay");
export const origin = "chrome-extension://abcdefghijklmnopabcdefghijklmnop/";
// The version the build gave the program, as it reports it, and its hello frame's text.
export const version = execFileSync(program, ["--version"], { encoding: "utf8" })
  .trim()
  .split(" ")
  .at(-1);
export const helloText = `{"t":"hello","version":"${version}"}`;

// The folder of the sanitizers' reports, under tests/e2e/run-sanitized.sh (see afterEach below),
// and the programs started in the current test.
const sanitizerReports = process.env.ZEB_SANITIZER_REPORTS;
const testRuns = [];

export async function waitFor(condition, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// An extension's ID is the first 32 hex digits of the SHA-256 of its public key, spelt a–p.
export function extensionId(dir) {
  const { key } = JSON.parse(readFileSync(path.join(dir, "manifest.json"), "utf8"));
  const digest = createHash("sha256").update(Buffer.from(key, "base64")).digest("hex");
  return [...digest.slice(0, 32)].map((c) => String.fromCharCode(97 + parseInt(c, 16))).join("");
}

export function frame(message) {
  const body = Buffer.from(typeof message === "string" ? message : JSON.stringify(message));
  const prefix = Buffer.alloc(4);
  prefix.writeUInt32LE(body.length);
  return Buffer.concat([prefix, body]);
}

// Starts the program with its own TMPDIR (where its log goes) and pipes on every stream.
// prepare(tmp), when given, runs before the start. stallable puts a reader between the program
// and us that can stop reading its output (stall(), resume()), as a hung browser would.
// executable runs another copy of the program.
export function start(
  args = [origin],
  extraEnv = {},
  { prepare, stallable = false, executable = program } = {},
) {
  const tmp = mkdtempSync(path.join(tmpdir(), "zeb-e2e-"));
  prepare?.(tmp);
  const env = { ...process.env, TMPDIR: tmp, ...extraEnv };
  delete env.XDG_RUNTIME_DIR;
  const child = stallable
    ? spawn("python3", [path.join(root, "tests/e2e/stalling_reader.py"), executable, ...args], {
        env,
        stdio: ["pipe", "pipe", "pipe"],
      })
    : spawn(executable, args, { env, stdio: ["pipe", "pipe", "pipe"] });
  const run = { child, tmp, raw: Buffer.alloc(0), parsed: 0, frames: [], stderr: "" };
  run.exited = new Promise((resolve) =>
    child.on("exit", (code, signal) => resolve({ code, signal })),
  );
  child.stdin.on("error", () => {});
  child.stderr.on("data", (chunk) => (run.stderr += chunk));
  // `raw` keeps every byte the program wrote; `parsed` is how far it has been read as frames.
  child.stdout.on("data", (chunk) => {
    run.raw = Buffer.concat([run.raw, chunk]);
    while (run.raw.length - run.parsed >= 4) {
      const end = run.parsed + 4 + run.raw.readUInt32LE(run.parsed);
      if (run.raw.length < end) break;
      run.frames.push(JSON.parse(run.raw.subarray(run.parsed + 4, end).toString("utf8")));
      run.parsed = end;
    }
  });
  run.send = (message) => child.stdin.write(frame(message));
  run.waitForFrame = (match, what) => waitFor(() => run.frames.find(match), what);
  run.log = () => {
    try {
      return readFileSync(path.join(tmp, "zeb-overlay.log"), "utf8");
    } catch {
      return "";
    }
  };
  run.waitForLog = (pattern, what) => waitFor(() => pattern.test(run.log()), what);
  // The program's own process id (the stalling reader runs it as its child).
  run.pid = () =>
    stallable ? waitFor(() => childrenOf(child.pid)[0], "the program started") : child.pid;
  run.stall = () => child.kill("SIGUSR1");
  run.resume = () => child.kill("SIGUSR2");
  run.stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
    return run.exited;
  };
  if (sanitizerReports) testRuns.push(run);
  return run;
}

// Under the sanitizers (tests/e2e/run-sanitized.sh) every process writes its reports into a file
// of the folder that ZEB_SANITIZER_REPORTS names. After each test the hosts it left running end
// as the browser ends them, with a stop message, so that the leak check runs at their exit (a
// signal would end them before it); then any finding there fails the test.
const running = (run) => run.child.exitCode === null && run.child.signalCode === null;
if (sanitizerReports) {
  afterEach(async (t) => {
    await Promise.all(testRuns.splice(0).filter(running).map(endWithStop));
    const findings = sanitizerFindings(sanitizerReports);
    // On standard error, where they show even when the test has failed already for what they
    // caused (a host that died, say).
    for (const finding of findings)
      process.stderr.write(`sanitizers in "${t.name}":\n${finding}\n`);
    if (findings.length > 0) throw new Error(`${findings.length} sanitizer report(s), shown above`);
  });
}

async function endWithStop(run) {
  run.send({ t: "stop" });
  run.child.stdin.end();
  try {
    await waitFor(() => !running(run), "the host ended by a stop message", 60000);
  } finally {
    await run.stop();
  }
}

// The process ids of a process's children.
export function childrenOf(pid) {
  try {
    return readdirSync(`/proc/${pid}/task`).flatMap((task) =>
      readFileSync(`/proc/${pid}/task/${task}/children`, "utf8")
        .split(" ")
        .filter(Boolean)
        .map(Number),
    );
  } catch {
    return [];
  }
}

// The web processes that render the program's pages.
export function webProcesses(pid) {
  return childrenOf(pid).filter((child) => {
    try {
      return readFileSync(`/proc/${child}/comm`, "utf8").startsWith("WebKitWebProces");
    } catch {
      return false;
    }
  });
}

// The proportional set size of a process's memory in KiB, by kind: anon (its heap and stacks),
// shmem (memory shared with other processes, such as the pictures of the pages). Mapped files
// (the libraries) are left out: their share moves with whatever other processes map them.
// Zero once the process is gone.
export function pss(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const kib = (name) => Number(rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, "m"))[1]);
    return { anon: kib("Pss_Anon"), shmem: kib("Pss_Shmem") };
  } catch {
    return { anon: 0, shmem: 0 };
  }
}

export function run(command, args) {
  return execFileSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
}

function tryRun(command, args) {
  try {
    return run(command, args);
  } catch {
    return null;
  }
}

// The windows with the title. GTK's hidden client-leader window shares the application's
// name; it is never shown.
export function windowsTitled(title) {
  const ids = (tryRun("xdotool", ["search", "--name", `^${title}$`]) ?? "").split("\n");
  return ids.filter(Boolean);
}

// The first window with the title that is shown on the screen.
export function windowTitled(title) {
  return waitFor(
    () => windowsTitled(title).find((id) => geometry(id)?.viewable),
    `a window titled ${title} on the screen`,
  );
}

// Absolute geometry and map state of a window, none when it is gone; frame: with the window
// manager's frame.
export function geometry(id, { frame: withFrame = false } = {}) {
  const target = id === "root" ? ["-root"] : ["-id", String(id)];
  const text = tryRun("xwininfo", [...target, ...(withFrame ? ["-frame"] : [])]);
  if (text === null) return null;
  const number = (label) => Number(text.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
  return {
    x: number("Absolute upper-left X"),
    y: number("Absolute upper-left Y"),
    width: number("Width"),
    height: number("Height"),
    viewable: /Map State: IsViewable/.test(text),
  };
}

export function screenSize() {
  const { width, height } = geometry("root");
  return { width, height };
}

// The rectangle of a client window together with the frame the window manager draws.
export function framed(id) {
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

// Another application's window at the X geometry ("WxH+X+Y"), closed when the test ends;
// resolves with its id once the window manager has framed it.
export async function otherWindow(t, xGeometry) {
  const other = spawn("xmessage", ["-geometry", xGeometry, "shared window"], { stdio: "ignore" });
  t.after(() => other.kill());
  const id = await windowTitled("xmessage");
  await waitFor(
    () => /= \d+, \d+, \d+, \d+/.test(run("xprop", ["-id", id, "_NET_FRAME_EXTENTS"])),
    "the window manager framing the window",
  );
  return id;
}

// The RGB pixels of a screen area, read from the root window (of another X server when
// display names one).
export function screenPixels(x, y, width, height, display = process.env.DISPLAY) {
  const raw = execFileSync(
    "import",
    ["-window", "root", "-crop", `${width}x${height}+${x}+${y}`, "-depth", "8", "rgb:-"],
    { env: { ...process.env, DISPLAY: display }, maxBuffer: width * height * 3 + 1024 },
  );
  return {
    width,
    height,
    at: (i, j) => [...raw.subarray((j * width + i) * 3, (j * width + i) * 3 + 3)],
  };
}

export function pixel(x, y, display = process.env.DISPLAY) {
  return screenPixels(x, y, 1, 1, display).at(0, 0);
}

export function near(rgb, expected, tolerance = 40) {
  return rgb.every((c, i) => Math.abs(c - expected[i]) <= tolerance);
}

export function hex(color) {
  return [1, 3, 5].map((i) => parseInt(color.slice(i, i + 2), 16));
}

// The overlay page frames the shared area with a dashed line: blue for a while after a share,
// red while drawing. Looked for along the top edge of the screen, or of `shot` (at(x, y) in
// screen coordinates) when given.
export function areaFrameShows(rgb, shot = null) {
  const at = shot ? shot.at : screenPixels(0, 1, 240, 3).at;
  const top = shot ? 1 : 0;
  for (let j = top; j < top + 3; j++) {
    for (let i = 0; i < 240; i++) if (near(at(i, j), rgb, 50)) return true;
  }
  return false;
}

// The drawing flags the host logged, in order ("true", "false").
export const drawStates = (log) =>
  [...log.matchAll(/set_draw DrawState \{ on: (\w+)/g)].map((m) => m[1]);

// The host has said hello and registered its toggle shortcut.
export async function hostReady(host) {
  await host.waitForFrame((f) => f.t === "hello", "the hello frame");
  await host.waitForLog(
    /shortcut toggle = Ctrl\+Alt\+KeyD -> (ok|handed to the desktop's shortcut service)/,
    "the toggle registered",
  );
}

// The browser shares the whole screen; resolves with the host's status frame. Under the
// screen-cast portal of a Wayland session the label's id is a bare counter.
export function shareScreen(host, label = "screen:-1:0") {
  const { width, height } = screenSize();
  host.send({ t: "share", share: { w: width, h: height, surface: "monitor", label } });
  return host.waitForFrame((f) => f.t === "status", "the status frame");
}

// The overlay's window, once it is shown.
export async function shownOverlay() {
  const overlay = await windowTitled("Quorvel Overlay");
  await waitFor(() => geometry(overlay).viewable, "the overlay shown");
  return overlay;
}

// A host started (and stopped when the test ends) with the environment added, ready (its toggle
// registered too, unless helloOnly), and the whole screen shared under the label: the host, the
// share's status frame, the shown overlay and the screen's size.
export async function screenShared(t, { env = {}, label, helloOnly = false } = {}) {
  const host = start(undefined, env);
  t.after(() => host.stop());
  if (helloOnly) {
    await host.waitForFrame((f) => f.t === "hello", "the hello frame");
  } else {
    await hostReady(host);
  }
  const status = await shareScreen(host, label);
  if (!status.ok) throw new Error(`the share failed: ${status.info}`);
  return { host, status, overlay: await shownOverlay(), ...screenSize() };
}

// Shares and waits for the status frame this share brings; resolves with it.
export async function shareAndWait(host, share) {
  const statuses = () => host.frames.filter((f) => f.t === "status");
  const before = statuses().length;
  host.send({ t: "share", share });
  await waitFor(() => statuses().length > before, `the status of the share ${share.label}`);
  return statuses().at(-1);
}

// The overlay's window, once it is shown exactly over the rectangle.
export async function overlayOver(rect) {
  const overlay = await windowTitled("Quorvel Overlay");
  const { x, y, width, height } = rect;
  const expected = JSON.stringify({ x, y, width, height, viewable: true });
  await waitFor(
    () => JSON.stringify(geometry(overlay)) === expected,
    `the overlay over ${JSON.stringify(rect)}`,
  );
  return overlay;
}

// The screen point at fractions of an area.
export const areaPoint = (area, fx, fy) => [
  area.x + Math.round(area.width * fx),
  area.y + Math.round(area.height * fy),
];

// A peer draws a blue stroke across the overlay from 0.2 to 0.8 of its width, at the height level
// (a fraction of the overlay's height). Resolves with the first screenshot that shows it at 0.3,
// 0.5 and 0.7 of the area's width; one screenshot per look, as reading the screen costs the same
// for one pixel as for all.
export const strokeBlue = hex("#2040ff");
export function strokeLands(host, id, area, level) {
  host.send({ t: "s", id, tool: "pen", color: "#2040ff", w: 0.02, pts: [[0.2, level]] });
  host.send({ t: "p", id, pts: [[0.8, level]] });
  const { width, height } = screenSize();
  return waitFor(
    () => {
      const shot = screenPixels(0, 0, width, height);
      const shows = [0.3, 0.5, 0.7].every((fx) =>
        near(shot.at(...areaPoint(area, fx, level)), strokeBlue),
      );
      return shows && shot;
    },
    `the stroke ${id} across ${JSON.stringify(area)}`,
  );
}
