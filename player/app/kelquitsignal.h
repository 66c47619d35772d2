#ifndef KELQUITSIGNAL_H
#define KELQUITSIGNAL_H

#include <QObject>
#include <atomic>

#include "kellog.h"

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the main thread, so that the
// player ends the way closing its window does (orderly shut-down, threads
// joined, log complete) instead of dying where it stands. The handler only
// writes one byte into a pipe (async-signal-safe); the notifier on the read
// end runs the rest in the event loop.
class kelQuitSignal : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelQuitSignal)
public:
    // Main thread, after the application object exists.
    kelQuitSignal();
    // Restores the previous handlers.
    ~kelQuitSignal() override;

    bool IsInstalled() const { return mNotifier != nullptr; }
    // True once a quit signal has arrived (also before the event loop runs).
    static bool IsRequested() { return mRequested.load(); }

signals:
    void OnQuitRequested();

private slots:
    void DoReadPipe();

private:
    static void HandleSignal(int number);

    static int mPipe[2];
    static std::atomic<bool> mRequested;
    QSocketNotifier* mNotifier;
};

#endif // KELQUITSIGNAL_H
