#!/bin/sh
# Starts the player from its own folder, wherever the launcher is called from,
# so that the relative picture names of the package's default.xml resolve.
# Arguments are passed on unchanged (for example -nofullscreen).
set -eu
here=$(dirname -- "$(readlink -f -- "$0")")
cd -- "$here"
exec ./kelvora "$@"
