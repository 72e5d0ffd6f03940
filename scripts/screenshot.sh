#!/usr/bin/env bash
# Opens the real window under a virtual display with a small demo store and saves a picture of it
# to docs/screenshot.png. Builds the picture-taking program first when needed.
# FERNTRACE_BUILD_DIR picks the build folder (default: build/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FERNTRACE_BUILD_DIR:-$root/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j2 --target window_startup

demo="$(mktemp -d)"
trap 'rm -rf "$demo"' EXIT
mkdir -p "$root/docs"
xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb \
  "$build/bench/window/window_startup" --rows 14 --dir "$demo" --screenshot "$root/docs/screenshot.png"
echo "Saved $root/docs/screenshot.png"
