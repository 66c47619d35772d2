/*
 * Carries a quit signal from the handler into the event loop: HandleSignal sets the flag and
 * writes a byte, the notifier wakes DoReadPipe, and that emits OnQuitRequested. The pipe and the
 * flag are static because a signal handler is given no object. The destructor undoes the set-up
 * only if the pipe could be made.
 */
#include "kelquitsignal.h"

#include <QSocketNotifier>

#ifdef Q_OS_WIN
// Windows has no SIGTERM to catch: a Windows session ends the player by
// closing its window, which takes the ordinary path.
int kelQuitSignal::mPipe[2] = {-1, -1};
std::atomic<bool> kelQuitSignal::mRequested(false);
kelQuitSignal::kelQuitSignal() : QObject(nullptr), mNotifier(nullptr) {}
kelQuitSignal::~kelQuitSignal() {}
void kelQuitSignal::HandleSignal(int) {}
void kelQuitSignal::DoReadPipe() {}
#else

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

int kelQuitSignal::mPipe[2] = {-1, -1};
std::atomic<bool> kelQuitSignal::mRequested(false);

namespace {
struct sigaction gOldTerm;
struct sigaction gOldInt;
} // namespace

kelQuitSignal::kelQuitSignal() : QObject(nullptr), mNotifier(nullptr)
{
    // Non-blocking at both ends: the handler must never wait on a full pipe, and DoReadPipe's loop
    // must end once the pipe is empty.
    if (::pipe2(mPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        KEL_ERROR("Cannot watch for quit signals: no pipe.");
        mPipe[0] = mPipe[1] = -1;
        return;
    }
    mNotifier = new QSocketNotifier(mPipe[0], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &kelQuitSignal::DoReadPipe);

    struct sigaction action = {};
    action.sa_handler = &kelQuitSignal::HandleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &gOldTerm);
    sigaction(SIGINT, &action, &gOldInt);
}

kelQuitSignal::~kelQuitSignal()
{
    if (!mNotifier)
        return;
    // The old handlers return before the pipe closes, or a late signal would write to a closed
    // descriptor.
    sigaction(SIGTERM, &gOldTerm, nullptr);
    sigaction(SIGINT, &gOldInt, nullptr);
    delete mNotifier;
    mNotifier = nullptr;
    ::close(mPipe[0]);
    ::close(mPipe[1]);
    mPipe[0] = mPipe[1] = -1;
}

void kelQuitSignal::HandleSignal(int)
{
    const int saved = errno;
    mRequested.store(true);
    const char byte = 1;
    // A full pipe already holds a pending wake-up; losing this byte is fine.
    [[maybe_unused]] ssize_t written = ::write(mPipe[1], &byte, 1);
    errno = saved;
}

void kelQuitSignal::DoReadPipe()
{
    char buffer[64];
    // Emptied first, so three signals waiting together give one emission.
    while (::read(mPipe[0], buffer, sizeof(buffer)) > 0) {
    }
    KEL_INFO("Quit signal received.");
    emit OnQuitRequested();
}

#endif // Q_OS_WIN
