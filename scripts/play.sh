#!/usr/bin/env bash
# Installs what is missing, builds, and plays the demo game in a window (--english: its English twin).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# --english plays the demo's English twin (games/demo-en: UTF-8 text, proportional Latin).
demo=demo
if [ "${1:-}" = "--english" ]; then demo=demo-en; shift; fi
game=build/games/$demo
[ -d "$game" ] || game=games/$demo
exec build/glomix "$game" "$@"
