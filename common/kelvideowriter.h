#ifndef KELVIDEOWRITER_H
#define KELVIDEOWRITER_H

#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// Writes a short film with FFmpeg's own encoders (no outside codec library):
// the demo presentation's videos and the fuzzing seeds are made with it at
// build time. The container follows the file's extension; the picture is
// MPEG-4 Part 2 (MPEG-1 in .mpg, Motion JPEG in .mkv), the sound mono 16-bit
// PCM (MP2 in .mpg). Used by one thread.
class kelVideoWriter
{
public:
    struct Settings
    {
        QSize size = QSize(320, 240);
        int fps = 25;
        // 0: a film without sound.
        int soundRate = 0;
        QString title;
    };

    kelVideoWriter();
    ~kelVideoWriter();
    kelVideoWriter(const kelVideoWriter&) = delete;
    kelVideoWriter& operator=(const kelVideoWriter&) = delete;

    bool Open(const QString& path, const Settings& settings);
    // The next frame (any format; scaled to the film's size).
    bool AddFrame(const QImage& frame);
    // More sound, mono, at the sound rate.
    bool AddSound(const QVector<qint16>& samples);
    // Flushes the encoders and ends the file.
    bool Close();
    QString Error() const { return mError; }

private:
    bool Fail(const QString& error);
    bool AddVideoStream(const QString& path);
    bool AddSoundStream(const QString& path);
    bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
    bool EncodeSoundBlock(int samples);
    void Free();

    QString mError;
    Settings mSettings;
    AVFormatContext* mFormat;
    AVCodecContext* mVideo;
    AVCodecContext* mSound;
    AVStream* mVideoStream;
    AVStream* mSoundStream;
    AVFrame* mFrame;
    AVFrame* mSoundFrame;
    AVPacket* mPacket;
    SwsContext* mScaler;
    qint64 mFrameCount;
    qint64 mSoundCount;
    QVector<qint16> mPending;
    bool mHeaderWritten;
};

#endif // KELVIDEOWRITER_H
