#!/usr/bin/env bash
# Builds the FFmpeg libraries the Linux player folder ships, from Debian 12's source at the newest
# version the apt sources offer for bookworm and its updates (security updates included; the release
# the player is compiled against), configured as scripts/win-toolchain/ffmpeg-reader.sh says
# (demuxers, decoders, parsers, scaler, resampler; no outside library). Debian's own libavcodec and
# libavformat need some 60 further libraries (encoders, Blu-ray, network, VA-API ...) of about 150 MB
# that the player never calls; these have the same names and interface and need nothing but the C
# library.
#
#   bash scripts/player-ffmpeg.sh            build (resume) for this machine
#   bash scripts/player-ffmpeg.sh --prefix   print the folder (with lib/) when one is complete
#   bash scripts/player-ffmpeg.sh --status   say whether it is built, and from which version
#
# The result is kept in $KEL_PLAYER_FFMPEG_CACHE (default /var/cache/kelvora/player-ffmpeg)/<machine>-<hash
# of the recipe and the version>/, written by a run that went to its end only; a killed run continues
# (make resumes). --prefix gives the newest complete one of this recipe, also when the archive has a
# newer version since (a run of this script then builds that). The build configures it when it is there
# (cmake/KelPlatform.cmake); without it the folder ships Debian's libraries with everything they need.
# It takes about 25 minutes on two loaded cores, under nice/ionice. Run as root the first time: it
# installs nasm and curl and needs deb-src entries.
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
CACHE=${KEL_PLAYER_FFMPEG_CACHE:-/var/cache/kelvora/player-ffmpeg}
JOBS=${KEL_PLAYER_FFMPEG_JOBS:-$(nproc)}
STAMP_NAME=kelvora-ffmpeg.complete
# shellcheck source=scripts/win-toolchain/ffmpeg-reader.sh
. "$HERE/win-toolchain/ffmpeg-reader.sh"
# shellcheck source=scripts/win-toolchain/sources.sh
. "$HERE/win-toolchain/sources.sh"
KEL_SRC_LOG_NAME=player-ffmpeg

log() { echo "player-ffmpeg: $*"; }
die() { echo "player-ffmpeg: $*" >&2; exit 1; }

# The recipe without the version; the folder's name adds the version it was built from.
recipe_shape() {
  {
    cat "$HERE/win-toolchain/ffmpeg-reader.sh"
    declare -f build
  } | sha256sum | cut -c1-12
}
target_dir() { echo "$CACHE/$(uname -m)-$({ recipe_shape; echo "$1"; } | sha256sum | cut -c1-12)"; }

# The newest complete folder of this recipe for this machine.
cached_dir() {
  kel_src_newest_complete "$STAMP_NAME" "$(recipe_shape)" "$CACHE/$(uname -m)"-*/
}

ensure_packages() {
  command -v nasm >/dev/null && command -v curl >/dev/null && command -v dpkg-source >/dev/null && return 0
  [ "$(id -u)" -eq 0 ] || die "nasm, curl or dpkg-dev is missing; run as root once"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends nasm curl dpkg-dev
}

build() {
  local top=$1 work=$1.work
  mkdir -p "$work"
  [ -d "$work/src" ] || kel_src_unpack "$FFMPEG_PACKAGE" "$work/src" "$CACHE/downloads"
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
  recipe_shape >"$top.tmp/shape"
  echo "$FFMPEG_PACKAGE ${KEL_SRC_VERSION[$FFMPEG_PACKAGE]}" >"$top.tmp/version"
  mv "$top.tmp" "$top"
  date -u +%FT%TZ >"$top/$STAMP_NAME"
  rm -rf "$work"
}

case ${1:-} in
  --prefix)
    cached_dir || exit 1
    exit 0
    ;;
  --status)
    if t=$(cached_dir); then
      echo "complete: $t ($(cat "$t/version" 2>/dev/null || echo "version not recorded"))"
    elif ls -d "$CACHE/$(uname -m)"-*.work >/dev/null 2>&1; then
      echo "in progress: $(ls -d "$CACHE/$(uname -m)"-*.work | head -1)"
    else
      echo "not built"
    fi
    exit 0
    ;;
  "") ;;
  *) die "unknown argument $1" ;;
esac

ensure_packages
# The newest version in the lists of today (as root they are read fresh).
[ "$(id -u)" -ne 0 ] || apt-get update -qq >/dev/null 2>&1 || log "apt-get update failed; using the lists as they are"
kel_src_resolve "$FFMPEG_PACKAGE" || die "FFmpeg's source cannot be fetched (above)"
t=$(target_dir "${KEL_SRC_VERSION[$FFMPEG_PACKAGE]}")
if [ -e "$t/$STAMP_NAME" ]; then
  log "complete: $t"
  exit 0
fi
mkdir -p "$CACHE"
exec 9>"$CACHE/.lock"
flock -n 9 || die "another run is building it"
log "building $FFMPEG_PACKAGE ${KEL_SRC_VERSION[$FFMPEG_PACKAGE]} into $t"
build "$t"
log "complete: $t ($(du -sh "$t" | cut -f1))"
