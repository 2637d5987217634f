#!/usr/bin/env bash
# Compiles the shipped map with the engine's own tools and puts its compiled files into
# base/maps/: builds the engine, runs "vorn3 +dmap two_rooms +quit" headless with a temporary
# save folder, and copies maps/two_rooms.proc (render), .cm (collision) and .aas48 (navigation)
# from there. Run it whenever base/maps/two_rooms.map, its materials, def/aas.def or the map
# compilers change, and commit the files; tests/system/CompileMapTest.cpp fails while one is stale.
set -euo pipefail
cd "$(dirname "$0")/.."
VX_BUILD_TARGETS=vorn3 scripts/build.sh release -DCMAKE_BUILD_TYPE=Release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "compile_maps: build/release/vorn3 +dmap two_rooms +quit"
SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null build/release/vorn3 +set fs_basepath "$PWD" \
  +set fs_configpath "$work/config" +set fs_savepath "$work/save" +dmap two_rooms +quit > "$work/dmap.log" 2>&1 ||
  { cat "$work/dmap.log"; echo "compile_maps: dmap failed"; exit 1; }
for extension in proc cm aas48; do
  compiled="$work/save/korvath/maps/two_rooms.$extension"
  if [ ! -f "$compiled" ]; then
    cat "$work/dmap.log"
    echo "compile_maps: dmap wrote no maps/two_rooms.$extension"
    exit 1
  fi
  cp "$compiled" "base/maps/two_rooms.$extension"
  echo "compile_maps: base/maps/two_rooms.$extension"
done
