#!/usr/bin/env bash
# Figures of the large generated game (scripts/make-large-game.sh), printed and never checked:
# start-up to the first frame (window on Qt's offscreen platform, and headless), resident memory
# while playing, gmz lint, and the archive benchmarks (FindEntry and picture loads against their
# baselines in the same run). Each time is the wall clock and, since the machine may be shared,
# the processor time too. Run by hand after a build (targets glomix, gmz, glomix_bench):
#   scripts/measure-large.sh GAME_DIR [BUILD_DIR]
# GAME_DIR is the DIR/game that make-large-game.sh wrote. Needs GNU time (/usr/bin/time).
set -euo pipefail
game=${1:?usage: scripts/measure-large.sh GAME_DIR [BUILD_DIR]}
build=${2:-build}
glomix="$build/glomix"
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config"  # fresh settings and saves, the user's own untouched
export SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME"
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
cpu_ms() { awk -v hz="$(getconf CLK_TCK)" '{ print int(($14 + $15) * 1000 / hz) }' "/proc/$1/stat"; }
pid=""
trap '[ -n "$pid" ] && kill -KILL $pid 2>/dev/null; rm -rf "$work"' EXIT

echo "game: $(du -sh "$game" | cut -f1) in $(ls "$game"/*.gmz | wc -l) archives"

# The window: launch to the first frame, then the first page waiting, then 40 pages clicked through.
start=$(now_ms)
QT_QPA_PLATFORM=offscreen GLOMIX_TRACE_FIRST_FRAME=1 "$glomix" "$game" 2>"$work/stderr" >/dev/null &
pid=$!
until grep -q "first frame at" "$work/stderr"; do
  kill -0 $pid 2>/dev/null || { echo "glomix ended before its first frame:"; cat "$work/stderr"; exit 1; }
  (( $(now_ms) - start > 60000 )) && { echo "no first frame within 60 s"; exit 1; }
  sleep 0.005
done
echo "window (offscreen): first frame $(( $(now_ms) - start )) ms from launch" \
  "($(grep -o 'first frame at [0-9]* ms' "$work/stderr" | grep -o '[0-9]*') ms after main() began," \
  "$(cpu_ms $pid) ms of processor time so far)"
sleep 3
echo "window: resident memory on the first page $(awk '/^VmRSS/ { print $2, $3 }' "/proc/$pid/status")" \
  "(peak $(awk '/^VmHWM/ { print $2, $3 }' "/proc/$pid/status"))"
kill -KILL $pid
wait $pid 2>/dev/null || true
pid=""

# Headless: to the first page (its text typed, waiting for a click), then through 300 pages with
# their pictures, voices and script changes.
echo "until-wait 60000" >"$work/first.txt"
/usr/bin/time -f "%e %U %S %M" -o "$work/time" "$glomix" --headless "$game" --quiet --input "$work/first.txt" \
  --time-limit 60000 >/dev/null
read -r wall user sys peak <"$work/time"
echo "headless: start to the first page waiting $wall s ($user s user + $sys s system), peak $((peak / 1024)) MB"
for _ in $(seq 300); do printf 'click\nuntil-wait 60000\n'; done >"$work/pages.txt"
/usr/bin/time -f "%e %U %S %M" -o "$work/time" "$glomix" --headless "$game" --quiet --input "$work/pages.txt" \
  --time-limit 100000000 --dump-state "$work/state.json" >/dev/null
read -r wall user sys peak <"$work/time"
echo "headless: 300 pages played in $wall s ($user s user + $sys s system), peak resident memory $((peak / 1024)) MB," \
  "ending in $(grep -o '"CurrentScriptName": *"[^"]*"' "$work/state.json" | head -1)"

/usr/bin/time -f "%e %U %S %M" -o "$work/time" "$build/cli/gmz" lint "$game" >"$work/lint.txt" || true
read -r wall user sys peak <"$work/time"
echo "gmz lint: $wall s ($user s user + $sys s system), peak $((peak / 1024)) MB, $(wc -l <"$work/lint.txt") problems"

"$build/bench/glomix_bench" --benchmark_filter='FindEntry|LoadPictureFromLargeArchive|BM_MemcpyDecodedSize|BM_DecodeCompressedPicture$' \
  --benchmark_min_time=0.2 2>/dev/null | grep '^BM_'
