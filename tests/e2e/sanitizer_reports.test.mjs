// Which sanitizer reports fail a test of the sanitized run: every report, but a leak that one of
// the toolkit's libraries made on its own, before any frame of the program asked for it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { sanitizerFindings } from "./sanitizer_reports.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const frames = {
  malloc: `in malloc (${root}/build-asan/zeb-overlay+0x2214ee)`,
  fontconfig: "(/lib/x86_64-linux-gnu/libfontconfig.so.1+0x234d8)",
  pango: "in pango_context_get_metrics (/lib/x86_64-linux-gnu/libpango-1.0.so.0+0x28aa0)",
  jsc: "(/lib/x86_64-linux-gnu/libjavascriptcoregtk-4.1.so.0+0x194fe04)",
  webkit: "(/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0+0xd313a8)",
  gstrdup: "in g_strdup (/lib/x86_64-linux-gnu/libglib-2.0.so.0+0x74c5e)",
  gobject: "in g_object_new (/lib/x86_64-linux-gnu/libgobject-2.0.so.0+0x1dfd8)",
  dispatch: "in g_main_context_dispatch (/lib/x86_64-linux-gnu/libglib-2.0.so.0+0x5465e)",
  thread: "in start_thread nptl/./nptl/pthread_create.c:442:8",
  ours: `in zeb::gtk::on_message() ${root}/src/platform/linux/web/command_channel.cpp:39:9`,
  copy: "(/tmp/zeb-alone-1Xy2/zeb-overlay+0x3a0f1)",
};

const leak = (kind, ...stack) =>
  `${kind} leak of 24 byte(s) in 1 object(s) allocated from:\n` +
  ["malloc", ...stack].map((f, i) => `    #${i} 0x7f00000${i} ${frames[f]}`).join("\n");
const leakReport = (...leaks) =>
  `=================================================================\n==4593==ERROR: LeakSanitizer: detected memory leaks\n\n${leaks.join("\n\n")}\n\nSUMMARY: AddressSanitizer: 48 byte(s) leaked in 2 allocation(s).\n`;
const useAfterFree =
  "==10371==ERROR: AddressSanitizer: heap-use-after-free on address 0x6030005af588\n" +
  `READ of size 8 at 0x6030005af588 thread T0\n    #0 0x7f0001 ${frames.ours}\n`;

// Each case: one process's report, what its finding shows (none: it fails nothing) and what it
// leaves out.
const cases = [
  [
    "fontconfig's cache filled from Pango's thread",
    leakReport(leak("Direct", "fontconfig", "pango", "thread")),
    null,
  ],
  [
    "what the engine allocated while the program made a view",
    leakReport(leak("Indirect", "jsc", "webkit", "gobject", "ours")),
    null,
  ],
  [
    "what the engine allocated in its run loop",
    leakReport(leak("Direct", "jsc", "webkit", "jsc", "dispatch")),
    null,
  ],
  [
    "a string GLib made for the program in the engine's callback",
    leakReport(leak("Direct", "gstrdup", "ours", "gobject", "webkit", "jsc")),
    /g_strdup/,
  ],
  [
    "a block of the program's copy elsewhere",
    leakReport(leak("Direct", "copy", "dispatch")),
    /zeb-alone/,
  ],
  [
    "a leak of a library that is not the toolkit's",
    leakReport(leak("Direct", "gstrdup", "dispatch")),
    /g_strdup/,
  ],
  [
    "of the toolkit's leak and the program's, the program's alone",
    leakReport(leak("Direct", "fontconfig", "thread"), leak("Direct", "gstrdup", "ours")),
    /command_channel\.cpp/,
    /libfontconfig|SUMMARY/,
  ],
  ["a use after free", useAfterFree, /heap-use-after-free/],
];

for (const [name, report, shows, leavesOut] of cases) {
  test(`sanitizer reports: ${name}`, () => {
    const folder = mkdtempSync(path.join(tmpdir(), "zeb-reports-"));
    writeFileSync(path.join(folder, "asan.4593"), report);
    const findings = sanitizerFindings(folder);
    assert.deepEqual(readdirSync(folder), [], "the report is removed once read");
    rmSync(folder, { recursive: true });
    assert.equal(findings.length, shows ? 1 : 0, findings.join("\n"));
    if (shows) assert.match(findings[0], shows);
    if (leavesOut) assert.doesNotMatch(findings[0], leavesOut);
  });
}
