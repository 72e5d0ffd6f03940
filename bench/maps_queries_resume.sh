#!/usr/bin/env bash
# A queries-file map run of QUERIES searches (default 30, four listings each) against a loopback
# stand-in of the map service, with --headless --fast --no-enrich, SIGKILLed KILLS times (default
# 3) at random moments and resumed each time, then finished with --resume. Checks that every
# query is done once, every listing stored once, that no search was asked more often than the
# kills allow (the one in hand at each kill is searched again), that no browser outlived its
# killed run, and the file's integrity; prints the time in all.
#
# usage: bench/maps_queries_resume.sh [BUILD_DIR] [QUERIES] [KILLS]   (defaults: build 30 3)
set -euo pipefail

build_dir=${1:-build}
queries=${2:-30}
kills=${3:-3}
listings=4
cli="$build_dir/src/cli/ferntrace-cli"
service="$build_dir/bench/map_queries_service"
for program in "$cli" "$service"; do
  [[ -x "$program" ]] || { echo "build it first: $program not found" >&2; exit 1; }
done

work=$(mktemp -d)
service_pid=""
cli_pid=""
cleanup() {
  [[ -n "$cli_pid" ]] && kill -9 "$cli_pid" 2>/dev/null || true
  exec 3>&- || true
  [[ -n "$service_pid" ]] && wait "$service_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The service serves until its standard input closes.
mkfifo "$work/service-in"
"$service" "$queries" "$listings" <"$work/service-in" >"$work/service-out" &
service_pid=$!
exec 3>"$work/service-in"
for _ in $(seq 100); do
  [[ -s "$work/service-out" ]] && break
  sleep 0.05
done
origin=$(sed -n 1p "$work/service-out")
for query in $(seq "$queries"); do printf 'shop\tTown%d\n' "$query"; done >"$work/queries.txt"
db="$work/leads.db"
maps=("$cli" maps --queries "$work/queries.txt" --max "$listings" --headless --fast --no-enrich --maps-origin "$origin"
  --db "$db")

sql() { python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchone()[0])' "$db" "$1"; }
browsers_left=0
start=$(date +%s.%N)
for kill_number in $(seq "$kills"); do
  if [[ "$kill_number" -eq 1 ]]; then
    "${maps[@]}" >>"$work/leads.jsonl" 2>>"$work/err.txt" &
  else
    "${maps[@]}" --resume >>"$work/leads.jsonl" 2>>"$work/err.txt" &
  fi
  cli_pid=$!
  sleep "$(awk -v seed="$RANDOM" 'BEGIN { srand(seed); printf "%.2f", 1 + rand() * 3 }')"
  browser=$(pgrep -P "$cli_pid" | head -n 1 || true)
  kill -9 "$cli_pid" 2>/dev/null || true
  wait "$cli_pid" 2>/dev/null || true
  cli_pid=""
  # The browser goes with the run that started it; a zombie waiting for its new parent is gone.
  sleep 1
  if [[ -n "$browser" ]] && [[ -r "/proc/$browser/stat" ]] && ! awk '{ exit $3 == "Z" ? 0 : 1 }' "/proc/$browser/stat"; then
    echo "left behind: $(tr '\0' ' ' <"/proc/$browser/cmdline" | cut -c1-120)"
    browsers_left=$((browsers_left + 1))
  fi
  echo "kill $kill_number: $(sql "SELECT COUNT(*) FROM job_items WHERE state = 'done'") queries done"
done
"${maps[@]}" --resume >>"$work/leads.jsonl" 2>>"$work/err.txt"
end=$(date +%s.%N)
exec 3>&-
wait "$service_pid" 2>/dev/null || true
service_pid=""

done_once=$(sql "SELECT COUNT(*) FROM job_items WHERE state = 'done' AND attempts = 1")
leads=$(sql "SELECT COUNT(*) FROM leads")
distinct=$(sql "SELECT COUNT(DISTINCT maps_url) FROM leads")
integrity=$(sql "PRAGMA integrity_check")
searched_again=$(awk '$1 == "searched" { extra += $2 - 1 } END { print extra + 0 }' "$work/service-out")

printf '%d queries of %d listings, killed %d times: %.1f s in all\n' "$queries" "$listings" "$kills" \
  "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
echo "queries done on their first try: $done_once, leads stored: $leads ($distinct distinct)"
echo "searches asked again: $searched_again (at most $kills allowed), browsers left behind: $browsers_left"
echo "integrity check: $integrity"
[[ "$done_once" -eq "$queries" && "$leads" -eq $((queries * listings)) && "$distinct" -eq "$leads" ]] ||
  { echo "FAILED: not every query was done once with every lead stored once" >&2; exit 1; }
[[ "$searched_again" -le "$kills" ]] || { echo "FAILED: more searches asked again than kills" >&2; exit 1; }
[[ "$browsers_left" -eq 0 ]] || { echo "FAILED: a killed run left its browser behind" >&2; exit 1; }
[[ "$integrity" == "ok" ]] || { echo "FAILED: the store is damaged" >&2; exit 1; }
echo "ok"
