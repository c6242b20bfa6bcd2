#!/usr/bin/env bash
# Times setting the wallpaper on a bare X server against feh, as whole-process
# wall-clock times taken alternately in one run, and prints the ratio (lower
# is better; the goal is at most 0.5 x feh).
#
#   bench/bench_wallpaper.sh [BUILD_DIR] [ROUNDS]
#
# OURS is the command that sets FILE in MODE (centre or tile); {file} and
# {mode} are replaced. By default the bench_setwallpaper program, which calls
# SetWallPaper as the command-line mode does.
set -euo pipefail

build=${1:-build}
rounds=${2:-25}
ours=${OURS:-"$build/bench/bench_setwallpaper {file} {mode}"}

for tool in Xvfb feh "$build/bench/bench_makebmp"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
source "$(dirname "$0")/../scripts/xvfb.sh"
cleanup() {
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

"$build/bench/bench_makebmp" 800 600 "$work/800x600.bmp"
"$build/bench/bench_makebmp" 3840 2160 "$work/3840x2160.bmp"

# Wall time of one run in microseconds; a failed run aborts the benchmark.
time_us() {
  local t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  local t1=$EPOCHREALTIME
  echo $(( (${t1/./} - ${t0/./}) ))
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)}'; }

printf '%-10s %-10s %-6s %10s %10s %7s\n' screen picture mode ours_ms feh_ms ratio
for screen in 1920x1080 3840x2160; do
  start_xvfb "$screen"
  for picture in 800x600 3840x2160; do
    file="$work/$picture.bmp"
    for mode in centre tile; do
      feh_mode=--bg-center
      [ "$mode" = tile ] && feh_mode=--bg-tile
      cmd=${ours//\{file\}/$file}
      cmd=${cmd//\{mode\}/$mode}
      read -r -a ours_cmd <<<"$cmd"
      # One warm-up each, so both start from a filled page cache.
      time_us "${ours_cmd[@]}" >/dev/null
      time_us feh --no-fehbg "$feh_mode" "$file" >/dev/null
      : >"$work/ours"; : >"$work/feh"
      for _ in $(seq "$rounds"); do
        time_us "${ours_cmd[@]}" >>"$work/ours"
        time_us feh --no-fehbg "$feh_mode" "$file" >>"$work/feh"
      done
      o=$(median <"$work/ours"); f=$(median <"$work/feh")
      awk -v s="$screen" -v p="$picture" -v m="$mode" -v o="$o" -v f="$f" \
        'BEGIN {printf "%-10s %-10s %-6s %10.2f %10.2f %7.2f\n", s, p, m, o/1000, f/1000, o/f}'
    done
  done
  stop_xvfb
done
