#!/usr/bin/env bash
# Builds the FFmpeg libraries the Linux player folder ships, from the Debian 12 source the player is
# compiled against, configured as scripts/win-toolchain/ffmpeg-reader.sh says (demuxers, decoders,
# parsers, scaler, resampler; no outside library). Debian's own libavcodec and libavformat need some
# 60 further libraries (encoders, Blu-ray, network, VA-API ...) of about 150 MB that the player never
# calls; these have the same names and interface and need nothing but the C library.
#
#   bash scripts/player-ffmpeg.sh            build (resume) for this machine
#   bash scripts/player-ffmpeg.sh --prefix   print the folder (with lib/) when it is complete
#   bash scripts/player-ffmpeg.sh --status   say whether it is built
#
# The result is kept in $KEL_PLAYER_FFMPEG_CACHE (default /var/cache/kelvora/player-ffmpeg)/<machine>-<hash
# of the recipe>/, written by a run that went to its end only; a killed run continues (make resumes).
# The build configures it when it is there (cmake/KelPlatform.cmake); without it the folder ships
# Debian's libraries with everything they need. It takes about 25 minutes on two loaded cores, under
# nice/ionice. Run as root the first time: it installs nasm and needs deb-src entries.
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
CACHE=${KEL_PLAYER_FFMPEG_CACHE:-/var/cache/kelvora/player-ffmpeg}
JOBS=${KEL_PLAYER_FFMPEG_JOBS:-$(nproc)}
STAMP_NAME=kelvora-ffmpeg.complete
# shellcheck source=scripts/win-toolchain/ffmpeg-reader.sh
. "$HERE/win-toolchain/ffmpeg-reader.sh"

log() { echo "player-ffmpeg: $*"; }
die() { echo "player-ffmpeg: $*" >&2; exit 1; }

recipe_hash() {
  {
    cat "$HERE/win-toolchain/ffmpeg-reader.sh"
    declare -f build
  } | sha256sum | cut -c1-12
}
target_dir() { echo "$CACHE/$(uname -m)-$(recipe_hash)"; }

ensure_packages() {
  command -v nasm >/dev/null && return 0
  [ "$(id -u)" -eq 0 ] || die "nasm is missing; run as root once"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends nasm dpkg-dev
}

build() {
  local top=$1 work=$1.work dl=$CACHE/downloads name ver
  name=${FFMPEG_SOURCE%%=*} ver=${FFMPEG_SOURCE#*=}
  ver=${ver#*:}
  mkdir -p "$work" "$dl"
  if [ ! -d "$work/src" ]; then
    [ -f "$dl/${name}_$ver.dsc" ] || (cd "$dl" && apt-get source --download-only "$FFMPEG_SOURCE")
    rm -rf "$work/src.tmp"
    dpkg-source --no-check -x "$dl/${name}_$ver.dsc" "$work/src.tmp" >/dev/null
    mv "$work/src.tmp" "$work/src"
  fi
  mkdir -p "$work/build"
  cd "$work/build"
  if [ ! -e "$work/.configured" ]; then
    # shellcheck disable=SC2046
    nice -n 19 ionice -c3 "$work/src/configure" --prefix="$top.tmp" --enable-pthreads \
      $(ffmpeg_reader_options)
    touch "$work/.configured"
  fi
  # A compiler killed mid-write leaves an empty object that make takes as up to date.
  find "$work/build" -name '*.o' -size 0 -delete
  nice -n 19 ionice -c3 make -j"$JOBS"
  rm -rf "$top.tmp"
  make install >/dev/null
  rm -rf "$top.tmp/include" "$top.tmp/share" "$top.tmp/lib/pkgconfig"
  mv "$top.tmp" "$top"
  date -u +%FT%TZ >"$top/$STAMP_NAME"
  rm -rf "$work"
}

case ${1:-} in
  --prefix)
    t=$(target_dir)
    [ -e "$t/$STAMP_NAME" ] || exit 1
    echo "$t"
    exit 0
    ;;
  --status)
    t=$(target_dir)
    if [ -e "$t/$STAMP_NAME" ]; then echo "complete: $t"; elif [ -d "$t.work" ]; then echo "in progress: $t.work"; else echo "not built"; fi
    exit 0
    ;;
  "") ;;
  *) die "unknown argument $1" ;;
esac

t=$(target_dir)
if [ -e "$t/$STAMP_NAME" ]; then
  log "complete: $t"
  exit 0
fi
ensure_packages
mkdir -p "$CACHE"
exec 9>"$CACHE/.lock"
flock -n 9 || die "another run is building it"
build "$t"
log "complete: $t ($(du -sh "$t" | cut -f1))"
