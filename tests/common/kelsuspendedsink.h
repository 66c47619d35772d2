#ifndef KELSUSPENDEDSINK_H
#define KELSUSPENDEDSINK_H

#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

// A null sink of the test sound server, suspended, that this process's new
// sound streams play into (PULSE_SINK) while it lives: the server takes what
// fits in a stream's buffer and then nothing more, as a suspended or stuck
// output does. A test that stays blocked on it longer than watchdogSeconds
// is let go (the sink resumes), and StillSuspended then says so. Used from
// the test's thread only.
class kelSuspendedSink
{
public:
    explicit kelSuspendedSink(int watchdogSeconds = 60);
    // Resumes and removes the sink; new streams go to the default sink again.
    ~kelSuspendedSink();

    bool IsValid() const { return mModule >= 0; }
    QString Error() const { return mError; }
    QString Name() const { return mName; }
    // False once the watchdog has resumed it.
    bool StillSuspended() const;

private:
    void Watch(int seconds);

    QString mName;
    QString mError;
    int mModule;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    bool mDone;
    bool mResumed;
    std::thread mWatchdog;
};

#endif // KELSUSPENDEDSINK_H
