#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 root (debootstrap from this machine's apt
# mirror) and checks it there as an ordinary user: both programs print their version, the CLI
# normalises an address, the window starts under Xvfb and creates its store with its four tables
# in ~/.local/share/ferntrace/, and the menu entry, icons, manual page and bash completion are in
# place. Needs root. Usage: scripts/check-package.sh [build/ferntrace_VERSION_amd64.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

fail() { echo "check-package: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap and chroot need it), e.g. with sudo."
command -v debootstrap >/dev/null || fail "debootstrap is missing: run scripts/setup.sh first."

package=${1:-$(ls build/ferntrace_*_amd64.deb 2>/dev/null | sort -V | tail -n 1)}
[ -f "$package" ] || fail "no package found: run scripts/package.sh first, or name the .deb."
version=$(dpkg-deb -f "$package" Version)

# The first Debian mirror this machine's apt uses (deb822 or one-line sources).
mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '$1 == "URIs:" { print $2; exit }')
[ -n "$mirror" ] || mirror=$(grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list | awk '{ print $2; exit }')
[ -n "$mirror" ] || fail "no apt mirror found in /etc/apt/sources.list*."

root=$(mktemp -d /var/tmp/ferntrace-check-root.XXXXXX)
chmod 755 "$root"  # the root of the file system, as the user sees it
cleanup() {
  for mount_point in dev/pts dev/shm dev sys proc; do
    mountpoint -q "$root/$mount_point" && umount -l "$root/$mount_point"
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "== debootstrap bookworm from $mirror into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -n 20 "$root.debootstrap.log" >&2; fail "debootstrap failed (log above)."; }
rm -f "$root.debootstrap.log"
# The same suites as this machine, security and updates included.
rm -f "$root/etc/apt/sources.list"
cp -a /etc/apt/sources.list.d/. "$root/etc/apt/sources.list.d/"
[ -s /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs tmpfs "$root/dev/shm"

cp "$package" "$root/tmp/"
cp packaging/test_bash_completion.sh "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "== apt-get install ./$(basename "$package") (no recommended packages: Depends must suffice)"
in_root apt-get -o APT::Sandbox::User=root update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get -o APT::Sandbox::User=root install -y -qq --no-install-recommends \
  "/tmp/$(basename "$package")" xvfb xauth sqlite3 desktop-file-utils man-db >/dev/null
in_root useradd --create-home --shell /bin/bash fern

as_user() { chroot --userspec=fern:fern "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/fern LANG=C.UTF-8 "$@"; }
check() {
  local what=$1 wanted=$2 got=$3
  [ "$got" = "$wanted" ] || fail "$what: expected \"$wanted\", got \"$got\""
  echo "ok   $what"
}

check "ferntrace-cli normalize-url example.com" "https://example.com/" "$(as_user ferntrace-cli normalize-url example.com)"
check "ferntrace-cli --version" "ferntrace-cli $version" "$(as_user ferntrace-cli --version)"
check "ferntrace --version" "ferntrace $version" "$(as_user ferntrace --version)"

# The window: started under Xvfb, it must create the store in the user's data home.
store=/home/fern/.local/share/ferntrace/leads.db
# In a session of its own, so the window, Xvfb and any browser end together.
setsid chroot --userspec=fern:fern "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/fern LANG=C.UTF-8 \
  sh -c 'cd && exec xvfb-run -a timeout 120 ferntrace >/tmp/ferntrace-window.log 2>&1' &
window=$!
tables=""
for _ in $(seq 1 120); do
  tables=$(in_root sqlite3 "$store" "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\_%' ESCAPE '\' ORDER BY name)" 2>/dev/null || true)
  [ "$tables" = "directory_leads leads runs website_scans" ] && break
  sleep 1
done
kill -- "-$window" 2>/dev/null || true
wait "$window" 2>/dev/null || true
[ -n "$tables" ] || { cat "$root/tmp/ferntrace-window.log" >&2 || true; }
check "the window's store $store" "directory_leads leads runs website_scans" "$tables"
check "exports folder beside the store" "yes" "$([ -d "$root/home/fern/.local/share/ferntrace/exports" ] && echo yes || echo no)"
check "no data under /usr/bin" "no" "$([ -e "$root/usr/bin/data" ] && echo yes || echo no)"

# root may write to /usr/bin, yet its store belongs in its own data home as well.
# An export with nothing stored only looks for the store (and says there is nothing to export).
in_root ferntrace-cli export --table leads --format csv >/dev/null 2>&1 || true
check "root's data home in use" "yes" "$([ -d "$root/root/.local/share/ferntrace" ] && echo yes || echo no)"
check "still no data under /usr/bin" "no" "$([ -e "$root/usr/bin/data" ] || [ -e "$root/usr/bin/exports" ] && echo yes || echo no)"

check "desktop-file-validate" "" "$(in_root desktop-file-validate /usr/share/applications/ferntrace.desktop 2>&1)"
for icon in scalable/apps/ferntrace.svg 16x16/apps/ferntrace.png 48x48/apps/ferntrace.png 256x256/apps/ferntrace.png; do
  check "icon $icon" "yes" "$([ -s "$root/usr/share/icons/hicolor/$icon" ] && echo yes || echo no)"
done
check "man page names the exit statuses" "yes" \
  "$(as_user man -P cat ferntrace-cli 2>/dev/null | grep -q 'EXIT STATUS' && echo yes || echo no)"
check "bash completion" "" \
  "$(as_user bash /tmp/test_bash_completion.sh /usr/share/bash-completion/completions/ferntrace-cli /usr/bin 2>&1)"

echo "Depends: $(dpkg-deb -f "$package" Depends)"
echo "All checks passed in $((SECONDS - started)) s."
