#!/usr/bin/env bash
# Cross-builds the player for ARM 64-bit Linux (Raspberry Pi 4/5 with Raspberry Pi OS, any Debian 12
# arm64 desktop) into build-arm64/ (or $KEL_ARM64_BUILD_DIR), laid out as bin/linux-arm64/ exactly like
# bin/linux/: the player, its launcher, qt.conf, every library and plugin it loads in lib/, checked by
# the same folder check (cmake/KelCheckFolder.cmake with MACHINE=aarch64).
#
#   scripts/arm64-build.sh [--prepare] [--status]
#   KEL_ARM64_CACHED_ONLY=1 scripts/arm64-build.sh   only in a cached build root (exit 77 without one)
#
# The build runs in a build root: a Debian 12 amd64 minbase root (debootstrap) with multiarch arm64,
# g++-aarch64-linux-gnu and the :arm64 development packages of the libraries the player links, made once
# and cached in /var/cache/kelvora/arm64/buildroot (KEL_ARM64_CACHE). It is not done on this machine
# itself because several of those packages (log4cxx's, Phonon's and APR's -dev packages, Phonon's VLC back
# end, vlc-plugin-base, KDE's image plugins) are not co-installable across architectures: apt would remove
# their amd64 copies, which the x86-64 build needs; and the :arm64 libraries must have exactly the version of
# their amd64 twins, so apt would also upgrade amd64 packages under the running system. In a root of its own
# the whole set comes from one archive state and this machine's packages are never touched.
# The root also carries FFmpeg's arm64 development packages for the player's coming video playback.
#
# --prepare only makes the root (a few minutes, once); --status says whether it is ready and what is built.
# The checkout is bind-mounted into the root at its own path, so paths in build-arm64/ are the same inside
# and outside. Needs root (debootstrap, chroot, mount). Exit 77: skipped (not root).
set -eu
cd "$(dirname "$0")/.."
SRC=$(pwd)
BUILD_DIR=${KEL_ARM64_BUILD_DIR:-build-arm64}
CACHE=${KEL_ARM64_CACHE:-/var/cache/kelvora/arm64}
ROOT=$CACHE/buildroot
PREPARE_ONLY=0
STATUS_ONLY=0
while [ $# -gt 0 ]; do
  case "$1" in
    --prepare) PREPARE_ONLY=1; shift ;;
    --status) STATUS_ONLY=1; shift ;;
    *) echo "arm64-build: unknown argument $1" >&2; exit 2 ;;
  esac
done

# Tools that run on this machine's architecture during the build (Qt's moc and rcc come with
# qtbase5-dev-tools, which every :arm64 Qt -dev package accepts from amd64).
HOST_PACKAGES="cmake make pkg-config g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qtbase5-dev-tools"
HOST_PACKAGES+=" patchelf ccache file"
# The player's libraries, as in scripts/setup.sh, for arm64; the plugins the folder ships come with them.
TARGET_PACKAGES="qtbase5-dev libqt5opengl5-dev libphonon4qt5-dev phonon4qt5-backend-vlc vlc-plugin-base"
TARGET_PACKAGES+=" liblog4cxx-dev libglew-dev libglu1-mesa-dev libx11-dev libxss-dev libxext-dev libjpeg-dev"
TARGET_PACKAGES+=" libexiv2-dev qt5-image-formats-plugins kimageformat-plugins"
TARGET_PACKAGES+=" libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev"
# Packages the player came to need after the root's recipe was fixed: installed into a ready root (the
# same checked plan) rather than making the whole root anew. A fresh root gets them the same way.
LATER_PACKAGES="libpulse-dev"

arm64_list() {
  local p out=""
  for p in $TARGET_PACKAGES; do out+=" $p:arm64"; done
  echo "$out"
}

# shellcheck source=scripts/debian-archive.sh
. scripts/debian-archive.sh
MIRROR=$(kel_debian_archive)
RECIPE="bookworm minbase amd64 $MIRROR arm64 | $HOST_PACKAGES | $TARGET_PACKAGES"

root_ready() { [ -f "$ROOT.stamp" ] && [ "$(cat "$ROOT.stamp")" = "$RECIPE" ]; }

if [ "$STATUS_ONLY" -eq 1 ]; then
  if root_ready; then echo "arm64-build: build root ready in $ROOT"; else echo "arm64-build: no build root"; fi
  if [ -f "$BUILD_DIR/bin/linux-arm64/lib/host-libraries" ]; then
    echo "arm64-build: $BUILD_DIR/bin/linux-arm64 built ($(du -sh "$BUILD_DIR/bin/linux-arm64" | cut -f1))"
  else
    echo "arm64-build: $BUILD_DIR/bin/linux-arm64 not built"
  fi
  root_ready
  exit $?
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "arm64-build: skipped: needs root (debootstrap, chroot, mount)"
  exit 77
fi
# CI makes no roots (they download for many minutes): with KEL_ARM64_CACHED_ONLY=1 the build runs only
# in a build root already cached.
if [ "${KEL_ARM64_CACHED_ONLY:-0}" = 1 ] && [ "$PREPARE_ONLY" -eq 0 ] && ! root_ready; then
  echo "arm64-build: skipped: no cached build root (bash scripts/arm64-build.sh --prepare makes it, about 12 minutes)"
  exit 77
fi

MOUNTS=()
unmount_all() {
  local i
  for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do
    umount -l "${MOUNTS[$i]}" 2>/dev/null || true
  done
  MOUNTS=()
}
trap unmount_all EXIT

mount_into() { # the kernel file systems apt and the compiler need
  local r=$1
  mount -t proc proc "$r/proc" && MOUNTS+=("$r/proc")
  mount --rbind /dev "$r/dev" && mount --make-rslave "$r/dev" && MOUNTS+=("$r/dev")
  mount -t tmpfs tmpfs "$r/tmp" && MOUNTS+=("$r/tmp")
}

make_root() {
  local t0=$SECONDS new=$ROOT.new
  root_ready && return 0
  if ! command -v debootstrap >/dev/null 2>&1; then
    echo "arm64-build: installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap >/dev/null
  fi
  mkdir -p "$CACHE"
  rm -rf "$new" "$ROOT.stamp"
  echo "arm64-build: making the build root from $MIRROR (several minutes, once): $ROOT"
  debootstrap --variant=minbase bookworm "$new" "$MIRROR" >"$CACHE/debootstrap.log" 2>&1 || {
    tail -20 "$CACHE/debootstrap.log" >&2
    return 1
  }
  mount_into "$new"
  cp /etc/resolv.conf "$new/etc/resolv.conf" 2>/dev/null || true
  # The archive may be a fixed snapshot whose release files have passed their validity date.
  echo 'Acquire::Check-Valid-Until "false";' >"$new/etc/apt/apt.conf.d/90kel-archive"
  # Updates and security fixes, as this machine has them, so the libraries match what Debian 12 ships.
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    grep -v '^Types: deb-src' /etc/apt/sources.list.d/debian.sources >"$new/etc/apt/sources.list.d/debian.sources"
    rm -f "$new/etc/apt/sources.list"
  fi
  echo "arm64-build: adding arm64, the cross compiler and the :arm64 development packages"
  # apt's plan is checked first: nothing may be removed (a package that cannot exist for both
  # architectures would be); the install runs only when the plan is clean.
  chroot "$new" /bin/sh -c "export DEBIAN_FRONTEND=noninteractive
    dpkg --add-architecture arm64 && apt-get update -q &&
    apt-get -s install --no-install-recommends $HOST_PACKAGES $(arm64_list) >/tmp/plan.txt &&
    if grep '^Remv' /tmp/plan.txt; then echo 'arm64-build: apt would remove packages (above)'; exit 1; fi &&
    apt-get install -y -q --no-install-recommends $HOST_PACKAGES $(arm64_list) && apt-get clean" \
    >"$CACHE/packages.log" 2>&1 || {
    tail -30 "$CACHE/packages.log" >&2
    unmount_all
    return 1
  }
  unmount_all
  rm -rf "$ROOT"
  mv "$new" "$ROOT"
  echo "$RECIPE" >"$ROOT.stamp"
  echo "arm64-build: build root ready in $((SECONDS - t0)) s ($(du -sh "$ROOT" | cut -f1))"
}

make_root || { echo "arm64-build: FAILED: the build root could not be made (logs in $CACHE)" >&2; exit 1; }

add_later_packages() {
  local want="$LATER_PACKAGES" list="" p
  [ "$(cat "$ROOT.later" 2>/dev/null)" = "$want" ] && return 0
  for p in $want; do list+=" $p:arm64"; done
  echo "arm64-build: adding$list to the build root"
  mount_into "$ROOT"
  chroot "$ROOT" /bin/sh -c "export DEBIAN_FRONTEND=noninteractive
    apt-get update -q && apt-get -s install --no-install-recommends $list >/tmp/plan.txt &&
    if grep '^Remv' /tmp/plan.txt; then echo 'arm64-build: apt would remove packages (above)'; exit 1; fi &&
    apt-get install -y -q --no-install-recommends $list && apt-get clean" >"$CACHE/later-packages.log" 2>&1 || {
    tail -30 "$CACHE/later-packages.log" >&2
    unmount_all
    return 1
  }
  unmount_all
  echo "$want" >"$ROOT.later"
}
add_later_packages || { echo "arm64-build: FAILED: packages could not be added (logs in $CACHE)" >&2; exit 1; }
[ "$PREPARE_ONLY" -eq 0 ] || exit 0

# The checkout at its own path inside the root, and a compiler cache of the root's own.
mount_into "$ROOT"
mkdir -p "$ROOT$SRC" "$CACHE/ccache"
mount --bind "$SRC" "$ROOT$SRC" && MOUNTS+=("$ROOT$SRC")
echo "arm64-build: configuring $BUILD_DIR"
in_root() {
  chroot "$ROOT" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root CCACHE_DIR=/ccache CCACHE_BASEDIR="$SRC" \
    /bin/sh -c "cd '$SRC' && $1"
}
mkdir -p "$ROOT/ccache"
mount --bind "$CACHE/ccache" "$ROOT/ccache" && MOUNTS+=("$ROOT/ccache")
in_root "cmake -S . -B '$BUILD_DIR' -DCMAKE_TOOLCHAIN_FILE='$SRC/cmake/aarch64-linux-gnu.cmake' \
  -DCMAKE_BUILD_TYPE=${KEL_ARM64_BUILD_TYPE:-RelWithDebInfo} -DKEL_BUILD_TESTS=OFF -DKEL_BUILD_BENCH=OFF \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache ${KEL_ARM64_CMAKE_ARGS:-}"
echo "arm64-build: compiling the player and laying out $BUILD_DIR/bin/linux-arm64"
in_root "cmake --build '$BUILD_DIR' --target kelvora_bundle -j${KEL_ARM64_JOBS:-$(nproc)}"
echo "arm64-build: $BUILD_DIR/bin/linux-arm64: $(du -sh "$BUILD_DIR/bin/linux-arm64" | cut -f1)," \
  "$(find "$BUILD_DIR/bin/linux-arm64" -type f | wc -l) files"
