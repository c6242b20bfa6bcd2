#!/usr/bin/env bash
# Makes the pictures in docs/wm/: every dialog and message box of the program
# as xfwm4 and kwin_x11 frame it (and any other manager named), each on a
# private Xvfb under the real manager. Builds the helper when needed; run as
# root, as the managers run as a user made for the purpose.
#
#   scripts/wm-screenshots.sh [BUILD_DIR] [MANAGER...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
managers=("$@")
[ ${#managers[@]} -gt 0 ] || managers=(xfwm4 kwin_x11)

./scripts/install-deps.sh
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target zentora_wm_screenshots
mkdir -p docs/wm
for manager in "${managers[@]}"; do
  env -u XDG_CURRENT_DESKTOP -u WAYLAND_DISPLAY -u SESSION_MANAGER LANG=C.UTF-8 \
    "$build/tests/e2e/zentora_wm_screenshots" "$manager" docs/wm
done
