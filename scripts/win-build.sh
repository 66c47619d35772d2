#!/usr/bin/env bash
# Cross-builds Kelvora for Windows x86-64 into build-win/ (or $KEL_WIN_BUILD_DIR) with the toolchain
# of scripts/win-toolchain.sh, and lays out what the composer and a package need:
#   bin/composer.exe   with its DLLs and Qt plugins, lang\, and linux\ when a Linux build exists
#   bin/win32/         kelvora.exe with every DLL and plugin it loads, so that a package copied from
#                      it runs on a Windows PC with nothing installed
set -eu
cd "$(dirname "$0")/.."
HOST=x86_64-w64-mingw32
BUILD_DIR=${KEL_WIN_BUILD_DIR:-build-win}

if ! TC=$(bash scripts/win-toolchain.sh --prefix); then
  echo "win-build: the Windows toolchain is not complete; build it with: bash scripts/win-toolchain.sh" >&2
  exit 1
fi

LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
echo "win-build: configuring $BUILD_DIR (toolchain $TC)"
# Videos are decoded by the toolchain's FFmpeg (its video step); a toolchain without it makes a
# player that shows every video as its placeholder.
VIDEO=0
if [ -f "$TC/lib/pkgconfig/libavformat.pc" ]; then
  VIDEO=1
else
  echo "win-build: the toolchain has no FFmpeg (bash scripts/win-toolchain.sh video): videos are not decoded"
fi
cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/mingw-w64.cmake" -DKEL_WIN_TOOLCHAIN="$TC" \
  -DCMAKE_BUILD_TYPE=${KEL_WIN_BUILD_TYPE:-Release} "${LAUNCHER[@]}" ${KEL_WIN_CMAKE_ARGS:-}
echo "win-build: compiling"
cmake --build "$BUILD_DIR" -j"${KEL_WIN_JOBS:-$(nproc)}"

# The DLLs a Windows binary imports, by name.
imports() { "$HOST-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }

# Copies the toolchain's DLLs that the given binaries need, and what those need, into DEST.
# DLLs of Windows itself are not in the toolchain and stay out.
copy_dlls() {
  local dest=$1 queue name found
  shift
  queue=("$@")
  while [ ${#queue[@]} -gt 0 ]; do
    for name in $(imports "${queue[0]}"); do
      [ -e "$dest/$name" ] && continue
      found=$(find "$TC/bin" "$TC/lib" -maxdepth 1 -iname "$name" -print -quit 2>/dev/null)
      [ -n "$found" ] || continue
      cp "$found" "$dest/$name"
      "$HOST-strip" --strip-unneeded "$dest/$name"
      queue+=("$dest/$name")
    done
    queue=("${queue[@]:1}")
  done
}

# deploy EXE PLUGIN...: the program's folder gets the named Qt plugins (relative to the plugin
# folder) and every DLL that the program and its plugins load.
deploy() {
  local exe=$1 dir plugin binaries=()
  shift
  dir=$(dirname "$exe")
  binaries+=("$exe")
  for plugin in "$@"; do
    [ -f "$TC/plugins/$plugin" ] || { echo "win-build: missing Qt plugin $plugin" >&2; exit 1; }
    mkdir -p "$dir/$(dirname "$plugin")"
    cp "$TC/plugins/$plugin" "$dir/$plugin"
    "$HOST-strip" --strip-unneeded "$dir/$plugin"
    binaries+=("$dir/$plugin")
  done
  "$HOST-strip" --strip-unneeded "$exe"
  copy_dlls "$dir" "${binaries[@]}"
}

BIN=$BUILD_DIR/bin
IMAGE_PLUGINS=(imageformats/qgif.dll imageformats/qico.dll imageformats/qjpeg.dll)
# The player shows what the Linux player shows: WebP and TIFF (Qt Image Formats), HEIF, AVIF and
# JPEG XL (KDE's plugins), with the decoder libraries they load.
PICTURE_PLUGINS=(imageformats/qwebp.dll imageformats/qtiff.dll imageformats/kimg_heif.dll
  imageformats/kimg_avif.dll imageformats/kimg_jxl.dll)
echo "win-build: laying out $BIN/win32"
deploy "$BIN/win32/kelvora.exe" platforms/qwindows.dll "${IMAGE_PLUGINS[@]}" "${PICTURE_PLUGINS[@]}" \
  mediaservice/dsengine.dll audio/qtaudio_windows.dll
if [ "$VIDEO" = 1 ] && ! imports "$BIN/win32/kelvora.exe" | grep -qi '^avformat-'; then
  echo "win-build: kelvora.exe was built without the toolchain's FFmpeg" >&2
  exit 1
fi
echo "win-build: laying out $BIN (composer)"
COMPOSER_PLUGINS=(platforms/qwindows.dll "${IMAGE_PLUGINS[@]}")
# The themed look of the Windows desktop, when Qt was built with it.
[ -f "$TC/plugins/styles/qwindowsvistastyle.dll" ] && COMPOSER_PLUGINS+=(styles/qwindowsvistastyle.dll)
deploy "$BIN/composer.exe" "${COMPOSER_PLUGINS[@]}"
echo "win-build: done: $BIN/composer.exe, $BIN/win32/kelvora.exe ($(du -sh "$BIN/win32" | cut -f1))"
bash scripts/win-installer.sh
