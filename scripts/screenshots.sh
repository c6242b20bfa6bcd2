#!/usr/bin/env bash
# Makes the README's pictures, docs/main-window.png and docs/entry-dialog.png,
# from the real widgets on a private Xvfb. Builds the helper when needed.
#
#   scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

./scripts/install-deps.sh
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target zentora_screenshots
helper="$build/tests/e2e/zentora_screenshots"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 1 -screen 0 1024x768x24 -noreset -nolisten tcp >"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }

mkdir -m 700 "$work/runtime"
env -u XDG_CURRENT_DESKTOP -u WAYLAND_DISPLAY \
  DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
  XDG_RUNTIME_DIR="$work/runtime" \
  "$helper" docs
echo "written: docs/main-window.png docs/entry-dialog.png"
