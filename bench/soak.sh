#!/usr/bin/env bash
# The long soak of the player: the built bin/linux/kelvora on 500 pictures made
# at run time (or a folder of your own), driven with real X input on a private
# Xvfb in cycles of three one-minute phases (the wall standing, wall B with the
# slideshow, random input), its resident memory sampled every 10 s after a
# warm-up. It fails when the memory keeps growing: any sample above the warm-up
# level + 20 MB, or a least-squares slope above 50 KB/min over the last ten
# minutes (runs shorter than 20 minutes: above 1 MB/min over all samples).
# The same program is the short CTest test soak_test_soak (6 min).
#
#   bench/soak.sh [--minutes N] [--pictures COUNT] [--folder DIR] [--report FILE] [--player PROGRAM]
#
# --minutes   measured minutes after the warm-up (default 60)
# --pictures  pictures to generate (default 500)
# --folder    show this folder instead (at most 500 pictures are shown)
# --report    write the samples as "seconds,rss_kb,phase" lines to FILE
# --player    soak another player program (for example an older build)
#
# Run it niced and alone: it needs most of one core for about N + 3 minutes.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${KEL_BUILD_DIR:-build}
minutes=60
pictures=""
folder=""
report=""
player=""
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes=$2; shift 2 ;;
    --pictures) pictures=$2; shift 2 ;;
    --folder) folder=$(realpath "$2"); shift 2 ;;
    --report) report=$(realpath -m "$2"); shift 2 ;;
    --player) player=$(realpath "$2"); shift 2 ;;
    *) echo "soak: unknown argument $1" >&2; exit 2 ;;
  esac
done
program=$(realpath "$BUILD_DIR/tests/soak_test_soak" 2>/dev/null || true)
if [ ! -x "$program" ]; then
  echo "soak: build the test first: cmake --build $BUILD_DIR --target soak_test_soak kelvora" >&2
  exit 2
fi
export KEL_SOAK_MINUTES=$minutes
[ -n "$pictures" ] && export KEL_SOAK_PICTURES=$pictures
[ -n "$folder" ] && export KEL_SOAK_FOLDER=$folder
[ -n "$report" ] && export KEL_SOAK_REPORT=$report
[ -n "$player" ] && export KEL_SOAK_PLAYER=$player
exec nice -n 10 tests/run-in-home.sh "$program"
