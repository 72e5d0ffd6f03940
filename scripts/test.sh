#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test. The browser tests that need a
# display get one from xvfb-run; the window tests run on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
cd build
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure --timeout 600 -j2
