#!/usr/bin/env bash
# Checks that every tracked .cpp and .h is formatted as .clang-format says; prints each file
# that is not and fails. "scripts/check-format.sh --fix" formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format > /dev/null || { echo "check-format: clang-format is missing"; exit 1; }
fix=0
[ "${1:-}" = "--fix" ] && fix=1
bad=0
while IFS= read -r file; do
  [ -f "$file" ] || continue
  if [ "$fix" -eq 1 ]; then
    clang-format --style=file -i "$file"
  elif ! clang-format --style=file "$file" | cmp -s "$file" -; then
    echo "check-format: $file"
    bad=$((bad + 1))
  fi
done < <(git ls-files '*.cpp' '*.h')
if [ "$bad" -gt 0 ]; then
  echo "check-format: $bad file(s) differ from .clang-format (scripts/check-format.sh --fix formats them)"
  exit 1
fi
echo "check-format: every source is formatted"
