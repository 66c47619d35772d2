#ifndef KELVIDEOINPUT_H
#define KELVIDEOINPUT_H

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

// One opened video file and its decoders (FFmpeg), used by the one thread
// that made it: a loader thread for a frame on the wall, the playback thread
// for a film in the second layout.
//
// The file comes from outside and is trusted for nothing: only a regular file
// is opened (a pipe would block the thread), the container may reach no other
// file or protocol, a picture larger than the player's pixel cap is refused
// before a frame is decoded, and every read is bounded (Abort() from another
// thread, and a packet budget per frame), so a file that lies about itself
// ends in an error, never in a hang.
class kelVideoInput
{
public:
    kelVideoInput();
    ~kelVideoInput();
    kelVideoInput(const kelVideoInput&) = delete;
    kelVideoInput& operator=(const kelVideoInput&) = delete;

    // What an input decodes: its pictures, or its sound alone (a film plays
    // from two inputs of the same file, so that its sound is read ahead of
    // the pictures however the file interleaves them; a music file has only
    // sound).
    enum Streams { Pictures, Sound };
    // Opens the file and the decoder of its pictures, or of its first sound
    // track. False with Error() set (for Sound also when it has none).
    bool Open(const QString& fileName, Streams streams = Pictures);
    void Close();
    QString Error() const { return mError; }

    // Any thread: ends the read under way (and every later one) with an error.
    void Abort() { mAbort.store(true); }

    // The container's "title" tag; empty when it has none.
    QString Title() const { return mTitle; }
    // Length in seconds; 0 when the container does not say.
    double Duration() const { return mDuration; }
    // Length of the pictures alone (the video stream's own length, else
    // Duration()); a film's sound may run on after them.
    double PicturesDuration() const { return mPicturesDuration > 0 ? mPicturesDuration : mDuration; }
    // Where the file's pictures end before their time, by the container's
    // own index (a file cut short: a copy broken off, a card pulled out):
    // the seconds at which the first picture missing from the file was due;
    // -1 when the file holds all the pictures its index names, or has none.
    double CutShortAt() const { return mCutShortAt; }
    // The file is one picture, not a film (a JPEG named .mp4): its type
    // ("JPEG", "PNG"); empty for a film. It reads as a film of one frame.
    QString PictureType() const { return mPictureType; }
    // Size of a frame as stored, and as shown: the pixel aspect applied and
    // turned by the rotation the file asks for.
    QSize FrameSize() const { return mFrameSize; }
    QSize UprightSize() const { return mUprightSize; }
    bool HasSound() const { return mAudio != nullptr; }
    // The sound as decoded: rate in Hz and channel count.
    int SoundRate() const;
    int SoundChannels() const;

    // Seeks to the key frame at or before seconds; false when the file
    // cannot seek (it is then read from where it stands).
    bool Seek(double seconds);

    // What the next packet decoded to.
    enum Got { GotVideo, GotSound, GotEnd, GotError };
    // Reads on until a video frame (or, when the sound is open, a block of
    // sound) is decoded: VideoFrame() / SoundFrame() hold it until the next
    // call. GotEnd at the end of the file; GotError with Error() set.
    Got Next();
    // Time of the frame just decoded, in seconds from the film's start.
    double VideoTime() const;
    double SoundTime() const;
    AVFrame* VideoFrame() const { return mVideoFrame; }
    AVFrame* SoundFrame() const { return mSoundFrame; }

    // The frame just decoded, scaled to size (RGB32), standing upright.
    // size is the upright size wanted; a null image on failure.
    QImage VideoImage(const QSize& size);

    // The block of sound just decoded as 16-bit interleaved PCM at
    // SoundRate() with channels channels (mixed down or up as needed).
    QByteArray SoundPcm(int channels);

    // Only key frames come out of the decoder (cheap: the frames between
    // them are passed over undecoded), from the next packet on; false: all.
    void SetKeyFramesOnly(bool keyFramesOnly);

    // True when image is almost black (a fade-in, a lens cap): nearly every
    // pixel of it is dark.
    static bool IsDark(const QImage& image);
    // How light image is on the whole: its mean luma (0 to 255).
    static double Brightness(const QImage& image);

    // The numbers a file gives, worked in doubles, since a crafted file's
    // are made to overflow any integer on the way (and Windows' long is 32
    // bits). The width shown for a stored width with the pixel aspect
    // num:den, within 1 ... 65536. The seconds from start to pts in units
    // of timeBase. The time stamp (in AV_TIME_BASE units) of seconds after
    // start; false when it does not fit in 64 bits.
    static int ShownWidth(int width, int num, int den);
    static double Seconds(qint64 pts, qint64 start, double timeBase);
    static bool SeekStamp(double seconds, qint64 start, qint64& stamp);

private:
    bool Fail(const QString& error);
    bool OpenVideo(bool decode);
    bool OpenSound();
    void FindCut();
    static int Interrupt(void* opaque);
    bool SendPacket();
    static QImage ScalerImage(const QSize& size);

    QString mError;
    std::atomic<bool> mAbort;
    AVFormatContext* mFormat;
    AVCodecContext* mVideo;
    AVCodecContext* mAudio;
    int mVideoStream;
    int mAudioStream;
    AVPacket* mPacket;
    AVFrame* mVideoFrame;
    AVFrame* mSoundFrame;
    SwsContext* mScaler;
    SwrContext* mResampler;
    int mResamplerChannels;
    // What the resampler was made for: a stream may change its sound
    // format midway, and reading a frame with the old one would overrun it.
    int mResamplerInChannels;
    int mResamplerInFormat;
    int mResamplerInRate;
    bool mDraining;
    bool mVideoEnded;
    bool mSoundEnded;
    QString mTitle;
    double mDuration;
    double mPicturesDuration;
    double mCutShortAt;
    QString mPictureType;
    QSize mFrameSize;
    QSize mUprightSize;
    // Quarter turns clockwise that make a frame upright (0..3).
    int mTurns;
};

#endif // KELVIDEOINPUT_H
