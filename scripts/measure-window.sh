#!/usr/bin/env bash
# CPU use of the demo game's real window on a virtual X display, printed and never checked: for
# each present path (the one the program chooses, software painting, the OpenGL stage forced on),
# the time from launch to the first frame in the window (with the CPU time and page faults spent
# by then, which a busy machine barely changes), the share of one core while the first page waits
# for a click, and while a click every
# CLICK_PERIOD seconds pages through the game. The first page waits for its click SETTLE seconds
# after the first frame (its logo, fades and typing come first). Run by hand after a build:
#   scripts/measure-window.sh [BUILD_DIR] [SECONDS]
# Needs Xvfb and xdotool (scripts/install-deps.sh installs both).
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
click_period=${CLICK_PERIOD:-0.7}
settle=${SETTLE:-12}
glomix="$build/glomix"
game="$build/games/demo"
work=$(mktemp -d)
ticks=$(getconf CLK_TCK)
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# A display of its own: Xvfb writes the number it took to the descriptor it is given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }  # utime + stime of every thread
# Prints the share of one core the game used while the given command ran.
cpu_during() {
  local before t0 after t1
  before=$(cpu_ticks); t0=$(now_ms)
  "$@"
  after=$(cpu_ticks); t1=$(now_ms)
  awk -v d=$((after - before)) -v hz="$ticks" -v ms=$((t1 - t0)) 'BEGIN { printf "%5.1f %%", 100 * d / hz / (ms / 1000) }'
}
click_through() {
  local end=$(( $(now_ms) + seconds * 1000 ))
  while (( $(now_ms) < end )); do
    xdotool mousemove --window "$window" 400 300 click 1
    sleep "$click_period"
  done
}

measure() {  # name, then the environment of that path
  local name=$1; shift
  rm -rf "$work/config" "$work/saves"
  mkdir -p "$work/config" "$work/saves"
  env XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb \
    GLOMIX_TRACE_FIRST_FRAME=1 "$@" \
    "$glomix" "$game" --save-dir "$work/saves" 2>"$work/stderr" >/dev/null &
  pid=$!
  local start; start=$(now_ms)
  until grep -q "first frame at" "$work/stderr"; do
    kill -0 "$pid" 2>/dev/null || { echo "glomix ended before its first frame:"; cat "$work/stderr"; exit 1; }
    (( $(now_ms) - start > 20000 )) && { echo "no first frame within 20 s"; exit 1; }
    sleep 0.01
  done
  local launch=$(( $(now_ms) - start )) cpu faults
  read -r cpu faults < <(awk -v hz="$ticks" '{ print int(($14 + $15) * 1000 / hz), $10 }' "/proc/$pid/stat")
  window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
  sleep "$settle"
  local idle clicking
  idle=$(cpu_during sleep "$seconds")
  clicking=$(cpu_during click_through)
  local own; own=$(grep -o 'first frame at [0-9]* ms' "$work/stderr" | grep -o '[0-9]*')
  printf '%-9s first frame %5d ms (%d ms after main() began; %d ms CPU, %d page faults)   idle %s   clicking %s   (of one core, %s s each)\n' \
    "$name" "$launch" "$own" "$cpu" "$faults" "$idle" "$clicking" "$seconds"
  kill -KILL "$pid"  # a close request would ask the quit question
  wait "$pid" 2>/dev/null || true
  pid=""
}

measure chosen
measure software GLOMIX_SOFTWARE_PRESENT=1
measure opengl GLOMIX_OPENGL_PRESENT=1
