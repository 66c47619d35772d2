/*
 * Makes a null sink through the pactl command, suspends it and points this process's new streams
 * at it, while a watchdog thread waits to resume it when the time is up. The constructor starts
 * that thread only after its pactl calls have succeeded, so a failed one leaves the destructor no
 * thread to join and no module to unload. mMutex guards mDone and mResumed, which the two threads
 * share.
 */
#include "kelsuspendedsink.h"

#include <QCoreApplication>
#include <QProcess>
#include <chrono>

namespace {

bool Pactl(const QStringList& arguments, QString* output = nullptr)
{
    QProcess pactl;
    pactl.setProcessChannelMode(QProcess::MergedChannels);
    pactl.start("pactl", arguments);
    const bool ok = pactl.waitForFinished(10000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(pactl.readAll()).trimmed();
    return ok;
}

} // namespace

kelSuspendedSink::kelSuspendedSink(int watchdogSeconds)
    : mName(QString("kel_suspended_%1").arg(QCoreApplication::applicationPid())), mModule(-1), mDone(false),
      mResumed(false)
{
    QString output;
    if (!Pactl({"load-module", "module-null-sink", "sink_name=" + mName}, &output)) {
        mError = "pactl cannot load a null sink: " + output;
        return;
    }
    mModule = output.toInt();
    if (!Pactl({"suspend-sink", mName, "1"}, &output)) {
        mError = "pactl cannot suspend the sink: " + output;
        Pactl({"unload-module", QString::number(mModule)});
        mModule = -1;
        return;
    }
    qputenv("PULSE_SINK", mName.toUtf8());
    mWatchdog = std::thread([this, watchdogSeconds]() { Watch(watchdogSeconds); });
}

kelSuspendedSink::~kelSuspendedSink()
{
    qunsetenv("PULSE_SINK");
    if (mWatchdog.joinable()) {
        {
            // Set under the lock, so that the watchdog cannot find mDone false, miss the change
            // and then sleep through the notify.
            std::lock_guard<std::mutex> lock(mMutex);
            mDone = true;
        }
        mWake.notify_all();
        mWatchdog.join();
    }
    if (mModule >= 0) {
        Pactl({"suspend-sink", mName, "0"});
        Pactl({"unload-module", QString::number(mModule)});
    }
}

bool kelSuspendedSink::StillSuspended() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return !mResumed;
}

void kelSuspendedSink::Watch(int seconds)
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (mWake.wait_for(lock, std::chrono::seconds(seconds), [this]() { return mDone; }))
        return;
    // Set before the sink resumes, so that a test let go by it already finds StillSuspended false;
    // the lock is dropped first because pactl may take up to 10 seconds.
    mResumed = true;
    lock.unlock();
    Pactl({"suspend-sink", mName, "0"});
}
