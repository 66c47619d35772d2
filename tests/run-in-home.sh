#!/usr/bin/env bash
# Runs one test program in a fresh temporary HOME (and working folder inside
# it), so that no test sees a real user's folders or another test's files.
set -eu
home=$(mktemp -d /tmp/kelvora-home.XXXXXX)
cleanup() { chmod -R u+rwX "$home" 2>/dev/null || true; rm -rf "$home"; }
trap cleanup EXIT
export HOME=$home
export XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache
export XDG_RUNTIME_DIR=$home/.runtime
mkdir -p "$XDG_RUNTIME_DIR" "$home/work"
chmod 700 "$XDG_RUNTIME_DIR"
cd "$home/work"
"$@"
