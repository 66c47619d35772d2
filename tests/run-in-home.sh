#!/usr/bin/env bash
# Runs one test program in a fresh temporary HOME (and working folder inside
# it), so that no test sees a real user's folders or another test's files.
# Each test also gets an X server of its own (Xvfb, 1920x1080): tests run in
# parallel, and one test's key presses, pointer moves, screen-saver settings
# or full-screen windows must never reach another's. KEL_SHARED_X=1 keeps the
# caller's DISPLAY instead.
set -eu
# shellcheck source=scripts/xvfb.sh
. "$(dirname "$0")/../scripts/xvfb.sh"
home=$(mktemp -d /tmp/kelvora-home.XXXXXX)
cleanup() {
  kel_xvfb_stop
  chmod -R u+rwX "$home" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

export HOME=$home
export XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache
export XDG_RUNTIME_DIR=$home/.runtime
mkdir -p "$XDG_RUNTIME_DIR" "$home/work"
chmod 700 "$XDG_RUNTIME_DIR"

if [ "${KEL_SHARED_X:-0}" != 1 ] && command -v Xvfb >/dev/null 2>&1; then
  # A free display of its own, chosen by the server.
  if ! kel_xvfb_start "$home/.xvfb.log"; then
    echo "run-in-home: private Xvfb did not start" >&2
    cat "$home/.xvfb.log" >&2 || true
    exit 1
  fi
fi

cd "$home/work"
"$@"
