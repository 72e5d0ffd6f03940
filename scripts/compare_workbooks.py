#!/usr/bin/env python3
"""Compares `ferntrace-cli read-websites` with a reference reader over a corpus of real workbooks.

The corpus folder holds the workbooks in files/ (and inputs that once broke a reader in crashes/)
and reference.jsonl, one JSON object per file: "file", "bytes", "opens" (whether the mainstream
reader for its kind opens it), "why" (how it failed when it does not) and "address_cells" (the
[cell, text] pairs of the first worksheet's text cells that hold an address).

For every file this runs the CLI once, bounded in time, and reports:
  - crashes and hangs (any exit other than 0 or 2, a signal, or the time limit);
  - files the reference opens that are refused here, apart from the refusals Ferntrace intends
    (the .xlsm extension, workbooks older than Excel 5.0, a CSV line wider than the first, a cell
    longer than a spreadsheet cell can be), and files read here that it cannot open;
  - refusals whose message does not say the kind the reference saw (a password);
  - address cells of a first worksheet holding an http:// or https:// address whose host the
    output lacks;
  - reads whose peak memory exceeds 64 MiB plus 20 times the file's size.
Exits 0 when every goal is met, 1 otherwise.

usage: python3 scripts/compare_workbooks.py CORPUS_DIR [--cli PATH] [--jobs N] [--timeout SECONDS]
"""
import argparse
import concurrent.futures
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

MEMORY_BASE = 64 << 20
MEMORY_PER_FILE_BYTE = 20
READ_GOAL = 0.99
ADDRESS = re.compile(r"https?://\S+", re.IGNORECASE)
PIECE_SEPARATORS = re.compile(r"[\r\n,;|]+")
HOST_LABEL = re.compile(r"^[a-z0-9]([a-z0-9-]*[a-z0-9])?$")
REFERENCE_TEXT_CUT = 300


def run(cli, path, timeout):
    """Runs read-websites on `path`: (outcome, exit code, stdout, stderr, peak RSS in bytes)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        child = subprocess.Popen([cli, "read-websites", path], stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + timeout
        hung = False
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                child.kill()
                hung = True
            time.sleep(0.005)
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        stdout = out.read().decode("utf-8", "replace")
        stderr = err.read().decode("utf-8", "replace")
    code = child.returncode
    if hung:
        outcome = "hang"
    elif code == 0:
        outcome = "read"
    elif code == 2:
        outcome = "refused"
    else:
        outcome = "crash"
    return outcome, code, stdout, stderr, usage.ru_maxrss * 1024


def refusal_kind(message):
    lower = message.lower()
    if "password" in lower:
        return "encrypted"
    if "excel 4.0 or earlier" in lower or "supported file types" in lower:
        return "unsupported"
    if "damaged" in lower or "never closed" in lower or " fields, but line " in lower:
        return "damaged"
    if "not an excel workbook" in lower or "not utf-8" in lower:
        return "foreign"
    if "more than" in lower:
        return "too large"
    if "no worksheet" in lower:
        return "no worksheet"
    return "other"


def reference_kind(why):
    lower = why.lower()
    if "encrypt" in lower or "password" in lower:
        return "encrypted"
    return "damaged or foreign"


def expected_hosts(text):
    """The hosts that the http:// and https:// addresses of a cell give, as the list reader takes
    them: one per piece between separators, pieces with an "@" passed over."""
    pieces = PIECE_SEPARATORS.split(text)
    if len(text) >= REFERENCE_TEXT_CUT:
        pieces = pieces[:-1]  # the reference cut the text; its last piece may be cut too
    hosts = []
    for piece in pieces:
        match = ADDRESS.search(piece)
        if not match or "@" in match.group(0):
            continue
        try:
            host = urllib.parse.urlsplit(match.group(0).rstrip("\"'<>()[]{}.,;")).hostname
        except ValueError:
            continue
        if not host:
            continue
        try:
            host = host.encode("idna").decode("ascii").lower()
        except UnicodeError:
            continue
        labels = host.rstrip(".").split(".")
        if host != "localhost" and (len(labels) < 2 or not all(HOST_LABEL.match(l) for l in labels)
                                    or labels[-1].isdigit()):
            continue  # not a host name the address normaliser accepts
        hosts.append(host.rstrip("."))
    return hosts


def output_hosts(stdout):
    hosts = set()
    for line in stdout.splitlines():
        host = urllib.parse.urlsplit(line).hostname
        if host:
            hosts.add(host.rstrip("."))
    return hosts


def is_intended_refusal(path, message):
    lower = message.lower()
    return (path.lower().endswith(".xlsm") or "excel 4.0 or earlier" in lower or " fields, but line " in lower or
            "more than a spreadsheet cell can" in lower)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("corpus")
    parser.add_argument("--cli", default=os.path.join(os.path.dirname(__file__), "..", "build", "src", "cli",
                                                       "ferntrace-cli"))
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=60)
    args = parser.parse_args()

    references = {}
    with open(os.path.join(args.corpus, "reference.jsonl"), encoding="utf-8") as lines:
        for line in lines:
            entry = json.loads(line)
            references[entry["file"]] = entry
    files = [os.path.join(args.corpus, "files", name) for name in sorted(references)]
    crash_folder = os.path.join(args.corpus, "crashes")
    crashes = sorted(os.path.join(crash_folder, n) for n in os.listdir(crash_folder)) if os.path.isdir(
        crash_folder) else []

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = dict(zip(files + crashes, pool.map(lambda p: run(args.cli, p, args.timeout), files + crashes)))

    broken = [(p, r) for p, r in results.items() if r[0] in ("crash", "hang")]
    opened = [p for p in files if references[os.path.basename(p)]["opens"]]
    intended = []
    missed = []
    for path in opened:
        outcome, _, _, stderr, _ = results[path]
        if outcome == "read":
            continue
        if is_intended_refusal(path, stderr):
            intended.append(path)
        else:
            missed.append(path)
    extra = [p for p in files if not references[os.path.basename(p)]["opens"] and results[p][0] == "read"]
    wrong_kind = []
    refused_by_kind = {}
    for path in files + crashes:
        outcome, _, _, stderr, _ = results[path]
        if outcome != "refused":
            continue
        kind = refusal_kind(stderr)
        refused_by_kind[kind] = refused_by_kind.get(kind, 0) + 1
        reference = references.get(os.path.basename(path))
        if reference and not reference["opens"] and reference_kind(reference.get("why", "")) == "encrypted" and \
                kind != "encrypted":
            wrong_kind.append((path, stderr.strip()))
    missing_hosts = []
    address_cells = 0
    for path in opened:
        hosts = output_hosts(results[path][2])
        for cell, text in references[os.path.basename(path)].get("address_cells", []):
            wanted = expected_hosts(text)
            if not wanted:
                continue
            address_cells += 1
            lacking = [h for h in wanted if h not in hosts]
            if lacking:
                missing_hosts.append((path, cell, lacking))
    over_memory = []
    for path, (_, _, _, _, peak) in results.items():
        allowed = MEMORY_BASE + MEMORY_PER_FILE_BYTE * os.path.getsize(path)
        if peak > allowed:
            over_memory.append((path, peak, allowed))

    name = os.path.basename
    print(f"files: {len(files)} (+{len(crashes)} from crashes/); the reference opens {len(opened)}")
    print(f"crashes or hangs: {len(broken)}")
    for path, result in broken:
        print(f"  {name(path)}: {result[0]} (exit {result[1]}) {result[3].strip()[:200]}")
    readable = len(opened) - len(intended)
    share = (readable - len(missed)) / readable if readable else 1
    print(f"opened by the reference, refused here: {len(missed) + len(intended)} ({len(intended)} intended: "
          ".xlsm, older than Excel 5.0, a wider CSV line, a cell longer than a spreadsheet cell)")
    print(f"  read: {readable - len(missed)} of {readable} the reference opens, apart from intended refusals "
          f"({100 * share:.2f}%; goal {100 * READ_GOAL:.0f}%); counting those, "
          f"{len(opened) - len(missed) - len(intended)} of {len(opened)}")
    for path in missed:
        print(f"  missed {name(path)}: {results[path][3].strip()[:200]}")
    print(f"read here, not opened by the reference: {len(extra)}")
    for path in extra:
        print(f"  {name(path)}: reference says {references[name(path)].get('why', '')[:120]}")
    print("refusals by kind: " + ", ".join(f"{k} {v}" for k, v in sorted(refused_by_kind.items())))
    for path in files + crashes:
        if results[path][0] == "refused" and refusal_kind(results[path][3]) == "other":
            print(f"  of no known kind: {name(path)}: {results[path][3].strip()[:200]}")
    print(f"encrypted files refused as something else: {len(wrong_kind)}")
    for path, message in wrong_kind:
        print(f"  {name(path)}: {message[:200]}")
    print(f"address cells with an http(s) host: {address_cells}; hosts missing: {len(missing_hosts)}")
    for path, cell, lacking in missing_hosts[:50]:
        print(f"  {name(path)} {cell}: {', '.join(lacking)}")
    worst = max(results.items(), key=lambda item: item[1][4] / (MEMORY_BASE + 20 * os.path.getsize(item[0])))
    print(f"peak memory over 64 MiB + 20 x file size: {len(over_memory)}; closest to the bound: {name(worst[0])} "
          f"({worst[1][4] >> 20} MiB for {os.path.getsize(worst[0])} bytes)")
    for path, peak, allowed in over_memory:
        print(f"  {name(path)}: {peak >> 20} MiB, allowed {allowed >> 20} MiB")
    met = not broken and share >= READ_GOAL and not wrong_kind and not missing_hosts and not over_memory
    print("goals met" if met else "goals NOT met")
    return 0 if met else 1


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    sys.exit(main())
