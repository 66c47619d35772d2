# shellcheck shell=bash
# Debian 12 source packages at the release's current version, sourced by scripts/win-toolchain.sh and
# scripts/player-ffmpeg.sh. A part is built from the newest version that the apt sources offer for
# bookworm, bookworm-updates and bookworm-security (security updates included), never from a version
# written into a script: pins go stale with every security upload and then cannot be fetched.
#
#   kel_src_resolve NAME[=TARBALL]...  finds each source's newest version and checks that every file
#                                      of it can be fetched (HTTP HEAD, seconds); sets KEL_SRC_VERSION,
#                                      KEL_SRC_HOW, KEL_SRC_NOTE and KEL_SRC_FILES per name
#   kel_src_newest NAME...             "name version" per name from apt's lists alone (no network)
#   kel_src_unpack NAME DEST DOWNLOADS fetches the resolved files (checksums checked) and unpacks them
#
# Where the newest upload's files are not all in the archive (the security archive does not always
# keep an upstream tarball that the release's own pool has), each missing file is looked for in the
# other bookworm pools under the same name and taken when its SHA-256 is the one apt's signed index
# gives. Failing that, a source with a copy of its upstream release in the project (TARBALL) is built
# from that copy with the newest upload's Debian patches; failing that, from the newest earlier
# version whose files are all there. Each of these is said in the log, with the version left behind.

KEL_SRC_SUITES="bookworm bookworm-updates bookworm-security"
declare -A KEL_SRC_VERSION=() KEL_SRC_HOW=() KEL_SRC_NOTE=() KEL_SRC_FILES=() KEL_SRC_NEWEST=() KEL_SRC_TARBALL=()

kel_src_log() { echo "${KEL_SRC_LOG_NAME:-sources}: $*" >&2; }

# The Sources indexes of the bookworm suites that apt has downloaded.
kel_src_indexes() {
  apt-get indextargets --format '$(CODENAME) $(FILENAME)' 'Identifier: Sources' 2>/dev/null |
    while read -r suite file; do
      case " $KEL_SRC_SUITES " in *" $suite "*) [ -f "$file" ] && echo "$file" ;; esac
    done
}

# The archives (Repo-URI) of those suites: where a file missing from one pool may be in another.
kel_src_archives() {
  apt-get indextargets --format '$(CODENAME) $(REPO_URI)' 'Identifier: Sources' 2>/dev/null |
    while read -r suite uri; do
      case " $KEL_SRC_SUITES " in *" $suite "*) echo "$uri" ;; esac
    done | sort -u
}

# Versions sorted newest first (Debian's ordering), one a line.
kel_src_sort_versions() {
  local versions=() v i j t
  while read -r v; do [ -n "$v" ] && versions+=("$v"); done
  for ((i = 1; i < ${#versions[@]}; i++)); do
    for ((j = i; j > 0; j--)); do
      dpkg --compare-versions "${versions[j]}" gt "${versions[j - 1]}" || break
      t=${versions[j]} versions[j]=${versions[j - 1]} versions[j - 1]=$t
    done
  done
  [ ${#versions[@]} -eq 0 ] || printf '%s\n' "${versions[@]}"
}

# "name version" for every version of the named sources in the bookworm suites' indexes.
kel_src_all_versions() {
  local files
  files=$(kel_src_indexes)
  [ -n "$files" ] || return 1
  # shellcheck disable=SC2086
  for f in $files; do /usr/lib/apt/apt-helper cat-file "$f"; done |
    awk -v want=" $* " '/^Package: /{ p = $2 } /^Version: /{ if (index(want, " " p " ")) print p, $2 }' | sort -u
}

# The newest version of each named source, from apt's lists alone.
kel_src_newest() {
  local all name
  all=$(kel_src_all_versions "$@") || return 1
  for name in "$@"; do
    echo "$name $(awk -v n="$name" '$1 == n { print $2 }' <<<"$all" | kel_src_sort_versions | head -1)"
  done
}

# apt's own proxy, when it has one, serves these downloads too (read once, by kel_src_setup).
KEL_SRC_PROXY=
kel_src_curl() {
  local proxy=()
  [ -z "$KEL_SRC_PROXY" ] || proxy=(--proxy "$KEL_SRC_PROXY")
  curl -fsSL --retry 2 --connect-timeout 20 "${proxy[@]}" "$@"
}

# What every look-up needs, found once in this shell (the look-ups run in subshells).
kel_src_setup() {
  KEL_SRC_PROXY=$(apt-config shell P Acquire::http::Proxy 2>/dev/null | sed -n "s/^P='\(.*\)'$/\1/p")
  # apt's word for none.
  [ "$KEL_SRC_PROXY" != DIRECT ] || KEL_SRC_PROXY=
  KEL_SRC_ARCHIVES=$(kel_src_archives)
}

# Every place of the archives where FILE (a pool URI apt named) may be: that one first, then the
# same pool path in the other bookworm archives, with and without the security archive's "updates/".
kel_src_candidates() {
  local uri=$1 path archive
  echo "$uri"
  path=${uri#*/pool/}
  path=${path#updates/}
  for archive in ${KEL_SRC_ARCHIVES:-}; do
    echo "${archive%/}/pool/$path"
    echo "${archive%/}/pool/updates/$path"
  done | grep -vxF "$uri" | sort -u
}

# The lines of "apt-get source --print-uris" for each NAME=VERSION given, in one call (apt reads its
# cache once): "'uri' file size SHA256:hash".
kel_src_uris() {
  apt-get source --print-uris -qq "$@" 2>/dev/null | grep "^'"
}

# "url file sha256" per file of the print-uris lines on standard input, the url being where the file
# is; a file that no archive has gets "- file sha256". Returns 1 when a file is missing.
kel_src_check_files() {
  local line uri file hash found c missing=0
  while read -r line; do
    [ -n "$line" ] || continue
    uri=$(echo "$line" | awk '{ print $1 }' | tr -d "'")
    file=$(echo "$line" | awk '{ print $2 }')
    hash=$(echo "$line" | awk '{ print $4 }' | sed 's/^SHA256://')
    found=-
    if kel_src_curl -I -o /dev/null "$uri" 2>/dev/null; then
      found=$uri
    else
      for c in $(kel_src_candidates "$uri" | tail -n +2); do
        if kel_src_curl -I -o /dev/null "$c" 2>/dev/null; then found=$c; break; fi
      done
    fi
    [ "$found" != - ] || missing=1
    echo "$found $file $hash"
  done
  return $missing
}

# Resolves the newest fetchable version of each NAME (NAME=TARBALL: the project keeps a copy of its
# upstream release at TARBALL).
kel_src_resolve() {
  local arg name tarball all versions v files missing newest_missing only_orig newest upstream
  local names=()
  for arg in "$@"; do names+=("${arg%%=*}"); done
  kel_src_setup
  all=$(kel_src_all_versions "${names[@]}") || {
    kel_src_log "no Debian 12 source index (deb-src) in apt's lists: add deb-src entries and run apt-get update (as root)"
    return 1
  }
  # Every newest version's file list at once; earlier versions are asked for only when needed.
  local specs=() uris
  for name in "${names[@]}"; do
    v=$(awk -v n="$name" '$1 == n { print $2 }' <<<"$all" | kel_src_sort_versions | head -1)
    [ -z "$v" ] || specs+=("$name=$v")
  done
  uris=$(kel_src_uris "${specs[@]}" || true)
  for arg in "$@"; do
    name=${arg%%=*} tarball=
    [ "$arg" = "$name" ] || tarball=${arg#*=}
    versions=$(awk -v n="$name" '$1 == n { print $2 }' <<<"$all" | kel_src_sort_versions)
    newest=$(head -1 <<<"$versions")
    [ -n "$newest" ] || { kel_src_log "$name: no such source package in $KEL_SRC_SUITES"; return 1; }
    KEL_SRC_NEWEST[$name]=$newest KEL_SRC_TARBALL[$name]=$tarball
    KEL_SRC_VERSION[$name]= newest_missing=
    for v in $versions; do
      local listed
      if [ "$v" = "$newest" ]; then
        # A source's files are all named NAME_<version>...
        listed=$(awk -v p="${name}_" 'index($2, p) == 1' <<<"$uris")
      else
        listed=$(kel_src_uris "$name=$v" || true)
      fi
      if files=$(kel_src_check_files <<<"$listed") && [ -n "$listed" ]; then
        KEL_SRC_VERSION[$name]=$v KEL_SRC_FILES[$name]=$files
        if [ "$v" = "$newest" ]; then
          KEL_SRC_HOW[$name]=archive KEL_SRC_NOTE[$name]=
        else
          KEL_SRC_HOW[$name]=earlier
          KEL_SRC_NOTE[$name]="the archive lacks $newest_missing of $name $newest; built from $v, the newest version whose files are all there"
          kel_src_log "$name: ${KEL_SRC_NOTE[$name]}"
        fi
        break
      fi
      if [ -n "$files" ]; then
        missing=$(awk '$1 == "-" { print $2 }' <<<"$files" | tr '\n' ' ' | sed 's/ $//')
      else
        missing="every file (apt names none)"
      fi
      [ -n "$newest_missing" ] || newest_missing=$missing
      # Only the upstream tarball missing, and the project has that release: the newest Debian
      # patches over the project's copy.
      only_orig=$(awk '$1 == "-" && $2 !~ /\.orig[-.]/ { print $2 }' <<<"$files")
      # (The copy must be of the same upstream release: NAME-<upstream version>.tar.*.)
      upstream=${v#*:}
      upstream=${upstream%-*}
      if [ "$v" = "$newest" ] && [ -n "$tarball" ] && [ -f "$tarball" ] && [ -z "$only_orig" ] &&
        case $(basename "$tarball") in *"-$upstream.tar"*) true ;; *) false ;; esac; then
        KEL_SRC_VERSION[$name]=$v KEL_SRC_FILES[$name]=$files KEL_SRC_HOW[$name]="project-tarball $(basename "$tarball")"
        KEL_SRC_NOTE[$name]="the archive lacks $missing; built from the project's $(basename "$tarball") with $name $v's Debian patches"
        kel_src_log "$name: ${KEL_SRC_NOTE[$name]}"
        break
      fi
    done
    if [ -z "${KEL_SRC_VERSION[$name]}" ]; then
      kel_src_log "$name: no version in $KEL_SRC_SUITES can be fetched whole (the newest, $newest, lacks $newest_missing)"
      return 1
    fi
  done
}

# Fetches the resolved files of NAME into DOWNLOADS (each checked against its SHA-256) and unpacks the
# source with its Debian patches into DEST.
kel_src_unpack() {
  local name=$1 dest=$2 dl=$3 url file hash dsc tarball
  mkdir -p "$dl"
  while read -r url file hash; do
    [ "$url" != - ] || continue
    if ! { [ -f "$dl/$file" ] && echo "$hash  $dl/$file" | sha256sum -c --status; }; then
      kel_src_log "$name: fetching $url"
      kel_src_curl -o "$dl/$file.part" "$url"
      echo "$hash  $dl/$file.part" | sha256sum -c --status || {
        kel_src_log "$name: $file does not have the checksum of apt's index"
        rm -f "$dl/$file.part"
        return 1
      }
      mv "$dl/$file.part" "$dl/$file"
    fi
  done <<<"${KEL_SRC_FILES[$name]}"
  rm -rf "$dest.tmp"
  mkdir -p "$(dirname "$dest")"
  case ${KEL_SRC_HOW[$name]} in
    project-tarball*)
      tarball=${KEL_SRC_TARBALL[$name]}
      mkdir -p "$dest.tmp"
      tar -xf "$tarball" -C "$dest.tmp" --strip-components=1
      tar -xf "$dl/$(awk '$2 ~ /\.debian\.tar\./ { print $2 }' <<<"${KEL_SRC_FILES[$name]}")" -C "$dest.tmp"
      local p
      if [ -f "$dest.tmp/debian/patches/series" ]; then
        while read -r p _; do
          case $p in '' | '#'*) continue ;; esac
          patch -s -d "$dest.tmp" -p1 <"$dest.tmp/debian/patches/$p"
        done <"$dest.tmp/debian/patches/series"
      fi
      ;;
    *)
      dsc=$(awk '$2 ~ /\.dsc$/ { print $2 }' <<<"${KEL_SRC_FILES[$name]}")
      # The files' checksums were checked above against apt's signed index.
      dpkg-source --no-check --no-copy -x "$dl/$dsc" "$dest.tmp" >/dev/null
      ;;
  esac
  mv "$dest.tmp" "$dest"
}

# The newest complete folder among FOLDER... (complete: it holds the file STAMP) whose "shape" file
# says SHAPE: kel_src_newest_complete STAMP SHAPE FOLDER...; fails when there is none.
kel_src_newest_complete() {
  local stamp=$1 shape=$2 t best=
  shift 2
  for t in "$@"; do
    t=${t%/}
    [ -e "$t/$stamp" ] && [ "$(cat "$t/shape" 2>/dev/null)" = "$shape" ] || continue
    if [ -z "$best" ] || [ "$t/$stamp" -nt "$best/$stamp" ]; then best=$t; fi
  done
  [ -n "$best" ] && echo "$best"
}
