#!/usr/bin/env bash
# Sets up the machine, builds the engine and runs its main job on the shipped base/ folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p build
scripts/build.sh release -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "run: build/release/vorn3 $*"
build/release/vorn3 "$@"
