// What the end-to-end tests of the real program share: starting it with pipes and a private
// temporary folder, the native-messaging frames in both directions, and looking at the X11
// desktop the way a user would (xwininfo, xdotool, screenshots).
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const program = process.env.ZEB_OVERLAY ?? path.join(root, "build/zeb-overlay");
export const origin = "chrome-extension://abcdefghijklmnopabcdefghijklmnop/";

export async function waitFor(condition, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export function frame(message) {
  const body = Buffer.from(typeof message === "string" ? message : JSON.stringify(message));
  const prefix = Buffer.alloc(4);
  prefix.writeUInt32LE(body.length);
  return Buffer.concat([prefix, body]);
}

// Starts the program with its own TMPDIR (where its log goes) and pipes on every stream.
// prepare(tmp), when given, runs before the start.
export function start(args = [origin], extraEnv = {}, { prepare } = {}) {
  const tmp = mkdtempSync(path.join(tmpdir(), "zeb-e2e-"));
  prepare?.(tmp);
  const env = { ...process.env, TMPDIR: tmp, ...extraEnv };
  delete env.XDG_RUNTIME_DIR;
  const child = spawn(program, args, { env, stdio: ["pipe", "pipe", "pipe"] });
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
  run.stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
    return run.exited;
  };
  return run;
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

// The RGB pixels of a screen area, read from the root window.
export function screenPixels(x, y, width, height) {
  const raw = execFileSync("import", [
    "-window",
    "root",
    "-crop",
    `${width}x${height}+${x}+${y}`,
    "-depth",
    "8",
    "rgb:-",
  ]);
  return {
    width,
    height,
    at: (i, j) => [...raw.subarray((j * width + i) * 3, (j * width + i) * 3 + 3)],
  };
}

export function pixel(x, y) {
  return screenPixels(x, y, 1, 1).at(0, 0);
}

export function near(rgb, expected, tolerance = 40) {
  return rgb.every((c, i) => Math.abs(c - expected[i]) <= tolerance);
}

export function hex(color) {
  return [1, 3, 5].map((i) => parseInt(color.slice(i, i + 2), 16));
}
