# The video part of the Windows toolchain, sourced by scripts/win-toolchain.sh: FFmpeg's
# libraries from the Debian 12 source the Linux player is compiled against (5.1), as DLLs, built
# as ffmpeg-reader.sh says (the Linux player folder's copy is built the same way): avformat,
# avcodec, avutil, swscale and swresample, nothing else.

# shellcheck source=scripts/win-toolchain/ffmpeg-reader.sh
. "$PATCHES/ffmpeg-reader.sh"

# nasm: FFmpeg's hand-written SIMD, without which a 720p H.264 film does not decode in time.
VIDEO_PACKAGES=(nasm)

build_ffmpeg() {
  step source unpack_part "$PART/src"
  ffmpeg_configure() {
    mkdir -p "$PART/build"
    cd "$PART/build"
    # shellcheck disable=SC2046
    nicely "$PART/src/configure" --prefix="$PREFIX" --enable-cross-compile --cross-prefix=$HOST- \
      --arch=x86_64 --target-os=mingw32 --pkg-config=false --enable-w32threads \
      $(ffmpeg_reader_options)
  }
  step configure ffmpeg_configure
  ffmpeg_make() { cd "$PART/build" && nicely make -j"$JOBS"; }
  step make ffmpeg_make
  ffmpeg_install() {
    cd "$PART/build" && nicely make install
    $HOST-strip --strip-unneeded "$PREFIX"/bin/*.dll
  }
  step install ffmpeg_install
}
