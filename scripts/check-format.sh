#!/usr/bin/env bash
# Checks that every tracked .cpp and .h is formatted as .clang-format says; prints each file
# that is not and fails. "scripts/check-format.sh --fix" formats them in place instead. The
# files are checked in batches on every core.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format > /dev/null || { echo "check-format: clang-format is missing"; exit 1; }
if [ "${1:-}" = "--fix" ]; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 -n 32 -P "$(nproc)" clang-format --style=file -i
  exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
git ls-files -z '*.cpp' '*.h' | xargs -0 -n 32 -P "$(nproc)" sh -c '
  for file; do
    [ -f "$file" ] || continue
    clang-format --style=file "$file" | cmp -s "$file" - || echo "check-format: $file"
  done' sh > "$report"
bad=$(wc -l < "$report")
if [ "$bad" -gt 0 ]; then
  sort "$report"
  echo "check-format: $bad file(s) differ from .clang-format (scripts/check-format.sh --fix formats them)"
  exit 1
fi
echo "check-format: every source is formatted"
