#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test. The browser tests that need a
# display get one from xvfb-run; the window tests run on Qt's offscreen platform. Then the unit
# tests again in a build without the window and with address and undefined-behaviour checks, and a
# short pass of every fuzz target over its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh -DFERNTRACE_WERROR=ON
(cd build && xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure --timeout 600 -j2)
FERNTRACE_BUILD_GUI=OFF bash scripts/test-sanitized.sh address,undefined -L unit -j2
bash scripts/fuzz.sh "${FERNTRACE_FUZZ_SECONDS:-20}"
