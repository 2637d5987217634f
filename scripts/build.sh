#!/usr/bin/env bash
# Configures and builds one build tree.  usage: build.sh NAME [cmake options...]
#   build/release  the engine, tools, tests and benchmarks (Release: -O3 -g1, asserts off)
#   build/asan     AddressSanitizer and UndefinedBehaviorSanitizer
#   build/ppc      the core library and its tests for 32-bit big-endian PowerPC
#   build/tsan     ThreadSanitizer, for the threaded tests
# VX_BUILD_TARGETS, when set, names the only targets to build.
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1; shift
dir=build/$name
mkdir -p build
source scripts/ccache-env.sh
# Configured every time (quick when nothing changed), so that a new option reaches an old tree.
echo "build: configuring $dir"
cmake -S . -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
targets=()
if [ -n "${VX_BUILD_TARGETS:-}" ]; then
  read -r -a names <<< "$VX_BUILD_TARGETS"
  targets=(--target "${names[@]}")
fi
echo "build: building $dir ${VX_BUILD_TARGETS:-}"
cmake --build "$dir" "${targets[@]}" -- -j"$(nproc)"
