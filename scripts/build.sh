#!/usr/bin/env bash
# Configures and builds one build tree.  usage: build.sh NAME [cmake options...]
#   build/release  the engine, tools, tests and benchmarks (-O2 -g)
#   build/asan     Debug with AddressSanitizer and UndefinedBehaviorSanitizer
#   build/ppc      the core library and its tests for 32-bit big-endian PowerPC
#   build/tsan     ThreadSanitizer, for the threaded tests
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1; shift
dir=build/$name
mkdir -p build
# Configured every time (quick when nothing changed), so that a new option reaches an old tree.
echo "build: configuring $dir"
cmake -S . -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
echo "build: building $dir"
cmake --build "$dir" -- -j"$(nproc)"
