#!/usr/bin/env bash
# Rough figures of the demo game, printed and never checked: time from start to the first frame in
# the window, CPU use while the game waits for a click, resident memory while playing, the time of
# a headless start and of the whole headless route exploration. On a busy machine the times vary
# from run to run; the CPU time (user + system) and the page faults beside them barely do.
# Run by hand after a build:
#   scripts/measure.sh [BUILD_DIR]
# Needs GNU time (/usr/bin/time) for the headless start's figures.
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
launch_ms=$(( $(now_ms) - start ))
# utime, stime and minor faults of every thread so far (read just after the first frame).
read -r cpu faults < <(awk -v hz="$ticks" '{ print int(($14 + $15) * 1000 / hz), $10 }' "/proc/$pid/stat")
echo "first frame: $launch_ms ms from launch ($(grep -o 'first frame at [0-9]* ms' "$work/stderr" | grep -o '[0-9]*') ms after main() began; by then $cpu ms CPU, $faults page faults)"
# The program's own steps up to it, each counted from main()'s first line.
echo "  steps: $(grep -o '[A-Za-z ]* at [0-9]* ms' "$work/stderr" | sed 's/^ *//' | paste -sd ';' | sed 's/;/; /g')"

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

# A headless start: the game set up and one pass played, best of five.
for _ in 1 2 3 4 5; do
  SDL_AUDIODRIVER=dummy /usr/bin/time -f '%e %U %S %R' -o "$work/time" \
    "$glomix" --headless "$game" --time-limit 1 --quiet --save-dir "$work/saves" >/dev/null
  cat "$work/time"
done | awk 'NR == 1 || $1 < t { t = $1 } NR == 1 || $2 + $3 < c { c = $2 + $3 } NR == 1 || $4 < f { f = $4 }
  END { printf "headless start: %d ms (best of 5; least %d ms CPU, %d page faults)\n", t * 1000, c * 1000, f }'

t0=$(now_ms)
"$glomix" --headless "$game" --explore >"$work/routes.txt"
t1=$(now_ms)
echo "headless exploration: $(grep -c '^route ' "$work/routes.txt") routes in $((t1 - t0)) ms"
