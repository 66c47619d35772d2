#!/usr/bin/env bash
# Runs an exported Kelvora package on machines that have none of its libraries: minimal roots of
# Debian 12 (bookworm), Debian 13 (trixie) and Debian's testing suite, made with debootstrap
# --variant=minbase from the archive this machine uses, with only Xvfb, Mesa and the desktop
# libraries a system provides (kelhostlibraries.txt's set: the session bus, the xcb extensions Qt's
# plugin loads, fontconfig, FreeType). Each root is made once and kept in
# /var/cache/kelvora/minroot/<suite> (KEL_MINROOT_CACHE); every case works on an overlay of it.
#
#   scripts/minroot-test.sh [--suite S]... [--build-dir DIR] [--deb FILE] [--prepare] [--short]
#
# The package is bin/linux of the build folder with one picture of each type the player reads (each
# its own hue), a WAV file and default.xml, started with its launcher as a normal user. Cases, per root:
#   sound    the sound libraries (libpulse0, libpulse-mainloop-glib0, ALSA) and the release's own
#            PulseAudio with a null sink: every picture on the screen, the music at the null sink,
#            exit 0 on SIGTERM, no ERROR in the log;
#   silent   no sound library at all: the same pictures, one WARN that the music stays silent, exit 0;
#   missing  libxcb-render0 removed: the launcher names the package, writes it to the log folder and
#            ends with 69 before the player starts;
#   deb      (not with --short) apt-get install ./kelvora_*.deb (the archive supplies its Depends),
#            then the installed composer must open its window and find /usr/share/kelvora.
# --suite: bookworm, trixie or testing (repeatable); default all three. --short: only the roots
# already cached (the others are named as skipped), no deb case. --prepare: only make the roots.
# Needs root (chroot, mount); exit 77 = skipped. Prints one result line per root and case.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=build
DEB=""
PREPARE_ONLY=0
SHORT=0
SUITES=()
while [ $# -gt 0 ]; do
  case "$1" in
    --suite) SUITES+=("$2"); shift 2 ;;
    --build-dir) BUILD_DIR=$2; shift 2 ;;
    --deb) DEB=$2; shift 2 ;;
    --prepare) PREPARE_ONLY=1; shift ;;
    --short) SHORT=1; shift ;;
    *) echo "minroot: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ ${#SUITES[@]} -gt 0 ] || SUITES=(bookworm trixie testing)
for s in "${SUITES[@]}"; do
  case "$s" in
    bookworm | trixie | testing) ;;
    *) echo "minroot: unknown suite $s (bookworm, trixie or testing)" >&2; exit 2 ;;
  esac
done
CACHE_TOP=${KEL_MINROOT_CACHE:-/var/cache/kelvora/minroot}
DISPLAY_NUMBER=${KEL_MINROOT_DISPLAY:-61}
# What a desktop has: an X server, Mesa, and the libraries the folder takes from the host.
DESKTOP_PACKAGES="xvfb libgl1-mesa-dri libdbus-1-3 libxcb-render0 libxcb-randr0 libxcb-shm0 libxcb-sync1"
DESKTOP_PACKAGES+=" libxcb-xfixes0 libxcb-glx0 libfontconfig1 libfreetype6"
# The sound libraries and a sound server, kept as downloaded packages in the root and installed
# only in the sound case (ALSA's package is libasound2t64 from Debian 13 on).
sound_packages() { echo "libpulse0 libpulse-mainloop-glib0 $1 pulseaudio"; }
# The launcher's documented exit code when the host lacks a library.
LAUNCHER_MISSING=69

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

release_name() {
  case "$1" in
    bookworm) echo "Debian 12" ;;
    trixie) echo "Debian 13" ;;
    testing) echo "Debian testing" ;;
  esac
}

MOUNTS=()
PIDS=()
stop_all() {
  local pid i
  for pid in "${PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  PIDS=()
  for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do
    umount -l "${MOUNTS[$i]}" 2>/dev/null || true
  done
  MOUNTS=()
}
trap stop_all EXIT

mount_into() { # mount_into <root> : the kernel file systems a program in the root needs
  local r=$1
  mount -t proc proc "$r/proc" && MOUNTS+=("$r/proc")
  mount --rbind /dev "$r/dev" && mount --make-rslave "$r/dev" && MOUNTS+=("$r/dev")
  mount -t tmpfs tmpfs "$r/tmp" && MOUNTS+=("$r/tmp")
}

# make_root <suite>: the cached root of the suite (debootstrap once, then the desktop packages).
make_root() {
  local suite=$1 cache=$CACHE_TOP/$1 mirror recipe base_recipe t0=$SECONDS
  mirror=$(archive)
  base_recipe="$suite minbase $mirror"
  recipe="$base_recipe $DESKTOP_PACKAGES sound user:kel"
  if [ -f "$cache/root.stamp" ] && [ "$(cat "$cache/root.stamp")" = "$recipe" ]; then
    return 0
  fi
  if ! command -v debootstrap >/dev/null 2>&1; then
    echo "minroot: installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap >/dev/null
  fi
  mkdir -p "$cache"
  if [ ! -f "$cache/base.stamp" ] || [ "$(cat "$cache/base.stamp")" != "$base_recipe" ]; then
    echo "minroot: making a minimal $(release_name "$suite") root from $mirror (a few minutes, once)"
    rm -rf "$cache/base" "$cache/base.stamp"
    debootstrap --variant=minbase "$suite" "$cache/base" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
      tail -20 "$cache/debootstrap.log" >&2
      return 1
    }
    echo "$base_recipe" >"$cache/base.stamp"
  fi
  echo "minroot: adding the desktop libraries to the $(release_name "$suite") root"
  rm -rf "$cache/root.new" "$cache/root.stamp"
  cp -a "$cache/base" "$cache/root.new"
  mount_into "$cache/root.new"
  cp /etc/resolv.conf "$cache/root.new/etc/resolv.conf" 2>/dev/null || true
  # The archive may be a fixed snapshot whose release files have passed their validity date.
  echo 'Acquire::Check-Valid-Until "false";' >"$cache/root.new/etc/apt/apt.conf.d/90kel-archive"
  local alsa=libasound2
  if chroot "$cache/root.new" /bin/sh -c "apt-get update -q >/dev/null && apt-cache show libasound2t64" \
    >/dev/null 2>&1; then
    alsa=libasound2t64
  fi
  echo "$alsa" >"$cache/root.new/etc/kel-alsa-package"
  chroot "$cache/root.new" /bin/sh -c "export DEBIAN_FRONTEND=noninteractive
    apt-get update -q && apt-get install -y -q --no-install-recommends $DESKTOP_PACKAGES &&
    apt-get install -y -q --no-install-recommends --download-only $(sound_packages $alsa) &&
    useradd -m -s /bin/sh kel" >"$cache/packages.log" 2>&1 || {
    tail -20 "$cache/packages.log" >&2
    stop_all
    return 1
  }
  stop_all
  rm -rf "$cache/root"
  mv "$cache/root.new" "$cache/root"
  echo "$recipe" >"$cache/root.stamp"
  echo "minroot: $(release_name "$suite") root ready in $((SECONDS - t0)) s ($(du -sh "$cache/root" | cut -f1))"
}

# An overlay of the cached root that the case may change at will: RUN.
RUN=""
open_overlay() {
  local cache=$1
  RUN=$cache/run
  rm -rf "$cache/upper" "$cache/work"
  mkdir -p "$cache/upper" "$cache/work" "$RUN"
  mount -t overlay overlay -o "lowerdir=$cache/root,upperdir=$cache/upper,workdir=$cache/work" "$RUN"
  MOUNTS+=("$RUN")
  mount_into "$RUN"
  cp /etc/resolv.conf "$RUN/etc/resolv.conf" 2>/dev/null || true
}

# Starts the X server inside the root as the user "kel" (TCP too, so that this machine's xdotool
# reaches it; its screen is also a file, read from here).
start_x() {
  local log=$1
  chroot --userspec=kel:kel "$RUN" /bin/sh -c "mkdir -p /tmp/fb && exec Xvfb :$DISPLAY_NUMBER \
    -screen 0 1024x768x24 -fbdir /tmp/fb -listen tcp -ac -nolisten unix" >"$log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 1 100); do
    [ -f "$RUN/tmp/fb/Xvfb_screen0" ] && return 0
    sleep 0.1
  done
  echo "minroot: the X server did not start" >&2
  cat "$log" >&2
  return 1
}

# The release's own PulseAudio with a null sink, as the user "kel" inside the root.
start_pulse() {
  local log=$1
  chroot --userspec=kel:kel "$RUN" /bin/sh -c "mkdir -p /tmp/pulse && exec env HOME=/home/kel \
    XDG_RUNTIME_DIR=/tmp/pulse pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --load='module-null-sink sink_name=kel_null' \
    --load='module-native-protocol-unix auth-anonymous=1 socket=/tmp/pulse/native'" >"$log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 1 100); do
    [ -S "$RUN/tmp/pulse/native" ] && return 0
    sleep 0.1
  done
  echo "minroot: PulseAudio did not start" >&2
  cat "$log" >&2
  return 1
}

# How many of the package's pictures the screen shows: each is one hue (listed in $1, one
# "<file> <hue>" line each); a picture counts when enough clearly saturated pixels have its hue.
pictures_on_screen() {
  python3 - "$RUN/tmp/fb/Xvfb_screen0" "$1" <<'EOF'
import colorsys, struct, sys
data = open(sys.argv[1], 'rb').read()
hues = [int(line.split()[1]) for line in open(sys.argv[2]) if line.strip()]
h = struct.unpack('>25I', data[:100])
header, width, height, order, stride, ncolors = h[0], h[4], h[5], h[7], h[12], h[19]
shifts = [(m & -m).bit_length() - 1 for m in h[14:17]]  # red, green and blue masks
base = header + ncolors * 12
hits = [0] * len(hues)
for y in range(0, height, 2):
    row = base + y * stride
    for x in range(0, width, 2):
        p = int.from_bytes(data[row + x * 4: row + x * 4 + 4], 'little' if order == 0 else 'big')
        r, g, b = [((p >> s) & 255) / 255 for s in shifts]
        hue, sat, val = colorsys.rgb_to_hsv(r, g, b)
        if sat < 0.6 or val < 0.25:
            continue
        for i, want in enumerate(hues):
            if abs((hue * 360 - want + 180) % 360 - 180) <= 8:
                hits[i] += 1
print(sum(1 for n in hits if n >= 40))
EOF
}

# Lays out the package in the root: the player folder, the pictures, the music and default.xml.
make_package() {
  local stage=$RUN/home/kel/package
  mkdir -p "$stage/image"
  cp -a "$BUILD_DIR/bin/linux/." "$stage/"
  if ! "$BUILD_DIR/tools/kelswatchgen" "$stage/image" >"$PICTURES" || [ ! -s "$PICTURES" ]; then
    echo "minroot: the pictures could not be made" >&2
    return 1
  fi
  python3 - "$stage" "$PICTURES" <<'EOF'
import math, struct, sys, wave
stage, listing = sys.argv[1], sys.argv[2]
w = wave.open(stage + '/music.wav', 'wb')
w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)
w.writeframes(b''.join(struct.pack('<h', int(8000 * math.sin(2 * math.pi * 440 * i / 22050)))
                       for i in range(22050 * 20)))
names = [line.split()[0] for line in open(listing) if line.strip()]
items = ''.join('  <item caption="%s" filename="image/%s"/>\r\n' % (n, n) for n in names)
open(stage + '/default.xml', 'w', newline='').write(
    '<?xml version="1.0" encoding="UTF-8"?>\r\n<config>\r\n  <parameter/>\r\n  <media>\r\n' + items +
    '  </media>\r\n  <music>\r\n    <item filename="music.wav"/>\r\n  </music>\r\n</config>\r\n')
EOF
  chroot "$RUN" chown -R kel:kel /home/kel/package
}

start_player() { # start_player <log>: the package's launcher as the user "kel"; PLAYER is its pid
  chroot --userspec=kel:kel "$RUN" env -i HOME=/home/kel DISPLAY=:$DISPLAY_NUMBER PATH=/usr/bin:/bin \
    PULSE_SERVER=unix:/tmp/pulse/native LIBGL_ALWAYS_SOFTWARE=1 /home/kel/package/kelvora.sh >"$1" 2>&1 &
  PLAYER=$!
  PIDS+=("$PLAYER")
}

# player_case <suite> <sound|silent>: the package runs, shows every picture (and with sound plays
# the music into the null sink) and ends cleanly on SIGTERM.
player_case() {
  local suite=$1 kind=$2 cache=$CACHE_TOP/$1 log=$CACHE_TOP/$1/player-$2.log
  open_overlay "$cache"
  if [ "$kind" = sound ]; then
    chroot "$RUN" /bin/sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
      --no-download $(sound_packages "$(cat "$RUN/etc/kel-alsa-package")")" >"$cache/sound-install.log" 2>&1 || {
      echo "minroot: $suite $kind: FAILED: the sound packages did not install" >&2
      tail -20 "$cache/sound-install.log" >&2
      return 1
    }
  fi
  start_x "$cache/xvfb.log" || return 1
  [ "$kind" != sound ] || start_pulse "$cache/pulse.log" || return 1
  make_package || return 1
  local total
  total=$(grep -c . "$PICTURES")
  local t0 started="" shown=0 sink=0
  t0=$(date +%s.%N)
  start_player "$log"
  local deadline=$((SECONDS + 90))
  while [ $SECONDS -lt $deadline ]; do
    sleep 0.5
    kill -0 "$PLAYER" 2>/dev/null || break
    grep -q "Wall of $total items" "$log" || continue
    if [ "$shown" -lt "$total" ]; then
      shown=$(pictures_on_screen "$PICTURES")
      [ "$shown" -lt "$total" ] || started=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
    fi
    if [ "$kind" = sound ] && PULSE_SERVER=unix:$RUN/tmp/pulse/native pactl list sink-inputs 2>/dev/null |
      grep -q 'application.name = "kelvora"'; then
      sink=1
    fi
    [ "$shown" -eq "$total" ] && { [ "$kind" != sound ] || [ "$sink" -eq 1 ]; } && break
  done
  cp "$RUN/tmp/fb/Xvfb_screen0" "$cache/screen-$kind.xwd" 2>/dev/null || true
  local code=0
  if kill -TERM "$PLAYER" 2>/dev/null; then
    wait "$PLAYER" || code=$?
  else
    wait "$PLAYER" || code=$?
    code="$code (ended by itself)"
  fi
  local fault=""
  [ "$shown" -eq "$total" ] || fault="$fault pictures shown: $shown of $total (the screen is in $cache/screen-$kind.xwd);"
  [ "$kind" != sound ] || [ "$sink" -eq 1 ] || fault="$fault no music at the null sink;"
  [ "$code" = 0 ] || fault="$fault exit code $code after SIGTERM;"
  ! grep -q "ERROR" "$log" || fault="$fault errors in the log;"
  if [ "$kind" = silent ] && [ "$(grep -c "WARN.*No sound output" "$log")" -ne 1 ]; then
    fault="$fault not one WARN about the silent music;"
  fi
  if [ -n "$fault" ]; then
    echo "minroot: $(release_name "$suite") $kind: FAILED:$fault" >&2
    tail -30 "$log" >&2
    return 1
  fi
  local music="silent"
  [ "$kind" != sound ] || music="music at the null sink"
  echo "minroot: $(release_name "$suite") $kind: passed: started in ${started} s, $shown of $total pictures shown," \
    "$music, exit 0 on SIGTERM"
}

# missing_case <suite>: without libxcb-render0 the launcher names the package and ends with its code.
missing_case() {
  local suite=$1 cache=$CACHE_TOP/$1 log=$CACHE_TOP/$1/player-missing.log
  open_overlay "$cache"
  chroot "$RUN" dpkg --purge --force-depends libxcb-render0 >"$cache/missing.log" 2>&1
  make_package || return 1
  local code=0
  chroot --userspec=kel:kel "$RUN" env -i HOME=/home/kel DISPLAY=:$DISPLAY_NUMBER PATH=/usr/bin:/bin \
    /home/kel/package/kelvora.sh >"$log" 2>&1 || code=$?
  local expected="kelvora: cannot start: libxcb-render.so.0 is missing (Debian/Ubuntu package libxcb-render0)"
  local fault=""
  [ "$code" -eq "$LAUNCHER_MISSING" ] || fault="$fault exit code $code, not $LAUNCHER_MISSING;"
  [ "$(cat "$log")" = "$expected" ] || fault="$fault the launcher said something else;"
  # shellcheck disable=SC2012
  local written
  written=$(cat "$RUN"/home/kel/.Kelvora/logs/*.log 2>/dev/null || true)
  [ "$written" = "$expected" ] || fault="$fault the log folder does not hold the same line;"
  if [ -n "$fault" ]; then
    echo "minroot: $(release_name "$suite") missing: FAILED:$fault" >&2
    cat "$log" >&2
    return 1
  fi
  echo "minroot: $(release_name "$suite") missing: passed: \"$expected\", exit $code, the same in the log folder"
}

deb_case() {
  local suite=$1 deb=$2 cache=$CACHE_TOP/$1
  open_overlay "$cache"
  start_x "$cache/xvfb.log" || return 1
  cp "$deb" "$RUN/tmp/"
  if ! chroot "$RUN" /bin/sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
      /tmp/$(basename "$deb")" >"$cache/deb-install.log" 2>&1; then
    echo "minroot: $(release_name "$suite") deb: FAILED: apt-get install" >&2
    tail -20 "$cache/deb-install.log" >&2
    return 1
  fi
  local log=$cache/composer.log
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
    echo "minroot: $(release_name "$suite") deb: FAILED: the installed composer showed no window" >&2
    tail -20 "$log" >&2
    return 1
  fi
  if ! grep -q "Files of the composer in \"/usr/share/kelvora/\"" "$log" || grep -q "No language folder" "$log"; then
    echo "minroot: $(release_name "$suite") deb: FAILED: the installed composer did not find /usr/share/kelvora" >&2
    tail -20 "$log" >&2
    return 1
  fi
  if [ ! -x "$RUN/usr/share/kelvora/linux/kelvora" ]; then
    echo "minroot: $(release_name "$suite") deb: FAILED: no player folder" >&2
    return 1
  fi
  local added
  added=$(grep -c "^Setting up" "$cache/deb-install.log" || true)
  echo "minroot: $(release_name "$suite") deb: passed: installed with $added packages set up, the composer's window came up"
}

t0=$SECONDS
ready=()
for suite in "${SUITES[@]}"; do
  if [ "$SHORT" -eq 1 ] && [ "$PREPARE_ONLY" -eq 0 ]; then
    if [ -f "$CACHE_TOP/$suite/root.stamp" ] && make_root "$suite"; then
      ready+=("$suite")
    else
      echo "minroot: $(release_name "$suite"): skipped: no cached root (bash scripts/minroot-test.sh --prepare --suite $suite)"
    fi
  else
    make_root "$suite" || { echo "minroot: $(release_name "$suite"): FAILED: the root could not be made" >&2; exit 1; }
    ready+=("$suite")
  fi
done
[ "$PREPARE_ONLY" -eq 0 ] || exit 0
if [ ${#ready[@]} -eq 0 ]; then
  echo "minroot: skipped: no cached root"
  exit 77
fi
if [ ! -x "$BUILD_DIR/bin/linux/kelvora" ] || [ ! -f "$BUILD_DIR/bin/linux/lib/host-libraries" ]; then
  echo "minroot: skipped: $BUILD_DIR/bin/linux holds no self-contained player (build with KEL_BUNDLE_RUNTIME=ON)"
  exit 77
fi
if [ ! -x "$BUILD_DIR/tools/kelswatchgen" ]; then
  echo "minroot: skipped: $BUILD_DIR/tools/kelswatchgen is not built" >&2
  exit 77
fi
if [ -z "$DEB" ] && [ "$SHORT" -eq 0 ]; then
  DEB=$(ls "$BUILD_DIR"/kelvora_*.deb 2>/dev/null | tail -1 || true)
fi
PICTURES=$(mktemp)
echo "minroot: package: $BUILD_DIR/bin/linux ($(du -sh "$BUILD_DIR/bin/linux" | cut -f1)," \
  "$(find "$BUILD_DIR/bin/linux" -type f | wc -l) files)"
status=0
for suite in "${ready[@]}"; do
  for kind in sound silent; do
    player_case "$suite" "$kind" || status=1
    stop_all
  done
  missing_case "$suite" || status=1
  stop_all
  if [ -n "$DEB" ]; then
    deb_case "$suite" "$DEB" || status=1
    stop_all
  elif [ "$SHORT" -eq 0 ]; then
    echo "minroot: $(release_name "$suite") deb: skipped (no kelvora_*.deb: cd $BUILD_DIR && cpack -G DEB)"
  fi
done
rm -f "$PICTURES"
[ "$SHORT" -eq 0 ] || echo "minroot: deb cases skipped (--short)"
echo "minroot: done in $((SECONDS - t0)) s"
exit $status
