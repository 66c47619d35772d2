#!/usr/bin/env bash
# Cross-builds Kelvora for Windows x86-64 into build-win/ (or $KEL_WIN_BUILD_DIR) with the toolchain
# of scripts/win-toolchain.sh, and lays out what the composer and a package need:
#   bin/composer.exe   with its DLLs, Qt plugins (the picture types the player shows too) and Qt's
#                      own translations when this machine has them, lang\
#   bin/win32/         kelvora.exe with every DLL and plugin it loads, so that a package copied from
#                      it runs on a Windows PC with nothing installed
#   bin/linux/, bin/linux-arm64/   the Linux players, built first (build/ with scripts/build.sh,
#                      build-arm64/ with scripts/arm64-build.sh), so that the installer carries all
#                      three players and a Windows user exports for each
# then the installer (scripts/win-installer.sh). The ARM player is built as root only (its build root
# is a chroot; KEL_ARM64_CACHED_ONLY=1: only in a cached one); without it the installer lacks
# linux-arm64\ and this script says so.
set -eu
cd "$(dirname "$0")/.."
HOST=x86_64-w64-mingw32
BUILD_DIR=${KEL_WIN_BUILD_DIR:-build-win}

if ! TC=$(bash scripts/win-toolchain.sh --prefix); then
  echo "win-build: the Windows toolchain is not complete; build it with: bash scripts/win-toolchain.sh" >&2
  exit 1
fi

# The Linux players first: the Windows build copies build/bin/linux and build-arm64/bin/linux-arm64
# beside composer.exe (CMakeLists.txt, kel_other_platform_folder).
echo "win-build: the Linux x86-64 player folder (build/)"
bash scripts/setup.sh
bash scripts/build.sh kelvora_bundle
echo "win-build: the Linux ARM 64-bit player folder (build-arm64/)"
# Why a player folder is missing, for the installer's test: a folder missing without a reason here is
# a fault of the build.
mkdir -p "$BUILD_DIR"
MISSING=$BUILD_DIR/players-missing
rm -f "$MISSING"
bash scripts/arm64-build.sh 2>&1 | tee "$BUILD_DIR/arm64-build.log"
rc=${PIPESTATUS[0]}
case $rc in
  0) ;;
  77)
    echo "win-build: the installer will carry no linux-arm64\ player unless build-arm64/bin/linux-arm64 is there from before (see above)"
    [ -f build-arm64/bin/linux-arm64/kelvora ] || grep 'skipped' "$BUILD_DIR/arm64-build.log" | sed 's/^/linux-arm64 /' >"$MISSING"
    ;;
  *) echo "win-build: the ARM player could not be built" >&2; exit 1 ;;
esac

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
# The composer shows every picture type the player shows, in its list and its picture pane.
COMPOSER_PLUGINS=(platforms/qwindows.dll "${IMAGE_PLUGINS[@]}" "${PICTURE_PLUGINS[@]}")
# The themed look of the Windows desktop, when Qt was built with it.
[ -f "$TC/plugins/styles/qwindowsvistastyle.dll" ] && COMPOSER_PLUGINS+=(styles/qwindowsvistastyle.dll)
deploy "$BIN/composer.exe" "${COMPOSER_PLUGINS[@]}"
# Qt's own texts (the shortcut names in the menus, the standard buttons) in the composer's languages,
# from Debian's qttranslations5-l10n when this machine has it: the same files on every system. The
# meta catalogue qt_<lang>.qm names the modules' files it loads.
QT_TRANSLATIONS=/usr/share/qt5/translations
if [ -f "$QT_TRANSLATIONS/qtbase_de.qm" ]; then
  mkdir -p "$BIN/translations"
  for lang in de zh_CN; do
    for module in qt qtbase qtmultimedia qtscript qtxmlpatterns; do
      [ ! -f "$QT_TRANSLATIONS/${module}_$lang.qm" ] || cp "$QT_TRANSLATIONS/${module}_$lang.qm" "$BIN/translations/"
    done
  done
else
  echo "win-build: no Qt translations on this machine (qttranslations5-l10n): the composer's Qt texts stay English"
fi
# What the installer carries for the composer's exports.
players=()
for folder in win32/kelvora.exe linux/kelvora linux-arm64/kelvora; do
  [ -f "$BIN/$folder" ] && players+=("${folder%%/*}\\")
done
echo "win-build: player folders beside composer.exe: ${players[*]}"
[ ${#players[@]} -eq 3 ] || echo "win-build: NOTE: the installer lacks some player folder (above): a Windows user cannot export for that platform"
echo "win-build: done: $BIN/composer.exe, $BIN/win32/kelvora.exe ($(du -sh "$BIN/win32" | cut -f1))"
bash scripts/win-installer.sh
