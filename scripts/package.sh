#!/usr/bin/env bash
# Builds build/ferntrace_<version>_amd64.deb: both programs for /usr with the menu entry, icons,
# manual page and bash completion. The package is built in build/package/, apart from build/.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v dpkg-shlibdeps >/dev/null || { echo "dpkg-shlibdeps is missing: run scripts/setup.sh first." >&2; exit 1; }
cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DFERNTRACE_SYSTEM_INSTALL=ON \
  -DFERNTRACE_BUILD_TESTS=OFF -DFERNTRACE_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr "$@"
cmake --build build/package -j"$(nproc)"
rm -f build/package/ferntrace_*.deb
(cd build/package && cpack -G DEB)
package=$(ls build/package/ferntrace_*.deb)
mv "$package" build/
echo "build/$(basename "$package")"
