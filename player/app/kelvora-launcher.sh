#!/bin/sh
# Starts the player from its own folder, wherever the launcher is called from,
# so that the relative picture names of the package's default.xml resolve.
# Arguments are passed on unchanged (for example -nofullscreen).
#
# First it checks what the folder takes from the system (lib/host-libraries, written by the build):
# the C library's version and every library the folder does not carry. The loader's own message
# would name one file and no package; this names each missing piece with the Debian/Ubuntu package
# that provides it, one line each on standard error and in a file of the player's log folder, and
# ends with exit code 69. Where the system's C++ runtime is older than the one the player was built
# with, the copy in lib/cxx is put in front.
set -eu
# A command's output loses its trailing line breaks, and a folder's name may end in one: each
# output gets a mark after it, which is cut off again with exactly one line break.
real=$(readlink -f -- "$0"; printf x)
real=${real%?x}
here=$(dirname -- "$real"; printf x)
here=${here%?x}
cd -- "$here"

# Exit code when the system lacks something the player needs (sysexits' EX_UNAVAILABLE).
MISSING_EXIT=69

# The loader's cache, for the folder's machine only (libraries of other machines may sit beside).
listing=""
for ldconfig in /sbin/ldconfig /usr/sbin/ldconfig; do
  if [ -x "$ldconfig" ]; then
    listing=$("$ldconfig" -p 2>/dev/null || true)
    break
  fi
done
# The folder's machine, as the cache tags it.
machine=$(awk '$1 == "machine" { print $2; exit }' lib/host-libraries 2>/dev/null || true)
machine=${machine:-x86-64}
triplet=x86_64-linux-gnu
[ "$machine" != AArch64 ] || triplet=aarch64-linux-gnu

# Prints where the system's loader finds library $1, or nothing.
find_library() {
  found=$(printf '%s\n' "$listing" | awk -v name="$1" -v tag="libc6,$machine" '
    $1 == name && index($0, "(" tag) { print $NF; exit }')
  if [ -n "$found" ] && [ -e "$found" ]; then
    printf '%s\n' "$found"
    return 0
  fi
  # The search path is split at its colons and nothing else: no pattern in it is expanded.
  old_ifs=$IFS
  IFS=:
  set -f
  for dir in ${LD_LIBRARY_PATH:-} /lib/$triplet /usr/lib/$triplet /lib64 /usr/lib64 /lib /usr/lib; do
    if [ -n "$dir" ] && [ -e "$dir/$1" ]; then
      IFS=$old_ifs
      set +f
      printf '%s\n' "$dir/$1"
      return 0
    fi
  done
  IFS=$old_ifs
  set +f
  return 1
}

# True when version $1 is below version $2 (dotted numbers).
version_below() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    n = split(a, x, "."); m = split(b, y, ".")
    for (i = 1; i <= (n > m ? n : m); i++) {
      if (x[i] + 0 < y[i] + 0) exit 0
      if (x[i] + 0 > y[i] + 0) exit 1
    }
    exit 1 }'
}

# The packages of a host-libraries line ("a|b") as words for a person.
packages() {
  printf '%s\n' "$1" | sed 's/|/ or /g'
}

# The required libraries of the host list that the loader's cache lacks, in one pass.
not_cached=""
if [ -r lib/host-libraries ]; then
  not_cached=$(printf '%s\n' "$listing" | awk -v tag="(libc6,$machine" '
    FNR == NR { if ($1 == "lib" && $4 == "required") need[$2] = 1; next }
    index($0, tag) { delete need[$1] }
    END { for (name in need) printf " %s", name }' lib/host-libraries - 2>/dev/null || true)
fi

missing=""
add_missing() {
  missing="${missing}kelvora: cannot start: $1
"
}

libc_version() {
  v=$(getconf GNU_LIBC_VERSION 2>/dev/null | awk '{ print $2 }')
  if [ -z "$v" ]; then
    v=$(ldd --version 2>/dev/null | awk 'NR == 1 { print $NF }')
  fi
  printf '%s\n' "$v"
}

# Sets use_cxx (and cxx_lacks) when the system's libstdc++ or libgcc_s lacks a version the folder
# asks for: each file names the versions it defines.
use_cxx=0
cxx_lacks=""
cxx_glibc=0
cxx_check() {
  case "$1" in
    GCC_*) file=$(find_library libgcc_s.so.1) || file="" ;;
    *) file=$(find_library libstdc++.so.6) || file="" ;;
  esac
  if [ -z "$file" ] || ! grep -qaF -e "$1" "$file" 2>/dev/null; then
    use_cxx=1
    cxx_lacks=${cxx_lacks:-$1}
  fi
}

if [ -r lib/host-libraries ]; then
  while read -r kind name package class; do
    case "$kind" in
      glibc)
        have=$(libc_version)
        if [ -n "$have" ] && version_below "$have" "$name"; then
          add_missing "the C library is glibc $have; this player needs glibc $name or newer \
(Debian 12, Ubuntu 22.04, Fedora 36 or later)"
        fi
        ;;
      cxx) cxx_check "$name" ;;
      cxxglibc) cxx_glibc=$name ;;
      lib)
        # Only what the cache lacks is looked for further. Without a sound library the player
        # starts and runs silent, and says so in its log.
        case "$not_cached " in
          *" $name "*) ;;
          *) continue ;;
        esac
        if [ "$class" = required ] && ! find_library "$name" >/dev/null; then
          add_missing "$name is missing (Debian/Ubuntu package $(packages "$package"))"
        fi
        ;;
    esac
  done <lib/host-libraries
fi

# The folder's copy of the C++ runtime wants the C library of the machine it was built on.
if [ "$use_cxx" -eq 1 ]; then
  have=$(libc_version)
  if [ -n "$have" ] && version_below "$have" "$cxx_glibc"; then
    add_missing "the C++ runtime lacks $cxx_lacks (Debian/Ubuntu package libstdc++6 of GCC 12 or newer)"
  fi
fi

if [ -n "$missing" ]; then
  printf '%s' "$missing" >&2
  if [ -n "${HOME:-}" ] && mkdir -p "$HOME/.Kelvora/logs" 2>/dev/null; then
    printf '%s' "$missing" >"$HOME/.Kelvora/logs/$(date +%Y%m%d_%H%M%S).log" 2>/dev/null || true
  fi
  exit $MISSING_EXIT
fi
if [ "$use_cxx" -eq 1 ]; then
  LD_LIBRARY_PATH="$here/lib/cxx${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  export LD_LIBRARY_PATH
fi
exec ./kelvora "$@"
