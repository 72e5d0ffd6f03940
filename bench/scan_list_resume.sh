#!/usr/bin/env bash
# A `ferntrace-cli scan-list --jobs 16` over loopback sites, killed with SIGKILL at three random
# moments and resumed after each, then finished with `scan-list --resume`. Each site is its own
# host (127.0.x.y) and every request is counted at the servers. Prints whether every item was done
# exactly once with its row stored, the file's integrity check, and how many home pages were
# fetched again against the most a kill may cost (the sites in flight: JOBS per kill).
#
# usage: bench/scan_list_resume.sh [BUILD_DIR] [SITES] [DELAY_MS] [JOBS]   (defaults: build 1000 20 16)
set -euo pipefail

build_dir=${1:-build}
site_count=${2:-1000}
delay_ms=${3:-20}
jobs=${4:-16}
kills=3
cli="$build_dir/src/cli/ferntrace-cli"
[[ -x "$cli" ]] || { echo "build ferntrace-cli first: $cli not found" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "this script needs the sqlite3 shell" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
cli_pid=""
cleanup() {
  [[ -n "$cli_pid" ]] && kill -9 "$cli_pid" 2>/dev/null || true
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One threaded server per site on its own loopback address, all on one port; every answer waits
# DELAY_MS. A home page links to a contact page; other paths are 404. Each request's host and path
# go to the log, one line each.
cat >"$work/sites.py" <<'PY'
import http.server, socket, sys, threading, time

count, delay, log_path = int(sys.argv[1]), int(sys.argv[2]) / 1000.0, sys.argv[3]
log_lock = threading.Lock()
log = open(log_path, "a", buffering=1)

def address(n):
    return f"127.0.{n // 250}.{n % 250 + 1}"

def handler_for(n):
    site = {
        "/": f"<html><body><a href='/contact'>Contact</a> info@site{n}.test</body></html>",
        "/contact": f"<html><body><p>sales@site{n}.test, +44 20 7946 {1000 + n % 9000}</p></body></html>",
    }
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        def do_GET(self):
            path = self.path.split("?")[0]
            with log_lock:
                log.write(f"{address(n)} {path}\n")
            time.sleep(delay)
            body = site.get(path)
            data = (body or "not found").encode()
            self.send_response(200 if body is not None else 404)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        def log_message(self, *args):
            pass
    return Handler

probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
for n in range(count):
    server = http.server.ThreadingHTTPServer((address(n), port), handler_for(n))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
print(port, flush=True)
threading.Event().wait()
PY
python3 -u "$work/sites.py" "$site_count" "$delay_ms" "$work/requests.log" >"$work/port" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 1200); do
  port=$(head -n 1 "$work/port")
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "${port:-}" ]] || { echo "the site servers did not start: $(cat "$work/server.log")" >&2; exit 1; }
for n in $(seq 0 $((site_count - 1))); do echo "http://127.0.$((n / 250)).$((n % 250 + 1)):$port/"; done >"$work/sites.txt"
db="$work/leads.db"

start=$(date +%s.%N)
for kill_number in $(seq "$kills"); do
  if [[ "$kill_number" -eq 1 ]]; then
    "$cli" scan-list "$work/sites.txt" --jobs "$jobs" --db "$db" >>"$work/rows.jsonl" 2>>"$work/err.txt" &
  else
    "$cli" resume 1 --db "$db" >>"$work/rows.jsonl" 2>>"$work/err.txt" &
  fi
  cli_pid=$!
  # A random moment within the first few seconds of each part of the run.
  sleep "$(awk -v seed="$RANDOM" 'BEGIN { srand(seed); printf "%.2f", 0.5 + rand() * 3 }')"
  kill -9 "$cli_pid" 2>/dev/null || true
  wait "$cli_pid" 2>/dev/null || true
  cli_pid=""
  echo "kill $kill_number: $(sqlite3 "$db" "SELECT COUNT(*) FROM job_items WHERE state = 'done'") items done"
done
"$cli" scan-list "$work/sites.txt" --resume --db "$db" >>"$work/rows.jsonl" 2>>"$work/err.txt"
end=$(date +%s.%N)

done_items=$(sqlite3 "$db" "SELECT COUNT(*) FROM job_items WHERE state = 'done'")
done_once=$(sqlite3 "$db" "SELECT COUNT(*) FROM job_items WHERE state = 'done' AND attempts = 1")
stored=$(sqlite3 "$db" "SELECT COUNT(DISTINCT website) FROM website_scans WHERE email <> ''")
integrity=$(sqlite3 "$db" "PRAGMA integrity_check")
fetched_again=$(awk '$2 == "/" { seen[$1]++ } END { extra = 0; for (h in seen) extra += seen[h] - 1; print extra }' \
  "$work/requests.log")
homes=$(awk '$2 == "/" { seen[$1] = 1 } END { print length(seen) }' "$work/requests.log")

printf '%d sites, --jobs %d, every answer %d ms late, killed %d times: %.1f s in all\n' \
  "$site_count" "$jobs" "$delay_ms" "$kills" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
echo "items done: $done_items (done on their first try: $done_once), rows stored: $stored"
echo "integrity check: $integrity"
echo "home pages fetched: $homes sites, $fetched_again fetched again (at most $((kills * jobs)) allowed)"
[[ "$done_items" -eq "$site_count" && "$done_once" -eq "$site_count" && "$stored" -eq "$site_count" ]] ||
  { echo "FAILED: not every site was done exactly once with its row" >&2; exit 1; }
[[ "$integrity" == "ok" ]] || { echo "FAILED: the store is damaged" >&2; exit 1; }
[[ "$fetched_again" -le $((kills * jobs)) ]] || { echo "FAILED: more sites fetched again than were in flight" >&2; exit 1; }
echo "ok"
