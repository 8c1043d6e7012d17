#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS_EACH]      (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGLOMIX_FUZZ=ON -DGLOMIX_WITH_QT=OFF >/dev/null
fi
cmake --build build-fuzz --target fuzz_targets -- -j2
# Leaks the fuzzers should not report: those inside system libraries (fuzz/lsan.supp).
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
for target in build-fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  # Seeds made from the demo's own files start a target that has no corpus yet (read only).
  seeds=()
  [ -d "fuzz/corpus-seed/$name" ] && seeds=("fuzz/corpus-seed/$name")
  echo "fuzz: $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/$name-" "$corpus" "${seeds[@]}" >"build-fuzz/$name.log" 2>&1; then
    echo "fuzz: $name found a problem; see build-fuzz/$name.log"
    tail -n 30 "build-fuzz/$name.log"
    status=1
  fi
done
exit $status
