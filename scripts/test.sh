#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under a private X server
# (Xvfb, 1920x1080) and a PulseAudio daemon whose only sink is a null sink.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${KEL_BUILD_DIR:-build}

# shellcheck source=scripts/testenv.sh
. scripts/testenv.sh
kel_testenv_start
trap kel_testenv_stop EXIT

echo "test: running ctest"
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 -j"${KEL_TEST_JOBS:-2}" --resource-spec-file "$ROOT/tests/sound-resources.json" "$@"
