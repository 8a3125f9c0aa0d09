// What the benchmarks of the real program share: where the programs are, the clock, framing,
// the pixel watcher and the stroke they time.
import { execFile, spawn } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
export const overlay = process.env.ZEB_OVERLAY ?? path.join(root, "build/zeb-overlay");
const watcherPath = process.env.ZEB_PIXEL_WATCH ?? path.join(root, "build/bench/pixel_watch");
const inkWatch = process.env.ZEB_INK_WATCH ?? path.join(root, "build/bench/ink_watch");
export const origin = "chrome-extension://abcdefghijklmnopabcdefghijklmnop/";
export const BLUE = "2040ff";

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// CLOCK_MONOTONIC, as pixel_watch and the program's paint trace.
export const now = () => Number(process.hrtime.bigint()) / 1e6;

export function frame(message) {
  const body = Buffer.from(JSON.stringify(message));
  const prefix = Buffer.alloc(4);
  prefix.writeUInt32LE(body.length);
  return Buffer.concat([prefix, body]);
}

// A whole blue stroke across the middle of the row at height y, in one "s" frame.
export const rowStroke = (id, y) => ({
  t: "s",
  id,
  tool: "pen",
  color: `#${BLUE}`,
  w: 0.01,
  pts: [
    [0.3, y],
    [0.7, y],
  ],
});

// The pixel watcher: arm(x, y, timeout[, colour, tolerance]) resolves once it is polling, with a
// promise of the time at which the pixel took the colour, blue unless told (or null).
export function pixelWatcher() {
  const child = spawn(watcherPath, [], { stdio: ["pipe", "pipe", "inherit"] });
  const pending = new Map();
  let next = 0;
  let text = "";
  child.stdout.on("data", (chunk) => {
    text += chunk;
    let nl;
    while ((nl = text.indexOf("\n")) >= 0) {
      const [a, b] = text.slice(0, nl).split(" ");
      text = text.slice(nl + 1);
      if (a === "armed") pending.get(b).armed();
      else {
        pending.get(a).seen(Number(b) < 0 ? null : Number(b));
        pending.delete(a);
      }
    }
  });
  return {
    arm(x, y, timeoutMs, colour = BLUE, tolerance = 40) {
      const id = `w${next++}`;
      return new Promise((armed) => {
        const seen = new Promise((resolve) =>
          pending.set(id, { armed: () => armed({ seen }), seen: resolve }),
        );
        child.stdin.write(
          `${id} ${Math.round(x)} ${Math.round(y)} ${colour} ${tolerance} ${timeoutMs}\n`,
        );
      });
    },
    close: () => child.stdin.end(),
  };
}

// The presenter's own ink, `drags` times (bench/ink_watch): rows from y 200 px, the pointer
// dragged from x 300 to 900 px, the pen's red timed at x 600. Each drag seen gives its lag in ms
// and the time the motion that reached x 600 was sent. The loop stays free meanwhile, to read
// what the program writes.
export const INK_PROBE_X = 600;
export async function inkDrags(drags) {
  const args = ["200", "300", "900", `${INK_PROBE_X}`, "ff3b30", "60", `${drags}`];
  const out = await new Promise((resolve, reject) =>
    execFile(inkWatch, args, { encoding: "utf8", timeout: 60000 }, (error, stdout) =>
      error ? reject(error) : resolve(stdout),
    ),
  );
  return out
    .trim()
    .split("\n")
    .map((line) => line.split(" ").map(Number))
    .filter(([lag]) => lag >= 0)
    .map(([lag, reachedAt]) => ({ lag, reachedAt }));
}
