# Shared by ./run and ./test: install what is missing, then configure and build one preset.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/dornel-ccache}
# Clones in other folders share the cache: paths below the root are hashed relative to it.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
export MESA_SHADER_CACHE_DIR=${MESA_SHADER_CACHE_DIR:-$HOME/.cache/dornel-mesa}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/dornel-runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

jobs=${DORNEL_JOBS:-$(nproc)}

# build PRESET [TARGET...]
build() {
  local preset=$1
  shift
  tools/setup
  local folder=build
  [ "$preset" = default ] || folder=build-$preset
  if [ ! -f "$folder/build.ninja" ]; then
    cmake --preset "$preset" >/dev/null
  fi
  if [ $# -gt 0 ]; then
    cmake --build --preset "$preset" -j "$jobs" --target "$@"
  else
    cmake --build --preset "$preset" -j "$jobs"
  fi
}
