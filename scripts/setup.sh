#!/usr/bin/env bash
# Installs the Debian packages the engine, its tests and its cross build need (libvorbis and
# libsndfile only as the sound benchmarks' peers, libsquish as the DXT decoders', muParser as
# the GUI expressions', Bullet as the collision traces', meshoptimizer as the model welding's,
# tinyobjloader as the OBJ reader's, CRoaring as the PVS merge's, fast_float as the navigation
# loader's, CGAL as the map compiler's brush cut's, ODE and LAPACK as the articulated figure's,
# GSL as the path mover's, LZ4 and zstd as the demo compression's, ENet as the network channel's,
# OpenCV's core as the RoQ codebook training's, Embree as the render-bump ray caster's, Box2D as
# the zor-brik step's, fmt as the md5 text writer's, assimp as the IQM and glTF converters',
# tinygltf as the GLB load's; DejaVu Sans Mono for tools/fontgen).
# Only runs apt-get when something is missing, so a second run takes about a second.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  libopenal-dev libcurl4-openssl-dev libssl-dev zlib1g-dev libminizip-dev
  libpng-dev libjpeg62-turbo-dev libstb-dev libfreetype-dev libmpg123-dev libpugixml-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libeigen3-dev rapidjson-dev nlohmann-json3-dev liblua5.4-dev
  fonts-dejavu-core
  xvfb xauth mesa-utils python3 openssl
  g++-powerpc-linux-gnu qemu-user
  clang clang-format libclang-rt-14-dev
  libvorbis-dev libsndfile1-dev libsquish-dev libmuparser-dev libbullet-dev libglm-dev
  libmeshoptimizer-dev libtinyobjloader-dev libroaring-dev libfast-float-dev libboost-graph-dev
  libode-dev liblapack-dev libboost-dev libgsl-dev
  libnanoflann-dev libopenmesh-dev voro++-dev libcereal-dev libcgal-dev
  liblz4-dev libzstd-dev libenet-dev
  libopencv-core-dev libembree-dev libbox2d-dev libfmt-dev
  libassimp-dev libtinygltf-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "setup: installing ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
