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
# the default "+set com_journal 2 +set com_fixedTic 1 +map two_rooms" (a frame is one tic, so the
# screenshots show the same scenes on any machine). The walk runs on the configuration its journal
# recorded and keeps its own configuration folder, build/run/walk/config: its run-only settings
# never reach the player's build/run/config/, whose first start stays the player's own.
# "scripts/run.sh server" runs
# a text-console dedicated server on two_rooms instead, on port 27666 with its folders under
# build/run/server/, until "quit" (on its console or through the remote console) or Ctrl-C.
# "scripts/run.sh client [host]" joins the server on the host (this machine by default) and plays
# the client journal (scripts/make_journal.py --client: 10 idle seconds while it joins, "w" held for
# 2 seconds, a screenshot, "disconnect", "quit"), its folders under build/run/client/.
# "scripts/run.sh netgame" starts that dedicated server in the background, runs the client
# against it and then stops the server by its process id.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p build
scripts/build.sh release -DCMAKE_BUILD_TYPE=Release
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
args=("$@")
paths=(+set fs_configpath build/run/config +set fs_savepath build/run/save)
saves=build/run/save
server_pid=
if [ "${1:-}" = "netgame" ]; then
  mkdir -p build/run/server
  echo "run: build/release/vorn3 (dedicated server on 27666, output in build/run/server/server.log) &"
  build/release/vorn3 +set fs_configpath build/run/server/config +set fs_savepath build/run/server/save \
    +set net_serverDedicated 1 +set net_port 27666 +spawnServer two_rooms > build/run/server/server.log 2>&1 &
  server_pid=$!
  trap 'kill "$server_pid" 2> /dev/null || true' EXIT
  # The client joins only a server that came up: one that could not open its port has exited,
  # and a client sent on would join whatever else answers on 27666, or wait for nothing.
  echo "run: waiting for \"Server spawned on port 27666.\" in build/run/server/server.log"
  waited=0
  until grep -qs '^Server spawned on port 27666\.' build/run/server/server.log; do
    if ! kill -0 "$server_pid" 2> /dev/null || [ "$waited" -ge 1200 ]; then
      echo "run: the dedicated server did not start; the end of build/run/server/server.log:" >&2
      tail -n 5 build/run/server/server.log >&2
      exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  set -- client
fi
if [ "${1:-}" = "client" ]; then
  paths=(+set fs_configpath build/run/client/config +set fs_savepath build/run/client/save)
  saves=build/run/client/save
  echo "run: scripts/make_journal.py --client build/run/client/save/base"
  python3 scripts/make_journal.py --client build/run/client/save/base
  args=(+set com_journal 2 +connect "${2:-localhost}")
elif [ "${1:-}" = "server" ]; then
  paths=(+set fs_configpath build/run/server/config +set fs_savepath build/run/server/save)
  args=(+set net_serverDedicated 1 +set net_port 27666 "${@:2}" +spawnServer two_rooms)
  mkdir -p build/run/server
elif [ ${#args[@]} -eq 0 ]; then
  echo "run: scripts/make_journal.py build/run/save/base"
  python3 scripts/make_journal.py build/run/save/base
  paths=(+set fs_configpath build/run/walk/config +set fs_savepath build/run/save)
  walk_args=(+set com_journal 2 +set com_fixedTic 1 +map two_rooms)
  args=("${walk_args[@]}")
fi
echo "run: build/release/vorn3 ${paths[*]} ${args[*]}"
mkdir -p build/run
touch build/run/.started
build/release/vorn3 "${paths[@]}" "${args[@]}"
if [ -n "$server_pid" ]; then
  echo "run: stopping the server ($server_pid)"
  kill "$server_pid"
  wait "$server_pid" 2> /dev/null || true
fi
find "$saves" -name 'shot*.tga' -newer build/run/.started -printf '%T@ %p\n' 2>/dev/null | sort -n |
  cut -d' ' -f2- | while read -r shot; do
  echo "run: screenshot $shot"
done
