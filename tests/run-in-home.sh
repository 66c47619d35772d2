#!/usr/bin/env bash
# Runs one test program in a fresh temporary HOME (and working folder inside
# it), so that no test sees a real user's folders or another test's files.
# Each test also gets an X server of its own (Xvfb, 1920x1080): tests run in
# parallel, and one test's key presses, pointer moves, screen-saver settings
# or full-screen windows must never reach another's. KEL_SHARED_X=1 keeps the
# caller's DISPLAY instead.
set -eu
home=$(mktemp -d /tmp/kelvora-home.XXXXXX)
xpid=""
cleanup() {
  if [ -n "$xpid" ]; then
    kill "$xpid" 2>/dev/null || true
    wait "$xpid" 2>/dev/null || true
  fi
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
  # -displayfd: the server picks a free display and writes its number once it
  # accepts connections.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX \
    3>"$home/.xdisplay" >"$home/.xvfb.log" 2>&1 &
  xpid=$!
  for _ in $(seq 1 200); do
    [ -s "$home/.xdisplay" ] && break
    kill -0 "$xpid" 2>/dev/null || break
    sleep 0.05
  done
  number=$(tr -dc '0-9' <"$home/.xdisplay" 2>/dev/null || true)
  if [ -z "$number" ]; then
    echo "run-in-home: private Xvfb did not start" >&2
    cat "$home/.xvfb.log" >&2 || true
    exit 1
  fi
  export DISPLAY=:$number
fi

cd "$home/work"
"$@"
