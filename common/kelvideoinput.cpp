#include "kelvideoinput.h"

#include <QFile>
#include <QFileInfo>
#include <QTransform>
#include <cmath>
#include <algorithm>

#include "kelpixellimit.h"

#ifndef KEL_NO_FFMPEG
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#endif

namespace {

// Packets read without one frame coming out of them before a file counts as
// broken: a film interleaves far more often than this.
const int kPacketBudget = 4096;

#ifndef KEL_NO_FFMPEG
// No single buffer of the reader may be larger than the largest picture the
// player takes (an 8K frame is half of this). A few bytes of a broken MP4 can
// otherwise name a box of gigabytes that the demuxer asks for at once.
const size_t kLargestAllocation = 256u * 1024 * 1024;

void CapAllocations()
{
    static const bool capped = (av_max_alloc(kLargestAllocation), true);
    Q_UNUSED(capped);
}
#endif

#ifndef KEL_NO_FFMPEG
QString AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}
#endif

} // namespace

kelVideoInput::kelVideoInput()
    : mAbort(false), mFormat(nullptr), mVideo(nullptr), mAudio(nullptr), mVideoStream(-1), mAudioStream(-1),
      mPacket(nullptr), mVideoFrame(nullptr), mSoundFrame(nullptr), mScaler(nullptr), mResampler(nullptr), mResamplerChannels(0), mResamplerInChannels(0), mResamplerInFormat(-1),
      mResamplerInRate(0), mDraining(false),
      mVideoEnded(false), mSoundEnded(false), mDuration(0), mPicturesDuration(0), mCutShortAt(-1), mTurns(0)
{
}

kelVideoInput::~kelVideoInput()
{
    Close();
}

bool kelVideoInput::Fail(const QString& error)
{
    mError = error;
    return false;
}

namespace {

// A grid of about 64 x 64 samples of an image: how many, how many of them
// are lit, and their summed luma.
struct kelLightSamples
{
    int samples = 0;
    int bright = 0;
    qint64 luma = 0;
};

kelLightSamples SampleLight(const QImage& image)
{
    kelLightSamples light;
    if (image.isNull())
        return light;
    const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    const int stepX = qMax(1, rgb.width() / 64), stepY = qMax(1, rgb.height() / 64);
    for (int y = 0; y < rgb.height(); y += stepY) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += stepX) {
            const QRgb p = line[x];
            const int luma = (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
            ++light.samples;
            light.luma += luma;
            if (luma > 40)
                ++light.bright;
        }
    }
    return light;
}

} // namespace

bool kelVideoInput::IsDark(const QImage& image)
{
    const kelLightSamples light = SampleLight(image);
    // A dark scene still has lit parts; a black lead-in has none to speak of.
    return light.bright * 50 < light.samples;
}

double kelVideoInput::Brightness(const QImage& image)
{
    const kelLightSamples light = SampleLight(image);
    return light.samples > 0 ? double(light.luma) / light.samples : 0;
}

int kelVideoInput::ShownWidth(int width, int num, int den)
{
    const double shown = std::round(double(width) * num / den);
    if (!(shown > 1.0))
        return 1;
    return shown < double(1 << 16) ? int(shown) : 1 << 16;
}

double kelVideoInput::Seconds(qint64 pts, qint64 start, double timeBase)
{
    return (double(pts) - double(start)) * timeBase;
}

bool kelVideoInput::SeekStamp(double seconds, qint64 start, qint64& stamp)
{
    const double when = seconds * 1000000.0 /* AV_TIME_BASE */ + double(start);
    // Inside the 64-bit range with room (a double near its end rounds up past it).
    if (!(std::fabs(when) < 9.2e18))
        return false;
    stamp = qint64(when);
    return true;
}

#ifdef KEL_NO_FFMPEG

bool kelVideoInput::Open(const QString&, Streams)
{
    return Fail("this build has no video decoder");
}
void kelVideoInput::Close() {}
int kelVideoInput::SoundRate() const { return 0; }
int kelVideoInput::SoundChannels() const { return 0; }
bool kelVideoInput::Seek(double) { return false; }
void kelVideoInput::SetKeyFramesOnly(bool) {}
kelVideoInput::Got kelVideoInput::Next() { return GotError; }
double kelVideoInput::VideoTime() const { return 0; }
double kelVideoInput::SoundTime() const { return 0; }
QImage kelVideoInput::VideoImage(const QSize&) { return QImage(); }
QByteArray kelVideoInput::SoundPcm(int) { return QByteArray(); }

#else

int kelVideoInput::Interrupt(void* opaque)
{
    return static_cast<kelVideoInput*>(opaque)->mAbort.load() ? 1 : 0;
}

void kelVideoInput::Close()
{
    sws_freeContext(mScaler);
    mScaler = nullptr;
    swr_free(&mResampler);
    mResamplerChannels = 0;
    av_frame_free(&mVideoFrame);
    av_frame_free(&mSoundFrame);
    av_packet_free(&mPacket);
    avcodec_free_context(&mVideo);
    avcodec_free_context(&mAudio);
    avformat_close_input(&mFormat);
    mVideoStream = mAudioStream = -1;
    mDraining = mVideoEnded = mSoundEnded = false;
    mPictureType.clear();
}

bool kelVideoInput::Open(const QString& fileName, Streams streams)
{
    // The library's own messages about a damaged file would flood the
    // console; what went wrong is logged once, by the caller, in our words.
    static const bool quiet = []() {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    Q_UNUSED(quiet);
    Close();
    mError.clear();
    // A pipe or device would block the open; a folder is no film.
    const QFileInfo info(fileName);
    if (!info.exists())
        return Fail("the file does not exist");
    if (!info.isFile())
        return Fail("the name is not a regular file");

    CapAllocations();
    mFormat = avformat_alloc_context();
    if (!mFormat)
        return Fail("out of memory");
    mFormat->interrupt_callback.callback = &kelVideoInput::Interrupt;
    mFormat->interrupt_callback.opaque = this;
    // A playlist or reference file must not lead the reader to the network
    // or to other files: only this one file is read.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
#ifdef Q_OS_WIN
    const QByteArray url = "file:" + fileName.toUtf8();
#else
    // The explicit protocol keeps a name such as "concat:a|b" a plain file name.
    const QByteArray url = "file:" + QFile::encodeName(info.absoluteFilePath());
#endif
    const int opened = avformat_open_input(&mFormat, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        mFormat = nullptr; // freed by the failed open
        return Fail(QString(streams == Pictures ? "not a readable film (%1)" : "not a readable sound file (%1)")
                        .arg(AvError(opened)));
    }
    // FFmpeg reads a single picture as a film of one frame.
    const QString format = QString::fromLatin1(mFormat->iformat->name);
    if (format.endsWith("_pipe") || format == "image2")
        mPictureType = format.section('_', 0, 0).toUpper();
    const int found = avformat_find_stream_info(mFormat, nullptr);
    if (found < 0)
        return Fail("cannot read the streams (" + AvError(found) + ")");
    if (const AVDictionaryEntry* title = av_dict_get(mFormat->metadata, "title", nullptr, 0))
        mTitle = QString::fromUtf8(title->value).trimmed();
    if (mFormat->duration != AV_NOPTS_VALUE && mFormat->duration > 0)
        mDuration = double(mFormat->duration) / AV_TIME_BASE;

    mPacket = av_packet_alloc();
    mVideoFrame = av_frame_alloc();
    mSoundFrame = av_frame_alloc();
    if (!mPacket || !mVideoFrame || !mSoundFrame)
        return Fail("out of memory");
    // The sound alone needs no pictures; a film's is timed from its pictures' start.
    if (!OpenVideo(streams == Pictures)) {
        if (streams == Pictures)
            return false;
        mVideoStream = -1;
        mError.clear();
    }
    FindCut();
    if (streams == Pictures)
        return true;
    if (!OpenSound())
        return false;
    // The pictures' packets are passed over inside the demuxer.
    for (unsigned i = 0; i < mFormat->nb_streams; ++i)
        if (int(i) != mAudioStream)
            mFormat->streams[i]->discard = AVDISCARD_ALL;
    return true;
}

// decode false: the stream is only looked up (its start is the film's).
bool kelVideoInput::OpenVideo(bool decode)
{
    const int stream = av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        return Fail("no video stream");
    AVStream* st = mFormat->streams[stream];
    const AVCodecParameters* par = st->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
        return Fail(QString("no decoder for the codec \"%1\"").arg(avcodec_get_name(par->codec_id)));
    if (par->width <= 0 || par->height <= 0)
        return Fail("the video has no picture size");
    if (qint64(par->width) * par->height > kelMaxDecodePixels)
        return Fail(QString("the video is too large (%1 x %2)").arg(par->width).arg(par->height));
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        mPicturesDuration = double(st->duration) * av_q2d(st->time_base);
    if (!decode) {
        mVideoStream = stream;
        return true;
    }
    mVideo = avcodec_alloc_context3(codec);
    if (!mVideo || avcodec_parameters_to_context(mVideo, par) < 0)
        return Fail("out of memory");
    mVideo->pkt_timebase = st->time_base;
    // Frames larger than the stream declared are refused by the decoder
    // itself, before it allocates them.
    mVideo->max_pixels = kelMaxDecodePixels;
    mVideo->thread_count = 2;
    const int opened = avcodec_open2(mVideo, codec, nullptr);
    if (opened < 0)
        return Fail("cannot open the video decoder (" + AvError(opened) + ")");
    mVideoStream = stream;

    mFrameSize = QSize(par->width, par->height);
    int width = par->width;
    const AVRational sar = par->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        width = ShownWidth(width, sar.num, sar.den);
    const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (matrix) {
        const double ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        if (!std::isnan(ccw))
            mTurns = (int(std::lround(-ccw / 90.0)) % 4 + 4) % 4;
    }
    mUprightSize = (mTurns % 2) ? QSize(par->height, width) : QSize(width, par->height);
    return true;
}

void kelVideoInput::FindCut()
{
    mCutShortAt = -1;
    const qint64 size = mFormat->pb ? avio_size(mFormat->pb) : -1;
    if (size <= 0 || mVideoStream < 0)
        return;
    AVStream* st = mFormat->streams[mVideoStream];
    const int count = avformat_index_get_entries_count(st);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(st, i);
        if (!entry || entry->pos + entry->size <= size)
            continue;
        // In floating point: a crafted start or time stamp cannot overflow.
        const double start = st->start_time != AV_NOPTS_VALUE ? double(st->start_time) : 0.0;
        mCutShortAt = qMax(0.0, (double(entry->timestamp) - start) * av_q2d(st->time_base));
        return;
    }
}

bool kelVideoInput::OpenSound()
{
    const int stream = av_find_best_stream(mFormat, AVMEDIA_TYPE_AUDIO, -1, mVideoStream, nullptr, 0);
    if (stream < 0)
        return Fail("no sound track");
    AVStream* st = mFormat->streams[stream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return Fail(QString("no decoder for the codec \"%1\"").arg(avcodec_get_name(st->codecpar->codec_id)));
    mAudio = avcodec_alloc_context3(codec);
    if (!mAudio || avcodec_parameters_to_context(mAudio, st->codecpar) < 0) {
        avcodec_free_context(&mAudio);
        return Fail("out of memory");
    }
    mAudio->pkt_timebase = st->time_base;
    const int opened = avcodec_open2(mAudio, codec, nullptr);
    if (opened < 0 || mAudio->sample_rate <= 0 || mAudio->ch_layout.nb_channels <= 0) {
        avcodec_free_context(&mAudio);
        return Fail("cannot open the sound decoder");
    }
    mAudioStream = stream;
    return true;
}

int kelVideoInput::SoundRate() const
{
    return mAudio ? mAudio->sample_rate : 0;
}

int kelVideoInput::SoundChannels() const
{
    return mAudio ? mAudio->ch_layout.nb_channels : 0;
}

bool kelVideoInput::Seek(double seconds)
{
    if (!mFormat)
        return false;
    qint64 target = 0;
    if (!SeekStamp(seconds, mFormat->start_time == AV_NOPTS_VALUE ? 0 : mFormat->start_time, target))
        return false;
    if (av_seek_frame(mFormat, -1, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    if (mVideo)
        avcodec_flush_buffers(mVideo);
    if (mAudio)
        avcodec_flush_buffers(mAudio);
    mDraining = mVideoEnded = mSoundEnded = false;
    return true;
}

void kelVideoInput::SetKeyFramesOnly(bool keyFramesOnly)
{
    if (mVideo)
        mVideo->skip_frame = keyFramesOnly ? AVDISCARD_NONKEY : AVDISCARD_DEFAULT;
}

// Hands the packet read to its decoder. A packet a decoder refuses (damaged
// data) is passed over: the next key frame decodes again.
bool kelVideoInput::SendPacket()
{
    AVCodecContext* decoder = nullptr;
    if (mPacket->stream_index == mVideoStream)
        decoder = mVideo;
    else if (mPacket->stream_index == mAudioStream)
        decoder = mAudio;
    if (decoder)
        avcodec_send_packet(decoder, mPacket);
    av_packet_unref(mPacket);
    return decoder != nullptr;
}

kelVideoInput::Got kelVideoInput::Next()
{
    if (!mFormat || (!mVideo && !mAudio))
        return GotError;
    for (int budget = kPacketBudget;;) {
        if (mAbort.load()) {
            Fail("stopped");
            return GotError;
        }
        // Frames the decoders still hold come first.
        if (mVideo && !mVideoEnded) {
            const int got = avcodec_receive_frame(mVideo, mVideoFrame);
            if (got == 0)
                return GotVideo;
            if (got == AVERROR_EOF)
                mVideoEnded = true;
        }
        if (mAudio && !mSoundEnded) {
            const int got = avcodec_receive_frame(mAudio, mSoundFrame);
            if (got == 0)
                return GotSound;
            if (got == AVERROR_EOF)
                mSoundEnded = true;
        }
        if (mDraining) {
            if ((!mVideo || mVideoEnded) && (!mAudio || mSoundEnded))
                return GotEnd;
            continue;
        }
        if (--budget < 0) {
            Fail("no picture in the data");
            return GotError;
        }
        const int read = av_read_frame(mFormat, mPacket);
        if (read < 0) {
            if (mAbort.load()) {
                Fail("stopped");
                return GotError;
            }
            // The end, or a file cut short: what the decoders hold is still
            // shown.
            mDraining = true;
            if (mVideo)
                avcodec_send_packet(mVideo, nullptr);
            if (mAudio)
                avcodec_send_packet(mAudio, nullptr);
            continue;
        }
        SendPacket();
    }
}

double kelVideoInput::VideoTime() const
{
    if (!mVideoFrame || mVideoStream < 0)
        return 0;
    const AVStream* st = mFormat->streams[mVideoStream];
    qint64 pts = mVideoFrame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = mVideoFrame->pts;
    if (pts == AV_NOPTS_VALUE)
        return 0;
    return Seconds(pts, st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time, av_q2d(st->time_base));
}

double kelVideoInput::SoundTime() const
{
    if (!mSoundFrame || mAudioStream < 0)
        return 0;
    const AVStream* st = mFormat->streams[mAudioStream];
    qint64 pts = mSoundFrame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = mSoundFrame->pts;
    if (pts == AV_NOPTS_VALUE)
        return 0;
    // Measured from the video's start, so that the two clocks compare.
    double time = pts * av_q2d(st->time_base);
    const AVStream* video = mVideoStream >= 0 ? mFormat->streams[mVideoStream] : nullptr;
    if (video && video->start_time != AV_NOPTS_VALUE)
        time -= video->start_time * av_q2d(video->time_base);
    return time;
}

// The scaler writes whole blocks of pixels: a narrow row (two pixels wide, a
// very tall film thumbnailed) runs on past its end, and past the buffer's on
// the last row. Rows padded to 64 bytes take every block. Format_RGB32 is
// 0xffRRGGBB in native order: BGRA bytes on a little-endian machine.
QImage kelVideoInput::ScalerImage(const QSize& size)
{
    const int bytesPerLine = FFALIGN(size.width() * 4, 64);
    uint8_t* pixels = static_cast<uint8_t*>(av_malloc(size_t(bytesPerLine) * size_t(size.height())));
    if (!pixels)
        return QImage();
    return QImage(pixels, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32, &av_free, pixels);
}

QImage kelVideoInput::VideoImage(const QSize& size)
{
    const AVFrame* frame = mVideoFrame;
    if (!frame || frame->width <= 0 || frame->height <= 0 || size.isEmpty())
        return QImage();
    // Scaled before it is turned, so the scale target is the stored way round.
    const QSize stored = (mTurns % 2) ? size.transposed() : size;
    mScaler = sws_getCachedContext(mScaler, frame->width, frame->height, AVPixelFormat(frame->format), stored.width(),
                                   stored.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!mScaler)
        return QImage();
    QImage image = ScalerImage(stored);
    if (image.isNull())
        return QImage();
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(mScaler, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
        return QImage();
    if (mTurns == 0)
        return image;
    return image.transformed(QTransform().rotate(90 * mTurns));
}

QByteArray kelVideoInput::SoundPcm(int channels)
{
    AVFrame* frame = mSoundFrame;
    if (!mAudio || !frame || frame->nb_samples <= 0 || channels <= 0 || frame->sample_rate <= 0)
        return QByteArray();
    if (!mResampler || mResamplerChannels != channels || mResamplerInChannels != frame->ch_layout.nb_channels ||
        mResamplerInFormat != frame->format || mResamplerInRate != frame->sample_rate) {
        swr_free(&mResampler);
        AVChannelLayout out;
        av_channel_layout_default(&out, channels);
        const int made = swr_alloc_set_opts2(&mResampler, &out, AV_SAMPLE_FMT_S16, mAudio->sample_rate,
                                             &frame->ch_layout, AVSampleFormat(frame->format), frame->sample_rate,
                                             0, nullptr);
        av_channel_layout_uninit(&out);
        if (made < 0 || swr_init(mResampler) < 0) {
            swr_free(&mResampler);
            return QByteArray();
        }
        mResamplerChannels = channels;
        mResamplerInChannels = frame->ch_layout.nb_channels;
        mResamplerInFormat = frame->format;
        mResamplerInRate = frame->sample_rate;
    }
    const int room = swr_get_out_samples(mResampler, frame->nb_samples);
    if (room <= 0)
        return QByteArray();
    QByteArray pcm(room * 2 * channels, Qt::Uninitialized);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm.data())};
    const int got = swr_convert(mResampler, out, room, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    if (got <= 0)
        return QByteArray();
    pcm.resize(got * 2 * channels);
    return pcm;
}

#endif
