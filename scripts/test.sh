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
echo "test: all passed"
