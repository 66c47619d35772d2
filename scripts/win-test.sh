#!/usr/bin/env bash
# Runs the Windows build (build-win/, from scripts/win-build.sh) under Wine on private X servers
# with the null sound sink of the Linux tests. The tests are Linux QtTest programs in tests/wine/
# (built into build/ with KEL_WINE_TESTS) that start kelvora.exe and composer.exe through Wine.
#   bash scripts/win-test.sh [--short]     --short: the quick subset that CI runs
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
WIN_BUILD=${KEL_WIN_BUILD_DIR:-build-win}
BUILD_DIR=${KEL_BUILD_DIR:-build}
SHORT=0
[ "${1:-}" = --short ] && SHORT=1

for exe in "$WIN_BUILD/bin/win32/kelvora.exe" "$WIN_BUILD/bin/composer.exe"; do
  [ -f "$exe" ] || { echo "win-test: $exe not found; build it with: bash scripts/win-build.sh" >&2; exit 1; }
done

# Wine plays the music through GStreamer's WAV/MP3 readers and its PulseAudio driver; the tests
# listen on the null sink with parec.
bash scripts/setup.sh wine wine64 gstreamer1.0-plugins-base gstreamer1.0-plugins-good pulseaudio-utils
echo "win-test: building the Wine tests and the Linux player in $BUILD_DIR"
cmake -S . -B "$BUILD_DIR" -DKEL_WINE_TESTS=ON >/dev/null
# The Linux player too: one test compares the two builds on the same package.
cmake --build "$BUILD_DIR" -j"${KEL_BUILD_JOBS:-$(nproc)}" --target kelvora wine_test_win_player wine_test_win_composer \
  wine_test_win_installer

# shellcheck source=scripts/testenv.sh
. scripts/testenv.sh
kel_testenv_start
trap kel_testenv_stop EXIT

# One Wine prefix for the build folder, made once (about half a minute); the tests end every
# program of it between them.
export WINEPREFIX=${KEL_WINEPREFIX:-$ROOT/$WIN_BUILD/wineprefix}
export WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "win-test: making the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
# A program that crashes would otherwise wait behind Wine's crash dialog until the test's time
# is up; without the dialog it ends at once and its backtrace goes to standard error.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
wineserver -w
export KEL_WIN_BIN=$ROOT/$WIN_BUILD/bin

cd "$BUILD_DIR"
if [ "$SHORT" = 1 ]; then
  ctest -L wine --output-on-failure --timeout 900 -j1 -R 'wine_test_win_(player|composer|installer)'
else
  ctest -L wine --output-on-failure --timeout 900 -j1
fi
