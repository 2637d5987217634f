#!/usr/bin/env bash
# Sets up the machine, builds the engine and runs its main job on the shipped base/ folder:
# start-up, the configuration files, about a second of frames and a clean quit. Run from the
# repository, so the engine finds base/ in the current folder; its configuration and save
# folders go under build/run/. Arguments replace the default "+wait 60 +quit".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p build
scripts/build.sh release -DCMAKE_BUILD_TYPE=RelWithDebInfo
args=("$@")
if [ ${#args[@]} -eq 0 ]; then
  args=(+wait 60 +quit)
fi
# Without a display the window opens on SDL's offscreen driver (Mesa, no X server).
if [ -z "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  export SDL_VIDEODRIVER=offscreen
  echo "run: no display, SDL_VIDEODRIVER=offscreen"
fi
paths=(+set fs_configpath build/run/config +set fs_savepath build/run/save)
echo "run: build/release/vorn3 ${paths[*]} ${args[*]}"
build/release/vorn3 "${paths[@]}" "${args[@]}"
