#ifndef KELVIDEOSOUND_H
#define KELVIDEOSOUND_H

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>

#include "kellog.h"

class kelVideoSoundStream;

// The sound of a playing video, and the clock the film's pictures follow.
//
// The playback's sound thread opens it and writes to it: 16-bit interleaved
// PCM at the film's rate. A write blocks while the sound server's buffer is
// full, which paces that thread. After each write it publishes how much of
// what it wrote has been heard, so that any thread can read the clock
// without a lock. The system's side is a kelVideoSoundStream.
class kelVideoSound
{
    KEL_CLASS_LOGGER(kelVideoSound)
public:
    kelVideoSound();
    ~kelVideoSound();
    kelVideoSound(const kelVideoSound&) = delete;
    kelVideoSound& operator=(const kelVideoSound&) = delete;

    // Sound thread. False with Error() set when no sound can be played.
    bool Open(int rate, int channels);
    // Sound thread: plays pcm (whole samples of every channel).
    bool Write(const QByteArray& pcm);
    // Sound thread: asks the server again how much has been heard.
    void Refresh();
    // Sound thread: waits until what was written has been heard.
    void Drain();
    void Close();
    QString Error() const { return mError; }

    // Any thread: seconds of sound heard since Open.
    double Heard() const { return mHeardMicros.load(std::memory_order_acquire) / 1e6; }
    // Sound thread: seconds of sound written since Open.
    double Written() const { return mRate > 0 ? double(mWrittenFrames) / mRate : 0; }

private:
    void Publish();

    QString mError;
    int mRate;
    int mChannels;
    qint64 mWrittenFrames;
    std::atomic<qint64> mHeardMicros;
    std::unique_ptr<kelVideoSoundStream> mStream;
};

#endif // KELVIDEOSOUND_H
