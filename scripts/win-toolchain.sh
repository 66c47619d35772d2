#!/usr/bin/env bash
# Builds the Windows x86-64 cross toolchain of Kelvora from Debian 12's source packages with
# Debian's mingw-w64, in three steps:
#   base     Qt 5.15 (qtbase, Qt Multimedia), GLEW, expat, APR, APR-util, log4cxx
#   formats  the picture formats and titles: Qt Image Formats (WebP, TIFF), KDE's image plugins
#            (HEIF, AVIF, JPEG XL) with libheif, libde265, dav1d, libavif, libjxl, highway, brotli
#            and lcms2, and libexiv2 with zlib (recipes in win-toolchain/formats.sh)
#   video    FFmpeg's libraries that read and decode films (recipe in win-toolchain/video.sh)
#
#   bash scripts/win-toolchain.sh                  build (resume) every step and put the toolchain together
#   bash scripts/win-toolchain.sh base|formats|video  one step only
#   bash scripts/win-toolchain.sh component...     some components
#   bash scripts/win-toolchain.sh --prefix         print the newest complete toolchain of these recipes
#   bash scripts/win-toolchain.sh --status         what is built and what is not (apt's lists, no network)
#   bash scripts/win-toolchain.sh --check          seconds: every part's source can be fetched, and where
#                                                  the cached toolchain is behind the archive
#
# Each component is built from its Debian 12 source package at the newest version the apt sources offer
# for bookworm, bookworm-updates and bookworm-security (win-toolchain/sources.sh), in its own folder
# under $KEL_WIN_CACHE/parts (default /var/cache/kelvora/win-toolchain), named after a hash of its recipe
# (its function below, its patch files, the version it is built from and the recipes of what it builds
# on), so a security upload or an edited recipe rebuilds that component and those above it only. Each
# step leaves a stamp; a killed run continues at the step it stopped in (make resumes itself). When every
# component is in place the parts are merged (hard links) into $KEL_WIN_CACHE/<recipe hash>/ with the
# list of versions it holds, and only then is its stamp file written: a half-built cache never counts.
# A toolchain that is only behind the archive (a newer upload of some part) is still the one --prefix
# gives, so that the Windows build goes on with it until a run of this script brings it up to date.
#
# The build is long (about an hour for Qt on two cores); it runs under nice/ionice so that it only takes
# idle time. Run as root the first time: it installs Debian packages and adds deb-src entries; as root
# it also refreshes apt's lists first, so that "newest" is today's.
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
PATCHES=$HERE/win-toolchain
CACHE=${KEL_WIN_CACHE:-/var/cache/kelvora/win-toolchain}
JOBS=${KEL_WIN_JOBS:-$(nproc)}
HOST=x86_64-w64-mingw32
STAMP_NAME=kelvora-toolchain.complete

# Each component's Debian 12 source package. Its version is not written here: every run builds the
# newest one that the apt sources offer for bookworm, bookworm-updates and bookworm-security
# (win-toolchain/sources.sh), and that version is part of the component's recipe hash, so a security
# upload rebuilds the component and what is built on it.
declare -A SOURCE_OF=(
  [qtbase]=qtbase-opensource-src [qtmultimedia]=qtmultimedia-opensource-src [glew]=glew [expat]=expat
  [apr]=apr [aprutil]=apr-util [log4cxx]=log4cxx [zlib]=zlib [exiv2]=exiv2
  [qtimageformats]=qtimageformats-opensource-src [brotli]=brotli [highway]=highway [lcms2]=lcms2
  [libjxl]=jpeg-xl [libde265]=libde265 [libheif]=libheif [dav1d]=dav1d [libavif]=libavif
  [ecm]=extra-cmake-modules [kimageformats]=kimageformats [ffmpeg]=ffmpeg
)
# The project's copies of upstream releases, used with the newest upload's Debian patches when the
# archive lacks that upload's upstream tarball (it has, at times, for these three).
declare -A TARBALL_OF=(
  [log4cxx]=${KEL_LOG4CXX_TARBALL:-$HERE/../third-party/apache-log4cxx-1.0.0.tar.gz}
  [qtimageformats]=${KEL_QTIMAGEFORMATS_TARBALL:-$HERE/../third-party/qtimageformats-5.15.8.tar.gz}
  [libavif]=${KEL_LIBAVIF_TARBALL:-$HERE/../third-party/libavif-0.11.1.tar.gz}
)
# The component's version this run builds (or, for --status, the newest in apt's lists) and how its
# source is had: "archive", "earlier" (the newest upload's files are missing) or "project-tarball".
declare -A VERSION_OF=() HOW_OF=()

BASE_COMPONENTS=(qtbase qtmultimedia glew expat apr aprutil log4cxx)
FORMAT_COMPONENTS=(zlib exiv2 qtimageformats brotli highway lcms2 libjxl libde265 libheif dav1d libavif ecm
  kimageformats)
VIDEO_COMPONENTS=(ffmpeg)
COMPONENTS=("${BASE_COMPONENTS[@]}" "${FORMAT_COMPONENTS[@]}" "${VIDEO_COMPONENTS[@]}")
# shellcheck source=scripts/win-toolchain/formats.sh
. "$PATCHES/formats.sh"
# shellcheck source=scripts/win-toolchain/video.sh
. "$PATCHES/video.sh"
# shellcheck source=scripts/win-toolchain/sources.sh
. "$PATCHES/sources.sh"
KEL_SRC_LOG_NAME=win-toolchain

PACKAGES=(
  mingw-w64 mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
  wine wine64 dpkg-dev cmake make perl python3 xz-utils patch meson ninja-build pkg-config curl
  "${VIDEO_PACKAGES[@]}"
)

log() { echo "win-toolchain: $(date -u +%H:%M:%S) $*"; }
die() { echo "win-toolchain: $*" >&2; exit 1; }

# --- recipe hashes -----------------------------------------------------------------------------------
deps_of() {
  case $1 in
    qtmultimedia) echo qtbase ;;
    aprutil) echo "apr expat" ;;
    log4cxx) echo "apr aprutil expat" ;;
    exiv2) echo "expat zlib" ;;
    qtimageformats) echo qtbase ;;
    libjxl) echo "brotli highway lcms2" ;;
    libheif) echo libde265 ;;
    libavif) echo dav1d ;;
    kimageformats) echo "qtbase ecm libheif libavif libjxl" ;;
    *) echo ;;
  esac
}

# A component's recipe without its version (its function, its patch files and the shapes of what it
# builds on): two toolchains of one shape differ only in the versions of their parts.
shape_of() {
  local c=$1 d
  {
    declare -f common_env "build_$c"
    cat "$PATCHES/$c"-* 2>/dev/null || true
    for d in $(deps_of "$c"); do shape_of "$d"; done
  } | sha256sum | cut -c1-12
}

# The component's recipe with the version it is built from, and those of what it builds on.
hash_of() {
  local c=$1 d
  [ -n "${VERSION_OF[$c]:-}" ] || die "internal: no version resolved for $c"
  {
    shape_of "$c"
    echo "${SOURCE_OF[$c]}=${VERSION_OF[$c]} ${HOW_OF[$c]}"
    for d in $(deps_of "$c"); do hash_of "$d"; done
  } | sha256sum | cut -c1-12
}

# The toolchain's: its parts' and how they are put together.
recipe_hash() {
  local c
  {
    for c in "${COMPONENTS[@]}"; do hash_of "$c"; done
    declare -f assemble place_runtime
  } | sha256sum | cut -c1-12
}
toolchain_shape() {
  local c
  {
    for c in "${COMPONENTS[@]}"; do shape_of "$c"; done
    declare -f assemble place_runtime
  } | sha256sum | cut -c1-12
}

part_dir() { echo "$CACHE/parts/$1-$(hash_of "$1")"; }
prefix_of() { echo "$(part_dir "$1")/prefix"; }
toolchain_dir() { echo "$CACHE/$(recipe_hash)"; }

# The newest complete toolchain of this recipe's shape: the one the Windows build uses, also when
# the archive has newer versions of some parts than it was built from (--check names them).
cached_toolchain() {
  kel_src_newest_complete "$STAMP_NAME" "$(toolchain_shape)" "$CACHE"/*/
}

# Every component's newest fetchable version, with the network (seconds); fills VERSION_OF and HOW_OF.
resolve_versions() {
  local c args=()
  for c in "${COMPONENTS[@]}"; do
    if [ -n "${TARBALL_OF[$c]:-}" ]; then args+=("${SOURCE_OF[$c]}=${TARBALL_OF[$c]}"); else args+=("${SOURCE_OF[$c]}"); fi
  done
  kel_src_resolve "${args[@]}" || return 1
  for c in "${COMPONENTS[@]}"; do
    VERSION_OF[$c]=${KEL_SRC_VERSION[${SOURCE_OF[$c]}]}
    HOW_OF[$c]=${KEL_SRC_HOW[${SOURCE_OF[$c]}]}
  done
}

# The newest versions in apt's lists, without the network (for --status).
newest_versions() {
  local c name version names=()
  for c in "${COMPONENTS[@]}"; do names+=("${SOURCE_OF[$c]}"); done
  while read -r name version; do
    for c in "${COMPONENTS[@]}"; do
      [ "${SOURCE_OF[$c]}" = "$name" ] && VERSION_OF[$c]=$version HOW_OF[$c]=archive
    done
  done < <(kel_src_newest "${names[@]}")
}

# --- environment ---------------------------------------------------------------------------------------
common_env() {
  # The posix thread model of mingw-w64 (std::thread, std::mutex) under the plain tool names that
  # Qt's mkspec and the other build systems call.
  local tb=$CACHE/toolbin t
  mkdir -p "$tb"
  for t in gcc g++ cpp; do
    ln -sf "/usr/bin/$HOST-$t-posix" "$tb/$HOST-$t"
  done
  export PATH=$tb:$PATH
}

nicely() { nice -n 19 ionice -c3 "$@"; }

ensure_packages() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    [ "$(id -u)" -eq 0 ] || die "missing packages: ${missing[*]}; run as root once"
    log "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# Unpacks the component's source at the version this run resolved, with its Debian patches, into $1.
unpack_part() {
  kel_src_unpack "${SOURCE_OF[$COMP]}" "$1" "$CACHE/downloads"
  echo "${SOURCE_OF[$COMP]}=${VERSION_OF[$COMP]} ${HOW_OF[$COMP]}" >"$PART/version"
}

# step NAME CMD...: runs CMD once; its stamp is written only when it succeeded.
step() {
  local name=$1
  shift
  if [ -e "$PART/.step-$name" ]; then
    return 0
  fi
  log "$COMP: $name"
  # A compiler killed mid-write (the build is resumable) leaves an empty object that make takes as
  # up to date and the linker then misses; drop those before going on.
  [ -d "$PART/build" ] && find "$PART/build" -name '*.o' -size 0 -delete
  "$@"
  touch "$PART/.step-$name"
}

# --- components ----------------------------------------------------------------------------------------
build_qtbase() {
  step source unpack_part "$PART/src"
  qt_configure() {
    mkdir -p "$PART/build"
    cd "$PART/build"
    # Debian's +dfsg source lacks wintab and sqlite; no D-Bus, ICU, OpenSSL or Vulkan on Windows here.
    nicely "$PART/src/configure" -prefix "$PREFIX" -opensource -confirm-license \
      -platform linux-g++ -xplatform win32-g++ -device-option CROSS_COMPILE=$HOST- \
      -release -shared -opengl desktop -nomake examples -nomake tests -make libs -make tools \
      -no-dbus -no-icu -no-openssl -no-vulkan -no-direct2d -no-fontconfig -no-zstd \
      -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype \
      -no-feature-sql -no-feature-tabletevent
  }
  step configure qt_configure
  qt_make() { cd "$PART/build" && nicely make -j"$JOBS"; }
  step make qt_make
  qt_install() { cd "$PART/build" && nicely make install; }
  step install qt_install
}

build_qtmultimedia() {
  step source unpack_part "$PART/src"
  qtmm_patch() {
    # mingw-w64's import libraries are lower case; Qt's checks spell them as on Windows.
    sed -i -e 's/-lMf\b/-lmf/; s/-lMfuuid/-lmfuuid/; s/-lMfplat/-lmfplat/; s/-lPropsys/-lpropsys/' \
      "$PART/src/src/multimedia/configure.json"
  }
  step patch qtmm_patch
  local qtprefix
  qtprefix=$(prefix_of qtbase)
  qtmm_configure() {
    mkdir -p "$PART/build"
    cd "$PART/build"
    # DirectShow is the media player back end; the WMF plugin does not build with mingw-w64's headers.
    nicely "$qtprefix/bin/qmake" "$PART/src" -- -no-wmf
  }
  step configure qtmm_configure
  qtmm_make() { cd "$PART/build" && nicely make -j"$JOBS"; }
  step make qtmm_make
  # Staged beside Qt rather than into it, so that Qt's own folder stays as its stamp says.
  qtmm_install() { cd "$PART/build" && nicely make install INSTALL_ROOT="$PART/stage"; }
  step install qtmm_install
  qtmm_place() {
    mkdir -p "$PREFIX"
    cp -a "$PART/stage$qtprefix/." "$PREFIX/"
  }
  step place qtmm_place
}

build_glew() {
  step source unpack_part "$PART/src"
  glew_make() {
    cd "$PART/src"
    nicely make SYSTEM=linux-mingw64 AR=$HOST-ar CC=$HOST-gcc STRIP=$HOST-strip \
      GLEW_DEST="$PREFIX" glew.lib glew.bin
  }
  step make glew_make
  glew_install() {
    # GLEW's install rule leaves out the DLL's import library on mingw.
    cd "$PART/src"
    mkdir -p "$PREFIX/bin" "$PREFIX/lib" "$PREFIX/include/GL"
    cp lib/glew32.dll "$PREFIX/bin/"
    cp lib/libglew32.dll.a lib/libglew32.a "$PREFIX/lib/"
    cp include/GL/*.h "$PREFIX/include/GL/"
  }
  step install glew_install
}

# The import library of DLL NAME in PREFIX (CMake's mingw builds put a "lib" before "libapr-1").
implib() { ls "$1"/lib/lib*"$2".dll.a 2>/dev/null | head -1; }

# A CMake cross build: cmake_cross SRC BUILD [cmake args...]
cmake_cross() {
  local src=$1 bld=$2
  shift 2
  mkdir -p "$bld"
  nicely cmake -S "$src" -B "$bld" -DCMAKE_TOOLCHAIN_FILE="$HERE/../cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@"
  nicely cmake --build "$bld" -j"$JOBS"
  nicely cmake --install "$bld"
}

build_expat() {
  step source unpack_part "$PART/src"
  # Debian's security patch tests "#if XML_DTD == 1"; CMake's expat_config.h defines them empty.
  expat_patch() { patch -d "$PART/src" -p1 <"$PATCHES/expat-mingw.patch"; }
  step patch expat_patch
  expat_build() {
    cmake_cross "$PART/src/expat" "$PART/build" -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
      -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_SHARED_LIBS=ON
  }
  step build expat_build
}

build_apr() {
  step source unpack_part "$PART/src"
  apr_patch() { patch -d "$PART/src" -p1 <"$PATCHES/apr-mingw.patch"; }
  step patch apr_patch
  apr_build() {
    # gen_test_char runs at build time: build it for this machine.
    mkdir -p "$PART/build"
    gcc -I"$PART/src/include" -o "$PART/build/gen_test_char.host" "$PART/src/tools/gen_test_char.c"
    cmake_cross "$PART/src" "$PART/build" -DAPR_INSTALL_PRIVATE_H=ON -DAPR_HAVE_IPV6=ON \
      -DINSTALL_PDB=OFF -DAPR_BUILD_TESTAPR=OFF -DKEL_HOST_GEN_TEST_CHAR="$PART/build/gen_test_char.host" \
      -DCMAKE_C_FLAGS="-DCOM_NO_WINDOWS_H -DHAVE_ATOMIC_BUILTINS=1 -DHAVE_ATOMIC_BUILTINS64=1 -include winsock2.h -include ws2tcpip.h -include mswsock.h -include iphlpapi.h -include netioapi.h"
  }
  step build apr_build
}

build_aprutil() {
  step source unpack_part "$PART/src"
  aprutil_patch() { patch -d "$PART/src" -p1 <"$PATCHES/aprutil-mingw.patch"; }
  step patch aprutil_patch
  aprutil_build() {
    local apr expat
    apr=$(prefix_of apr) expat=$(prefix_of expat)
    cmake_cross "$PART/src" "$PART/build" -DAPU_HAVE_ODBC=OFF -DAPR_HAS_LDAP=OFF -DAPU_HAVE_CRYPTO=OFF \
      -DINSTALL_PDB=OFF -DAPR_INCLUDE_DIR="$apr/include" \
      -DAPR_LIBRARIES="$(implib "$apr" apr-1)" \
      -DEXPAT_INCLUDE_DIR="$expat/include" -DEXPAT_LIBRARY="$(implib "$expat" expat)" \
      -DCMAKE_C_FLAGS="-DCOM_NO_WINDOWS_H -include winsock2.h -include ws2tcpip.h"
  }
  step build aprutil_build
}

build_log4cxx() {
  step source unpack_part "$PART/src"
  # The headers use MSVC's __pragma on every Windows compiler; windres cannot read its .rc.
  log4cxx_patch() { patch -d "$PART/src" -p1 <"$PATCHES/log4cxx-mingw.patch"; }
  step patch log4cxx_patch
  log4cxx_build() {
    local apr aprutil expat
    apr=$(prefix_of apr) aprutil=$(prefix_of aprutil) expat=$(prefix_of expat)
    # Neither pkg-config nor apr-1-config may answer with this machine's APR.
    # Characters as on Linux (UTF-8), so that both builds write the same log.
    PKG_CONFIG_LIBDIR=/nonexistent cmake_cross "$PART/src" "$PART/build" -DBUILD_TESTING=OFF \
      -DBUILD_SHARED_LIBS=ON -DLOG4CXX_CHAR=utf-8 \
      -DLOG4CXX_INSTALL_PDB=OFF -DENABLE_FMT_LAYOUT=OFF -DLOG4CXX_ENABLE_ODBC=OFF \
      -DLOG4CXX_ENABLE_ESMTP=OFF -DAPR_CONFIG_EXECUTABLE=/nonexistent \
      -DAPR_UTIL_CONFIG_EXECUTABLE=/nonexistent \
      -DAPR_INCLUDE_DIR="$apr/include" -DAPR_LIBRARIES="$(implib "$apr" apr-1)" \
      -DAPR_UTIL_INCLUDE_DIR="$aprutil/include" -DAPR_UTIL_LIBRARIES="$(implib "$aprutil" aprutil-1)" \
      -DEXPAT_INCLUDE_DIR="$expat/include" -DEXPAT_LIBRARY="$(implib "$expat" expat)" \
      -DCMAKE_PREFIX_PATH="$apr;$aprutil;$expat"
  }
  step build log4cxx_build
}

build_component() {
  COMP=$1
  PART=$(part_dir "$COMP")
  PREFIX=$PART/prefix
  local d
  for d in $(deps_of "$COMP"); do
    [ -e "$(part_dir "$d")/.done" ] || build_component "$d"
  done
  COMP=$1
  PART=$(part_dir "$COMP")
  PREFIX=$PART/prefix
  [ -e "$PART/.done" ] && return 0
  mkdir -p "$PART"
  shape_of "$COMP" >"$PART/shape"
  (
    flock -n 9 || die "$COMP is being built by another run"
    common_env
    local started=$SECONDS
    log "$COMP: building ${SOURCE_OF[$COMP]} ${VERSION_OF[$COMP]}"
    "build_$COMP"
    touch "$PART/.done"
    # The README's step times come from these lines (a resumed component counts this run only).
    log "$COMP: done in $(((SECONDS - started + 30) / 60)) min ($PART)"
  ) 9>"$PART/.lock"
}

# Runtime DLLs from mingw-w64, stripped.
place_runtime() {
  local dest=$1/bin f
  mkdir -p "$dest"
  for f in libgcc_s_seh-1.dll libstdc++-6.dll; do
    cp "$(dirname "$(/usr/bin/$HOST-g++-posix -print-libgcc-file-name)")/$f" "$dest/"
  done
  cp /usr/$HOST/lib/libwinpthread-1.dll "$dest/"
  $HOST-strip --strip-unneeded "$dest"/*.dll
}

assemble() {
  local top c
  top=$(toolchain_dir)
  [ -e "$top/$STAMP_NAME" ] && { log "complete: $top"; return 0; }
  rm -rf "$top.tmp"
  mkdir -p "$top.tmp"
  for c in "${COMPONENTS[@]}"; do
    cp -alf "$(prefix_of "$c")/." "$top.tmp/"
  done
  place_runtime "$top.tmp"
  # What it was built from: the shape finds it (--prefix), the versions say how far behind it is.
  toolchain_shape >"$top.tmp/shape"
  for c in "${COMPONENTS[@]}"; do
    echo "$c ${SOURCE_OF[$c]} ${VERSION_OF[$c]} ${HOW_OF[$c]}"
  done >"$top.tmp/versions"
  rm -rf "$top"
  mv "$top.tmp" "$top"
  date -u +%FT%TZ >"$top/$STAMP_NAME"
  log "complete: $top ($(du -sh "$top" | cut -f1))"
}

# A done part of the component's shape, built from another version than the one asked for.
other_done_part() {
  local c=$1 shape p
  shape=$(shape_of "$c")
  for p in "$CACHE/parts/$c"-*/.done; do
    [ -e "$p" ] || continue
    p=$(dirname "$p")
    [ "$(cat "$p/shape" 2>/dev/null)" = "$shape" ] && { echo "$p"; return 0; }
  done
  return 1
}

# What is built, against the newest versions in apt's lists (no network).
status() {
  local c p t
  newest_versions || die "no Debian 12 source index (deb-src) in apt's lists; run as root once"
  for c in "${COMPONENTS[@]}"; do
    p=$(part_dir "$c")
    if [ -e "$p/.done" ]; then
      echo "$c: done (${VERSION_OF[$c]})"
    elif [ -d "$p" ]; then
      echo "$c: in progress, ${VERSION_OF[$c]} ($(cd "$p" && ls -d .step-* 2>/dev/null | sed 's/^.step-//' | tr '\n' ' ' | sed 's/ $//'))"
    elif p=$(other_done_part "$c"); then
      echo "$c: done at $(cut -d' ' -f1 "$p/version" | sed 's/^[^=]*=//'), behind the archive's ${VERSION_OF[$c]}"
    else
      echo "$c: not started (${VERSION_OF[$c]})"
    fi
  done
  if t=$(cached_toolchain); then
    echo "toolchain: complete: $t"
  else
    echo "toolchain: incomplete"
  fi
}

# CI's check, in seconds: every part's source can still be fetched at its newest version, and the
# cached toolchain (which the Windows build uses all the same) is named where it is behind.
check() {
  local t c cached behind=0
  resolve_versions || { echo "win-toolchain: check: FAILED: a part's source cannot be fetched (above)"; return 1; }
  echo "win-toolchain: check: the source of every part can be fetched (${#COMPONENTS[@]} parts, the newest of $KEL_SRC_SUITES)"
  for c in "${COMPONENTS[@]}"; do
    [ "${HOW_OF[$c]}" = archive ] || echo "win-toolchain: check: $c: ${KEL_SRC_NOTE[${SOURCE_OF[$c]}]}"
  done
  if ! t=$(cached_toolchain); then
    echo "win-toolchain: check: no cached toolchain of this recipe (bash scripts/win-toolchain.sh builds it)"
    return 0
  fi
  for c in "${COMPONENTS[@]}"; do
    cached=$(awk -v c="$c" '$1 == c { print $3 }' "$t/versions")
    if [ -n "$cached" ] && dpkg --compare-versions "$cached" gt "${VERSION_OF[$c]}"; then
      # Built when the archive still had all of a newer upload's files.
      echo "win-toolchain: check: $c is ${SOURCE_OF[$c]} $cached in the cached toolchain, newer than the ${VERSION_OF[$c]} a build would take today"
    elif [ "$cached" != "${VERSION_OF[$c]}" ]; then
      echo "win-toolchain: check: the cached toolchain is behind the archive: $c is ${SOURCE_OF[$c]} ${cached:-?} there, ${VERSION_OF[$c]} in the archive"
      behind=$((behind + 1))
    fi
  done
  if [ "$behind" -gt 0 ]; then
    echo "win-toolchain: check: $behind part(s) behind; the Windows build uses the cached toolchain $t meanwhile (bash scripts/win-toolchain.sh brings it up to date)"
  else
    echo "win-toolchain: check: the cached toolchain $t is up to date"
  fi
}

# Debian's source indexes (deb-src entries, added once as root) and curl, which fetches the sources.
have_deb_src() { grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ || grep -qs '^deb-src' /etc/apt/sources.list; }
ensure_sources() {
  if ! have_deb_src; then
    [ "$(id -u)" -eq 0 ] || die "no deb-src entries in the apt sources; run as root once"
    log "adding deb-src entries"
    sed -n '/^Types: deb$/,/^$/p' /etc/apt/sources.list.d/debian.sources |
      sed 's/^Types: deb$/Types: deb-src/' >/etc/apt/sources.list.d/kelvora-deb-src.sources
    refresh_lists
  elif [ "$(id -u)" -eq 0 ]; then
    # The newest version is the one the lists name: they are read fresh (a few seconds).
    refresh_lists
  fi
  if ! command -v curl >/dev/null 2>&1; then
    [ "$(id -u)" -eq 0 ] || die "curl is missing; run as root once"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends curl >/dev/null
  fi
}

# apt-get update, waiting for another apt that holds the lists' lock.
refresh_lists() {
  local i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    apt-get update -qq -o DPkg::Lock::Timeout=60 >/dev/null 2>&1 && return 0
    sleep 10
  done
  log "apt-get update failed; using the lists as they are"
}

case ${1:-} in
  --prefix)
    cached_toolchain || exit 1
    exit 0
    ;;
  --status)
    status
    exit 0
    ;;
  --check)
    if ! have_deb_src && [ "$(id -u)" -ne 0 ]; then
      echo "win-toolchain: check: skipped: no deb-src entries in the apt sources (run as root once)"
      exit 77
    fi
    ensure_sources
    check
    exit $?
    ;;
esac

is_component() {
  local c
  for c in "${COMPONENTS[@]}"; do [ "$c" = "$1" ] && return 0; done
  return 1
}

# Every name is checked before anything is built: a mistyped one must not start an hour of work
# and then stop at a recipe that does not exist.
for c in "$@"; do
  case $c in
    base | formats | video) ;;
    *) is_component "$c" || die "no such step or component: $c (steps: base formats video; components: ${COMPONENTS[*]}; or --status, --prefix, --check)" ;;
  esac
done

ensure_sources
ensure_packages
resolve_versions || die "a part's source cannot be fetched (above)"
mkdir -p "$CACHE/parts"
if [ $# -gt 0 ]; then
  for c in "$@"; do
    case $c in
      base) for d in "${BASE_COMPONENTS[@]}"; do build_component "$d"; done ;;
      formats) for d in "${FORMAT_COMPONENTS[@]}"; do build_component "$d"; done ;;
      video) for d in "${VIDEO_COMPONENTS[@]}"; do build_component "$d"; done ;;
      *) build_component "$c" ;;
    esac
  done
else
  for c in "${COMPONENTS[@]}"; do build_component "$c"; done
  assemble
fi
