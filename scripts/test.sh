#!/usr/bin/env bash
# Sets up the machine, builds and runs the whole test suite: the native build, the sanitizer
# build and the big-endian PowerPC build of the core library under qemu.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p build
jobs=$(nproc)

scripts/build.sh release -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "test: native"
(cd build/release && ctest --output-on-failure -j"$jobs")

scripts/build.sh asan -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON -DVX_BENCH=OFF
echo "test: address and undefined-behaviour sanitizers"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs")

scripts/build.sh ppc -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-ppc.cmake -DVX_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "test: big-endian PowerPC under qemu"
(cd build/ppc && ctest --output-on-failure -j"$jobs")
scripts/build.sh tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_TSAN=ON -DVX_BENCH=OFF
echo "test: thread primitives, printing and the tic under ThreadSanitizer"
(cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j"$jobs" -R 'ThreadsTest|EngineStartTest|CommonPrint|RenderThreadTest|InputTest.PollListsMayBeReadFromAnotherThreadWhileFilled')

# The preprocessing parser and the JSON reader under libFuzzer with the sanitizers, for a
# bounded time each, over their seed corpora; new inputs and any finding go to a temporary
# folder, never the source tree. The seed is fixed so that a run's outcome can be repeated:
# a slower machine only tries fewer of the same inputs.
if command -v clang++ > /dev/null 2>&1; then
  if [ ! -f build/fuzz/build.ninja ]; then
    echo "build: configuring build/fuzz"
    cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVX_FUZZ=ON -DVX_BENCH=OFF \
      > build/fuzz.configure.log 2>&1 || { cat build/fuzz.configure.log; exit 1; }
  fi
  echo "build: building build/fuzz (parser_fuzz json_fuzz)"
  cmake --build build/fuzz --target parser_fuzz json_fuzz -- -j"$jobs"
  for target in parser json; do
    echo "test: fuzzing ${target}_fuzz for 45 s"
    fuzzdir=$(mktemp -d)
    if ! "build/fuzz/fuzz/${target}_fuzz" -seed=1 -max_total_time=45 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$fuzzdir/" "$fuzzdir" "tests/data/fuzz/$target" > "$fuzzdir.log" 2>&1; then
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
