#!/usr/bin/env bash
# Runs Kelvora on a machine that has none of its libraries: a minimal Debian 12 root (debootstrap
# --variant=minbase from the archive this machine uses) with only an X server (Xvfb), Mesa and
# PulseAudio. The root is made once and kept in /var/cache/kelvora/minroot (KEL_MINROOT_CACHE);
# every run works on an overlay of it, so the cached root stays as made.
#
#   scripts/minroot-test.sh [--build-dir DIR] [--deb FILE] [--prepare] [--short]
#
# Player test (always): bin/linux of the build folder plus three coloured pictures and a WAV file,
#   the layout of an exported package, copied into the root and started with its launcher as a
#   normal user: the screen must show the three colours and the music must reach the null sink.
# Package test (--deb FILE, or build/kelvora_*.deb when present and not --short): apt-get install
#   ./kelvora_*.deb in the root (the archive supplies its dependencies), then the installed composer
#   must open its window and find its language files and player folder under /usr/share/kelvora.
# --prepare: only make (or check) the cached root. Needs root (chroot, mount); exit 77 = skipped.
set -eu
cd "$(dirname "$0")/.."
SOURCE_DIR=$(pwd)
BUILD_DIR=build
DEB=""
PREPARE_ONLY=0
SHORT=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) BUILD_DIR=$2; shift 2 ;;
    --deb) DEB=$2; shift 2 ;;
    --prepare) PREPARE_ONLY=1; shift ;;
    --short) SHORT=1; shift ;;
    *) echo "minroot: unknown argument $1" >&2; exit 2 ;;
  esac
done
CACHE=${KEL_MINROOT_CACHE:-/var/cache/kelvora/minroot}
ROOT=$CACHE/root
PACKAGES="xvfb libgl1-mesa-dri pulseaudio"
DISPLAY_NUMBER=${KEL_MINROOT_DISPLAY:-61}

if [ "$(id -u)" -ne 0 ]; then
  echo "minroot: skipped: needs root (debootstrap, chroot, mount)"
  exit 77
fi

# The Debian archive this machine installs from (deb822 sources first, then sources.list).
archive() {
  local uri
  uri=$(grep -hs -A3 '^Types:.*deb\b' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '/^URIs:/ && $2 ~ /debian\/?$/ {print $2; exit}')
  if [ -z "$uri" ]; then
    uri=$(awk '$1 == "deb" && $3 ~ /^bookworm$/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

MOUNTS=()
PIDS=()
cleanup() {
  local pid m i
  for pid in "${PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do
    m=${MOUNTS[$i]}
    umount -l "$m" 2>/dev/null || true
  done
}
trap cleanup EXIT

mount_into() { # mount_into <root> : the kernel file systems a program in the root needs
  local r=$1
  mount -t proc proc "$r/proc" && MOUNTS+=("$r/proc")
  mount --rbind /dev "$r/dev" && mount --make-rslave "$r/dev" && MOUNTS+=("$r/dev")
  mount -t tmpfs tmpfs "$r/tmp" && MOUNTS+=("$r/tmp")
}

make_root() {
  local recipe mirror
  mirror=$(archive)
  recipe="bookworm minbase $mirror $PACKAGES user:kel"
  if [ -f "$CACHE/root.stamp" ] && [ "$(cat "$CACHE/root.stamp")" = "$recipe" ]; then
    echo "minroot: cached root $ROOT"
    return 0
  fi
  if ! command -v debootstrap >/dev/null 2>&1; then
    echo "minroot: installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap >/dev/null
  fi
  echo "minroot: making a minimal Debian 12 root from $mirror (a few minutes, once)"
  local t0=$SECONDS
  rm -rf "$CACHE/root.new" "$CACHE/root.stamp"
  mkdir -p "$CACHE"
  debootstrap --variant=minbase bookworm "$CACHE/root.new" "$mirror" >"$CACHE/debootstrap.log" 2>&1 || {
    tail -20 "$CACHE/debootstrap.log" >&2
    return 1
  }
  mount_into "$CACHE/root.new"
  chroot "$CACHE/root.new" /bin/sh -c "DEBIAN_FRONTEND=noninteractive apt-get update -q &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $PACKAGES &&
    apt-get clean && useradd -m -s /bin/sh kel" >"$CACHE/packages.log" 2>&1 || {
    tail -20 "$CACHE/packages.log" >&2
    return 1
  }
  cleanup
  MOUNTS=()
  rm -rf "$ROOT"
  mv "$CACHE/root.new" "$ROOT"
  echo "$recipe" >"$CACHE/root.stamp"
  echo "minroot: root ready in $((SECONDS - t0)) s ($(du -sh "$ROOT" | cut -f1))"
}

# An overlay of the cached root that the run may change at will.
RUN=$CACHE/run
open_overlay() {
  rm -rf "$CACHE/upper" "$CACHE/work"
  mkdir -p "$CACHE/upper" "$CACHE/work" "$RUN"
  mount -t overlay overlay -o "lowerdir=$ROOT,upperdir=$CACHE/upper,workdir=$CACHE/work" "$RUN"
  MOUNTS+=("$RUN")
  mount_into "$RUN"
  cp /etc/resolv.conf "$RUN/etc/resolv.conf" 2>/dev/null || true
}

# Starts the X server (TCP too, so that this machine's xdotool reaches it; its screen is also a
# file, read from here) and PulseAudio with a null sink, both as the user "kel" inside the root.
start_servers() {
  chroot --userspec=kel:kel "$RUN" /bin/sh -c "mkdir -p /tmp/fb /tmp/pulse && exec Xvfb :$DISPLAY_NUMBER \
    -screen 0 1024x768x24 -fbdir /tmp/fb -listen tcp -ac -nolisten unix" >"$CACHE/xvfb.log" 2>&1 &
  PIDS+=($!)
  chroot --userspec=kel:kel "$RUN" env HOME=/home/kel XDG_RUNTIME_DIR=/tmp/pulse pulseaudio -n --daemonize=no \
    --exit-idle-time=-1 --load="module-null-sink sink_name=kel_null" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=/tmp/pulse/native" >"$CACHE/pulse.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 1 100); do
    [ -f "$RUN/tmp/fb/Xvfb_screen0" ] && [ -S "$RUN/tmp/pulse/native" ] && return 0
    sleep 0.1
  done
  echo "minroot: X server or PulseAudio did not start" >&2
  cat "$CACHE/xvfb.log" "$CACHE/pulse.log" >&2
  return 1
}

# How many of red, green and blue the screen shows (enough clearly saturated pixels of the hue).
colours_on_screen() {
  python3 - "$RUN/tmp/fb/Xvfb_screen0" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
h = struct.unpack('>25I', data[:100])
header, width, height, order, stride, ncolors = h[0], h[4], h[5], h[7], h[12], h[19]
shifts = [(m & -m).bit_length() - 1 for m in h[14:17]]  # red, green and blue masks
base = header + ncolors * 12
hits = [0, 0, 0]
for y in range(0, height, 2):
    row = base + y * stride
    for x in range(0, width, 2):
        p = int.from_bytes(data[row + x * 4: row + x * 4 + 4], 'little' if order == 0 else 'big')
        c = [(p >> s) & 255 for s in shifts]
        top, low = max(c), min(c)
        # Clearly saturated and bright enough; the hue within 6 degrees of pure red, green or blue.
        if top < 60 or (top - low) * 255 < 150 * top:
            continue
        i = c.index(top)
        others = c[:i] + c[i + 1:]
        if max(others) - min(others) <= 6 / 60 * (top - low):
            hits[i] += 1
print(sum(1 for n in hits if n >= 40))
EOF
}

player_test() {
  local stage=$RUN/home/kel/package
  echo "minroot: player test: $BUILD_DIR/bin/linux ($(du -sh "$BUILD_DIR/bin/linux" | cut -f1)) in a package"
  mkdir -p "$stage/image"
  cp -a "$BUILD_DIR/bin/linux/." "$stage/"
  python3 - "$stage" <<'EOF'
import math, struct, sys, wave, zlib
stage = sys.argv[1]
def png(path, rgb, w=320, h=240):
    raw = b''.join(b'\x00' + bytes(rgb) * w for _ in range(h))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                           chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
for i, rgb in enumerate(((255, 0, 0), (0, 255, 0), (0, 0, 255))):
    png('%s/image/image_%d.png' % (stage, i), rgb)
w = wave.open(stage + '/music.wav', 'wb')
w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)
w.writeframes(b''.join(struct.pack('<h', int(8000 * math.sin(2 * math.pi * 440 * i / 22050)))
                       for i in range(22050 * 20)))
items = ''.join('  <item caption="Colour %d" filename="image/image_%d.png"/>\r\n' % (i, i) for i in range(3))
open(stage + '/default.xml', 'w', newline='').write(
    '<?xml version="1.0" encoding="UTF-8"?>\r\n<config>\r\n  <parameter/>\r\n  <media>\r\n' + items +
    '  </media>\r\n  <music>\r\n    <item filename="music.wav"/>\r\n  </music>\r\n</config>\r\n')
EOF
  chroot "$RUN" chown -R kel:kel /home/kel/package
  local log=$CACHE/player.log
  chroot --userspec=kel:kel "$RUN" env -i HOME=/home/kel DISPLAY=:$DISPLAY_NUMBER PATH=/usr/bin:/bin \
    PULSE_SERVER=unix:/tmp/pulse/native LIBGL_ALWAYS_SOFTWARE=1 /home/kel/package/kelvora.sh >"$log" 2>&1 &
  local player=$!
  PIDS+=("$player")
  local shown=0 sink=0
  local deadline=$((SECONDS + 90))
  while [ $SECONDS -lt $deadline ]; do
    sleep 1
    kill -0 "$player" 2>/dev/null || break
    grep -q "Wall of 3 items" "$log" || continue
    [ "$shown" -eq 3 ] || shown=$(colours_on_screen)
    if PULSE_SERVER=unix:$RUN/tmp/pulse/native pactl list sink-inputs 2>/dev/null |
      grep -q 'application.name = "kelvora"'; then
      sink=1
    fi
    [ "$shown" -eq 3 ] && [ "$sink" -eq 1 ] && break
  done
  cp "$RUN/tmp/fb/Xvfb_screen0" "$CACHE/screen.xwd" 2>/dev/null || true
  kill "$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
  if [ "$shown" -ne 3 ] || [ "$sink" -ne 1 ]; then
    echo "minroot: player test FAILED (colours shown: $shown of 3, music at the null sink: $sink;" \
      "the screen is in $CACHE/screen.xwd)" >&2
    PULSE_SERVER=unix:$RUN/tmp/pulse/native pactl list sink-inputs >&2 || true
    tail -30 "$log" >&2
    return 1
  fi
  if grep -q "ERROR" "$log"; then
    echo "minroot: player test FAILED: the player logged errors" >&2
    grep "ERROR" "$log" >&2
    return 1
  fi
  echo "minroot: player test passed (3 colours on the screen, music at the null sink)"
}

deb_test() {
  local deb=$1
  echo "minroot: package test: apt-get install ./$(basename "$deb")"
  cp "$deb" "$RUN/tmp/"
  if ! chroot "$RUN" /bin/sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
      /tmp/$(basename "$deb")" >"$CACHE/deb-install.log" 2>&1; then
    echo "minroot: package test FAILED: apt-get install" >&2
    tail -20 "$CACHE/deb-install.log" >&2
    return 1
  fi
  local log=$CACHE/composer.log
  chroot --userspec=kel:kel "$RUN" env -i HOME=/home/kel DISPLAY=:$DISPLAY_NUMBER PATH=/usr/bin:/bin \
    LIBGL_ALWAYS_SOFTWARE=1 QT_LOGGING_RULES="composer.*.info=true" composer >"$log" 2>&1 &
  local composer=$!
  PIDS+=("$composer")
  local found=""
  for _ in $(seq 1 60); do
    sleep 1
    kill -0 "$composer" 2>/dev/null || break
    found=$(DISPLAY=127.0.0.1:$DISPLAY_NUMBER xdotool search --onlyvisible --name '^Kelvora - ' 2>/dev/null || true)
    [ -n "$found" ] && break
  done
  kill "$composer" 2>/dev/null || true
  wait "$composer" 2>/dev/null || true
  if [ -z "$found" ]; then
    echo "minroot: package test FAILED: the installed composer showed no window" >&2
    tail -20 "$log" >&2
    return 1
  fi
  if ! grep -q "Files of the composer in \"/usr/share/kelvora/\"" "$log" || grep -q "No language folder" "$log"; then
    echo "minroot: package test FAILED: the installed composer did not find /usr/share/kelvora" >&2
    tail -20 "$log" >&2
    return 1
  fi
  [ -x "$RUN/usr/share/kelvora/linux/kelvora" ] || { echo "minroot: package test FAILED: no player folder" >&2; return 1; }
  echo "minroot: package test passed (installed with its dependencies, the composer's window came up)"
}

t0=$SECONDS
make_root
[ "$PREPARE_ONLY" -eq 1 ] && exit 0
if [ ! -x "$BUILD_DIR/bin/linux/kelvora" ] || [ ! -f "$BUILD_DIR/bin/linux/qt.conf" ]; then
  echo "minroot: skipped: $BUILD_DIR/bin/linux holds no self-contained player (build with KEL_BUNDLE_RUNTIME=ON)"
  exit 77
fi
if [ -z "$DEB" ] && [ "$SHORT" -eq 0 ]; then
  DEB=$(ls "$BUILD_DIR"/kelvora_*.deb 2>/dev/null | tail -1 || true)
fi
open_overlay
start_servers
status=0
player_test || status=1
if [ -n "$DEB" ]; then
  deb_test "$DEB" || status=1
elif [ "$SHORT" -eq 1 ]; then
  echo "minroot: package test skipped (--short)"
else
  echo "minroot: package test skipped (no kelvora_*.deb: cd $BUILD_DIR && cpack -G DEB)"
fi
echo "minroot: done in $((SECONDS - t0)) s"
exit $status
