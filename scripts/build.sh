#!/usr/bin/env bash
# Configures and builds Kelvora into ./build (or $KEL_BUILD_DIR): everything, or the named targets
# (bash scripts/build.sh kelvora_bundle: the player folder bin/linux alone).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${KEL_BUILD_DIR:-build}
LAUNCHER=()
# ccache (when installed) makes rebuilds in a second checkout or a fresh clone cheap;
# the base folder makes its keys independent of where the checkout lives.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
echo "build: configuring $BUILD_DIR"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${KEL_BUILD_TYPE:-RelWithDebInfo} "${LAUNCHER[@]}" ${KEL_CMAKE_ARGS:-}
echo "build: compiling"
# KEL_BUILD_JOBS shares a machine between several checkouts building at once.
TARGETS=()
[ $# -eq 0 ] || TARGETS=(--target "$@")
cmake --build "$BUILD_DIR" -j"${KEL_BUILD_JOBS:-$(nproc)}" "${TARGETS[@]}"
