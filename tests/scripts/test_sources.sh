#!/usr/bin/env bash
# The newest-version look-up of Debian's source packages (scripts/win-toolchain/sources.sh) against a
# real archive on loopback: a small source package "kelfake" in a release pool (1.0-1+deb12u1) and a
# security pool (1.0-1+deb12u2), served by Python's HTTP server and read by apt with a configuration of
# its own (APT_CONFIG: the machine's lists are not touched). Cases, each on a fresh copy of the archive:
#   newest             every file there: the newest version, from the pools apt names
#   orig-elsewhere     the security pool lacks the upstream tarball (as it does at times): taken from the
#                      release's pool under the same name, its checksum that of apt's index
#   earlier            the newest upload's Debian files are missing everywhere: the newest earlier version
#                      whose files are all there, and the log says so
#   project-tarball    the upstream tarball is missing everywhere: the project's copy of that release with
#                      the newest Debian patches, said in the log; without a copy, no version at all
#   wrong-checksum     a file under the right name with other bytes is refused when fetched
#   order              Debian's version order (epochs, +deb12uN with N of two digits)
# Exit 77 (skipped) without dpkg-source, dpkg-scansources, curl or python3.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
SOURCES=$HERE/../../scripts/win-toolchain/sources.sh
for tool in dpkg-source dpkg-scansources curl python3 apt-get; do
  command -v "$tool" >/dev/null 2>&1 || { echo "test_sources: skipped: $tool is missing"; exit 77; }
done
WORK=$(mktemp -d)
SERVER=
cleanup() {
  [ -z "$SERVER" ] || kill "$SERVER" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }

# --- the source package, in two versions --------------------------------------------------------------
make_version() { # make_version <debian revision> <patch text>
  local rev=$1 text=$2 tree=$WORK/src/kelfake-1.0
  rm -rf "$tree"
  mkdir -p "$tree/debian/source" "$tree/debian/patches"
  tar -xzf "$WORK/src/kelfake_1.0.orig.tar.gz" -C "$WORK/src"
  echo "3.0 (quilt)" >"$tree/debian/source/format"
  cat >"$tree/debian/control" <<EOF
Source: kelfake
Maintainer: Kelvora tests <tests@kelvora.invalid>
Standards-Version: 4.6.2

Package: kelfake
Architecture: all
Description: test package
 test package
EOF
  cat >"$tree/debian/changelog" <<EOF
kelfake (1.0-$rev) bookworm; urgency=medium

  * Test upload.

 -- Kelvora tests <tests@kelvora.invalid>  Mon, 01 Jan 2024 00:00:00 +0000
EOF
  cat >"$tree/debian/patches/fix.patch" <<EOF
--- a/hello.txt
+++ b/hello.txt
@@ -1 +1,2 @@
 upstream
+$text
EOF
  echo fix.patch >"$tree/debian/patches/series"
  (cd "$WORK/src" && dpkg-source -q -b kelfake-1.0 >/dev/null 2>&1) || { echo "test_sources: dpkg-source -b failed"; exit 1; }
}
mkdir -p "$WORK/src/kelfake-1.0"
echo upstream >"$WORK/src/kelfake-1.0/hello.txt"
tar -czf "$WORK/src/kelfake_1.0.orig.tar.gz" -C "$WORK/src" kelfake-1.0
# The project's copy of the release, as git archive makes it (another tarball, the same files).
tar -czf "$WORK/kelfake-1.0.tar.gz" -C "$WORK/src" kelfake-1.0
make_version 1+deb12u1 patched-u1
make_version 1+deb12u2 patched-u2

# --- the archive ----------------------------------------------------------------------------------------
POOL_MAIN=debian/pool/main/k/kelfake
POOL_SECURITY=debian-security/pool/updates/main/k/kelfake
archive() { # a fresh archive in $WORK/www: both pools, their indexes and release files
  local www=$WORK/www
  rm -rf "$www"
  mkdir -p "$www/$POOL_MAIN" "$www/$POOL_SECURITY"
  cp "$WORK/src/kelfake_1.0.orig.tar.gz" "$WORK"/src/kelfake_1.0-1+deb12u1.* "$www/$POOL_MAIN/"
  cp "$WORK/src/kelfake_1.0.orig.tar.gz" "$WORK"/src/kelfake_1.0-1+deb12u2.* "$www/$POOL_SECURITY/"
  index "$www/debian" bookworm
  index "$www/debian-security" bookworm-security
}
index() { # index <archive> <suite>
  local top=$1 suite=$2 dists=$1/dists/$2
  mkdir -p "$dists/main/source"
  (cd "$top" && dpkg-scansources pool 2>/dev/null) >"$dists/main/source/Sources"
  {
    echo "Origin: Debian"
    echo "Label: Debian"
    echo "Suite: $suite"
    echo "Codename: $suite"
    echo "Date: $(date -Ru)"
    echo "Architectures: amd64"
    echo "Components: main"
    echo "SHA256:"
    echo " $(sha256sum <"$dists/main/source/Sources" | cut -d' ' -f1) $(stat -c %s "$dists/main/source/Sources") main/source/Sources"
  } >"$dists/Release"
}

# --- the server and apt's own configuration --------------------------------------------------------------
mkdir -p "$WORK/www"
python3 - "$WORK/www" "$WORK/port" <<'EOF' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.func.log_message = lambda *args: None
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
open(sys.argv[2], 'w').write(str(server.server_address[1]))
server.serve_forever()
EOF
SERVER=$!
for _ in $(seq 1 100); do [ -s "$WORK/port" ] && break; sleep 0.1; done
PORT=$(cat "$WORK/port")
URL=http://127.0.0.1:$PORT
APT=$WORK/apt
mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial" "$APT/parts" "$APT/sources.list.d" "$APT/preferences.d"
: >"$APT/status"
cat >"$APT/sources.list" <<EOF
deb-src [trusted=yes] $URL/debian bookworm main
deb-src [trusted=yes] $URL/debian-security bookworm-security main
EOF
cat >"$APT/apt.conf" <<EOF
Dir::Etc::Parts "$APT/parts";
Dir::Etc::SourceList "$APT/sources.list";
Dir::Etc::SourceParts "$APT/sources.list.d";
Dir::Etc::Preferences "$APT/preferences";
Dir::Etc::PreferencesParts "$APT/preferences.d";
Dir::State "$APT";
Dir::State::Lists "$APT/lists";
Dir::State::status "$APT/status";
Dir::Cache "$APT/cache";
APT::Sandbox::User "root";
Acquire::http::Proxy "DIRECT";
Acquire::Languages "none";
EOF
export APT_CONFIG=$APT/apt.conf

# resolve <case> [arguments of kel_src_resolve...]: a fresh shell that reads apt's lists of the archive as
# it stands, resolves, unpacks into $WORK/out/<case> and prints "version|how|note|hello.txt"; its log
# lines go to $WORK/<case>.log.
resolve() {
  local name=$1
  shift
  rm -rf "$WORK/out/$name" "$WORK/dl-$name"
  apt-get update -qq >/dev/null 2>&1 || { echo "apt-get update failed"; return 1; }
  bash -c '
    set -eu
    . "$1"
    shift 2
    kel_src_resolve "$@" || exit 1
    kel_src_unpack kelfake "'"$WORK/out/$name"'" "'"$WORK/dl-$name"'" || exit 2
    echo "${KEL_SRC_VERSION[kelfake]}|${KEL_SRC_HOW[kelfake]}|${KEL_SRC_NOTE[kelfake]}|$(tr "\n" " " <"'"$WORK/out/$name"'/hello.txt")"
  ' resolve "$SOURCES" "$name" "$@" 2>"$WORK/$name.log"
}

# newest
archive
out=$(resolve newest kelfake)
if [ "$out" = "1.0-1+deb12u2|archive||upstream patched-u2 " ]; then pass newest; else fail "newest: $out"; fi

# orig-elsewhere
archive
rm "$WORK/www/$POOL_SECURITY/kelfake_1.0.orig.tar.gz"
out=$(resolve orig-elsewhere kelfake)
if [ "$out" = "1.0-1+deb12u2|archive||upstream patched-u2 " ] &&
  grep -q "fetching $URL/debian/pool/main/k/kelfake/kelfake_1.0.orig.tar.gz" "$WORK/orig-elsewhere.log"; then
  pass orig-elsewhere
else
  fail "orig-elsewhere: $out; log: $(cat "$WORK/orig-elsewhere.log")"
fi

# earlier
archive
rm "$WORK/www/$POOL_SECURITY/kelfake_1.0-1+deb12u2.debian.tar.xz"
out=$(resolve earlier kelfake)
if [ "${out%%|*}" = "1.0-1+deb12u1" ] && [ "$(echo "$out" | cut -d'|' -f2)" = earlier ] &&
  [ "${out##*|}" = "upstream patched-u1 " ] &&
  grep -q "kelfake: the archive lacks kelfake_1.0-1+deb12u2.debian.tar.xz of kelfake 1.0-1+deb12u2; built from 1.0-1+deb12u1" \
    "$WORK/earlier.log"; then
  pass earlier
else
  fail "earlier: $out; log: $(cat "$WORK/earlier.log")"
fi

# project-tarball, and without the project's copy
archive
rm "$WORK/www/$POOL_SECURITY/kelfake_1.0.orig.tar.gz" "$WORK/www/$POOL_MAIN/kelfake_1.0.orig.tar.gz"
out=$(resolve project-tarball "kelfake=$WORK/kelfake-1.0.tar.gz")
if [ "$out" = "1.0-1+deb12u2|project-tarball kelfake-1.0.tar.gz|the archive lacks kelfake_1.0.orig.tar.gz; built from the project's kelfake-1.0.tar.gz with kelfake 1.0-1+deb12u2's Debian patches|upstream patched-u2 " ] &&
  grep -q "kelfake: the archive lacks kelfake_1.0.orig.tar.gz; built from the project's" "$WORK/project-tarball.log"; then
  pass project-tarball
else
  fail "project-tarball: $out; log: $(cat "$WORK/project-tarball.log")"
fi
if out=$(resolve no-copy kelfake); then
  fail "no-copy: resolved without any upstream tarball: $out"
elif grep -q "kelfake: no version in bookworm bookworm-updates bookworm-security can be fetched whole (the newest, 1.0-1+deb12u2, lacks kelfake_1.0.orig.tar.gz)" \
  "$WORK/no-copy.log"; then
  pass no-copy
else
  fail "no-copy: log: $(cat "$WORK/no-copy.log")"
fi

# wrong-checksum
archive
rm "$WORK/www/$POOL_SECURITY/kelfake_1.0.orig.tar.gz"
echo "not the release" >"$WORK/www/$POOL_MAIN/kelfake_1.0.orig.tar.gz"
if out=$(resolve wrong-checksum kelfake); then
  fail "wrong-checksum: unpacked a file of other bytes: $out"
elif grep -q "kelfake: kelfake_1.0.orig.tar.gz does not have the checksum of apt's index" "$WORK/wrong-checksum.log" &&
  [ ! -e "$WORK/out/wrong-checksum" ]; then
  pass wrong-checksum
else
  fail "wrong-checksum: log: $(cat "$WORK/wrong-checksum.log")"
fi

# order
# shellcheck source=scripts/win-toolchain/sources.sh
. "$SOURCES"
sorted=$(printf '%s\n' 1.0-1+deb12u9 1:0.5-1 1.0-1 1.0-1+deb12u10 2.0-1 | kel_src_sort_versions | tr '\n' ' ')
if [ "$sorted" = "1:0.5-1 2.0-1 1.0-1+deb12u10 1.0-1+deb12u9 1.0-1 " ]; then pass order; else fail "order: $sorted"; fi

[ "$failures" -eq 0 ] || { echo "test_sources: $failures case(s) failed"; exit 1; }
echo "test_sources: every case passed"
