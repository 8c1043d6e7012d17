#!/usr/bin/env bash
# What Qt alone costs on this machine: an empty Qt window with a menu bar, like the game's window
# without the game, timed from launch to its first paint, on a virtual X display and on Qt's
# offscreen platform. Printed and never checked; the floor beside the figures of
# scripts/measure.sh and scripts/measure-window.sh. Run by hand:
#   scripts/measure-qt-floor.sh [RUNS]
# Needs g++, Qt 6's development files and Xvfb (scripts/install-deps.sh installs them).
set -euo pipefail
runs=${1:-5}
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

cat >"$work/floor.cpp" <<'PROGRAM'
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <cstdio>
struct Stage : QWidget {
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Qt::black);
    static bool once = false;
    if (!once) std::fprintf(stderr, "first paint\n"), std::fflush(stderr), once = true;
  }
};
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.menuBar()->addMenu("File")->addAction("Quit");
  window.menuBar()->addMenu("View");
  window.setCentralWidget(new Stage);
  window.resize(800, 624);
  window.show();
  return app.exec();
}
PROGRAM
# shellcheck disable=SC2046
g++ -O2 -fPIC "$work/floor.cpp" -o "$work/floor" $(pkg-config --cflags --libs Qt6Widgets)

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"

for platform in xcb offscreen; do
  times=()
  for _ in $(seq "$runs"); do
    : >"$work/stderr"
    start=$(now_ms)
    QT_QPA_PLATFORM=$platform "$work/floor" 2>"$work/stderr" &
    pid=$!
    until grep -q "first paint" "$work/stderr"; do
      kill -0 "$pid" 2>/dev/null || { echo "the empty window ended before its first paint:"; cat "$work/stderr"; exit 1; }
      sleep 0.005
    done
    times+=("$(( $(now_ms) - start ))")
    kill "$pid"; wait "$pid" 2>/dev/null || true
  done
  echo "empty Qt window ($platform): launch to first paint ${times[*]} ms"
done
