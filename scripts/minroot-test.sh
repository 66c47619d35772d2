#!/usr/bin/env bash
# Runs an exported Kelvora package on machines that have none of its libraries: minimal roots of
# Debian 12 (bookworm), Debian 13 (trixie) and Debian's testing suite, made with debootstrap
# --variant=minbase from the archive this machine uses, with only Xvfb, Mesa and the desktop
# libraries a system provides (kelhostlibraries.txt's set: the session bus, the xcb extensions Qt's
# plugin loads, fontconfig, FreeType). Each root is made once and kept in
# /var/cache/kelvora/minroot/<suite> (KEL_MINROOT_CACHE); every case works on an overlay of it.
#
#   scripts/minroot-test.sh [--suite S]... [--build-dir DIR] [--deb FILE] [--prepare] [--short]
#                           [--arch arm64 [--arm64-build-dir DIR]]
#
# The package is bin/linux of the build folder with one picture of each type the player reads (each
# its own hue), a film (H.264/AAC, in a hue of its own), a WAV file and default.xml, started with its
# launcher as a normal user. Cases, per root:
#   sound    the sound libraries (libpulse0, libpulse-mainloop-glib0, ALSA) and the release's own
#            PulseAudio with a null sink: every picture and the film's frame on the screen, the music at the null sink,
#            exit 0 on SIGTERM, no ERROR in the log;
#   silent   no sound library at all: the same pictures, one WARN that the music stays silent, exit 0;
#   missing  libxcb-render0 removed: the launcher names the package, writes it to the log folder and
#            ends with 69 before the player starts;
#   deb      (not with --short) apt-get install ./kelvora_*.deb (the archive supplies its Depends),
#            then the installed composer must open its window and find /usr/share/kelvora.
# --suite: bookworm, trixie or testing (repeatable); default all three. --short: only the roots
# already cached (the others are named as skipped), no deb case. --prepare: only make the roots.
# --arch arm64 (scripts/arm64-test.sh): the ARM 64-bit player (bin/linux-arm64 of build-arm64/, from
# scripts/arm64-build.sh) on an arm64 root of Debian 12 (the base of Raspberry Pi OS), made with
# debootstrap --arch=arm64 and run through qemu-user's binfmt support (qemu-user-static); cached in
# /var/cache/kelvora/arm64root/<suite> (KEL_ARM64ROOT_CACHE). The cases are sound (long form only) and
# silent, each also checking that every picture stands where the x86-64 player of build/ puts it on this
# machine's own Xvfb, and missing; waits are generous, as everything runs emulated (llvmpipe included).
# Needs root (chroot, mount); exit 77 = skipped. Prints one result line per root and case.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=build
DEB=""
PREPARE_ONLY=0
SHORT=0
SUITES=()
ARCH=amd64
ARM64_BUILD_DIR=${KEL_ARM64_BUILD_DIR:-build-arm64}
while [ $# -gt 0 ]; do
  case "$1" in
    --suite) SUITES+=("$2"); shift 2 ;;
    --build-dir) BUILD_DIR=$2; shift 2 ;;
    --deb) DEB=$2; shift 2 ;;
    --prepare) PREPARE_ONLY=1; shift ;;
    --short) SHORT=1; shift ;;
    --arch) ARCH=$2; shift 2 ;;
    --arm64-build-dir) ARM64_BUILD_DIR=$2; shift 2 ;;
    *) echo "minroot: unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$ARCH" in
  amd64 | arm64) ;;
  *) echo "minroot: unknown architecture $ARCH (amd64 or arm64)" >&2; exit 2 ;;
esac
if [ "$ARCH" = arm64 ]; then
  [ ${#SUITES[@]} -gt 0 ] || SUITES=(bookworm)
  CACHE_TOP=${KEL_ARM64ROOT_CACHE:-/var/cache/kelvora/arm64root}
  FOLDER=$ARM64_BUILD_DIR/bin/linux-arm64
  # Emulated: the X server, the player, its decoders and llvmpipe run through qemu-user.
  SLOW=10
else
  CACHE_TOP=${KEL_MINROOT_CACHE:-/var/cache/kelvora/minroot}
  FOLDER=$BUILD_DIR/bin/linux
  SLOW=1
fi
[ ${#SUITES[@]} -gt 0 ] || SUITES=(bookworm trixie testing)
for s in "${SUITES[@]}"; do
  case "$s" in
    bookworm | trixie | testing) ;;
    *) echo "minroot: unknown suite $s (bookworm, trixie or testing)" >&2; exit 2 ;;
  esac
done
DISPLAY_NUMBER=${KEL_MINROOT_DISPLAY:-61}
# What a desktop has: an X server, Mesa, and the libraries the folder takes from the host.
DESKTOP_PACKAGES="xvfb libgl1-mesa-dri libdbus-1-3 libxcb-render0 libxcb-randr0 libxcb-shm0 libxcb-sync1"
DESKTOP_PACKAGES+=" libxcb-xfixes0 libxcb-glx0 libxfixes3 libfontconfig1 libfreetype6"
# The sound libraries and a sound server, kept as downloaded packages in the root and installed
# only in the sound case (ALSA's package is libasound2t64 from Debian 13 on).
sound_packages() { echo "libpulse0 libpulse-mainloop-glib0 $1 pulseaudio"; }
# The launcher's documented exit code when the host lacks a library.
LAUNCHER_MISSING=69
# The film's colour: hue 20, halfway between the first two swatches.
VIDEO_HUE=20
VIDEO_RGB=ff5500

if [ "$(id -u)" -ne 0 ]; then
  echo "minroot: skipped: needs root (debootstrap, chroot, mount)"
  exit 77
fi

# shellcheck source=scripts/debian-archive.sh
. scripts/debian-archive.sh

release_name() {
  local arch=""
  [ "$ARCH" = amd64 ] || arch=" $ARCH"
  case "$1" in
    bookworm) echo "Debian 12$arch" ;;
    trixie) echo "Debian 13$arch" ;;
    testing) echo "Debian testing$arch" ;;
  esac
}

# An arm64 root runs through qemu-user: its interpreter must be registered with the kernel (binfmt_misc),
# with the F flag so that it works inside the chroot. Registers it when the package is installed.
foreign_ready() {
  [ "$ARCH" = arm64 ] || return 0
  local entry=/proc/sys/fs/binfmt_misc/qemu-aarch64
  if [ ! -f /proc/sys/fs/binfmt_misc/status ]; then
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || true
  fi
  if ! grep -q enabled "$entry" 2>/dev/null; then
    if ! command -v update-binfmts >/dev/null 2>&1 || [ ! -e /usr/libexec/qemu-binfmt/aarch64-binfmt-P ]; then
      echo "minroot: installing qemu-user-static and binfmt-support (arm64 programs through qemu-user)"
      DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends qemu-user-static binfmt-support \
        >/dev/null || return 1
    fi
    update-binfmts --enable qemu-aarch64 >/dev/null 2>&1 || true
  fi
  if ! grep -q enabled "$entry" 2>/dev/null || ! grep -q "flags:.*F" "$entry"; then
    echo "minroot: arm64 programs cannot run here: qemu-aarch64 is not registered with binfmt_misc (flag F)" >&2
    return 1
  fi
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
  mirror=$(kel_debian_archive)
  base_recipe="$suite minbase $mirror"
  [ "$ARCH" = amd64 ] || base_recipe="$base_recipe arch:$ARCH"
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
    debootstrap --variant=minbase --arch="$ARCH" "$suite" "$cache/base" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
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
  for _ in $(seq 1 $((100 * SLOW))); do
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
  for _ in $(seq 1 $((100 * SLOW))); do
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
  pictures_on_screen_file "$RUN/tmp/fb/Xvfb_screen0" "$1"
}
pictures_on_screen_file() {
  python3 - "$1" "$2" <<'EOF'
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

# Where each picture stands on a screen file ($1): one "<hue> <x> <y> <pixels>" line per picture of the
# listing $2, at the centre of its clearly saturated pixels of its hue ("<hue> - - 0" when absent).
picture_places() {
  python3 - "$1" "$2" <<'EOF'
import colorsys, struct, sys
data = open(sys.argv[1], 'rb').read()
hues = [int(line.split()[1]) for line in open(sys.argv[2]) if line.strip()]
h = struct.unpack('>25I', data[:100])
header, width, height, order, stride, ncolors = h[0], h[4], h[5], h[7], h[12], h[19]
shifts = [(m & -m).bit_length() - 1 for m in h[14:17]]
base = header + ncolors * 12
sums = [[0, 0, 0] for _ in hues]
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
                sums[i][0] += x; sums[i][1] += y; sums[i][2] += 1
for want, (sx, sy, n) in zip(hues, sums):
    print('%d %s %s %d' % (want, '%.0f' % (sx / n) if n else '-', '%.0f' % (sy / n) if n else '-', n))
EOF
}

# Waits until the screen file $1 stands still (the same places twice, 2 s apart, at most $2 tries);
# prints the places.
steady_places() {
  local before="" now="" tries=0
  while [ "$tries" -lt "$2" ]; do
    now=$(picture_places "$1" "$PICTURES")
    [ "$now" != "$before" ] || break
    before=$now
    tries=$((tries + 1))
    sleep 2
  done
  printf '%s\n' "$now"
}

# Compares places $1 with the reference $2; prints the faults, one per picture that is absent or
# stands more than 8 pixels from its place.
places_differ() {
  awk 'FNR == NR { x[$1] = $2; y[$1] = $3; next }
    { if ($2 == "-" || x[$1] == "-" || x[$1] == "") { printf " hue %s absent;", $1; next }
      dx = $2 - x[$1]; dy = $3 - y[$1]
      if (dx * dx + dy * dy > 64) printf " hue %s at (%s, %s), not (%s, %s);", $1, $2, $3, x[$1], y[$1] }' \
    <(printf '%s\n' "$2") <(printf '%s\n' "$1")
}

# The places of the x86-64 player of $BUILD_DIR on this machine's own Xvfb, with the same package on a
# screen of the same size: where the ARM player must put every picture. Sets REFERENCE.
REFERENCE=""
reference_places() {
  local dir xvfb player shown=0 deadline total
  dir=$(mktemp -d)
  mkdir -p "$dir/package/image" "$dir/fb" "$dir/home"
  cp -a "$BUILD_DIR/bin/linux/." "$dir/package/"
  write_package "$dir/package" || return 1
  total=$(grep -c . "$PICTURES")
  Xvfb :$DISPLAY_NUMBER -screen 0 1024x768x24 -fbdir "$dir/fb" -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 1 100); do [ -f "$dir/fb/Xvfb_screen0" ] && break; sleep 0.1; done
  if [ ! -f "$dir/fb/Xvfb_screen0" ]; then
    echo "minroot: no X server for the reference on :$DISPLAY_NUMBER (in use? set KEL_MINROOT_DISPLAY)" >&2
    cat "$dir/xvfb.log" >&2
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$dir"
    return 1
  fi
  env -i HOME="$dir/home" DISPLAY=:$DISPLAY_NUMBER PATH=/usr/bin:/bin LIBGL_ALWAYS_SOFTWARE=1 \
    "$dir/package/kelvora.sh" >"$dir/player.log" 2>&1 &
  player=$!
  deadline=$((SECONDS + 120))
  while [ $SECONDS -lt $deadline ] && [ "$shown" -lt "$total" ] && kill -0 "$player" 2>/dev/null; do
    sleep 0.5
    grep -q "Wall of $total items" "$dir/player.log" || continue
    shown=$(pictures_on_screen_file "$dir/fb/Xvfb_screen0" "$PICTURES")
  done
  [ "$shown" -lt "$total" ] || REFERENCE=$(steady_places "$dir/fb/Xvfb_screen0" 30)
  kill -TERM "$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  if [ -z "$REFERENCE" ]; then
    echo "minroot: the x86-64 player showed $shown of $total pictures on this machine: no reference" >&2
    tail -20 "$dir/player.log" >&2
  fi
  rm -rf "$dir"
  [ -n "$REFERENCE" ]
}

# Lays out the package in the root: the player folder, the pictures, the music and default.xml.
make_package() {
  local stage=$RUN/home/kel/package
  mkdir -p "$stage/image"
  cp -a "$FOLDER/." "$stage/"
  write_package "$stage" || return 1
  chroot "$RUN" chown -R kel:kel /home/kel/package
}

# write_package <folder>: the pictures (listed in $PICTURES), the music and default.xml.
write_package() {
  local stage=$1
  if ! "$BUILD_DIR/tools/kelswatchgen" "$stage/image" >"$PICTURES" || [ ! -s "$PICTURES" ]; then
    echo "minroot: the pictures could not be made" >&2
    return 1
  fi
  # A film in a hue of its own (between two swatches): its frame must stand on the wall. H.264 and
  # AAC in MP4, what a phone records, made by Debian's ffmpeg program on this machine.
  if ! ffmpeg -nostdin -v error -y -f lavfi -i "color=c=0x$VIDEO_RGB:s=320x240:r=25:d=4" \
    -f lavfi -i "sine=frequency=660:duration=4" -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest \
    "$stage/image/film.mp4"; then
    echo "minroot: the film could not be made (Debian's ffmpeg program)" >&2
    return 1
  fi
  echo "film.mp4 $VIDEO_HUE" >>"$PICTURES"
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
  local deadline=$((SECONDS + 90 * SLOW))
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
  # The ARM player puts every picture where the x86-64 player does.
  local places="" misplaced=""
  if [ "$ARCH" != amd64 ] && [ "$shown" -eq "$total" ]; then
    places=$(steady_places "$RUN/tmp/fb/Xvfb_screen0" $((15 * SLOW)))
    misplaced=$(places_differ "$places" "$REFERENCE")
    # Kept for a look afterwards: hue, centre and pixel count here, then the same of the reference.
    paste -d' ' <(printf '%s\n' "$places") <(printf '%s\n' "$REFERENCE") >"$cache/places-$kind.txt"
  fi
  cp "$RUN/tmp/fb/Xvfb_screen0" "$cache/screen-$kind.xwd" 2>/dev/null || true
  local code=0 ended=1
  if kill -TERM "$PLAYER" 2>/dev/null; then
    # A player that does not end is killed after a while, and that is a fault.
    (sleep $((30 * SLOW)); kill -KILL "$PLAYER" 2>/dev/null && echo killed >"$cache/player-$kind.killed") &
    local watchdog=$!
    rm -f "$cache/player-$kind.killed"
    wait "$PLAYER" || code=$?
    kill "$watchdog" 2>/dev/null || true
    wait "$watchdog" 2>/dev/null || true
    [ ! -f "$cache/player-$kind.killed" ] || ended=0
  else
    wait "$PLAYER" || code=$?
    code="$code (ended by itself)"
  fi
  local fault=""
  [ "$ended" -eq 1 ] || fault="$fault no end within $((30 * SLOW)) s of SIGTERM;"
  [ -z "$misplaced" ] || fault="$fault pictures not at their places:$misplaced"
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
  local music="silent" at=""
  [ "$kind" != sound ] || music="music at the null sink"
  [ -z "$places" ] || at=" at the x86-64 player's places"
  local renderer
  renderer=$(sed -n 's/.* - Renderer "\([^"]*\)".*/\1/p' "$log" | head -1)
  echo "minroot: $(release_name "$suite") $kind: passed: started in ${started} s, $shown of $total pictures shown$at," \
    "$music, exit 0 on SIGTERM (OpenGL renderer: ${renderer:-not logged})"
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
if ! foreign_ready; then
  echo "minroot: skipped: arm64 programs cannot run on this machine"
  exit 77
fi
ready=()
for suite in "${SUITES[@]}"; do
  if [ "$SHORT" -eq 1 ] && [ "$PREPARE_ONLY" -eq 0 ]; then
    if [ -f "$CACHE_TOP/$suite/root.stamp" ] && make_root "$suite"; then
      ready+=("$suite")
    else
      prepare="bash scripts/minroot-test.sh --prepare --suite $suite"
      [ "$ARCH" = amd64 ] || prepare="bash scripts/arm64-test.sh --prepare"
      echo "minroot: $(release_name "$suite"): skipped: no cached root ($prepare)"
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
# The x86-64 pieces: the player folder (the package itself here, or for an ARM package the reference
# its places are compared with) and the swatch painter, built, or brought up to date, from this
# checkout, so that the command does all it needs from a fresh clone. A build folder made without the
# self-contained folder (KEL_BUNDLE_RUNTIME=OFF) is left as it is.
build_x86_64() {
  local log=$CACHE_TOP/x86-64-build.log
  echo "minroot: the build's packages (scripts/setup.sh; log: $log)"
  bash scripts/setup.sh >"$log" 2>&1 || { tail -20 "$log" >&2; return 1; }
  ! grep -qs '^KEL_BUNDLE_RUNTIME:BOOL=OFF' "$BUILD_DIR/CMakeCache.txt" || return 0
  echo "minroot: building the x86-64 player folder in $BUILD_DIR (or bringing it up to date; log: $log)"
  KEL_BUILD_DIR=$BUILD_DIR bash scripts/build.sh kelvora_bundle kelswatchgen >>"$log" 2>&1 ||
    { tail -30 "$log" >&2; return 1; }
}
if ! build_x86_64; then
  echo "minroot: FAILED: the x86-64 player folder could not be built in $BUILD_DIR" >&2
  exit 1
fi
if [ ! -x "$FOLDER/kelvora" ] || [ ! -f "$FOLDER/lib/host-libraries" ]; then
  build="build with KEL_BUNDLE_RUNTIME=ON"
  [ "$ARCH" = amd64 ] || build="bash scripts/arm64-build.sh"
  echo "minroot: skipped: $FOLDER holds no self-contained player ($build)"
  exit 77
fi
# The ARM player's places are those of the x86-64 player, which needs its folder too.
if [ "$ARCH" != amd64 ] && { [ ! -x "$BUILD_DIR/bin/linux/kelvora" ] || [ ! -f "$BUILD_DIR/bin/linux/lib/host-libraries" ]; }; then
  echo "minroot: skipped: $BUILD_DIR/bin/linux holds no self-contained player to compare the places with"
  exit 77
fi
if [ ! -x "$BUILD_DIR/tools/kelswatchgen" ]; then
  echo "minroot: skipped: $BUILD_DIR/tools/kelswatchgen is not built" >&2
  exit 77
fi
if [ -z "$DEB" ] && [ "$SHORT" -eq 0 ] && [ "$ARCH" = amd64 ]; then
  DEB=$(ls "$BUILD_DIR"/kelvora_*.deb 2>/dev/null | tail -1 || true)
fi
PICTURES=$(mktemp)
echo "minroot: package: $FOLDER ($(du -sh "$FOLDER" | cut -f1)," \
  "$(find "$FOLDER" -type f | wc -l) files)"
kinds="sound silent"
if [ "$ARCH" != amd64 ]; then
  # Emulated sound (PulseAudio and libvlc through qemu) is the long form's.
  [ "$SHORT" -eq 0 ] || kinds="silent"
  if ! reference_places; then
    rm -f "$PICTURES"
    echo "minroot: FAILED: no reference places" >&2
    exit 1
  fi
  echo "minroot: reference: the x86-64 player's places on this machine's Xvfb taken"
fi
status=0
for suite in "${ready[@]}"; do
  for kind in $kinds; do
    player_case "$suite" "$kind" || status=1
    stop_all
  done
  missing_case "$suite" || status=1
  stop_all
  if [ -n "$DEB" ]; then
    deb_case "$suite" "$DEB" || status=1
    stop_all
  elif [ "$SHORT" -eq 0 ] && [ "$ARCH" = amd64 ]; then
    echo "minroot: $(release_name "$suite") deb: skipped (no kelvora_*.deb: cd $BUILD_DIR && cpack -G DEB)"
  fi
done
rm -f "$PICTURES"
[ "$SHORT" -eq 0 ] || [ "$ARCH" != amd64 ] || echo "minroot: deb cases skipped (--short)"
[ "$SHORT" -eq 0 ] || [ "$ARCH" = amd64 ] || echo "minroot: sound case skipped (--short)"
echo "minroot: done in $((SECONDS - t0)) s"
exit $status
