#ifndef KELVIDEOPLAYBACK_H
#define KELVIDEOPLAYBACK_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kellog.h"
#include "kelvideoclock.h"
#include "kelvideoinput.h"

// Made, started and stopped by one owner thread (the wall's GUI thread); two
// threads of its own do the work; TakeFrame on the render thread.
//
// Plays one video: pictures for the second layout and its sound. Each
// thread has an input of its own on the file. The decode
// thread scales each picture to the fixed frame size (the film fitted into
// the largest size the wall shows it at, never a full 4K frame) and
// publishes it when the clock reaches its time; a picture already late is
// passed over unscaled. The sound thread decodes the sound a block ahead of
// each write, plays it (kelVideoSound) and drives the clock; it never waits
// for the pictures, however the file interleaves the two. The render thread takes the newest
// published picture (TakeFrame), a short copy under a lock.
//
// Stop only asks: it returns at once, and both threads end on their own
// soon after (Finished), since each of them may be inside a call that
// cannot be cut short (a frame's decode, the file's open, the sound
// server's answer). Whoever holds the playback then keeps it until
// Finished; the destructor waits for the threads.
class kelVideoSound;

class kelVideoPlayback : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelVideoPlayback)
public:
    struct Options
    {
        // The largest picture the wall shows; frames are never larger.
        QSize maxFrameSize = QSize(1920, 1080);
        // False: the film plays without its sound.
        bool sound = true;
        // Cut the film here (seconds); 0: the whole film.
        double maxSeconds = 0;
    };

    kelVideoPlayback(const QString& fileName, const Options& options);
    // Stops, and waits for both threads to end.
    ~kelVideoPlayback() override;

    // Owner thread.
    void Start();
    // Asks both threads to end, and returns at once.
    void Stop();
    void SetPaused(bool paused);

    // Any thread.
    bool Paused() const { return mClock.Paused(); }
    // The film could not be played (Error() says why); Finished() is then true.
    bool Failed() const { return mFailed.load(std::memory_order_acquire); }
    QString Error() const;
    // What was wrong with a film that played all the same (empty when
    // nothing was): its pictures ended early or broke off. Set by Finished.
    QString Problem() const;
    // Played to its end (or its cut), failed, or stopped: both threads have
    // done their work (the decode thread is sending OnFinished, or has).
    bool Finished() const { return mFinished.load(std::memory_order_acquire); }
    // Stop was asked for.
    bool Stopping() const { return mStop.load(std::memory_order_acquire); }
    // True once the file is open and plays its sound.
    bool PlaysSound() const { return mPlaysSound.load(std::memory_order_acquire); }
    // The fixed size of every frame; empty until the file is open.
    QSize FrameSize() const;
    // Seconds from the film's start.
    double Position() const { return mClock.Position(); }
    // Counts the frames published so far (skipped frames not counted).
    int FramesShown() const { return mFramesShown.load(std::memory_order_acquire); }
    // The film's time of the newest published picture (0 before the first).
    double LastFrameTime() const;
    int FramesSkipped() const { return mFramesSkipped.load(std::memory_order_acquire); }
    // Seconds of sound handed to the sound server so far.
    double SoundWritten() const { return mSoundWrittenMs.load(std::memory_order_acquire) / 1000.0; }
    // Times the sound ran dry while the film went on (a stutter heard).
    int SoundStarved() const { return mSoundStarved.load(std::memory_order_acquire); }

    // Render thread: the newest published frame (RGB32, FrameSize()) when it
    // is newer than the one taken before; false otherwise.
    bool TakeFrame(QImage& frame, double* time = nullptr);

signals:
    // From the decode thread, once.
    void OnFinished();

private:
    void Decode();
    void PlaySound(int rate, int channels);
    // Sound thread: waits until the sound server takes bytes more without
    // waiting and no more than a fifth of a second is ahead of what is
    // heard. WaitStopped when stopped or paused meanwhile, WaitStalled when
    // the server took nothing for kSoundStallSeconds.
    enum SoundWait { WaitWrite, WaitStopped, WaitStalled };
    SoundWait WaitToWrite(kelVideoSound& sound, int bytes);
    bool OpenAndDecode();
    // Decode thread: waits until the clock reaches time; false when stopped.
    bool WaitFor(double time);
    void Fail(const QString& error);
    // Decode thread: the pictures ended (last: the time of the last one
    // decoded), whole or not; brokeOff with the input's error.
    void NoteEnd(double last, bool brokeOff);

    QString mFileName;
    Options mOptions;
    kelVideoClock mClock;
    std::thread mDecodeThread;
    std::thread mSoundThread;
    std::atomic<bool> mStop;
    std::atomic<bool> mFailed;
    std::atomic<bool> mFinished;
    std::atomic<bool> mPlaysSound;
    std::atomic<int> mFramesShown;
    std::atomic<int> mFramesSkipped;
    std::atomic<int> mSoundStarved;
    std::atomic<qint64> mSoundWrittenMs;
    // Set by the owner, read by both threads: wakes them with mSoundMutex.
    std::atomic<bool> mPaused;
    // The sound thread's: since its last write, and what the server held then.
    QElapsedTimer mSinceWrite;
    double mLeadAfterWrite;

    // The frame for the render thread.
    mutable std::mutex mFrameMutex;
    QImage mFrame;
    double mFrameTime;
    int mFrameSerial;
    int mTakenSerial;
    QSize mFrameSize;
    QString mError;
    QString mProblem;

    // Wakes a waiting thread at a pause, a resume or a stop.
    std::mutex mSoundMutex;
    std::condition_variable mSoundWake;
    // Used by the decode thread (mInput) and the sound thread (mSoundInput,
    // opened by the decode thread before that thread starts) alone, but for
    // Abort (any thread).
    kelVideoInput mInput;
    kelVideoInput mSoundInput;
};

#endif // KELVIDEOPLAYBACK_H
