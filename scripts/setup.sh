#!/usr/bin/env bash
# Installs every Debian package Ferntrace needs to build, run and test. Safe to run again.
set -euo pipefail
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
packages=(
  build-essential cmake pkg-config git ca-certificates python3
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins libqt6svg6
  libsqlite3-dev sqlite3 libpq-dev postgresql libcurl4-openssl-dev libgumbo-dev libpcre2-dev libicu-dev libidn-dev
  nlohmann-json3-dev libxlsxwriter-dev libzip-dev libpugixml-dev libxml2-dev libssl-dev openssl
  chromium fonts-dejavu-core
  dpkg-dev desktop-file-utils debootstrap
  libgtest-dev libgmock-dev libcpp-httplib-dev xvfb xauth x11-utils
  libbenchmark-dev hyperfine clang-format clang libclang-rt-14-dev
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
