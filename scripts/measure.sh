#!/usr/bin/env bash
# Rough figures of the demo game, printed and never checked: time from start to the first frame in
# the window, CPU use while the game waits for a click, resident memory while playing, and the
# time of the whole headless route exploration. Run by hand after a build:
#   scripts/measure.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
glomix="$build/glomix"
game="$build/games/demo"
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config"  # fresh settings and saves, the user's own untouched
mkdir -p "$XDG_CONFIG_HOME"
ticks=$(getconf CLK_TCK)
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

start=$(now_ms)
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy GLOMIX_TRACE_FIRST_FRAME=1 \
  "$glomix" "$game" 2>"$work/stderr" >/dev/null &
pid=$!
trap 'kill -KILL $pid 2>/dev/null || true; rm -rf "$work"' EXIT
until grep -q "first frame at" "$work/stderr"; do
  kill -0 $pid 2>/dev/null || { echo "glomix ended before its first frame:"; cat "$work/stderr"; exit 1; }
  (( $(now_ms) - start > 20000 )) && { echo "no first frame within 20 s"; exit 1; }
  sleep 0.01
done
echo "first frame: $(( $(now_ms) - start )) ms from launch ($(grep -o 'first frame at [0-9]* ms' "$work/stderr" | grep -o '[0-9]*') ms by the engine's clock)"

# The demo's first page waits for a click; let its text finish, then watch 10 s.
sleep 5
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }  # utime + stime
before=$(cpu_ticks); t0=$(now_ms)
sleep 10
after=$(cpu_ticks); t1=$(now_ms)
awk -v d=$((after - before)) -v hz="$ticks" -v ms=$((t1 - t0)) \
  'BEGIN { printf "CPU while waiting for a click: %.1f%% of one core over %.1f s\n", 100 * d / hz / (ms / 1000), ms / 1000 }'
echo "resident memory while playing: $(awk '/^VmRSS/ { print $2, $3 }' "/proc/$pid/status") (peak $(awk '/^VmHWM/ { print $2, $3 }' "/proc/$pid/status"))"
kill -KILL $pid  # a close request would ask the quit question
wait $pid 2>/dev/null || true

t0=$(now_ms)
"$glomix" --headless "$game" --explore >"$work/routes.txt"
t1=$(now_ms)
echo "headless exploration: $(grep -c '^route ' "$work/routes.txt") routes in $((t1 - t0)) ms"
