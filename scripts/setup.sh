#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Kelvora need.
# Idempotent: packages already present are left alone, and the package lists are
# only refreshed when something is missing.
set -eu

PACKAGES=(
  build-essential cmake pkg-config git
  qtbase5-dev qtbase5-dev-tools libqt5opengl5-dev
  libphonon4qt5-dev phonon4qt5-backend-vlc vlc-plugin-base
  liblog4cxx-dev libglew-dev libglu1-mesa-dev libx11-dev libxss-dev libxext-dev
  xvfb xauth libgl1-mesa-dri xdotool x11-utils procps
  pulseaudio fonts-dejavu-core
  libjpeg-dev ccache
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: run this script as root to install them" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
echo "setup: done"
