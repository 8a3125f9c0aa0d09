// The tests read the shell's own state (window frames, notifications) through org.gnome.Shell's
// Eval and take screenshots: both answer only in the shell's unsafe mode.
function init() {}

function enable() {
  global.context.unsafe_mode = true;
}

function disable() {
  global.context.unsafe_mode = false;
}
