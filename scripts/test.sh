#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, headless, window, the benchmarks'
# smoke run), then a short fuzz run of every target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)" "$@")
# A fuzz smoke: each target built with the sanitizers and run briefly (scripts/fuzz.sh runs long).
# Skipped when ctest was given a selection of tests.
if [ $# -eq 0 ]; then
  bash scripts/fuzz.sh "${GLOMIX_FUZZ_SMOKE_SECONDS:-10}"
fi
