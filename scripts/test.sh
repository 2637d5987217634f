#!/usr/bin/env bash
# Sets up the machine, builds and runs the whole test suite: the native build and each of its
# benchmarks once, the sanitizer build and the big-endian PowerPC build of the core library under
# qemu. Ends with a table of every step's wall time, so that a slow step shows (also when a step
# fails).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
root=$(pwd)
source scripts/ccache-env.sh

step_names=()
step_times=()
suite_start=$(date +%s)
print_times() {
  local status=$?
  echo "test: step times"
  local i
  for i in "${!step_names[@]}"; do
    printf '  %-52s %5d s\n' "${step_names[$i]}" "${step_times[$i]}"
  done
  printf '  %-52s %5d s\n' "total" $(($(date +%s) - suite_start))
  return $status
}
trap print_times EXIT
# step NAME COMMAND...: runs COMMAND and records its wall time under NAME.
step() {
  local name=$1
  shift
  local start
  start=$(date +%s)
  local status=0
  "$@" || status=$?
  step_names+=("$name")
  step_times+=($(($(date +%s) - start)))
  return $status
}

step "set-up" scripts/setup.sh
step "layer and format checks" bash -c 'scripts/check-layers.sh && scripts/check-format.sh'
mkdir -p build

# The release tree is a packager's Release (-O3, asserts off) with line tables: what only -O3
# exposes (an inlining that loses a store, an ordering the optimiser picks) fails here.
step "build: release" scripts/build.sh release -DCMAKE_BUILD_TYPE=Release -DVX_WERROR=ON
echo "test: native"
step "test: native" scripts/ctest-run.sh build/release -j"$jobs"

# Every benchmark of the release tree's programs (build/release/bench_*) runs once, briefly, at
# its smallest size (the first of its family), each in its own process and side by side, so that
# each also runs alone: a benchmark that aborts, fails its own set-up check or reports an error
# fails here the day it breaks. No time is checked.
run_benchmarks() {
  local logs=build/release/bench-logs
  rm -rf "$logs"
  mkdir -p "$logs"
  local program found=0
  for program in build/release/bench_*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    found=1
    "$program" --benchmark_list_tests > "$logs/$(basename "$program").list" 2> "$logs/$(basename "$program").err" || {
      cat "$logs/$(basename "$program").err" >&2
      echo "bench: $(basename "$program") cannot list its benchmarks" >&2
      return 1
    }
    awk -v program="$program" '{ family = $0; sub(/\/.*/, "", family); if (!(family in seen)) { seen[family] = 1; print program "\t" $0 } }' \
      "$logs/$(basename "$program").list"
  done > "$logs/runs"
  if [ "$found" -eq 0 ]; then
    echo "bench: no benchmark program in build/release"
    return 1
  fi
  echo "bench: $(wc -l < "$logs/runs") benchmarks, $jobs at once"
  tr '\t' '\n' < "$logs/runs" | xargs -d '\n' -n 2 -P "$jobs" scripts/bench-once.sh "$logs"
}
echo "bench: every benchmark once"
step "bench: every benchmark once" run_benchmarks

# The sanitizer tree runs tests only: no benchmarks, and -O1, which keeps every report of both
# sanitizers while running the tests several times faster than -O0, with line tables alone
# (-g1), all a report's stack needs, in two thirds of the build time of full debug information.
# Under the sanitizers GCC's maybe-uninitialized analysis misfires inside the standard library's
# own headers at -O1; the release tree keeps that warning for our code.
asan_flags="-O1 -g1 -Wno-maybe-uninitialized"
step "build: asan" scripts/build.sh asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$asan_flags" \
  -DCMAKE_C_FLAGS_DEBUG="$asan_flags" -DVX_SANITIZE=ON -DVX_BENCH=OFF -DVX_WERROR=ON
echo "test: address and undefined-behaviour sanitizers"
# Mesa keeps the error text of every failed ARB program compile; the engine compiles its
# programs at GL start-up, so any process that starts GL may carry that leak of the driver's.
# The leak checker's record of the driver threads' dynamic thread-local blocks can go stale
# as those threads exit, and its tracer then faults reading it at the process's end; without
# that record it scans the blocks as ordinary heap, which is where the driver allocates them.
step "test: asan" env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
  UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions="$root/tests/renderer/mesa-lsan.supp" \
  scripts/ctest-run.sh build/asan -j"$jobs"

step "build: ppc" scripts/build.sh ppc -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-ppc.cmake -DVX_CORE_ONLY=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_DEBUG_INFO=-g1 -DVX_WERROR=ON
echo "test: big-endian PowerPC under qemu"
step "test: ppc" scripts/ctest-run.sh build/ppc -j"$jobs"

# The threaded tests, one pattern a line, and the test programs that hold them: the tree builds
# only those.
tsan_tests=(
  ThreadsTest
  EngineStartTest
  CommonPrint
  RenderThreadTest
  RenderHandOff
  GoldenFrameHarnessTest.SwitchEquivalence
  TwoRoomsGoldenTest.EveryOptimisationSwitch
  InputTest.PollListsMayBeReadFromAnotherThreadWhileFilled
  BackgroundDownloadTest
  ImageLoadTest.ReadsThroughTheBackgroundThread
  StrTempText.RingsArePerThread
)
tsan_programs=(vx_core_tests vx_framework_tests vx_renderer_tests vx_system_tests vorn3)
step "build: tsan" env VX_BUILD_TARGETS="${tsan_programs[*]}" scripts/build.sh tsan \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_DEBUG_INFO=-g1 -DVX_TSAN=ON -DVX_BENCH=OFF -DVX_WERROR=ON
echo "test: the threaded tests under ThreadSanitizer"
tsan_pattern=$(IFS='|'; echo "${tsan_tests[*]}")
step "test: tsan" env TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp" \
  scripts/ctest-run.sh build/tsan -j"$jobs" -R "$tsan_pattern"

# Every fuzz target under libFuzzer with the sanitizers over its seed corpus in
# tests/data/fuzz/<name>/ when there is one. The targets are listed in fuzz/*.targets ("name
# seconds runs" per line), so each subsystem adds its own file. A target tries a fixed number of
# inputs from seed 1 (scripts/calibrate_fuzz.py counts what it tries in its seconds), so a fast
# machine searches no further than a developer's run did and a slow one is not cut short; it stops
# at three times the seconds whatever the count. A line without a count is bound by its seconds
# alone. New inputs and any finding go to a temporary folder, never the source tree. The targets
# run side by side, one a core, the longest first, so that none of them starts last and holds
# the step alone.
fuzz_one() {
  local target=$1 seconds=$2 runs=${3:-}
  local bound=("-max_total_time=$seconds")
  if [ -n "$runs" ]; then bound=("-runs=$runs" "-max_total_time=$((seconds * 3))"); fi
  local fuzzdir
  fuzzdir=$(mktemp -d)
  local corpus=()
  if [ -d "tests/data/fuzz/$target" ]; then corpus=("tests/data/fuzz/$target"); fi
  if ! "build/fuzz/fuzz/${target}_fuzz" -seed=1 "${bound[@]}" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$fuzzdir/" "$fuzzdir" "${corpus[@]}" > "$fuzzdir.log" 2>&1; then
    tail -n 60 "$fuzzdir.log"
    echo "test: ${target}_fuzz found a fault; the input is in $fuzzdir"
    return 1
  fi
  echo "test: fuzzed ${target}_fuzz: $(grep -o 'Done [0-9]* runs in [0-9]* second' "$fuzzdir.log" | tail -n 1)"
  rm -rf "$fuzzdir" "$fuzzdir.log"
}
run_fuzz_targets() {
  local lines=("$@")
  local parallel=$jobs
  local running=0 failed=0 line target seconds runs
  for line in "${lines[@]}"; do
    read -r target seconds runs <<< "$line"
    fuzz_one "$target" "$seconds" "$runs" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
  done
  while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
  done
  return $failed
}
if command -v clang++ > /dev/null 2>&1; then
  if [ ! -f build/fuzz/build.ninja ]; then
    echo "build: configuring build/fuzz"
    cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVX_FUZZ=ON -DVX_BENCH=OFF \
      > build/fuzz.configure.log 2>&1 || { cat build/fuzz.configure.log; exit 1; }
  fi
  mapfile -t fuzz_lines < <(cat fuzz/*.targets | grep -v '^[[:space:]]*\(#\|$\)' | sort -s -k2,2nr)
  fuzz_targets=()
  for line in "${fuzz_lines[@]}"; do
    read -r name _ <<< "$line"
    fuzz_targets+=("${name}_fuzz")
  done
  echo "build: building build/fuzz (${fuzz_targets[*]})"
  step "build: fuzz" cmake --build build/fuzz --target "${fuzz_targets[@]}" -- -j"$jobs"
  echo "test: fuzzing ${#fuzz_lines[@]} targets, $jobs at once"
  step "test: fuzz" run_fuzz_targets "${fuzz_lines[@]}"
else
  echo "test: clang++ is missing, the fuzz targets are not run"
fi
echo "test: all passed"
