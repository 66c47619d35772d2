#!/usr/bin/env bash
# Configures and builds Kelvora into ./build (or $KEL_BUILD_DIR).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${KEL_BUILD_DIR:-build}
echo "build: configuring $BUILD_DIR"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${KEL_BUILD_TYPE:-RelWithDebInfo} ${KEL_CMAKE_ARGS:-}
echo "build: compiling"
cmake --build "$BUILD_DIR" -j"$(nproc)"
