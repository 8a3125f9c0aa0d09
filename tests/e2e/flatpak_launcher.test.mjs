// A browser from Flathub gets a manifest in its sandbox naming a launcher beside it; the
// launcher runs the program on the host through flatpak-spawn. Here a stand-in flatpak-spawn
// on PATH runs the command it is given, as the real one does outside the sandbox.
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { frame, helloText, origin, program, run, start, windowTitled } from "./harness.mjs";

const hostName = "cz.quorvel.zeb_overlay";
const appId = "org.chromium.Chromium";

test("the launcher in a Flatpak browser's folder starts the host and passes frames unchanged", async () => {
  const home = mkdtempSync(path.join(tmpdir(), "zeb-flatpak-"));
  mkdirSync(path.join(home, ".var/app", appId), { recursive: true });
  const registration = start([], { HOME: home, XDG_CONFIG_HOME: "", XDG_DATA_HOME: "" });
  run("wmctrl", ["-i", "-c", await windowTitled("Quorvel Overlay")]);
  assert.deepEqual(await registration.exited, { code: 0, signal: null });

  const hosts = path.join(home, ".var/app", appId, "config/chromium/NativeMessagingHosts");
  const launcher = JSON.parse(readFileSync(path.join(hosts, `${hostName}.json`), "utf8")).path;
  assert.equal(path.dirname(launcher), hosts);

  const bin = mkdtempSync(path.join(tmpdir(), "zeb-flatpak-bin-"));
  const spawned = path.join(bin, "spawned");
  writeFileSync(
    path.join(bin, "flatpak-spawn"),
    `#!/bin/sh\nprintf '%s\\n' "$@" > '${spawned}'\n[ "$1" = --host ] || exit 64\nshift\nexec "$@"\n`,
  );
  chmodSync(path.join(bin, "flatpak-spawn"), 0o755);
  const host = start([origin], { PATH: `${bin}:${process.env.PATH}` }, { executable: launcher });
  await host.waitForFrame((m) => m.t === "hello", "the hello through the launcher");
  host.send({ t: "share", share: { surface: "browser", label: "web-contents-media-stream://1" } });
  await host.waitForFrame((m) => m.t === "status", "the status through the launcher");
  host.send({ t: "stop" });
  assert.deepEqual(await host.exited, { code: 0, signal: null });

  const programPath = program.startsWith("/") ? program : path.resolve(program);
  assert.equal(readFileSync(spawned, "utf8"), `--host\n${programPath}\n${origin}\n`);
  assert.deepEqual(
    host.raw,
    Buffer.concat([
      frame(helloText),
      frame(
        '{"info":"sdílíte kartu prohlížeče – kresby jsou vidět jen v Meetu","ok":false,"t":"status"}',
      ),
    ]),
  );
});
