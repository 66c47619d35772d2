# shellcheck shell=bash
# Sourced by the scripts that make Debian roots: the archive this machine installs from
# (deb822 sources first, then sources.list), so that a root comes from the same place.
kel_debian_archive() {
  local uri
  uri=$(grep -hs -A3 '^Types:.*deb\b' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '/^URIs:/ && $2 ~ /debian\/?$/ {print $2; exit}')
  if [ -z "$uri" ]; then
    uri=$(awk '$1 == "deb" && $3 ~ /^bookworm$/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}
