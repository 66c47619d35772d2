#include "kelvideoplayback.h"

#include <QElapsedTimer>

#include "kelbasedrawer.h"
#include "kelvideosound.h"

namespace {

// A picture this far behind the clock is passed over.
const double kLate = 0.1;
// Sound written ahead of what is heard, at most.
const double kSoundLead = 0.2;
// A sound server that takes nothing for this long has stopped playing (a
// suspended output, a device gone): the film plays on without its sound. It
// is longer than an idle output takes to start (up to two seconds).
const double kSoundStallSeconds = 5.0;

} // namespace

kelVideoPlayback::kelVideoPlayback(const QString& fileName, const Options& options)
    : QObject(nullptr), mFileName(fileName), mOptions(options), mStop(false), mFailed(false), mFinished(false),
      mPlaysSound(false), mFramesShown(0), mFramesSkipped(0), mSoundStarved(0), mSoundWrittenMs(0), mPaused(false),
      mLeadAfterWrite(0), mFrameTime(0), mFrameSerial(0), mTakenSerial(0)
{
}

// The sound thread is joined by the decode thread, which started it.
kelVideoPlayback::~kelVideoPlayback()
{
    Stop();
    if (mDecodeThread.joinable())
        mDecodeThread.join();
}

void kelVideoPlayback::Start()
{
    // The handle stays joinable after the film has ended, until Stop(), so a second Start() does
    // nothing.
    if (mDecodeThread.joinable() || mStop.load())
        return;
    mDecodeThread = std::thread([this]() {
        kelLog::SetThreadName("kelVideoDecode");
        Decode();
    });
}

void kelVideoPlayback::Stop()
{
    mStop.store(true);
    mInput.Abort();
    mSoundInput.Abort();
    std::lock_guard<std::mutex> lock(mSoundMutex);
    mSoundWake.notify_all();
}

void kelVideoPlayback::SetPaused(bool paused)
{
    mClock.SetPaused(paused);
    std::lock_guard<std::mutex> lock(mSoundMutex);
    mPaused.store(paused);
    mSoundWake.notify_all();
}

QString kelVideoPlayback::Error() const
{
    std::lock_guard<std::mutex> lock(mFrameMutex);
    return mError;
}

QString kelVideoPlayback::Problem() const
{
    std::lock_guard<std::mutex> lock(mFrameMutex);
    return mProblem;
}

QSize kelVideoPlayback::FrameSize() const
{
    std::lock_guard<std::mutex> lock(mFrameMutex);
    return mFrameSize;
}

double kelVideoPlayback::LastFrameTime() const
{
    std::lock_guard<std::mutex> lock(mFrameMutex);
    return mFrameTime;
}

bool kelVideoPlayback::TakeFrame(QImage& frame, double* time)
{
    std::lock_guard<std::mutex> lock(mFrameMutex);
    // If serials 4 and 5 were published since 3 was taken, one call returns picture 5 and picture
    // 4 is dropped. On false, frame and time are left untouched.
    if (mFrameSerial == mTakenSerial)
        return false;
    mTakenSerial = mFrameSerial;
    frame = mFrame;
    if (time)
        *time = mFrameTime;
    return true;
}

void kelVideoPlayback::Fail(const QString& error)
{
    {
        std::lock_guard<std::mutex> lock(mFrameMutex);
        mError = error;
    }
    // Stored after the text, so a reader that sees Failed() finds the reason in Error().
    mFailed.store(true, std::memory_order_release);
}

// A film's pictures end where its sound may run on: a second short of the
// length the file gives is no fault.
void kelVideoPlayback::NoteEnd(double last, bool brokeOff)
{
    const double length = mInput.PicturesDuration();
    QString problem;
    if (brokeOff)
        problem = QString("its pictures break off at %1 s (%2)").arg(last, 0, 'f', 1).arg(mInput.Error());
    else if (length > 0 && last + 1.0 < length)
        problem = QString("its pictures end at %1 s of %2 s").arg(last, 0, 'f', 1).arg(length, 0, 'f', 1);
    std::lock_guard<std::mutex> lock(mFrameMutex);
    mProblem = problem;
}

// Decode thread.
void kelVideoPlayback::Decode()
{
    OpenAndDecode();
    if (mSoundThread.joinable())
        mSoundThread.join();
    mInput.Close();
    mSoundInput.Close();
    mFinished.store(true, std::memory_order_release);
    emit OnFinished();
}

bool kelVideoPlayback::OpenAndDecode()
{
    if (!mInput.Open(mFileName, kelVideoInput::Pictures)) {
        Fail(mInput.Error());
        return false;
    }
    const QSize upright = mInput.UprightSize();
    QSize size = kelBaseDrawer::FitSize(upright, mOptions.maxFrameSize);
    if (size.width() > upright.width())
        size = upright;
    // Even sides: the scaler's 4:2:0 input then maps onto whole pixels.
    size = QSize(qMax(2, size.width() & ~1), qMax(2, size.height() & ~1));
    {
        std::lock_guard<std::mutex> lock(mFrameMutex);
        mFrameSize = size;
    }
    // The sound from an input of its own, read ahead of the pictures.
    const bool sound = mOptions.sound && mSoundInput.Open(mFileName, kelVideoInput::Sound);
    const int channels = sound ? qMin(2, mSoundInput.SoundChannels()) : 0;
    const int rate = sound ? mSoundInput.SoundRate() : 0;
    if (channels > 0 && rate > 0)
        mClock.StartWaitingForSound();
    else
        mClock.Start();
    if (channels > 0 && rate > 0) {
        mPlaysSound.store(true, std::memory_order_release);
        mSoundThread = std::thread([this, rate, channels]() {
            kelLog::SetThreadName("kelVideoSound");
            PlaySound(rate, channels);
        });
    }
    const double cut = mOptions.maxSeconds > 0 ? mOptions.maxSeconds : 0;
    double lastTime = -1, lastDecoded = -1;
    bool shownAny = false, brokeOff = false, reachedCut = false;
    while (!mStop.load()) {
        const kelVideoInput::Got got = mInput.Next();
        if (got == kelVideoInput::GotError) {
            if (!shownAny) {
                Fail(mInput.Error());
                return false;
            }
            brokeOff = true;
            break;
        }
        if (got == kelVideoInput::GotEnd)
            break;
        if (got != kelVideoInput::GotVideo)
            continue;
        const double time = mInput.VideoTime();
        reachedCut = cut > 0 && time >= cut;
        if (reachedCut)
            break;
        lastDecoded = qMax(lastDecoded, time);
        if (shownAny && time < mClock.Position() - kLate) {
            mFramesSkipped.fetch_add(1);
            continue;
        }
        const QImage image = mInput.VideoImage(size);
        if (image.isNull())
            continue;
        if (!WaitFor(time))
            return true;
        {
            std::lock_guard<std::mutex> lock(mFrameMutex);
            mFrame = image;
            mFrameTime = time;
            ++mFrameSerial;
        }
        shownAny = true;
        lastTime = qMax(lastTime, time);
        mFramesShown.fetch_add(1, std::memory_order_release);
    }
    if (!shownAny && !mStop.load()) {
        Fail("no picture in the video");
        return false;
    }
    if (!mStop.load() && !reachedCut)
        NoteEnd(lastDecoded, brokeOff);
    // The last picture stays for one frame's time (and the sound plays out).
    WaitFor(lastTime + 0.04);
    return true;
}

bool kelVideoPlayback::WaitFor(double time)
{
    std::unique_lock<std::mutex> lock(mSoundMutex);
    for (;;) {
        if (mStop.load())
            return false;
        const double ahead = time - mClock.Position();
        if (ahead <= 0.002 && !mPaused.load())
            return true;
        // Sleeps are cut to 50 ms because the clock's progress does not notify: 2 s ahead sleeps
        // 50 ms and looks again, 30 ms ahead sleeps about 30.
        const int ms = mPaused.load() ? 50 : qBound(1, int(ahead * 1000), 50);
        mSoundWake.wait_for(lock, std::chrono::milliseconds(ms));
    }
}

// Sound thread: decodes its own input a block ahead of each write.
void kelVideoPlayback::PlaySound(int rate, int channels)
{
    kelVideoSound sound;
    if (!sound.Open(rate, channels, mStop)) {
        if (!mStop.load())
            KEL_WARN(QString("The sound of %1 cannot be played: %2").arg(mFileName, sound.Error()));
        mPlaysSound.store(false, std::memory_order_release);
        mClock.StopWaitingForSound();
        return;
    }
    const double cut = mOptions.maxSeconds > 0 ? mOptions.maxSeconds : 0;
    // About 20 ms a write: the clock moves on at least that often.
    const int chunk = qMax(4, rate / 50) * channels * 2;
    QByteArray pending;
    bool ended = false;
    mSinceWrite.invalidate();
    while (!mStop.load()) {
        if (mPaused.load()) {
            std::unique_lock<std::mutex> lock(mSoundMutex);
            mSoundWake.wait_for(lock, std::chrono::milliseconds(50));
            mSinceWrite.invalidate();
            continue;
        }
        while (!ended && pending.size() < chunk && !mStop.load()) {
            const kelVideoInput::Got got = mSoundInput.Next();
            if (got == kelVideoInput::GotSound) {
                if (cut > 0 && mSoundInput.SoundTime() >= cut)
                    ended = true;
                else
                    pending += mSoundInput.SoundPcm(channels);
            } else if (got == kelVideoInput::GotEnd || got == kelVideoInput::GotError) {
                ended = true;
            }
        }
        if (pending.isEmpty()) {
            mClock.StopWaitingForSound();
            break;
        }
        // Heard as a gap when the decode took longer than what the server
        // still held.
        if (mSinceWrite.isValid() && mSinceWrite.nsecsElapsed() / 1e9 > mLeadAfterWrite)
            mSoundStarved.fetch_add(1, std::memory_order_release);
        const QByteArray block = pending.left(chunk);
        const SoundWait wait = WaitToWrite(sound, block.size());
        if (wait == WaitStopped)
            continue;
        if (wait == WaitStalled || !sound.Write(block)) {
            KEL_WARN(QString("The sound of %1 stopped: %2")
                         .arg(mFileName, wait == WaitStalled ? QString("the sound server takes no more sound")
                                                             : sound.Error()));
            mPlaysSound.store(false, std::memory_order_release);
            mClock.StopWaitingForSound();
            return;
        }
        pending.remove(0, block.size());
        mClock.Heard(sound.Heard());
        mSoundWrittenMs.store(qint64(sound.Written() * 1000), std::memory_order_release);
        mLeadAfterWrite = sound.Written() - sound.Heard();
        mSinceWrite.start();
    }
    if (mStop.load())
        return;
    sound.Drain(mStop);
    mClock.Heard(sound.Heard());
}

// The server takes seconds of sound if offered; kept to a fifth of a second
// ahead, a pause is heard at once. The wait for room is here, where a stop
// ends it, and not inside the write: a server whose output stands (an idle
// sink starting up, a suspended one) would hold the thread there.
kelVideoPlayback::SoundWait kelVideoPlayback::WaitToWrite(kelVideoSound& sound, int bytes)
{
    QElapsedTimer noRoom;
    noRoom.start();
    for (;;) {
        if (mStop.load() || mPaused.load())
            return WaitStopped;
        const bool room = sound.Writable() >= bytes;
        if (room && sound.Written() - sound.Heard() <= kSoundLead)
            return WaitWrite;
        if (room)
            noRoom.restart();
        else if (noRoom.elapsed() > kSoundStallSeconds * 1000)
            return WaitStalled;
        {
            std::unique_lock<std::mutex> lock(mSoundMutex);
            mSoundWake.wait_for(lock, std::chrono::milliseconds(10));
        }
        sound.Refresh();
        mClock.Heard(sound.Heard());
        mSinceWrite.start();
        mLeadAfterWrite = sound.Written() - sound.Heard();
    }
}
