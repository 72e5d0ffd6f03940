#!/usr/bin/env bash
# Completes a few command lines with the bash completion of ferntrace-cli and checks the answers.
# Usage: test_bash_completion.sh COMPLETION-FILE FOLDER-HOLDING-ferntrace-cli
set -u
source "$1"
PATH="$2:$PATH"
failures=0

expect() {
  local line=$1 wanted=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _ferntrace_cli
  if [[ "${COMPREPLY[*]}" != "$wanted" ]]; then
    echo "\"$line\" completed to \"${COMPREPLY[*]}\", expected \"$wanted\""
    failures=$((failures + 1))
  fi
}

expect "ferntrace-cli ex" "export extract-html"
expect "ferntrace-cli --v" "--version"
expect "ferntrace-cli export --t" "--table"
expect "ferntrace-cli export --table " "leads website_scans directory_leads"
expect "ferntrace-cli export --format x" "xlsx"
expect "ferntrace-cli scan-site --" "--help"
expect "ferntrace-cli wor" "worker"
expect "ferntrace-cli worker --u" "--until-empty"
expect "ferntrace-cli worker --l" "--lease-seconds"
expect "ferntrace-cli enqueue --no" "--no-enrich"
expect "ferntrace-cli no-such-subcommand --" "--help"
exit $((failures > 0))
