#!/usr/bin/env bash
# Sets up the machine, builds and runs the whole test suite: the native build, the sanitizer
# build and the big-endian PowerPC build of the core library under qemu.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-layers.sh
scripts/check-format.sh
mkdir -p build
jobs=$(nproc)
root=$(pwd)

scripts/build.sh release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_WERROR=ON
echo "test: native"
(cd build/release && ctest --output-on-failure -j"$jobs")

scripts/build.sh asan -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON -DVX_BENCH=OFF -DVX_WERROR=ON
echo "test: address and undefined-behaviour sanitizers"
# Mesa keeps the error text of every failed ARB program compile; the engine compiles its
# programs at GL start-up, so any process that starts GL may carry that leak of the driver's.
(cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$root/tests/renderer/mesa-lsan.supp" ctest --output-on-failure -j"$jobs")

scripts/build.sh ppc -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-ppc.cmake -DVX_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_WERROR=ON
echo "test: big-endian PowerPC under qemu"
(cd build/ppc && ctest --output-on-failure -j"$jobs")
scripts/build.sh tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_TSAN=ON -DVX_BENCH=OFF -DVX_WERROR=ON
# The threaded tests, one pattern a line.
tsan_tests=(
  ThreadsTest
  EngineStartTest
  CommonPrint
  RenderThreadTest
  RenderHandOff
  GoldenFrameHarnessTest.SwitchEquivalence
  InputTest.PollListsMayBeReadFromAnotherThreadWhileFilled
  BackgroundDownloadTest
  ImageLoadTest.ReadsThroughTheBackgroundThread
  StrTempText.RingsArePerThread
)
echo "test: the threaded tests under ThreadSanitizer"
(cd build/tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp" ctest --output-on-failure -j"$jobs" -R "$(IFS='|'; echo "${tsan_tests[*]}")")

# Every fuzz target under libFuzzer with the sanitizers, for a bounded time each, over its seed
# corpus in tests/data/fuzz/<name>/ when there is one. The targets and their times are listed in
# fuzz/*.targets ("name seconds" per line), so each subsystem adds its own file. New inputs and
# any finding go to a temporary folder, never the source tree. The seed is fixed so that a run's
# outcome can be repeated: a slower machine only tries fewer of the same inputs.
if command -v clang++ > /dev/null 2>&1; then
  if [ ! -f build/fuzz/build.ninja ]; then
    echo "build: configuring build/fuzz"
    cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVX_FUZZ=ON -DVX_BENCH=OFF \
      > build/fuzz.configure.log 2>&1 || { cat build/fuzz.configure.log; exit 1; }
  fi
  mapfile -t fuzz_lines < <(cat fuzz/*.targets | grep -v '^[[:space:]]*\(#\|$\)')
  fuzz_targets=()
  for line in "${fuzz_lines[@]}"; do
    read -r name _ <<< "$line"
    fuzz_targets+=("${name}_fuzz")
  done
  echo "build: building build/fuzz (${fuzz_targets[*]})"
  cmake --build build/fuzz --target "${fuzz_targets[@]}" -- -j"$jobs"
  for line in "${fuzz_lines[@]}"; do
    read -r target seconds <<< "$line"
    echo "test: fuzzing ${target}_fuzz for $seconds s"
    fuzzdir=$(mktemp -d)
    corpus=()
    if [ -d "tests/data/fuzz/$target" ]; then corpus=("tests/data/fuzz/$target"); fi
    if ! "build/fuzz/fuzz/${target}_fuzz" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$fuzzdir/" "$fuzzdir" "${corpus[@]}" > "$fuzzdir.log" 2>&1; then
      tail -n 60 "$fuzzdir.log"
      echo "test: ${target}_fuzz found a fault; the input is in $fuzzdir"
      exit 1
    fi
    rm -rf "$fuzzdir" "$fuzzdir.log"
  done
else
  echo "test: clang++ is missing, the fuzz targets are not run"
fi
echo "test: all passed"
