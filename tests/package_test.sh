#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a scratch root (as dpkg would
# install it, without touching the system) and starts the unpacked program on the unpacked demo.
#   package_test.sh BUILD_DIR CPACK
set -euo pipefail
build=$1
cpack=$2
scratch=$(mktemp -d)
window=
# The windowed program started below ends with the test, whichever way the test ends.
trap '[ -z "$window" ] || { kill -KILL "$window" 2>/dev/null; wait "$window" 2>/dev/null; }
      chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch"/out/*.deb)
dpkg-deb --field "$deb" Package Version Depends | tee "$scratch/control"
grep -q '^Depends:.*libqt6' "$scratch/control" || fail "the package's dependencies miss the libraries"
# FFmpeg is opened on the first movie: the program does not name it, the package does.
grep -q '^Depends:.*libavcodec' "$scratch/control" || fail "the package's dependencies miss the movie libraries"
# SDL is opened when the sound starts: the package names it.
grep -q '^Depends:.*libsdl2' "$scratch/control" || fail "the package's dependencies miss SDL"
dpkg -x "$deb" "$scratch/root"
root=$scratch/root/usr
if readelf -d "$root/bin/glomix" | grep -q 'NEEDED.*libav'; then fail "glomix loads the movie libraries at start-up"; fi
# Qt is the window's module's and SDL is opened when its sound starts: a headless start loads neither.
if readelf -d "$root/bin/glomix" | grep -q 'NEEDED.*\(Qt6\|SDL2\)'; then fail "glomix loads the window's libraries at start-up"; fi
module=$(find "$root/lib" -name glomix_window.so)
[ -n "$module" ] || fail "the package lacks the window's module"
if readelf -d "$module" | grep -q 'NEEDED.*SDL2'; then fail "the window's module loads SDL before the window shows"; fi

for f in bin/glomix bin/gmz share/man/man1/glomix.1.gz share/man/man1/gmz.1.gz \
         share/applications/org.glomix.Glomix.desktop share/metainfo/org.glomix.Glomix.metainfo.xml \
         share/icons/hicolor/scalable/apps/glomix.svg share/glomix/games/demo/gz_data.gmz; do
  [ -e "$root/$f" ] || fail "the package lacks /usr/$f"
done
[ -z "$(find "$root/share/glomix" -name 'save*' -o -name '*.stamp' -o -name CMakeFiles)" ] ||
  fail "the package carries build leftovers or saves"

"$root/bin/glomix" --version | grep -qx 'glomix (Glomix) [0-9.]*' || fail "glomix --version"
"$root/bin/gmz" --version | grep -qx 'gmz (Glomix) [0-9.]*' || fail "gmz --version"
# The manual pages are made from --help: an option of each must be in its page.
zcat "$root/share/man/man1/glomix.1.gz" | grep -q 'dump\\-state' || fail "glomix.1 lacks the options"
zcat "$root/share/man/man1/gmz.1.gz" | grep -q 'export\\-bgset' || fail "gmz.1 lacks the commands"
desktop-file-validate "$root/share/applications/org.glomix.Glomix.desktop"
appstreamcli validate --no-net "$root/share/metainfo/org.glomix.Glomix.metainfo.xml" >/dev/null

# The installed program plays the installed demo headless and the installed lint passes on it.
# The demo's folder stays read-only to the game: saves go to a folder of the test's own.
chmod -R a-w "$root/share/glomix"
printf 'wait 3000\nclick 400 300\nwait 3000\n' >"$scratch/input"
SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
  "$root/bin/glomix" --headless "$root/share/glomix/games/demo" --quiet --time-limit 8000 \
  --input "$scratch/input" --dump-state "$scratch/state.json"
grep -q '"CurrentScriptName":"[^"]' "$scratch/state.json" || fail "the installed demo did not play"
# The installed program finds its window's module and shows the demo's first frame in it (with a
# lock folder of its own, beside any other copy the tests run). It is this shell's own child, so
# the kill below ends the program itself, not a wrapper that would leave it running.
mkdir -m 700 "$scratch/run"
XDG_RUNTIME_DIR="$scratch/run" SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=offscreen GLOMIX_TRACE_FIRST_FRAME=1 XDG_DATA_HOME="$scratch/data" \
  XDG_CONFIG_HOME="$scratch/config" "$root/bin/glomix" "$root/share/glomix/games/demo" \
  2>"$scratch/window.log" >/dev/null &
window=$!
for _ in $(seq 200); do grep -q 'first frame at' "$scratch/window.log" && break; sleep 0.1; done
kill -KILL "$window" 2>/dev/null || true
wait "$window" 2>/dev/null || true
window=
grep -q 'first frame at' "$scratch/window.log" || { cat "$scratch/window.log" >&2; fail "the installed window showed no frame"; }
# Nothing the test started outlives it.
installed=$(readlink -f "$root/bin/glomix")
for exe in /proc/[0-9]*/exe; do
  [ "$(readlink "$exe" 2>/dev/null)" != "$installed" ] || fail "the installed program is still running (${exe%/exe})"
done
"$root/bin/gmz" lint "$root/share/glomix/games/demo" >"$scratch/lint.txt" || { cat "$scratch/lint.txt"; fail "lint"; }
echo "package_test: $(basename "$deb") installs and plays"
