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
#   bash scripts/win-toolchain.sh --prefix         print the toolchain folder when it is complete
#   bash scripts/win-toolchain.sh --status         what is built and what is not
#
# Every component is built in its own folder under $KEL_WIN_CACHE/parts (default
# /var/cache/kelvora/win-toolchain), named after a hash of its recipe (its function below, its patch
# files and the recipes of what it builds on), so editing one recipe rebuilds that component and those
# above it only. Each step leaves a stamp; a killed run continues at the step it stopped in (make
# resumes itself). When every component is in place the parts are merged (hard links) into
# $KEL_WIN_CACHE/<recipe hash>/ and only then is its stamp file written: a half-built cache never counts.
#
# The build is long (about an hour for Qt on two cores); it runs under nice/ionice so that it only takes
# idle time. Run as root the first time: it installs Debian packages and adds deb-src entries.
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
PATCHES=$HERE/win-toolchain
CACHE=${KEL_WIN_CACHE:-/var/cache/kelvora/win-toolchain}
JOBS=${KEL_WIN_JOBS:-$(nproc)}
HOST=x86_64-w64-mingw32
STAMP_NAME=kelvora-toolchain.complete

# Source package versions: the Debian 12 releases the Linux build uses.
QT_VERSION=5.15.8
QTBASE_SRC=qtbase-opensource-src=5.15.8+dfsg-11+deb12u3
QTMM_SRC=qtmultimedia-opensource-src=5.15.8-2
GLEW_SRC=glew=2.2.0-4
# The tarball of the newest expat security upload is missing from the archive; the previous one is there.
EXPAT_SRC=expat=2.5.0-1+deb12u2
APR_SRC=apr=1.7.2-3+deb12u1
APRUTIL_SRC=apr-util=1.6.3-1+deb12u1
LOG4CXX_SRC=log4cxx=1.0.0-1+deb12u1
# The archive serves log4cxx's Debian patches but not its upstream tarball; the project keeps that.
LOG4CXX_ORIG=${KEL_LOG4CXX_TARBALL:-$HERE/../third-party/apache-log4cxx-1.0.0.tar.gz}

BASE_COMPONENTS=(qtbase qtmultimedia glew expat apr aprutil log4cxx)
FORMAT_COMPONENTS=(zlib exiv2 qtimageformats brotli highway lcms2 libjxl libde265 libheif dav1d libavif ecm
  kimageformats)
VIDEO_COMPONENTS=(ffmpeg)
COMPONENTS=("${BASE_COMPONENTS[@]}" "${FORMAT_COMPONENTS[@]}" "${VIDEO_COMPONENTS[@]}")
# shellcheck source=scripts/win-toolchain/formats.sh
. "$PATCHES/formats.sh"
# shellcheck source=scripts/win-toolchain/video.sh
. "$PATCHES/video.sh"

PACKAGES=(
  mingw-w64 mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
  wine wine64 dpkg-dev cmake make perl python3 xz-utils patch meson ninja-build pkg-config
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

hash_of() {
  local c=$1 d
  {
    echo "$QT_VERSION $QTBASE_SRC $QTMM_SRC $GLEW_SRC $EXPAT_SRC $APR_SRC $APRUTIL_SRC $LOG4CXX_SRC"
    declare -f common_env "build_$c"
    cat "$PATCHES/$c"-* 2>/dev/null || true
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

part_dir() { echo "$CACHE/parts/$1-$(hash_of "$1")"; }
prefix_of() { echo "$(part_dir "$1")/prefix"; }
toolchain_dir() { echo "$CACHE/$(recipe_hash)"; }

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
  if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    [ "$(id -u)" -eq 0 ] || die "no deb-src entries in the apt sources; run as root once"
    log "adding deb-src entries"
    sed -n '/^Types: deb$/,/^$/p' /etc/apt/sources.list.d/debian.sources |
      sed 's/^Types: deb$/Types: deb-src/' >/etc/apt/sources.list.d/kelvora-deb-src.sources
    apt-get update
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    [ "$(id -u)" -eq 0 ] || die "missing packages: ${missing[*]}; run as root once"
    log "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# Unpacks Debian source package $1 (name=version) with its Debian patches into $2.
unpack_source() {
  local pkg=$1 dest=$2 dl=$CACHE/downloads name ver dsc
  name=${pkg%%=*} ver=${pkg#*=}
  mkdir -p "$dl"
  dsc=$(ls "$dl/${name}_${ver#*:}.dsc" 2>/dev/null || true)
  if [ -z "$dsc" ]; then
    (cd "$dl" && apt-get source --download-only "$pkg")
    dsc=$dl/${name}_${ver#*:}.dsc
  fi
  rm -rf "$dest.tmp"
  dpkg-source --no-check -x "$dsc" "$dest.tmp" >/dev/null
  mv "$dest.tmp" "$dest"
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
  step source unpack_source "$QTBASE_SRC" "$PART/src"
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
  step source unpack_source "$QTMM_SRC" "$PART/src"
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
  step source unpack_source "$GLEW_SRC" "$PART/src"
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
  step source unpack_source "$EXPAT_SRC" "$PART/src"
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
  step source unpack_source "$APR_SRC" "$PART/src"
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
  step source unpack_source "$APRUTIL_SRC" "$PART/src"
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
  log4cxx_source() {
    [ -f "$LOG4CXX_ORIG" ] || die "log4cxx source tarball not found: $LOG4CXX_ORIG"
    local dl=$CACHE/downloads
    mkdir -p "$dl" "$PART/src.tmp"
    (cd "$dl" && ls log4cxx_*.debian.tar.* >/dev/null 2>&1 || apt-get source --download-only "$LOG4CXX_SRC" || true)
    tar -xzf "$LOG4CXX_ORIG" -C "$PART/src.tmp" --strip-components=1
    local deb
    deb=$(ls "$dl"/log4cxx_*.debian.tar.* | head -1)
    tar -xf "$deb" -C "$PART/src.tmp"
    if [ -f "$PART/src.tmp/debian/patches/series" ]; then
      local p
      while read -r p; do
        case $p in '' | '#'*) continue ;; esac
        patch -d "$PART/src.tmp" -p1 <"$PART/src.tmp/debian/patches/$p"
      done <"$PART/src.tmp/debian/patches/series"
    fi
    mv "$PART/src.tmp" "$PART/src"
  }
  step source log4cxx_source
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
  (
    flock -n 9 || die "$COMP is being built by another run"
    common_env
    local started=$SECONDS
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
  rm -rf "$top"
  mv "$top.tmp" "$top"
  date -u +%FT%TZ >"$top/$STAMP_NAME"
  log "complete: $top ($(du -sh "$top" | cut -f1))"
}

status() {
  local c
  for c in "${COMPONENTS[@]}"; do
    local p
    p=$(part_dir "$c")
    if [ -e "$p/.done" ]; then
      echo "$c: done"
    elif [ -d "$p" ]; then
      echo "$c: in progress ($(cd "$p" && ls -d .step-* 2>/dev/null | sed 's/^.step-//' | tr '\n' ' '))"
    else
      echo "$c: not started"
    fi
  done
  if [ -e "$(toolchain_dir)/$STAMP_NAME" ]; then
    echo "toolchain: complete: $(toolchain_dir)"
  else
    echo "toolchain: incomplete"
  fi
}

case ${1:-} in
  --prefix)
    t=$(toolchain_dir)
    [ -e "$t/$STAMP_NAME" ] || exit 1
    echo "$t"
    exit 0
    ;;
  --status)
    status
    exit 0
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
    base | formats) ;;
    *) is_component "$c" || die "no such step or component: $c (steps: base formats; components: ${COMPONENTS[*]}; or --status, --prefix)" ;;
  esac
done

ensure_packages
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
