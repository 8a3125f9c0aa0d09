// The system tray of the test desktop (Debian's trayer, an XEmbed tray at the top right) and the
// program's tray menu in it, opened and chosen from with the mouse.
import { spawn } from "node:child_process";
import { geometry, run, waitFor } from "./harness.mjs";

function tryRun(command, args) {
  try {
    return run(command, args);
  } catch {
    return null;
  }
}

// Shown windows whose WM_CLASS instance is the name.
export function shownWithClass(name) {
  const ids = (tryRun("xdotool", ["search", "--classname", `^${name}$`]) ?? "").split("\n");
  return ids.filter((id) => id && geometry(id)?.viewable);
}

// Starts the tray; it ends with the test, or sooner with stop().
export async function startTray(t) {
  const tray = spawn(
    "trayer",
    [
      "--edge",
      "top",
      "--align",
      "right",
      "--widthtype",
      "pixel",
      "--width",
      "160",
      "--heighttype",
      "pixel",
      "--height",
      "32",
      "--expand",
      "false",
      "--SetDockType",
      "true",
      "--SetPartialStrut",
      "false",
    ],
    { stdio: "ignore" },
  );
  t.after(() => tray.kill());
  const area = geometry(await waitFor(() => shownWithClass("panel")[0], "the tray on the screen"));
  return { ...area, stop: () => tray.kill() };
}

// Opens the menu with a click on the icon; the menu's window on the screen.
export async function openMenu(icon) {
  const g = geometry(icon);
  run("xdotool", [
    "mousemove",
    String(g.x + Math.round(g.width / 2)),
    String(g.y + Math.round(g.height / 2)),
    "click",
    "1",
  ]);
  const popup = () =>
    shownWithClass("zeb-overlay").find((id) =>
      /_NET_WM_WINDOW_TYPE_POPUP_MENU/.test(run("xprop", ["-id", id, "_NET_WM_WINDOW_TYPE"])),
    );
  return geometry(await waitFor(popup, "the tray menu open"));
}

// Clicks the item (0, 1, 2) of the open three-item menu.
export function choose(menu, item) {
  run("xdotool", [
    "mousemove",
    String(menu.x + Math.round(menu.width / 2)),
    String(menu.y + Math.round((menu.height * (2 * item + 1)) / 6)),
    "click",
    "1",
  ]);
}
