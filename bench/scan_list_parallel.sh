#!/usr/bin/env bash
# `ferntrace-cli scan-list` one website at a time against several at once, over loopback sites
# that each answer every request late, as distant servers do. Each site is its own host
# (127.0.0.1, 127.0.0.2, ...). Prints both times, their ratio, whether both runs stored the same
# rows, and the peak memory of a run with the most websites at once.
#
# usage: bench/scan_list_parallel.sh [BUILD_DIR] [SITES] [DELAY_MS] [JOBS]   (defaults: build 24 100 8)
set -euo pipefail

build_dir=${1:-build}
site_count=${2:-24}
delay_ms=${3:-100}
jobs=${4:-8}
most_jobs=32
cli="$build_dir/src/cli/ferntrace-cli"
[[ -x "$cli" ]] || { echo "build ferntrace-cli first: $cli not found" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One threaded server per site, all on the same port of their own loopback address; every answer
# waits DELAY_MS first. A home page links to a contact and an about page; other paths are 404.
cat >"$work/sites.py" <<'PY'
import http.server, socket, sys, threading, time

count, delay = int(sys.argv[1]), int(sys.argv[2]) / 1000.0
filler = "<p>We plan, build and maintain projects of every size for customers near and far.</p>" * 40

def pages(n):
    return {
        "/": f"<html><body><a href='/contact'>Contact</a> <a href='/about'>About us</a>{filler}"
             f"<a href='https://www.facebook.com/site{n}'>Facebook</a> info@site{n}.test</body></html>",
        "/contact": f"<html><body><h1>Contact</h1>{filler}<p>sales@site{n}.test, +44 20 7946 {1000 + n}</p></body></html>",
        "/about": f"<html><body><h1>About us</h1>{filler}</body></html>",
    }

def handler_for(n):
    site = pages(n)
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        def do_GET(self):
            time.sleep(delay)
            body = site.get(self.path.split("?")[0])
            status = 200 if body is not None else 404
            data = (body or "not found").encode()
            self.send_response(status)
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
servers = []
for n in range(count):
    server = http.server.ThreadingHTTPServer((f"127.0.0.{n + 1}", port), handler_for(n))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    servers.append(server)
print(port, flush=True)
threading.Event().wait()
PY
python3 -u "$work/sites.py" "$site_count" "$delay_ms" >"$work/port" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
  port=$(head -n 1 "$work/port")
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "${port:-}" ]] || { echo "the site servers did not start: $(cat "$work/server.log")" >&2; exit 1; }
for n in $(seq "$site_count"); do echo "http://127.0.0.$n:$port/"; done >"$work/sites.txt"

# Runs the list with the given number of jobs; prints "seconds peak_kib".
run() {
  local jobs=$1 db="$work/leads-$1.db"
  rm -f "$db"
  /usr/bin/time -v -o "$work/time-$jobs.txt" "$cli" scan-list "$work/sites.txt" --jobs "$jobs" --db "$db" \
    >"$work/rows-$jobs.jsonl" 2>"$work/err-$jobs.txt"
  local rows
  rows=$(wc -l <"$work/rows-$jobs.jsonl")
  [[ "$rows" -eq "$site_count" ]] || { echo "--jobs $jobs printed $rows rows, not $site_count" >&2; exit 1; }
  local seconds peak
  seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time-$jobs.txt" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time-$jobs.txt")
  echo "$seconds $peak"
}

stored_rows() {
  sqlite3 "$work/leads-$1.db" \
    "SELECT website, email, phone, social_links, contact_page, status FROM website_scans ORDER BY website"
}

read -r serial_seconds serial_peak < <(run 1)
read -r parallel_seconds parallel_peak < <(run "$jobs")
read -r most_seconds most_peak < <(run "$most_jobs")

printf '%d sites, every answer %d ms late\n' "$site_count" "$delay_ms"
printf '%-10s %10s %14s\n' jobs seconds "peak RSS KiB"
printf '%-10s %10.2f %14d\n' 1 "$serial_seconds" "$serial_peak"
printf '%-10s %10.2f %14d\n' "$jobs" "$parallel_seconds" "$parallel_peak"
printf '%-10s %10.2f %14d\n' "$most_jobs" "$most_seconds" "$most_peak"
printf 'time with --jobs %d / one by one: %.3f\n' "$jobs" \
  "$(awk -v p="$parallel_seconds" -v s="$serial_seconds" 'BEGIN { print p / s }')"
for j in "$jobs" "$most_jobs"; do
  if [[ "$(stored_rows 1)" == "$(stored_rows "$j")" ]]; then
    echo "stored rows with --jobs $j: identical to one by one"
  else
    echo "stored rows with --jobs $j: DIFFERENT from one by one" >&2
    exit 1
  fi
done
