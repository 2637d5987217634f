#!/usr/bin/env bash
# ctest-run.sh TREE [CTEST ARGS...]: runs a build tree's tests, each failed test once more, and
# then names every test that failed a run, with the first lines of its failure, so that the end of
# a CI log says what failed and a test that passed only on its second run is seen, not hidden. The
# status is ctest's: a test that fails both runs fails the step.
set -uo pipefail
tree=$1
shift
cd "$tree" || exit 1
status=0
ctest --output-on-failure --repeat until-pass:2 "$@" || status=$?
log=Testing/Temporary/LastTest.log
if [ -f "$log" ]; then
  # A test's block runs from its "N/M Test: NAME" line to "Test Passed." or "Test Failed.".
  awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); left = 0; lines = 0; detail = ""; next }
    name != "" && left > 0 { detail = detail "\n    " substr($0, 1, 240); left--; next }
    name != "" && / Failure$/ && lines < 2 { detail = detail "\n    " substr($0, 1, 240); left = 2; lines++ }
    /^Test Failed\./ { failed[++count] = name; details[count] = detail }
    END {
      for (i = 1; i <= count && i <= 3; i++) printf "test: failed a run: %s%s\n", failed[i], details[i]
      if (count > 3) printf "test: and %d more failed runs\n", count - 3
    }' "$log"
fi
exit $status
