# Sourced by the build scripts. The compiler cache lives outside the clone and takes paths
# relative to the clone's root, so a fresh clone of the same sources (CI's) hits what an earlier
# build of the developer's left.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
