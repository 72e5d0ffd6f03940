#!/usr/bin/env bash
# Installs what is needed, builds Ferntrace and starts the desktop application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec build/src/app/ferntrace "$@"
