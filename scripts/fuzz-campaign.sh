#!/usr/bin/env bash
# A long fuzzing campaign: every target in build-fuzz/ (see scripts/fuzz.sh) runs until it has
# used CPU_SECONDS of processor time, JOBS targets at a time, at the lowest priority so it only
# takes what the machine leaves idle. The corpus grows in build-fuzz/corpus/<target> and is
# reused by the next run; the figures go to build-fuzz/campaign.txt.
#   scripts/fuzz-campaign.sh [CPU_SECONDS_EACH] [JOBS] [TARGET...]   (default 600 seconds, 2 jobs)
set -uo pipefail
cd "$(dirname "$0")/.."
cpu_seconds="${1:-600}"
jobs="${2:-2}"
shift $(( $# > 2 ? 2 : $# ))
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGLOMIX_FUZZ=ON -DGLOMIX_WITH_QT=OFF >/dev/null
fi
nice -n 19 cmake --build build-fuzz --target fuzz_targets -- -j2 || exit 1
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for target in build-fuzz/fuzz/*_fuzz; do [ -x "$target" ] && targets+=("$(basename "$target")"); done
fi
report=build-fuzz/campaign.txt

# One target: the soft CPU limit ends it with SIGXCPU once its budget is spent (status 152);
# any other ending is a finding, whose input libFuzzer leaves as build-fuzz/<target>-crash-*.
run_one() {
  local name="$1" corpus="build-fuzz/corpus/$1" log="build-fuzz/$1.campaign.log"
  mkdir -p "$corpus"
  local seeds=()
  [ -d "fuzz/corpus-seed/$1" ] && seeds=("fuzz/corpus-seed/$1")  # read only: new inputs go to $corpus
  local started; started=$(date +%s)
  ( ulimit -S -t "$cpu_seconds"
    exec nice -n 19 "build-fuzz/fuzz/$name" -max_len=65536 -rss_limit_mb=2048 -timeout=60 \
      -artifact_prefix="build-fuzz/$name-" "$corpus" "${seeds[@]}" ) >"$log" 2>&1
  local status=$?
  local wall=$(( $(date +%s) - started ))
  local runs; runs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
  local files; files=$(find "$corpus" -type f | wc -l)
  local result="no finding"
  [ "$status" -eq 152 ] || result="FINDING (status $status, see $log)"
  printf '%-24s %6s CPU-s %7s s wall %12s runs %6s corpus files  %s\n' \
    "$name" "$cpu_seconds" "$wall" "${runs:-0}" "$files" "$result" | tee -a "$report"
  [ "$status" -eq 152 ]
}

echo "campaign $(date -u +%FT%TZ) at $(git rev-parse --short HEAD), ${cpu_seconds} CPU-s each" >>"$report"
failed=0
running=0
for name in "${targets[@]}"; do
  run_one "$name" 2>/dev/null &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
