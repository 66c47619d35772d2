# Sourced by every script that needs an X server of its own (the test
# environment, each test's private home, the demo without a screen): the one
# way this project starts Xvfb and stops it again.

KEL_XVFB_PID=${KEL_XVFB_PID:-}

# kel_xvfb_start LOG [DISPLAY]
# Starts Xvfb (1920x1080x24, no TCP, GLX, no reset when the last client goes)
# with its output in LOG and waits until it accepts connections. Without
# DISPLAY the server picks a free display itself (-displayfd) and names it once
# it is ready, so parallel callers never race for a number. On success DISPLAY
# is exported and KEL_XVFB_PID set; otherwise the server is gone and the
# status is 1 (LOG tells why).
kel_xvfb_start() {
  local log=$1 display=${2:-} numberfile number _
  KEL_XVFB_PID=""
  if [ -n "$display" ]; then
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX >"$log" 2>&1 &
    KEL_XVFB_PID=$!
    export DISPLAY=$display
    for _ in $(seq 1 50); do
      xdpyinfo >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    xdpyinfo >/dev/null 2>&1 && return 0
  else
    numberfile=$(mktemp "${TMPDIR:-/tmp}/kelvora-xdisplay.XXXXXX")
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX \
      3>"$numberfile" >"$log" 2>&1 &
    KEL_XVFB_PID=$!
    for _ in $(seq 1 200); do
      [ -s "$numberfile" ] && break
      kill -0 "$KEL_XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    number=$(tr -dc '0-9' <"$numberfile" 2>/dev/null || true)
    rm -f "$numberfile"
    if [ -n "$number" ]; then
      export DISPLAY=:$number
      return 0
    fi
  fi
  kel_xvfb_stop
  return 1
}

# kel_xvfb_stop: ends the server that kel_xvfb_start started, if any.
kel_xvfb_stop() {
  if [ -n "${KEL_XVFB_PID:-}" ]; then
    kill "$KEL_XVFB_PID" 2>/dev/null || true
    wait "$KEL_XVFB_PID" 2>/dev/null || true
    KEL_XVFB_PID=""
  fi
}
