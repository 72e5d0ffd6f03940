#!/usr/bin/env bash
# An area run over a loopback stand-in of the map service holding BUSINESSES businesses (default
# 1000) over the view it picks for "plumber Springfield": `ferntrace-cli maps plumber Springfield
# --cover --headless --fast --no-enrich`, twice over one store. Prints the cells searched (and how
# many of them were split), the listings found and saved, the time of the first run, and the
# fewest cells any plan could do with: no cell under the service's limit of 120 holds more than
# 119, so no plan has fewer than BUSINESSES / 119 cells. The second run must save nothing.
#
# usage: bench/maps_area_cover.sh [BUILD_DIR] [BUSINESSES]   (defaults: build 1000)
set -euo pipefail

build_dir=${1:-build}
businesses=${2:-1000}
cli="$build_dir/src/cli/ferntrace-cli"
service="$build_dir/bench/map_area_service"
for program in "$cli" "$service"; do
  [[ -x "$program" ]] || { echo "build it first: $program not found" >&2; exit 1; }
done

work=$(mktemp -d)
service_pid=""
cleanup() {
  exec 3>&- || true
  [[ -n "$service_pid" ]] && wait "$service_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The service serves until its standard input closes.
mkfifo "$work/service-in"
"$service" "$businesses" <"$work/service-in" >"$work/service-out" &
service_pid=$!
exec 3>"$work/service-in"
for _ in $(seq 100); do
  [[ $(wc -l <"$work/service-out") -ge 2 ]] && break
  sleep 0.05
done
origin=$(sed -n 1p "$work/service-out")
fewest=$(sed -n 's/^fewest cells: //p' "$work/service-out")

run() {
  "$cli" maps plumber Springfield --cover --headless --fast --no-enrich --maps-origin "$origin" \
    --db "$work/leads.db" >"$work/$1.out" 2>"$work/$1.err"
}

start=$(date +%s.%N)
run first
seconds=$(echo "$(date +%s.%N) - $start" | bc)
run second

cells=$(grep -cE '^Cell [0-9]+/[0-9]+ \(' "$work/first.err" || true)
splits=$(grep -c 'split into 4 cells' "$work/first.err" || true)
found=$(sed -n 's/^Opening \([0-9]*\) business detail pages\.\.\.$/\1/p' "$work/first.err")
saved=$(wc -l <"$work/first.out")
again=$(wc -l <"$work/second.out")
printf 'businesses:              %s\n' "$businesses"
printf 'cells searched:          %s (%s split, %s searched once)\n' "$cells" "$splits" "$((cells - splits))"
printf 'fewest cells possible:   %s\n' "$fewest"
printf 'listings found:          %s\n' "$found"
printf 'leads saved:             %s (second run: %s)\n' "$saved" "$again"
printf 'time of the first run:   %.1f s\n' "$seconds"
printf 'last line:               %s\n' "$(tail -1 "$work/first.err")"
[[ "$saved" -eq "$businesses" && "$again" -eq 0 ]] || { echo "not every business was saved exactly once" >&2; exit 1; }
