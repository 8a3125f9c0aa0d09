#!/usr/bin/env bash
# Checks the core's include graph (src/main, src/register, src/host):
# - no cycle among its modules (a module is a .h and its .cpp);
# - no header of a desktop toolkit, X11, Win32 or a platform implementation.
# With --graph, prints each core file's includes of other core files instead.
set -euo pipefail
cd "$(dirname "$0")/.."

core_dirs=(src/main src/register src/host)
core_files=$(find "${core_dirs[@]}" -name '*.h' -o -name '*.cpp' | sort)

# The core headers a file includes, as "main/x.h", "host/y.h".
core_includes() {
    sed -nE 's@^[[:space:]]*#[[:space:]]*include[[:space:]]*"((main|register|host)/[^"]+)".*@\1@p' "$1"
}

if [[ "${1:-}" == "--graph" ]]; then
    for file in $core_files; do
        includes=$(core_includes "$file" | sed 's@.*/@@' | paste -sd, - | sed 's/,/, /g')
        [[ -n "$includes" ]] && echo "${file#src/} -> $includes"
    done
    exit 0
fi

status=0

forbidden='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](gtk/|gdk/|gdkx|glib|gio/|webkit|JavaScriptCore|libayatana|X11/|xcb/|windows\.h|winuser\.h|platform/linux/|platform/windows/)'
if grep -nE "$forbidden" $core_files; then
    echo "check-includes: the core includes a platform header (above)" >&2
    status=1
fi

# Module "host/share" depends on module "host/draw" when share.h or share.cpp includes draw.h.
edges=$(for file in $core_files; do
    from=${file#src/}
    from=${from%.*}
    core_includes "$file" | while read -r header; do
        to=${header%.*}
        [[ "$to" != "$from" ]] && echo "$from $to"
    done
done)
if ! loop=$(echo "$edges" | tsort 2>&1 >/dev/null) || [[ -n "$loop" ]]; then
    echo "$loop" >&2
    echo "check-includes: the core's modules include one another in a cycle (above)" >&2
    status=1
fi

exit $status
