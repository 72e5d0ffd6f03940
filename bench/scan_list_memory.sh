#!/usr/bin/env bash
# Throughput and peak memory of `ferntrace-cli scan-list` over growing lists of loopback sites.
# Peak memory must stay flat as the list grows: rows are saved and printed as they arrive.
#
# usage: bench/scan_list_memory.sh [BUILD_DIR] [SIZES...]     (defaults: build, 50 100 200)
set -euo pipefail

build_dir=${1:-build}
shift || true
sizes=("${@:-50 100 200}")
read -r -a sizes <<<"${sizes[*]}"
cli="$build_dir/src/cli/ferntrace-cli"
[[ -x "$cli" ]] || { echo "build ferntrace-cli first: $cli not found" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One small business site: a home page linking to a contact and an about page.
site="$work/site"
mkdir -p "$site/contact" "$site/about"
filler=$(printf '<p>We plan, build and maintain projects of every size for customers near and far.</p>%.0s' {1..60})
cat >"$site/index.html" <<HTML
<!doctype html><html><body><nav><a href="/contact/">Contact</a> <a href="/about/">About us</a></nav>
$filler<footer><a href="https://www.facebook.com/site">Facebook</a> info@site.test</footer></body></html>
HTML
cat >"$site/contact/index.html" <<HTML
<!doctype html><html><body><h1>Contact</h1>$filler<p>sales@site.test, +44 20 7946 0123</p></body></html>
HTML
cat >"$site/about/index.html" <<HTML
<!doctype html><html><body><h1>About us</h1>$filler</body></html>
HTML

python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$site" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log" | head -n 1)
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "${port:-}" ]] || { echo "the fixture server did not start" >&2; exit 1; }

printf '%8s %10s %12s %14s\n' sites seconds sites/s "peak RSS KiB"
for count in "${sizes[@]}"; do
  list="$work/list-$count.txt"
  : >"$list"
  for i in $(seq "$count"); do echo "http://127.0.0.1:$port/?site=$i" >>"$list"; done
  rm -f "$work/leads.db"
  /usr/bin/time -v -o "$work/time-$count.txt" "$cli" scan-list "$list" --db "$work/leads.db" >"$work/rows-$count.jsonl" 2>/dev/null
  rows=$(wc -l <"$work/rows-$count.jsonl")
  [[ "$rows" -eq "$count" ]] || { echo "expected $count rows, got $rows" >&2; exit 1; }
  seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time-$count.txt" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time-$count.txt")
  printf '%8d %10.2f %12.1f %14d\n' "$count" "$seconds" "$(awk -v n="$count" -v s="$seconds" 'BEGIN { print n / s }')" "$peak"
done
