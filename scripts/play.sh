#!/usr/bin/env bash
# Installs what is missing, builds, and plays the demo game in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
game=build/games/demo
[ -d "$game" ] || game=games/demo
exec build/glomix "$game" "$@"
