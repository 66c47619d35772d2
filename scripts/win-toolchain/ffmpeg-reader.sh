# What of FFmpeg the player builds and ships, on Windows (scripts/win-toolchain/video.sh) and in the
# Linux player folder (scripts/player-ffmpeg.sh) alike, so that both read the same films: every
# demuxer, decoder and parser FFmpeg has of its own, the scaler and the resampler, as shared
# libraries. No encoders, muxers, filters, devices or network, no programs, and no outside library:
# --disable-autodetect keeps out whatever configure would otherwise pick up from the build machine
# (zlib, iconv, SDL, VA-API, Media Foundation, DXVA ...), threads included, which each system then
# asks for by name. Only the file protocol: the player opens local files and nothing else.
#
# Debian 12's source package, at the newest version of bookworm and its updates (sources.sh), the
# release the Linux player is compiled against; a change of the options here rebuilds both.
FFMPEG_PACKAGE=ffmpeg

ffmpeg_reader_options() {
  echo --enable-shared --disable-static --disable-programs --disable-doc --disable-debug \
    --disable-autodetect --disable-avdevice --disable-avfilter --disable-postproc \
    --disable-encoders --disable-muxers --disable-network --disable-protocols --enable-protocol=file \
    --disable-devices --disable-filters --disable-hwaccels
}
