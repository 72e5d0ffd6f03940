#!/usr/bin/env bash
# Builds Ferntrace with sanitizers and runs its tests there; any sanitizer report fails the run.
# Usage: scripts/test-sanitized.sh SANITIZERS [ctest arguments...]
#   scripts/test-sanitized.sh address,undefined -L unit
#   scripts/test-sanitized.sh thread -R 'jobs_|browser_|store_|CliWebsiteScan'
# address/undefined build into build-asan/, thread into build-tsan/. FERNTRACE_BUILD_GUI=OFF in the
# environment leaves the desktop application and its tests out; FERNTRACE_BUILD_TARGETS (space-separated)
# builds only those targets, for a run whose ctest arguments pick only their tests. Known reports from system libraries
# are suppressed by tests/sanitizers/*.supp, each entry with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ $# -lt 1 ]; then
  echo "Usage: scripts/test-sanitized.sh SANITIZERS [ctest arguments...]   (address,undefined or thread)" >&2
  exit 2
fi
sanitizers=$1
shift
case ",$sanitizers," in
  *,thread,*)
    if [ "$sanitizers" != thread ]; then
      echo "thread cannot be combined with other sanitizers" >&2
      exit 2
    fi
    build=build-tsan
    ;;
  *,address,* | *,undefined,*) build=build-asan ;;
  *)
    echo "Unknown sanitizers '$sanitizers': use address,undefined or thread" >&2
    exit 2
    ;;
esac

# Every report also lands in $build/sanitizer-reports/, so that one from a child process whose exit
# status a test does not look at still fails the run. Test discovery runs the test programs at
# build time, so the options hold for the build as well.
supp=$root/tests/sanitizers
reports=$root/$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
common=halt_on_error=1:print_stacktrace=1:log_exe_name=1:log_path=$reports/report
export ASAN_OPTIONS="$common:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="$common:suppressions=$supp/lsan.supp"
export UBSAN_OPTIONS="$common:suppressions=$supp/ubsan.supp"
# Qt comes uninstrumented, so ThreadSanitizer cannot see the locks behind its queued signals and
# would report every value a worker hands to the window; accesses from such libraries are left out.
export TSAN_OPTIONS="$common:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$supp/tsan.supp"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERNTRACE_SANITIZE="$sanitizers" \
  -DFERNTRACE_BUILD_GUI="${FERNTRACE_BUILD_GUI:-ON}" -DFERNTRACE_BUILD_BENCH=OFF >/dev/null
targets=()
for target in ${FERNTRACE_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build" -j"${FERNTRACE_BUILD_JOBS:-2}" "${targets[@]}"

cd "$build"
status=0
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure --timeout 900 "$@" || status=$?
if compgen -G "$reports/report*" >/dev/null; then
  for report in "$reports"/report*; do
    echo "== $report" >&2
    cat "$report" >&2
  done
  echo "Sanitizer reports above (kept in $reports)." >&2
  exit 1
fi
exit "$status"
