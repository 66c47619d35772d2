# Sourced by the test and bench scripts: starts and stops the X server and the
# sound server that the tests use. Nothing here reaches a real screen or speaker.

KEL_PULSE_DIR=""

# shellcheck source=scripts/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

kel_testenv_start() {
  local display=${KEL_DISPLAY:-:97}
  echo "testenv: starting Xvfb on $display (1920x1080x24)"
  if ! kel_xvfb_start /tmp/kelvora-xvfb.log "$display"; then
    echo "testenv: Xvfb did not come up" >&2
    cat /tmp/kelvora-xvfb.log >&2 || true
    return 1
  fi

  KEL_PULSE_DIR=$(mktemp -d /tmp/kelvora-pulse.XXXXXX)
  echo "testenv: starting PulseAudio with a null sink in $KEL_PULSE_DIR"
  mkdir -p "$KEL_PULSE_DIR/runtime" "$KEL_PULSE_DIR/home"
  (
    export HOME=$KEL_PULSE_DIR/home XDG_RUNTIME_DIR=$KEL_PULSE_DIR/runtime
    pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit=yes \
      --system=no --use-pid-file=yes -n \
      --load="module-null-sink sink_name=kelvora_null" \
      --load="module-native-protocol-unix auth-anonymous=1 socket=$KEL_PULSE_DIR/native" \
      --log-target=file:"$KEL_PULSE_DIR/pulse.log" >/dev/null 2>&1
  ) || echo "testenv: PulseAudio did not start; music tests will say so" >&2
  export PULSE_SERVER=unix:$KEL_PULSE_DIR/native
  export KEL_PULSE_DIR
  for i in $(seq 1 50); do
    [ -S "$KEL_PULSE_DIR/native" ] && break
    sleep 0.1
  done
  # Mesa's software rasteriser; keep it single-threaded so two test jobs fit two cores.
  export LIBGL_ALWAYS_SOFTWARE=1
  export LP_NUM_THREADS=${LP_NUM_THREADS:-1}
}

kel_testenv_stop() {
  if [ -n "$KEL_PULSE_DIR" ]; then
    if [ -f "$KEL_PULSE_DIR/runtime/pulse/pid" ]; then
      kill "$(cat "$KEL_PULSE_DIR/runtime/pulse/pid")" 2>/dev/null || true
    fi
    pkill -f "socket=$KEL_PULSE_DIR/native" 2>/dev/null || true
    rm -rf "$KEL_PULSE_DIR"
  fi
  kel_xvfb_stop
}
