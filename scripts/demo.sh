#!/usr/bin/env bash
# Installs what is needed, builds, and starts the player on the built-in demo
# presentation (build/demo, painted at build time by tools/keldemogen).
#
# With a display the player runs full screen on it; close it with Escape or its
# close button. Without one (DISPLAY unset) a private Xvfb is started so that
# the demo still runs; stop it with Ctrl+C. KEL_DEMO_SECONDS=N ends the demo
# by itself after N seconds (the player shuts down as if its window closed).
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${KEL_BUILD_DIR:-build}
case $BUILD_DIR in /*) ;; *) BUILD_DIR=$ROOT/$BUILD_DIR ;; esac
PLAYER=$BUILD_DIR/bin/linux/kelvora
DEMO=$BUILD_DIR/demo

# shellcheck source=scripts/xvfb.sh
. scripts/xvfb.sh
trap kel_xvfb_stop EXIT

if [ -z "${DISPLAY:-}" ]; then
  echo "demo: DISPLAY is not set, so there is no screen to show the demo on."
  if ! kel_xvfb_start /tmp/kelvora-demo-xvfb.log; then
    echo "demo: the private X server did not start:" >&2
    cat /tmp/kelvora-demo-xvfb.log >&2 || true
    exit 1
  fi
  echo "demo: running the demo on a private X server ($DISPLAY, 1920x1080)."
  export LIBGL_ALWAYS_SOFTWARE=1
  echo "demo: the player runs unseen; press Ctrl+C to end it."
fi

echo "demo: starting $PLAYER in $DEMO (logs in ~/.Kelvora/logs)"
# Package file names are relative to the package folder.
cd "$DEMO"
"$PLAYER" -filename default.xml "$@" &
PLAYER_PID=$!
# Ctrl+C or a termination of this script ends the player in order.
trap 'kill -TERM "$PLAYER_PID" 2>/dev/null || true' INT TERM
if [ -n "${KEL_DEMO_SECONDS:-}" ]; then
  ( sleep "$KEL_DEMO_SECONDS"; kill -TERM "$PLAYER_PID" 2>/dev/null || true ) &
fi
rc=0
while :; do
  wait "$PLAYER_PID" && rc=0 || rc=$?
  # wait returns early (above 128) when a trapped signal arrives; go on waiting
  # until the player itself has ended.
  kill -0 "$PLAYER_PID" 2>/dev/null || break
done
echo "demo: the player ended with exit code $rc"
exit "$rc"
