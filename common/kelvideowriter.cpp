/*
 * Encodes pictures and optional mono 16-bit sound into one film file with FFmpeg, choosing
 * container and codecs by the file name's extension. Open must succeed first; it builds the
 * streams and writes the header. AddFrame and AddSound then feed their encoders, and both go
 * through Encode, which moves finished packets into the shared container. Sound waits in mPending
 * until a full block is there. Close drains the encoders and writes the trailer, so a film is
 * complete only after it. Errors gather in mError, where the first one stays.
 */
#include "kelvideowriter.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

QString AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

kelVideoWriter::kelVideoWriter()
    : mFormat(nullptr), mVideo(nullptr), mSound(nullptr), mVideoStream(nullptr), mSoundStream(nullptr),
      mFrame(nullptr), mSoundFrame(nullptr), mPacket(nullptr), mScaler(nullptr), mFrameCount(0), mSoundCount(0),
      mHeaderWritten(false)
{
}

kelVideoWriter::~kelVideoWriter()
{
    // Releases only: frames still held by the encoders and the trailer are not written here, so
    // Close must come first for a finished film.
    Free();
}

// Keeps the first error, since later ones are often its consequences. It returns false so that
// callers can report and leave in one statement.
bool kelVideoWriter::Fail(const QString& error)
{
    if (mError.isEmpty())
        mError = error;
    return false;
}

// Works at any stage of a half-finished Open, because unset pointers are null and the FFmpeg free
// calls accept that. The streams have no call of their own: they belong to mFormat and go with it.
void kelVideoWriter::Free()
{
    sws_freeContext(mScaler);
    mScaler = nullptr;
    av_frame_free(&mFrame);
    av_frame_free(&mSoundFrame);
    av_packet_free(&mPacket);
    avcodec_free_context(&mVideo);
    avcodec_free_context(&mSound);
    // The output file is closed before its context is freed, as the context holds the only pointer
    // to it.
    if (mFormat) {
        if (mFormat->pb)
            avio_closep(&mFormat->pb);
        avformat_free_context(mFormat);
        mFormat = nullptr;
    }
}

bool kelVideoWriter::Open(const QString& path, const Settings& settings)
{
    // The library's advice about stream compliance is no concern of a demo.
    av_log_set_level(AV_LOG_ERROR);
    // Drops whatever an earlier film left behind, so one object can write several films in turn.
    Free();
    mError.clear();
    mSettings = settings;
    mFrameCount = mSoundCount = 0;
    mPending.clear();
    mHeaderWritten = false;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_alloc_output_context2(&mFormat, nullptr, nullptr, name.constData()) < 0 || !mFormat)
        return Fail("no container for " + path);
    if (!mSettings.title.isEmpty())
        av_dict_set(&mFormat->metadata, "title", mSettings.title.toUtf8().constData(), 0);
    mPacket = av_packet_alloc();
    if (!mPacket || !AddVideoStream(path))
        return Fail("cannot set up the picture");
    // A rate of 0 means a silent film: mSound stays null, which AddSound and Close test for.
    if (mSettings.soundRate > 0 && !AddSoundStream(path))
        return Fail("cannot set up the sound");
    const int opened = avio_open(&mFormat->pb, name.constData(), AVIO_FLAG_WRITE);
    if (opened < 0)
        return Fail("cannot write " + path + ": " + AvError(opened));
    // The muxer may replace the streams' time bases here, which is why Encode converts every
    // packet's times.
    const int header = avformat_write_header(mFormat, nullptr);
    if (header < 0)
        return Fail("cannot write the header: " + AvError(header));
    mHeaderWritten = true;
    return true;
}

bool kelVideoWriter::AddVideoStream(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    const AVCodecID id = ext == "mpg" || ext == "mpeg" ? AV_CODEC_ID_MPEG1VIDEO
                         : ext == "mkv"                ? AV_CODEC_ID_MJPEG
                                                       : AV_CODEC_ID_MPEG4;
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec)
        return false;
    mVideoStream = avformat_new_stream(mFormat, nullptr);
    mVideo = avcodec_alloc_context3(codec);
    mFrame = av_frame_alloc();
    if (!mVideoStream || !mVideo || !mFrame)
        return false;
    mVideo->width = mSettings.size.width();
    mVideo->height = mSettings.size.height();
    mVideo->time_base = AVRational{1, mSettings.fps};
    mVideo->framerate = AVRational{mSettings.fps, 1};
    // Motion JPEG gets the full-range variant of the same 4:2:0 layout.
    mVideo->pix_fmt = id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    // A group of as many pictures as there are frames in a second puts a key frame at least once a
    // second, which keeps seeking quick.
    mVideo->gop_size = mSettings.fps;
    // A quarter bit per pixel: 640 x 480 at 25 frames gives 1,920,000 bits a second. Widening the
    // first factor keeps the product from overflowing an int.
    mVideo->bit_rate = qint64(mSettings.size.width()) * mSettings.size.height() * mSettings.fps / 4;
    if (id == AV_CODEC_ID_MPEG1VIDEO)
        mVideo->max_b_frames = 0;
    // Such containers keep the codec's setup data in their own header. The flag must be set before
    // the encoder is opened, and the parameters copied afterwards, so that the data reaches the
    // stream.
    if (mFormat->oformat->flags & AVFMT_GLOBALHEADER)
        mVideo->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(mVideo, codec, nullptr) < 0 || avcodec_parameters_from_context(mVideoStream->codecpar, mVideo) < 0)
        return false;
    mVideoStream->time_base = mVideo->time_base;
    mFrame->format = mVideo->pix_fmt;
    mFrame->width = mVideo->width;
    mFrame->height = mVideo->height;
    // The buffer's size follows from the format, width and height, so those are set first.
    return av_frame_get_buffer(mFrame, 0) >= 0;
}

bool kelVideoWriter::AddSoundStream(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    const AVCodecID id = ext == "mpg" || ext == "mpeg" ? AV_CODEC_ID_MP2 : AV_CODEC_ID_PCM_S16LE;
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec)
        return false;
    mSoundStream = avformat_new_stream(mFormat, nullptr);
    mSound = avcodec_alloc_context3(codec);
    mSoundFrame = av_frame_alloc();
    if (!mSoundStream || !mSound || !mSoundFrame)
        return false;
    mSound->sample_fmt = AV_SAMPLE_FMT_S16;
    mSound->sample_rate = mSettings.soundRate;
    av_channel_layout_default(&mSound->ch_layout, 1);
    // One tick per sample lets EncodeSoundBlock use a plain sample count as the time stamp.
    mSound->time_base = AVRational{1, mSettings.soundRate};
    mSound->bit_rate = 128000;
    if (mFormat->oformat->flags & AVFMT_GLOBALHEADER)
        mSound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(mSound, codec, nullptr) < 0 || avcodec_parameters_from_context(mSoundStream->codecpar, mSound) < 0)
        return false;
    mSoundStream->time_base = mSound->time_base;
    return true;
}

// Sends one frame and writes every packet that is ready, possibly none, as an encoder may hold
// frames back. A null frame tells the encoder that the input has ended and drains it; after that
// it takes no more frames.
bool kelVideoWriter::Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame)
{
    int sent = avcodec_send_frame(codec, frame);
    if (sent < 0)
        return Fail("cannot encode: " + AvError(sent));
    for (;;) {
        const int got = avcodec_receive_packet(codec, mPacket);
        // EAGAIN means that the encoder wants more input, EOF that it is fully drained; both are
        // normal ends.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return Fail("cannot encode: " + AvError(got));
        // With a codec base of 1/25 and a stream base of 1/90000, time 3 becomes 10800.
        av_packet_rescale_ts(mPacket, codec->time_base, stream->time_base);
        mPacket->stream_index = stream->index;
        // The call takes over the packet's data and leaves mPacket blank for the next round, so no
        // unref is needed. It also orders picture and sound packets by time.
        const int written = av_interleaved_write_frame(mFormat, mPacket);
        if (written < 0)
            return Fail("cannot write: " + AvError(written));
    }
}

bool kelVideoWriter::AddFrame(const QImage& frame)
{
    if (!mHeaderWritten)
        return Fail("not open");
    // RGB32 lies in memory as B, G, R, A on little-endian machines, matching the scaler's BGRA
    // input.
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
    // The scaler is kept while the input size stays the same and rebuilt when it changes. A
    // picture of another shape is stretched to the film's size.
    mScaler = sws_getCachedContext(mScaler, rgb.width(), rgb.height(), AV_PIX_FMT_BGRA, mVideo->width,
                                   mVideo->height, mVideo->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // The encoder may still refer to the previous picture's buffer; this call gives mFrame its own
    // copy in that case.
    if (!mScaler || av_frame_make_writable(mFrame) < 0)
        return Fail("cannot convert a frame");
    const uint8_t* planes[4] = {rgb.constBits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(rgb.bytesPerLine()), 0, 0, 0};
    sws_scale(mScaler, planes, strides, 0, rgb.height(), mFrame->data, mFrame->linesize);
    // Time counts in frames: at 25 a second, number 50 is shown at 2 s.
    mFrame->pts = mFrameCount++;
    return Encode(mVideo, mVideoStream, mFrame);
}

// Encodes the first `samples` values of mPending and removes them; at least that many must be
// there.
bool kelVideoWriter::EncodeSoundBlock(int samples)
{
    // Unref clears every field as well as the buffer, so the format is set again for each block.
    // The encoder can keep the old buffer meanwhile.
    av_frame_unref(mSoundFrame);
    mSoundFrame->format = mSound->sample_fmt;
    mSoundFrame->sample_rate = mSound->sample_rate;
    mSoundFrame->nb_samples = samples;
    if (av_channel_layout_copy(&mSoundFrame->ch_layout, &mSound->ch_layout) < 0 ||
        av_frame_get_buffer(mSoundFrame, 0) < 0)
        return Fail("out of memory");
    memcpy(mSoundFrame->data[0], mPending.constData(), size_t(samples) * sizeof(qint16));
    mPending.remove(0, samples);
    mSoundFrame->pts = mSoundCount;
    mSoundCount += samples;
    return Encode(mSound, mSoundStream, mSoundFrame);
}

bool kelVideoWriter::AddSound(const QVector<qint16>& samples)
{
    if (!mSound)
        return Fail("the film has no sound");
    mPending += samples;
    // Encoders with a fixed block take exactly that; PCM takes any.
    const int block = mSound->frame_size > 0 ? mSound->frame_size : 1024;
    // With MP2's block of 1152, 3000 waiting samples give two blocks and leave 696 for the next
    // call or for Close.
    while (mPending.size() >= block)
        if (!EncodeSoundBlock(block))
            return false;
    return true;
}

bool kelVideoWriter::Close()
{
    if (!mHeaderWritten) {
        Free();
        return Fail("not open");
    }
    // An error from any earlier call makes Close return false, even if the file can still be
    // ended.
    bool ok = mError.isEmpty();
    if (mSound && !mPending.isEmpty()) {
        const bool fixed = mSound->frame_size > 0 && !(mSound->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        // The new samples are zeros, so the last block is filled up with silence. PCM takes the
        // short rest as it is.
        if (fixed)
            mPending.resize(mSound->frame_size);
        ok = EncodeSoundBlock(mPending.size()) && ok;
    }
    // Encode stands before `ok` so that it runs even after a failure; turned round, && would skip
    // the draining.
    ok = Encode(mVideo, mVideoStream, nullptr) && ok;
    if (mSound)
        ok = Encode(mSound, mSoundStream, nullptr) && ok;
    // The trailer comes after both encoders are drained, and before Free closes the file.
    const int trailer = av_write_trailer(mFormat);
    if (trailer < 0)
        ok = Fail("cannot end the file: " + AvError(trailer));
    mHeaderWritten = false;
    Free();
    return ok;
}
