#!/usr/bin/env bash
# Sets up the machine, builds the engine and runs its main job on the shipped base/ folder:
# the two-room map in a window for about three seconds, a screenshot of it, and a clean quit.
# Run from the repository, so the engine finds base/ in the current folder; its configuration
# and save folders (and the screenshot) go under build/run/. Arguments replace the default
# "+map two_rooms +wait 180 +screenshot +wait 2 +quit".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p build
scripts/build.sh release -DCMAKE_BUILD_TYPE=RelWithDebInfo
args=("$@")
if [ ${#args[@]} -eq 0 ]; then
  args=(+map two_rooms +wait 180 +screenshot +wait 2 +quit)
fi
# Without a display the window opens on SDL's offscreen driver (Mesa, no X server).
if [ -z "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  export SDL_VIDEODRIVER=offscreen
  echo "run: no display, SDL_VIDEODRIVER=offscreen"
fi
# Without a sound card the sound hardware runs on OpenAL's null device, silent.
if [ -z "${ALSOFT_DRIVERS:-}" ] && ! grep -qs '^ *[0-9]' /proc/asound/cards; then
  export ALSOFT_DRIVERS=null
  echo "run: no sound card, ALSOFT_DRIVERS=null"
fi
paths=(+set fs_configpath build/run/config +set fs_savepath build/run/save)
echo "run: build/release/vorn3 ${paths[*]} ${args[*]}"
build/release/vorn3 "${paths[@]}" "${args[@]}"
shot=$(find build/run/save -name 'shot*.tga' -newer build/release/vorn3 -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -1 | cut -d' ' -f2- || true)
if [ -n "$shot" ]; then
  echo "run: screenshot $shot"
fi
