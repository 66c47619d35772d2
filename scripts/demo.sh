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

XVFB_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  echo "demo: DISPLAY is not set, so there is no screen to show the demo on."
  n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  echo "demo: starting a private X server (Xvfb :$n, 1920x1080) and running the demo there."
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp +extension GLX >/tmp/kelvora-demo-xvfb.log 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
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
