#!/usr/bin/env bash
# Sets up the machine, builds the engine and runs its main job on the shipped base/ folder:
# the two-room map as its player sees it, played from the shipped journal (scripts/make_journal.py:
# the start-up configuration, a walk through the doorway with a jump, a switch to the fists, a
# punch and back to the pistol in the east room, three pistol shots at its east wall, one at the
# exploding barrel there, three at the glass pane, a wall jump off the doorway's door, the walker
# as a test model playing its walk and the next anim, the demo PDA and gifts, a death, a respawn
# at the start and a last death fading to black, ten screenshots and a clean quit). Run from the
# repository, so the engine finds base/ in the current folder; its
# configuration and save folders (and the screenshots) go under build/run/. Arguments replace
# the default "+set com_journal 2 +set com_fixedTic 1 +map two_rooms". "scripts/run.sh server" runs
# a text-console dedicated server on two_rooms instead, on port 27666 with its folders under
# build/run/server/, until "quit" (on its console or through the remote console) or Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p build
scripts/build.sh release -DCMAKE_BUILD_TYPE=RelWithDebInfo
args=("$@")
paths=(+set fs_configpath build/run/config +set fs_savepath build/run/save)
if [ "${1:-}" = "server" ]; then
  paths=(+set fs_configpath build/run/server/config +set fs_savepath build/run/server/save)
  args=(+set net_serverDedicated 1 +set net_port 27666 "${@:2}" +spawnServer two_rooms)
  mkdir -p build/run/server
elif [ ${#args[@]} -eq 0 ]; then
  echo "run: scripts/make_journal.py build/run/save/base"
  python3 scripts/make_journal.py build/run/save/base
  args=(+set com_journal 2 +set com_fixedTic 1 +map two_rooms)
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
echo "run: build/release/vorn3 ${paths[*]} ${args[*]}"
mkdir -p build/run
touch build/run/.started
build/release/vorn3 "${paths[@]}" "${args[@]}"
find build/run/save -name 'shot*.tga' -newer build/run/.started -printf '%T@ %p\n' 2>/dev/null | sort -n |
  cut -d' ' -f2- | while read -r shot; do
  echo "run: screenshot $shot"
done
