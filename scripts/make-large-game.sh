#!/usr/bin/env bash
# The large generated game: its sources (gmz make-large-game, 300 scripts, 5000 pictures, 2000
# voices at 100 %) and its archives (gmz build), then gmz lint of the result (which must find
# nothing), with the time and size of each step. The game to play is DIR/game; DIR/src holds the
# sources. Run after building gmz (ctest runs it at 1 % as a smoke test):
#   scripts/make-large-game.sh DIR [PERCENT] [BUILD_DIR]
# PERCENT scales every count down (1 makes a small game in seconds).
set -euo pipefail
dir=${1:?usage: scripts/make-large-game.sh DIR [PERCENT] [BUILD_DIR]}
percent=${2:-100}
build=${3:-build}
gmz="$build/cli/gmz"
TIMEFORMAT="%R s elapsed, %U s user + %S s system"
timed() {  # wall time and processor time of a command (and its peak memory with GNU time)
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "%e s elapsed, %U s user + %S s system, peak %M KB" "$@"
  else
    time "$@"
  fi
}
rm -rf "$dir/src" "$dir/game"
mkdir -p "$dir"
echo "sources:"
timed "$gmz" make-large-game "$dir/src" --scale "$percent" --seed 1
echo "  $(du -sh "$dir/src" | cut -f1) of sources"
echo "gmz build:"
timed "$gmz" build "$dir/src" "$dir/game"
echo "  archives: $(du -sh "$dir/game" | cut -f1)"
for archive in "$dir"/game/*.gmz; do
  printf '    %-12s %6d entries %8.1f MB\n' "$(basename "$archive")" \
    "$("$gmz" list "$archive" | wc -l)" "$(stat -c %s "$archive" | awk '{ print $1 / 1048576 }')"
done
echo "gmz lint:"
timed "$gmz" lint "$dir/game"
