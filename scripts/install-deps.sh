#!/usr/bin/env bash
# Installs every Debian package Glomix needs to build, run and test. Idempotent: when everything is
# already there it prints nothing and touches nothing.
set -euo pipefail

packages=(
  # build and test
  build-essential cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  # window, dialogs, offscreen and virtual display for tests
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev xvfb xauth
  # clicks into the window on a virtual display (scripts/measure-window.sh)
  xdotool
  # CPU time and page faults of a headless start (scripts/measure.sh)
  time
  # sound, pictures, glyphs
  libsdl2-dev libjpeg62-turbo-dev libvorbis-dev libpng-dev libfreetype-dev libfontconfig-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  # self-voicing: the speech service's client library (loaded at run time; optional for players)
  libspeechd-dev
  # fallback faces for characters the game's face lacks (Korean, Chinese, Latin, Cyrillic, Greek)
  # and the shaping of proportional text
  fonts-noto-cjk fonts-dejavu-core libharfbuzz-dev
  # movie files
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  # the desktop package: manual pages from --help, checks of its metadata, the .deb
  help2man desktop-file-utils appstream dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
