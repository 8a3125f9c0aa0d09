// The reports that the sanitizers write under tests/e2e/run-sanitized.sh, one file per process,
// and which of them fail a test: all but the leaks that belong to the toolkit.
import { readdirSync, readFileSync, rmSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, "../..") + "/";

// The file names of the libraries in sanitizers/toolkit-leaks.
const toolkit = new Set(
  readFileSync(path.join(here, "sanitizers/toolkit-leaks"), "utf8")
    .split("\n")
    .map((line) => line.replace(/#.*/, "").trim())
    .filter(Boolean),
);

// Whose code a frame of a stack runs: "ours" (the program's sources, its executable and modules
// wherever they lie), "toolkit", or null for anyone else.
function owner(frame) {
  if (frame.includes(repository)) return "ours";
  const module = frame.match(/\(([^()]+)\+0x[0-9a-f]+\)/)?.[1];
  const name = module && path.basename(module);
  if (name?.startsWith("zeb-overlay")) return "ours";
  return toolkit.has(name) ? "toolkit" : null;
}

// A leak belongs to the toolkit when one of its libraries made the allocation before any code
// of ours in the stack asked for it (the first frame is the allocator itself).
function toolkitLeak(leak) {
  const frames = leak.split("\n").filter((line) => /^\s*#\d+ /.test(line));
  return frames.slice(1).map(owner).find(Boolean) === "toolkit";
}

// What fails the test in one process's report: the whole report, or the leaks of ours in it.
function finding(report) {
  if (!/ERROR: LeakSanitizer: detected memory leaks/.test(report)) return report;
  const leaks = report
    .split(/\n(?=(?:Direct|Indirect) leak of )/)
    .slice(1)
    .map((leak) => leak.replace(/\nSUMMARY:[^]*/, ""));
  const ours = leaks.filter((leak) => !toolkitLeak(leak));
  return ours.length > 0 ? `LeakSanitizer: leaks of the program\n${ours.join("\n")}` : null;
}

// The findings in the folder's reports; the reports are removed.
export function sanitizerFindings(folder) {
  const files = readdirSync(folder).map((name) => path.join(folder, name));
  const reports = files.map((file) => readFileSync(file, "utf8"));
  for (const file of files) rmSync(file);
  return reports.map(finding).filter(Boolean);
}
