#!/usr/bin/env bash
# The benchmark of `make bench`: one table of every speed and memory goal,
# each beside its peer or floor measured in the same rounds, on a private
# Xvfb (-noreset: a server that resets when its last client goes makes the
# next one wait for its connection) with a session bus and no window manager
# (a bare X session, where the program paints the root window itself).
#
#   bench/run.sh [BUILD_DIR] [ROUNDS] [DISPLAY_NUMBER]
#
# DISPLAY_NUMBER (or ZENTORA_BENCH_DISPLAY) is the Xvfb's display, so that
# the benchmark can run beside other X servers; without one a free display
# is taken. Rows, at catalogues of 0, 1,000, 100,000 and 1,000,000 entries:
#
#  - start-up (bench_startup): from the process's start until its main
#    window is mapped, and until it has first drawn into it, beside a bare Qt
#    window with the same menus and an empty list (bench_bare_window); the
#    whole life's peak memory after one typed key and the work that follows;
#  - `zentora FILE.bmp` (a registered 800x600 picture, centred and tiled),
#    whole processes, beside `feh --bg-center` / `--bg-tile` on the same
#    picture, beside hsetroot and xwallpaper (which reads no BMP: the same
#    pixels as a PNG), and beside the floor: bench_xroot, a plain C program
#    sending the same X requests; on a 1920x1080 screen and, tiled, on a
#    3840x2160 one;
#  - the entry dialog's opening with Ctrl+R, and one edit, deletion and
#    registration, typed into the real program (bench_commands), beside an
#    atomic rewrite of a file of the same size (bench_rewrite);
#  - the title list's first typed key and its taking in of the missing-file
#    check's result (bench_titlelist, offscreen).
#
# Medians of ROUNDS runs (the command line: 2 x ROUNDS + 1); the
# 1,000,000-entry rows take fewer, as each run of them takes seconds. Every
# pair runs in both orders, each first in every other round, and both
# ratios are printed: the median of the rounds' own ratios with the program
# first, and with its peer first. A ratio goal is met when both are.
set -euo pipefail

build=${1:-build}
rounds=${2:-5}
display_number=${3:-${ZENTORA_BENCH_DISPLAY:-}}
cli_rounds=$((rounds * 2 + 1))
big_rounds=$(( rounds < 3 ? rounds : 3 ))
zentora="$build/zentora"
startup="$build/bench/bench_startup"
bare="$build/bench/bench_bare_window"
commands="$build/bench/bench_commands"
makebmp="$build/bench/bench_makebmp"
timer="$build/bench/bench_time"
xroot="$build/bench/bench_xroot"
rewrite="$build/bench/bench_rewrite"
titlelist="$build/bench/bench_titlelist"

for tool in Xvfb dbus-daemon feh hsetroot xwallpaper "$zentora" "$startup" "$bare" "$commands" \
            "$makebmp" "$timer" "$xroot" "$rewrite" "$titlelist"; do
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

dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus"
{ read -r address; read -r bus_pid; } <"$work/bus"
export DBUS_SESSION_BUS_ADDRESS=$address

unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION WAYLAND_DISPLAY SWAYSOCK
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
export XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
mkdir -m 700 "$XDG_RUNTIME_DIR"

median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "nan"; else print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
started=$EPOCHREALTIME

# ----------------------------------------------------------- the catalogues

sizes=(0 1000 100000 1000000)
pictures="$work/pictures"
mkdir -p "$pictures"
"$makebmp" 800 600 "$pictures/centre.bmp"
"$makebmp" 800 600 "$pictures/centre.png"
cp "$pictures/centre.bmp" "$pictures/tile.bmp"
cp "$pictures/centre.png" "$pictures/tile.png"
# The registration's picture, in the home folder where the file dialog opens.
mkdir -p "$work/home"
cp "$pictures/centre.bmp" "$work/home/new.bmp"

# N entries as the program writes them (UTF-8, LF), the two pictures of the
# command line first in the list and last in the file, so that the command
# line's lookup reads the whole file.
make_catalogue() {
  local n=$1 dir="$work/config-$1/zentora"
  mkdir -p "$dir"
  {
    echo "[BitMapDB]"
    if [ "$n" -gt 0 ]; then
      seq 1 "$n" | awk '{printf "/home/user/pictures/wallpaper-%07d.bmp=壁紙 %07d,%d 番目の壁紙のコメント,%d\n", $1, $1, $1, $1 % 3}'
    fi
    echo "$pictures/centre.bmp=中央,,1"
    echo "$pictures/tile.bmp=並べて,,2"
  } >"$dir/ZENTORA.INI"
}
for n in "${sizes[@]}"; do make_catalogue "$n"; done
file_bytes() { stat -c %s "$work/config-$1/zentora/ZENTORA.INI"; }

rounds_for() { [ "$1" -ge 1000000 ] && echo "$big_rounds" || echo "$2"; }

# ----------------------------------------------------------------- start-up

start_xvfb 1920x1080 "$display_number"

one_startup() {   # title command...: "map paint peak"
  local title=$1
  shift
  "$startup" "$title" -- "$@" || { echo "failed: $*" >&2; exit 1; }
  # A killed copy leaves its socket; start each run from a clean folder.
  rm -rf "$XDG_RUNTIME_DIR"/*
}

# One warm-up of each, so that every measured run finds a filled page cache.
XDG_CONFIG_HOME="$work/config-0" one_startup bare-window "$bare" >/dev/null
for n in "${sizes[@]}"; do
  export XDG_CONFIG_HOME="$work/config-$n"
  one_startup Zentora "$zentora" >/dev/null
  for round in $(seq "$(rounds_for "$n" "$rounds")"); do
    # Each goes first in every other round: "first z-map z-paint z-peak
    # b-map b-paint b-peak", first 1 when zentora ran first.
    if [ $((round % 2)) -eq 1 ]; then
      z=$(one_startup Zentora "$zentora"); b=$(one_startup bare-window "$bare")
      echo "1 $z $b" >>"$work/startup-$n"
    else
      b=$(one_startup bare-window "$bare"); z=$(one_startup Zentora "$zentora")
      echo "0 $z $b" >>"$work/startup-$n"
    fi
  done
done
unset XDG_CONFIG_HOME

# ------------------------------------------------------- the command line

# Wall time of one run in microseconds, taken by bench_time around the
# process alone; a failed run aborts the benchmark.
time_us() {
  "$timer" 20 -- "$@" || { echo "failed: $*" >&2; exit 1; }
}

# The programs that set FILE in MODE, by name.
run_setter() {   # name n mode
  local name=$1 n=$2 mode=$3
  local bmp="$pictures/$mode.bmp" png="$pictures/$mode.png"
  case $name in
    zentora) XDG_CONFIG_HOME="$work/config-$n" time_us "$zentora" "$bmp" ;;
    version) time_us "$zentora" --version ;;
    xcb) time_us "$xroot" "$mode" "$bmp" ;;
    feh) if [ "$mode" = tile ]; then time_us feh --no-fehbg --bg-tile "$bmp"; else time_us feh --no-fehbg --bg-center "$bmp"; fi ;;
    hsetroot) if [ "$mode" = tile ]; then time_us hsetroot -tile "$bmp"; else time_us hsetroot -center "$bmp"; fi ;;
    xwallpaper) if [ "$mode" = tile ]; then time_us xwallpaper --tile "$png"; else time_us xwallpaper --center "$png"; fi ;;
  esac
}

# Pairs "a:b" run in both orders, a first in odd rounds; each line of
# "$work/pair-<config>-<a>-<b>" is "<a first: 1|0> <a us> <b us>".
pair_rounds() {   # config n mode count pairs...
  local config=$1 n=$2 mode=$3 count=$4
  shift 4
  local pair a b ta tb
  for pair in "$@"; do   # warm-up
    run_setter "${pair%%:*}" "$n" "$mode" >/dev/null
    run_setter "${pair##*:}" "$n" "$mode" >/dev/null
  done
  for round in $(seq "$count"); do
    for pair in "$@"; do
      a=${pair%%:*}; b=${pair##*:}
      if [ $((round % 2)) -eq 1 ]; then
        ta=$(run_setter "$a" "$n" "$mode"); tb=$(run_setter "$b" "$n" "$mode")
        echo "1 $ta $tb" >>"$work/pair-$config-$a-$b"
      else
        tb=$(run_setter "$b" "$n" "$mode"); ta=$(run_setter "$a" "$n" "$mode")
        echo "0 $ta $tb" >>"$work/pair-$config-$a-$b"
      fi
    done
  done
}
peers_small=(zentora:feh zentora:xcb zentora:hsetroot zentora:xwallpaper xcb:feh)
peers_large=(zentora:feh zentora:xcb)
for mode in centre tile; do
  for n in "${sizes[@]}"; do
    if [ "$n" -eq 0 ]; then peers=("${peers_small[@]}"); else peers=("${peers_large[@]}"); fi
    pair_rounds "hd-$mode-$n" "$n" "$mode" "$(rounds_for "$n" "$cli_rounds")" "${peers[@]}"
  done
done
# What loading the program's libraries costs before any work: started and
# ended at once.
pair_rounds "hd-version" 0 centre "$cli_rounds" version:feh version:xcb

# ------------------------------------------------------ the catalogue's commands

# Each run on a fresh copy of the catalogue, as the commands change it,
# beside an atomic rewrite of a file of its size in the same folder.
run_commands() {   # n
  local n=$1 copy="$work/commands-$1" round
  for round in $(seq "$(rounds_for "$n" "$rounds")"); do
    rm -rf "$copy"
    mkdir -p "$copy/zentora"
    cp "$work/config-$n/zentora/ZENTORA.INI" "$copy/zentora/"
    [ $((round % 2)) -eq 0 ] && "$rewrite" "$copy/zentora/ZENTORA.INI" >>"$work/rewrite-$n.txt"
    HOME="$work/home" XDG_CONFIG_HOME="$copy" "$commands" "$copy/zentora" new.bmp -- "$zentora" \
      >>"$work/commands-$n.txt" || { echo "failed: bench_commands at $n entries" >&2; exit 1; }
    rm -rf "$XDG_RUNTIME_DIR"/*
    [ $((round % 2)) -eq 1 ] && "$rewrite" "$copy/zentora/ZENTORA.INI" >>"$work/rewrite-$n.txt"
    echo $((round % 2)) >>"$work/order-$n.txt"
  done
}
run_commands 100000
run_commands 1000000
stop_xvfb

# ------------------------------------------- tiled on a 3840x2160 screen

start_xvfb 3840x2160 "$display_number"
pair_rounds "uhd-tile-0" 0 tile "$cli_rounds" "${peers_small[@]}"
pair_rounds "uhd-tile-100000" 100000 tile "$cli_rounds" "${peers_large[@]}"
stop_xvfb

# ------------------------------------------------------------ the title list

for n in 100000 1000000; do
  QT_QPA_PLATFORM=offscreen "$titlelist" "$n" "$(rounds_for "$n" "$rounds")" >"$work/titlelist-$n.txt" 2>/dev/null \
    || { echo "failed: bench_titlelist at $n entries" >&2; exit 1; }
done
titlelist_figure() { awk -v k="$2" '$1 == "figure" && $2 == k {print $3}' "$work/titlelist-$1.txt"; }

# ---------------------------------------------------------------- the table

column() { cut -d' ' -f"$2" <"$1" | median; }
# The median of the rounds' own ratios of columns a and b, in the rounds
# whose first field is `first`: a round measures both in the same moment.
ratio_of() {   # file first col-a col-b
  awk -v f="$2" -v a="$3" -v b="$4" '$1 == f && $b > 0 {print $a / $b}' "$1" | median
}

# | what | entries | zentora | peer | ratio, first | ratio, peer first | goal | met |,
# padded by characters (awk counts bytes; UTF-8 continuation bytes take no column).
widths=(58 9 10 10 7 8 22 3)
pad_awk='function pad(s, w,   t, n) { t = s; n = length(s) - gsub(/[\200-\277]/, "", t); while (n++ < w) s = s " "; return s }'
line() {   # the eight cells
  awk -v w="${widths[*]}" -v a="$1" -v b="$2" -v c="$3" -v d="$4" -v e="$5" -v f="$6" -v g="$7" -v h="$8" "$pad_awk"'
    BEGIN { split(w, W, " "); printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n", pad(a, W[1]), pad(b, W[2]), pad(c, W[3]), pad(d, W[4]), pad(e, W[5]), pad(f, W[6]), pad(g, W[7]), pad(h, W[8]) }'
}
# what entries value peer unit goal-kind goal ratio-first ratio-peer-first
#   goal-kind: ratio (both ratios at most goal), max (value at most goal,
#   in the unit), none
row() {
  local cells
  cells=$(awk -v v="$3" -v p="$4" -v unit="$5" -v kind="$6" -v goal="$7" -v r1="${8:-}" -v r2="${9:-}" 'BEGIN {
    fmt = (unit == "MiB") ? "%.1f MiB" : (unit == "s") ? "%.2f s" : "%.1f ms"
    vs = sprintf(fmt, (unit == "s") ? v / 1000 : v)
    ps = (p == "") ? "—" : sprintf(fmt, (unit == "s") ? p / 1000 : p)
    a = (r1 == "" || r1 == "nan") ? "—" : sprintf("%.2f", r1)
    b = (r2 == "" || r2 == "nan") ? "—" : sprintf("%.2f", r2)
    met = "—"; gs = "—"
    if (kind == "ratio") {
      gs = "≤ " goal " × peer"
      ok1 = (a == "—") || (r1 + 0 <= goal + 0); ok2 = (b == "—") || (r2 + 0 <= goal + 0)
      met = (a == "—" && b == "—") ? "—" : (ok1 && ok2) ? "yes" : "NO"
    }
    if (kind == "max") { gs = "≤ " sprintf((unit == "s") ? "%.1f s" : (unit == "MiB") ? "%.1f MiB" : "%d ms", (unit == "s") ? goal / 1000 : goal); met = (v <= goal) ? "yes" : "NO" }
    printf "%s\t%s\t%s\t%s\t%s\t%s", vs, ps, a, b, gs, met }')
  IFS=$'\t' read -r vs ps a b gs met <<<"$cells"
  line "$1" "$2" "$vs" "$ps" "$a" "$b" "$gs" "$met"
}
human() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }
ms() { awk -v u="$1" 'BEGIN {print u / 1000}'; }
mib() { awk -v k="$1" 'BEGIN {print k / 1024}'; }

# A row of a command-line pair: what config a b entries kind goal
pair_row() {
  local what=$1 f="$work/pair-$2-$3-$4"
  row "$what" "$(human "$5")" "$(ms "$(column "$f" 2)")" "$(ms "$(column "$f" 3)")" ms "$6" "${7:-}" \
    "$(ratio_of "$f" 1 2 3)" "$(ratio_of "$f" 0 2 3)"
}

echo "Zentora benchmark: $(nproc) cores, $(uname -r), Qt $(pkg-config --modversion Qt6Core 2>/dev/null || echo '?');"
echo "medians of $rounds rounds ($cli_rounds for the command line, $big_rounds at 1,000,000 entries);"
echo "each pair in both orders, each first in every other round: the two ratios are the medians of"
echo "the rounds' own with zentora (or the first named) first and with its peer first; took $(( (${EPOCHREALTIME/./} - ${started/./}) / 1000000 )) s"
echo
line what entries zentora peer "1st" "peer 1st" goal met
line "$(printf -- '-%.0s' $(seq "${widths[0]}"))" --------- ---------- ---------- ------- -------- ---------------------- ---

for n in "${sizes[@]}"; do
  f="$work/startup-$n"
  r1=$(ratio_of "$f" 1 3 6); r2=$(ratio_of "$f" 0 3 6)
  case $n in
    0) row "first paint ÷ bare Qt window with the same menus" 0 "$(column "$f" 3)" "$(column "$f" 6)" ms ratio 1.1 "$r1" "$r2" ;;
    100000) row "first paint ÷ bare window" "$(human "$n")" "$(column "$f" 3)" "$(column "$f" 6)" ms ratio 1.5 "$r1" "$r2" ;;
    1000000) row "first paint ÷ bare window" "$(human "$n")" "$(column "$f" 3)" "$(column "$f" 6)" ms ratio 4 "$r1" "$r2" ;;
    *) row "first paint ÷ bare window" "$(human "$n")" "$(column "$f" 3)" "$(column "$f" 6)" ms none "" "$r1" "$r2" ;;
  esac
done
for n in "${sizes[@]}"; do
  f="$work/startup-$n"
  r1=$(ratio_of "$f" 1 2 5); r2=$(ratio_of "$f" 0 2 5)
  case $n in
    0) row "window mapped ÷ bare window" 0 "$(column "$f" 2)" "$(column "$f" 5)" ms ratio 1.1 "$r1" "$r2" ;;
    100000) row "window mapped, both lists loaded" "$(human "$n")" "$(column "$f" 2)" "$(column "$f" 5)" ms max 150 "$r1" "$r2" ;;
    1000000) row "window mapped, both lists loaded" "$(human "$n")" "$(column "$f" 2)" "$(column "$f" 5)" s max 1500 "$r1" "$r2" ;;
    *) row "window mapped ÷ bare window" "$(human "$n")" "$(column "$f" 2)" "$(column "$f" 5)" ms none "" "$r1" "$r2" ;;
  esac
done
for n in "${sizes[@]}"; do
  f="$work/startup-$n"
  z=$(mib "$(column "$f" 4)"); b=$(mib "$(column "$f" 7)")
  r1=$(ratio_of "$f" 1 4 7); r2=$(ratio_of "$f" 0 4 7)
  if [ "$n" -ge 100000 ]; then
    # At most the bare window's peak and one and a half times the file.
    goal=$(awk -v b="$b" -v s="$(file_bytes "$n")" 'BEGIN {print b + 1.5 * s / 1048576}')
    row "whole-life peak memory (≤ bare + 1.5 × the file)" "$(human "$n")" "$z" "$b" MiB max "$goal" "$r1" "$r2"
  else
    row "whole-life peak memory" "$(human "$n")" "$z" "$b" MiB none "" "$r1" "$r2"
  fi
done

for screen in hd uhd; do
  for mode in centre tile; do
    for n in "${sizes[@]}"; do
      config="$screen-$mode-$n"
      [ -e "$work/pair-$config-zentora-feh" ] || continue
      if [ "$screen" = hd ]; then where="on 1920×1080"; else where="on 3840×2160"; fi
      if [ "$mode" = tile ]; then how=tiled; else how=centred; fi
      goal=0.5
      [ "$n" -ge 1000000 ] && goal=0.7
      [ "$screen" = uhd ] && goal=0.65
      pair_row "zentora FILE.bmp ÷ feh, 800×600 $how $where" "$config" zentora feh "$n" ratio "$goal"
      pair_row "  ÷ the floor: the same X requests in plain C" "$config" zentora xcb "$n" none
      if [ -e "$work/pair-$config-zentora-hsetroot" ]; then
        pair_row "  ÷ hsetroot" "$config" zentora hsetroot "$n" none
        pair_row "  ÷ xwallpaper (the same pixels as PNG)" "$config" zentora xwallpaper "$n" none
        pair_row "  the floor ÷ feh" "$config" xcb feh "$n" none
      fi
    done
  done
done
pair_row "zentora --version ÷ feh (its libraries loaded, no work)" hd-version version feh 0 none
pair_row "zentora --version ÷ the floor" hd-version version xcb 0 none

for n in 100000 1000000; do
  f="$work/commands-$n.txt"
  if [ "$n" = 100000 ]; then
    row "entry dialog opening (Ctrl+R)" "$(human "$n")" "$(column "$f" 1)" "" ms max 10
  else
    row "entry dialog opening (Ctrl+R)" "$(human "$n")" "$(column "$f" 1)" "" ms none ""
  fi
  # A change beside an atomic rewrite of the same size with fsync, made
  # on the same folder right before or after the program's run.
  paste -d' ' "$work/order-$n.txt" <(cut -d' ' -f2-4 "$f") "$work/rewrite-$n.txt" >"$work/change-$n"
  floor=$(column "$work/rewrite-$n.txt" 1)
  kind=none
  [ "$n" = 1000000 ] && kind=ratio
  for c in 2:edit 3:deletion 4:registration; do
    col=${c%%:*}; what=${c##*:}
    row "one $what (key → file renamed) ÷ atomic rewrite" "$(human "$n")" "$(column "$work/change-$n" "$col")" "$floor" ms "$kind" 1.3 \
      "$(ratio_of "$work/change-$n" 1 "$col" 5)" "$(ratio_of "$work/change-$n" 0 "$col" 5)"
  done
done

for n in 100000 1000000; do
  row "title list: the first typed key" "$(human "$n")" "$(titlelist_figure "$n" first-key)" "" ms max 16
done
for n in 100000 1000000; do
  row "title list: the missing-file result taken in" "$(human "$n")" "$(titlelist_figure "$n" take-in)" "" ms max 16
done
