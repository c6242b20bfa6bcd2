#!/usr/bin/env bash
# The benchmarks of `make bench`, on a private Xvfb with a session bus:
#
#  1. start-up: time from process start until the main window is mapped and
#     viewable, and peak memory (VmHWM), with catalogues of 0, 1,000 and
#     100,000 entries, each beside a bare Qt window with the same menus
#     measured in the same rounds; medians of ROUNDS alternating runs;
#  2. the command-line mode (`zentora FILE.bmp`) against feh, whole-process
#     wall-clock times, medians of alternating runs.
#
#   bench/run.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail

build=${1:-build}
rounds=${2:-7}
cli_rounds=$((rounds * 2 + 1))
zentora="$build/zentora"
startup="$build/bench/bench_startup"
bare="$build/bench/bench_bare_window"

for tool in Xvfb dbus-daemon feh timeout "$zentora" "$startup" "$bare"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (build first: make build)" >&2; exit 1; }
done

work=$(mktemp -d)
source "$(dirname "$0")/../scripts/xvfb.sh"
bus_pid=
cleanup() {
  stop_xvfb
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb 1920x1080

dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus"
{ read -r address; read -r bus_pid; } <"$work/bus"
export DBUS_SESSION_BUS_ADDRESS=$address

# A bare X session: the program paints the root window itself.
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION WAYLAND_DISPLAY SWAYSOCK
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# ---------------------------------------------------------------- start-up

# A catalogue of N entries, as the program writes them (UTF-8, LF).
make_catalogue() {
  local n=$1 dir="$work/config-$1/zentora"
  mkdir -p "$dir"
  {
    echo "[BitMapDB]"
    if [ "$n" -gt 0 ]; then seq 1 "$n" | awk '{printf "/home/user/pictures/wallpaper-%06d.bmp=壁紙 %06d,%d 番目の壁紙のコメント,%d\n", $1, $1, $1, $1 % 3}'; fi
  } >"$dir/ZENTORA.INI"
}

sizes=(0 1000 100000)
for n in "${sizes[@]}"; do make_catalogue "$n"; done

run_startup() {   # name title command...
  local name=$1 title=$2
  shift 2
  "$startup" "$title" -- "$@" >>"$work/$name" || { echo "failed: $*" >&2; exit 1; }
  # A killed copy leaves its socket; start each run from a clean folder.
  rm -f "$XDG_RUNTIME_DIR"/*
}

# One warm-up of each, so that every measured run finds a filled page cache.
XDG_CONFIG_HOME="$work/config-0" run_startup warmup bare-window "$bare"
XDG_CONFIG_HOME="$work/config-0" run_startup warmup Zentora "$zentora"
for _ in $(seq "$rounds"); do
  for n in "${sizes[@]}"; do
    XDG_CONFIG_HOME="$work/config-$n" run_startup "bare-$n" bare-window "$bare"
    XDG_CONFIG_HOME="$work/config-$n" run_startup "zentora-$n" Zentora "$zentora"
  done
done

echo "Start-up: process start until the main window is mapped and viewable"
echo "(median of $rounds alternating runs; peak = VmHWM 0.5 s after the window showed)"
echo
printf '| %-9s | %10s | %10s | %6s | %11s | %11s |\n' entries zentora_ms bare_ms ratio zentora_MiB bare_MiB
printf '|%s|%s|%s|%s|%s|%s|\n' ----------- ------------ ------------ -------- ------------- -------------
for n in "${sizes[@]}"; do
  zm=$(cut -d' ' -f1 <"$work/zentora-$n" | median)
  bm=$(cut -d' ' -f1 <"$work/bare-$n" | median)
  zk=$(cut -d' ' -f2 <"$work/zentora-$n" | median)
  bk=$(cut -d' ' -f2 <"$work/bare-$n" | median)
  awk -v n="$n" -v zm="$zm" -v bm="$bm" -v zk="$zk" -v bk="$bk" 'BEGIN {
    printf "| %9s | %10.1f | %10.1f | %6.2f | %11.1f | %11.1f |\n", n, zm, bm, zm / bm, zk / 1024, bk / 1024 }'
done

# ------------------------------------------------------ command-line mode

# A 24-bit BMP of one grey, written byte by byte: W H FILE.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
make_bmp() {
  local w=$1 h=$2 stride=$(( ($1 * 3 + 3) / 4 * 4 ))
  local size=$((stride * h))
  {
    printf 'BM'; le32 $((54 + size)); le32 0; le32 54
    le32 40; le32 "$w"; le32 "$h"; printf '\x01\x00\x18\x00'; le32 0; le32 "$size"
    le32 2835; le32 2835; le32 0; le32 0
    head -c "$size" /dev/zero | tr '\0' '\200'
  } >"$3"
}

# The same picture under two names, registered centred and tiled. Keys are
# the path in lower case; the real path follows when it differs.
register() {   # path title position
  local value="$2,,$3"
  [ "${1,,}" != "$1" ] && value+=",$1"
  echo "${1,,}=$value" >>"$work/config-cli/zentora/ZENTORA.INI"
}
mkdir -p "$work/centre" "$work/tile" "$work/config-cli/zentora"
echo "[BitMapDB]" >"$work/config-cli/zentora/ZENTORA.INI"
pictures=(800x600 1920x1080)
for p in "${pictures[@]}"; do
  make_bmp "${p%x*}" "${p#*x}" "$work/centre/$p.bmp"
  cp "$work/centre/$p.bmp" "$work/tile/$p.bmp"
  register "$work/centre/$p.bmp" "中央 $p" 1
  register "$work/tile/$p.bmp" "並べて $p" 2
done
export XDG_CONFIG_HOME="$work/config-cli"

# Wall time of one run in microseconds; a failed run aborts the benchmark.
time_us() {
  local t0=$EPOCHREALTIME
  timeout 20 "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  local t1=$EPOCHREALTIME
  echo $(( (${t1/./} - ${t0/./}) ))
}

echo
echo "Command-line mode: \`zentora FILE.bmp\` against feh on a 1920x1080 root window"
echo "(whole-process wall time, median of $cli_rounds alternating runs)"
echo
printf '| %-9s | %-6s | %10s | %7s | %6s |\n' picture mode zentora_ms feh_ms ratio
printf '|%s|%s|%s|%s|%s|\n' ----------- -------- ------------ --------- --------
for p in "${pictures[@]}"; do
  for mode in centre tile; do
    file="$work/$mode/$p.bmp"
    feh_mode=--bg-center
    [ "$mode" = tile ] && feh_mode=--bg-tile
    time_us "$zentora" "$file" >/dev/null
    time_us feh --no-fehbg "$feh_mode" "$file" >/dev/null
    : >"$work/cli-ours"; : >"$work/cli-feh"
    for _ in $(seq "$cli_rounds"); do
      time_us "$zentora" "$file" >>"$work/cli-ours"
      time_us feh --no-fehbg "$feh_mode" "$file" >>"$work/cli-feh"
    done
    o=$(median <"$work/cli-ours"); f=$(median <"$work/cli-feh")
    awk -v p="$p" -v m="$mode" -v o="$o" -v f="$f" \
      'BEGIN {printf "| %-9s | %-6s | %10.1f | %7.1f | %6.2f |\n", p, m, o / 1000, f / 1000, o / f}'
  done
done

# ------------------------------------------------ the wallpaper setter alone

# The setter without the program around it, on more screen and picture sizes
# (bench_wallpaper.sh starts its own Xvfb).
if [ -x "$(dirname "$0")/bench_wallpaper.sh" ] && [ -x "$build/bench/bench_setwallpaper" ] \
   && [ -x "$build/bench/bench_makebmp" ]; then
  echo
  echo "The wallpaper setter alone (bench_setwallpaper) against feh:"
  echo
  "$(dirname "$0")/bench_wallpaper.sh" "$build" "$cli_rounds"
fi
