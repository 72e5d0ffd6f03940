#!/usr/bin/env bash
# Opens the real window under a virtual display with a small demo store and saves pictures of it
# to docs/: screenshot.png as it opens, and one picture of each tab while its job runs
# (maps-running.png, website-running.png, directory-running.png) showing the disabled buttons
# and the focused Stop button. The running jobs talk only to a silent port on 127.0.0.1.
# Builds the picture-taking programs first when needed.
# FERNTRACE_BUILD_DIR picks the build folder (default: build/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FERNTRACE_BUILD_DIR:-$root/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j2 --target window_startup window_screenshots

demo="$(mktemp -d)"
trap 'rm -rf "$demo"' EXIT
mkdir -p "$root/docs"
xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb \
  "$build/bench/window/window_startup" --rows 14 --dir "$demo" --screenshot "$root/docs/screenshot.png"
echo "Saved $root/docs/screenshot.png"
xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb \
  "$build/bench/window/window_screenshots" "$root/docs"
