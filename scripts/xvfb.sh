# Sourced by the benchmark and screenshot scripts: a private X server.
#
#   start_xvfb WIDTHxHEIGHT   starts Xvfb on a free display, exports DISPLAY
#   stop_xvfb                 stops it (also safe when none runs)
#
# Needs $work, a scratch folder of the calling script.

xvfb_pid=

start_xvfb() {
  Xvfb -displayfd 1 -screen 0 "$1"x24 -noreset -nolisten tcp >"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}

stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=
  : >"$work/display"
}
