#!/usr/bin/env bash
# Runs the decode benchmark on real photographs (Debian's MATE wallpapers,
# installed here when missing and run as root) and on photo-like 12 MP JPEGs
# that the benchmark makes itself; KEL_BENCH_FORMATS=N adds N such pictures in
# each of JPEG, WebP, TIFF, HEIF, AVIF and JPEG XL. Not part of the test run.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${KEL_BUILD_DIR:-build}
PHOTOS=/usr/share/backgrounds/mate

if [ ! -d "$PHOTOS/nature" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "bench: installing mate-backgrounds (photographs)"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mate-backgrounds
  else
    echo "bench: $PHOTOS missing; run as root to install mate-backgrounds" >&2
  fi
fi

echo "bench: building bench_decode"
cmake -S . -B "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" --target bench_decode

folders=()
for f in "$PHOTOS/nature" "$PHOTOS/abstract"; do
  [ -d "$f" ] && folders+=("$f")
done
echo "bench: running"
"$BUILD_DIR/bench/bench_decode" --repeat "${KEL_BENCH_REPEAT:-5}" --generate "${KEL_BENCH_GENERATE:-6}" --generate-png "${KEL_BENCH_GENERATE_PNG:-3}" --formats "${KEL_BENCH_FORMATS:-0}" "${folders[@]}"
