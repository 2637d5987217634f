#!/usr/bin/env bash
# Runs one benchmark of one program alone, briefly, its output in LOGS: usage bench-once.sh LOGS
# PROGRAM NAME. Prints a line and fails when the benchmark aborts, reports an error or does not run.
set -uo pipefail
logs=$1 program=$2 name=$3
pattern=$(printf '%s' "$name" | sed 's/[][\.^$*+?(){}|]/\\&/g')
log="$logs/$(basename "$program")_$(printf '%s' "$name" | tr '/:' '__').log"
"$program" --benchmark_filter="^${pattern}\$" --benchmark_min_time=0.001 > "$log" 2>&1
status=$?
if [ "$status" -ne 0 ] || grep -q "ERROR OCCURRED" "$log" || ! grep -q "^${pattern}[[:space:]]" "$log"; then
  tail -n 20 "$log"
  echo "bench: $(basename "$program") $name failed (exit status $status); its output is in $log"
  exit 1
fi
