#ifndef KELVIDEOSOUND_H
#define KELVIDEOSOUND_H

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>

#include "kellog.h"

class kelVideoSoundStream;

// The playback's sound thread, but Heard (any thread).
//
// The sound of a playing video, and the clock the film's pictures follow.
// The sound thread opens it and writes to it: 16-bit interleaved PCM at the
// film's rate. A write never waits: the thread first waits for room
// (Writable), where its stop ends the wait, so that a sound server whose
// output stands (an idle sink starting up, a suspended one) never holds a
// stop. After each write it publishes how much of what it wrote has been
// heard, so that any thread can read the clock without a lock. The system's
// side is a kelVideoSoundStream.
class kelVideoSound
{
    KEL_CLASS_LOGGER(kelVideoSound)
public:
    kelVideoSound();
    ~kelVideoSound();
    kelVideoSound(const kelVideoSound&) = delete;
    kelVideoSound& operator=(const kelVideoSound&) = delete;

    // False with Error() set when no sound can be played; gives up waiting
    // for the server when cancel is set.
    bool Open(int rate, int channels, const std::atomic<bool>& cancel);
    // Bytes that a Write takes now without waiting.
    int Writable();
    // Plays pcm (whole samples of every channel, at most Writable()).
    bool Write(const QByteArray& pcm);
    // Asks the server again how much has been heard.
    void Refresh();
    // Waits until what was written has been heard (bounded; ends at cancel).
    void Drain(const std::atomic<bool>& cancel);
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
