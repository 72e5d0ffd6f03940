#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour checks) into build-fuzz/ and
# runs each for SECONDS (default 60) over its corpus, with its dictionary where there is one.
# Usage: scripts/fuzz.sh [--jobs N] [SECONDS] [TARGET...]   e.g. scripts/fuzz.sh 20 normalize_url robots_rules
# --jobs N fuzzes each target in N processes at once that share its corpus (libFuzzer's fork mode),
# for long runs on a machine with cores to spare; the default is one.
# An input that breaks a target is saved as fuzz/crashes/TARGET/crash-*; the script then exits 1.
# New inputs worth keeping collect in build-fuzz/corpus/TARGET; the committed seeds stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=1
if [ "${1:-}" = "--jobs" ]; then
  jobs=${2:-}
  shift 2 || true
  if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "--jobs takes a whole number of processes, for example: scripts/fuzz.sh --jobs 8 900" >&2
    exit 2
  fi
fi
seconds=${1:-60}
shift || true
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "SECONDS must be a whole number of seconds, for example: scripts/fuzz.sh 60" >&2
  exit 2
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERNTRACE_FUZZ=ON \
  -DFERNTRACE_BUILD_GUI=OFF -DFERNTRACE_BUILD_TESTS=OFF -DFERNTRACE_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name#fuzz_}")
  done
fi

# Leaks inside system libraries that are not ours to fix, as in the sanitized test runs.
export LSAN_OPTIONS="suppressions=$(pwd)/tests/sanitizers/lsan.supp:print_suppressions=0"
failed=()
for target in "${targets[@]}"; do
  program=build-fuzz/fuzz/fuzz_$target
  if [ ! -x "$program" ]; then
    echo "No fuzz target named $target (see fuzz/fuzz_*.cpp)" >&2
    exit 2
  fi
  work=build-fuzz/corpus/$target
  mkdir -p "$work" "fuzz/crashes/$target"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="fuzz/crashes/$target/")
  if [ -f "fuzz/dictionaries/$target.dict" ]; then options+=(-dict="fuzz/dictionaries/$target.dict"); fi
  if [ "$jobs" -gt 1 ]; then options+=(-fork="$jobs"); fi
  log=build-fuzz/$target.log
  echo "== $target (${seconds} s, $jobs process$([ "$jobs" -gt 1 ] && echo es))"
  if "$program" "${options[@]}" "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    # Fork mode prints no final statistics; its last status line counts the executions.
    if [ -z "$runs" ]; then runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true); fi
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
    echo "   ${runs:-?} executions, ${coverage:-no coverage reported}"
    rmdir "fuzz/crashes/$target" 2>/dev/null || true
  else
    echo "   FAILED: see $log and fuzz/crashes/$target/" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|Property failed)' "$log" | head -5 >&2 || true
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz targets that found a failing input: ${failed[*]}" >&2
  exit 1
fi
