#!/usr/bin/env bash
# Builds the Windows installer build-win/kelvora-setup-<version>.exe (or in $KEL_WIN_BUILD_DIR) with
# Debian's NSIS from the folder scripts/win-build.sh laid out: everything in build-win/bin/ (the
# composer with its DLLs and plugins, lang\, win32\ and linux\ when present) goes under Program
# Files. The installer script is installer/kelvora.nsi; this script hands it the exact list of
# files, so that the uninstaller removes those and nothing else.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${KEL_WIN_BUILD_DIR:-build-win}
BIN=$BUILD_DIR/bin
[ -f "$BIN/composer.exe" ] || { echo "win-installer: $BIN/composer.exe not found; run scripts/win-build.sh" >&2; exit 1; }
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
BIN=$BUILD_DIR/bin
command -v makensis >/dev/null 2>&1 || bash scripts/setup.sh nsis

VERSION=$(sed -n 's/^set(KEL_VERSION_TEXT "\(.*\)")$/\1/p' CMakeLists.txt)
[ -n "$VERSION" ] || { echo "win-installer: no version in CMakeLists.txt" >&2; exit 1; }
OUT=$BUILD_DIR/kelvora-setup-$VERSION.exe
WORK=$BUILD_DIR/installer
rm -rf "$WORK"
mkdir -p "$WORK"

# NSIS reads "$" as the start of a variable and the backslash as the folder separator.
nsis_text() { sed -e 's/\$/$$/g' -e 's#/#\\#g'; }

ABS_BIN=$(cd "$BIN" && pwd)
{
  (cd "$BIN" && find . -type d | sed 's#^\./\{0,1\}##' | sort) | while read -r dir; do
    echo "SetOutPath \"\$INSTDIR${dir:+\\$(printf '%s' "$dir" | nsis_text)}\""
    (cd "$BIN/${dir:-.}" && find . -maxdepth 1 \( -type f -o -type l \) | sed 's#^\./##' | sort) | while read -r file; do
      printf 'File "%s"\n' "$(printf '%s' "$ABS_BIN/${dir:+$dir/}$file" | sed 's/\$/$$/g')"
    done
  done
} >"$WORK/files.nsh"
{
  (cd "$BIN" && find . \( -type f -o -type l \) | sed 's#^\./##' | sort) | while read -r file; do
    echo "Delete \"\$INSTDIR\\$(printf '%s' "$file" | nsis_text)\""
  done
  # Folders deepest first; each goes only when nothing else is left in it.
  (cd "$BIN" && find . -mindepth 1 -type d | sed 's#^\./##' | sort -r) | while read -r dir; do
    echo "RMDir \"\$INSTDIR\\$(printf '%s' "$dir" | nsis_text)\""
  done
} >"$WORK/remove.nsh"

echo "win-installer: making $OUT"
makensis -V2 -DVERSION="$VERSION" -DBIN="$ABS_BIN" -DFILES="$WORK/files.nsh" \
  -DREMOVE="$WORK/remove.nsh" -DOUTFILE="$OUT" installer/kelvora.nsi
echo "win-installer: done: $OUT ($(du -h "$OUT" | cut -f1))"
