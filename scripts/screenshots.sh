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
source scripts/xvfb.sh
cleanup() {
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb 1024x768

mkdir -m 700 "$work/runtime"
env -u XDG_CURRENT_DESKTOP -u WAYLAND_DISPLAY \
  DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
  XDG_RUNTIME_DIR="$work/runtime" \
  "$helper" docs
echo "written: docs/main-window.png docs/entry-dialog.png"
