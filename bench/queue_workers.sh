#!/usr/bin/env bash
# Workers sharing one queue on a PostgreSQL server of its own (a socket in a temporary folder),
# over loopback sites that answer every request late, each site its own host (127.0.x.y):
#  1. WORKERS worker processes with --jobs JOBS each against one `scan-list --jobs 32` on SQLite,
#     total times, and both stored every site once;
#  2. the same queue with two workers SIGKILLed mid-run and one started in their place: every item
#     done exactly once, every result stored and printed once, the items fetched again;
#  3. the queue's claim rate with 32 workers and no network wait (queue_claim_rate), on
#     PostgreSQL and on SQLite.
# Everything it starts is stopped and removed on exit.
#
# usage: bench/queue_workers.sh [BUILD_DIR] [SITES] [DELAY_MS] [WORKERS] [JOBS]
#        (defaults: build 2000 100 4 8)
set -euo pipefail

build_dir=${1:-build}
site_count=${2:-2000}
delay_ms=${3:-100}
workers=${4:-4}
jobs=${5:-8}
cli="$build_dir/src/cli/ferntrace-cli"
claim_rate="$build_dir/bench/queue_claim_rate"
pg_bin=/usr/lib/postgresql/15/bin
for program in "$cli" "$claim_rate" "$pg_bin/postgres"; do
  [[ -x "$program" ]] || { echo "missing $program: build ferntrace-cli and queue_claim_rate, install postgresql" >&2; exit 1; }
done

work=$(mktemp -d)
chmod 755 "$work"
server_pid=""
pg_started=""
as_server_user() {
  if [[ $EUID -eq 0 ]]; then setpriv --reuid postgres --regid postgres --init-groups "$@"; else "$@"; fi
}
cleanup() {
  jobs -p | xargs -r kill -9 2>/dev/null || true
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  [[ -n "$pg_started" ]] && as_server_user "$pg_bin/pg_ctl" -D "$work/pg/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server: trusted logins over its socket only, nothing on the network.
mkdir "$work/pg"
[[ $EUID -eq 0 ]] && chown postgres:postgres "$work/pg"
as_server_user "$pg_bin/initdb" --no-sync --no-locale -E UTF8 -U postgres -A trust -D "$work/pg/data" >"$work/initdb.log"
pg_port=$((20000 + RANDOM % 20000))
as_server_user "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w \
  -o "-k $work/pg -p $pg_port -c listen_addresses= -c max_connections=300" start >/dev/null
pg_started=1
sql() { "$pg_bin/psql" -h "$work/pg" -p "$pg_port" -U postgres -d "$1" -Atqc "$2"; }
new_database() { sql postgres "CREATE DATABASE $1" && echo "postgresql://postgres@/$1?host=$work/pg&port=$pg_port"; }

# The sites: one listening socket per address, all in one event loop; every answer waits DELAY_MS.
cat >"$work/sites.py" <<'PY'
import asyncio, socket, sys

count, delay = int(sys.argv[1]), int(sys.argv[2]) / 1000.0

def address(n):
    return f"127.0.{1 + n // 250}.{1 + n % 250}"

async def serve(reader, writer):
    try:
        while True:
            request = await reader.readuntil(b"\r\n\r\n")
            path = request.split(b" ", 2)[1].decode()
            host = writer.get_extra_info("sockname")[0]
            await asyncio.sleep(delay)
            if path == "/":
                status, body = "200 OK", f"<html><body><p>Write to desk@{host}.test</p></body></html>"
            else:
                status, body = "404 Not Found", "not found"
            data = body.encode()
            writer.write(f"HTTP/1.1 {status}\r\nContent-Type: text/html; charset=utf-8\r\n"
                         f"Content-Length: {len(data)}\r\n\r\n".encode() + data)
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError, IndexError):
        pass
    finally:
        writer.close()

async def main():
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    for n in range(count):
        await asyncio.start_server(serve, address(n), port, backlog=64)
    print(port, flush=True)
    await asyncio.Event().wait()

asyncio.run(main())
PY
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"
python3 -u "$work/sites.py" "$site_count" "$delay_ms" >"$work/port" 2>"$work/sites.log" &
server_pid=$!
for _ in $(seq 300); do
  port=$(head -n 1 "$work/port")
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "${port:-}" ]] || { echo "the sites did not start: $(cat "$work/sites.log")" >&2; exit 1; }
for n in $(seq 0 $((site_count - 1))); do echo "http://127.0.$((1 + n / 250)).$((1 + n % 250)):$port/"; done >"$work/sites.txt"

seconds_since() { echo "$(date +%s.%N) - $1" | bc; }

echo "== $workers workers with --jobs $jobs over $site_count sites answering in $delay_ms ms, on PostgreSQL"
url=$(new_database shared)
"$cli" enqueue scan-list "$work/sites.txt" --db "$url" >/dev/null 2>"$work/enqueue.err"
start=$(date +%s.%N)
pids=()
for w in $(seq "$workers"); do
  "$cli" worker --db "$url" --jobs "$jobs" --until-empty >"$work/shared.$w.out" 2>"$work/shared.$w.err" &
  pids+=($!)
done
wait "${pids[@]}"
shared_seconds=$(seconds_since "$start")
echo "time: $shared_seconds s"
echo "rows printed: $(cat "$work"/shared.*.out | wc -l), distinct: $(cat "$work"/shared.*.out | sort -u | wc -l)"
echo "stored: $(sql shared 'SELECT COUNT(*) FROM website_scans'), items done: $(sql shared "SELECT COUNT(*) FROM job_items WHERE state = 'done'")"

echo "== one scan-list --jobs 32 on SQLite"
start=$(date +%s.%N)
"$cli" scan-list "$work/sites.txt" --jobs 32 --db "$work/local.db" >"$work/local.out" 2>"$work/local.err"
local_seconds=$(seconds_since "$start")
echo "time: $local_seconds s"
echo "rows printed: $(wc -l <"$work/local.out")"
echo "ratio (workers / scan-list): $(echo "scale=2; $shared_seconds / $local_seconds" | bc)"

echo "== two of $workers workers SIGKILLed mid-run, one started in their place (--lease-seconds 10)"
url=$(new_database killed)
"$cli" enqueue scan-list "$work/sites.txt" --db "$url" >/dev/null 2>>"$work/enqueue.err"
pids=()
for w in $(seq "$workers"); do
  "$cli" worker --db "$url" --jobs "$jobs" --until-empty --lease-seconds 10 >"$work/killed.$w.out" 2>"$work/killed.$w.err" &
  pids+=($!)
done
until [[ $(cat "$work"/killed.*.out | wc -l) -ge $((site_count / 3)) ]]; do sleep 0.2; done
kill -9 "${pids[0]}" "${pids[1]}"
"$cli" worker --db "$url" --jobs "$jobs" --until-empty --lease-seconds 10 >"$work/killed.restarted.out" 2>"$work/killed.restarted.err" &
pids+=($!)
wait "${pids[@]:2}"
echo "rows printed: $(cat "$work"/killed.*.out | wc -l), distinct: $(cat "$work"/killed.*.out | sort -u | wc -l)"
echo "stored: $(sql killed 'SELECT COUNT(*) FROM website_scans'), distinct websites: $(sql killed 'SELECT COUNT(DISTINCT website) FROM website_scans')"
echo "items done: $(sql killed "SELECT COUNT(*) FROM job_items WHERE state = 'done'"), tried twice (in hand at a kill): $(sql killed 'SELECT COUNT(*) FROM job_items WHERE attempts = 2'), not done once: $(sql killed "SELECT COUNT(*) FROM job_items WHERE state <> 'done'")"

echo "== claim rate, 32 workers, no network wait"
"$claim_rate" "$(new_database claims)" 5000 32
"$claim_rate" "$work/claims.db" 5000 32
