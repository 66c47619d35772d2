/*
 * Hangs an appender on log4cxx's root logger, which events from other loggers reach through the
 * logger hierarchy, and keeps a copy of each event it gets. Logging threads append while the test
 * reads, so one mutex guards the list. The queries work on a snapshot taken by Lines.
 */
#include "kellogcapture.h"

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>
#include <mutex>

namespace {

class CaptureAppender : public log4cxx::AppenderSkeleton
{
public:
    std::mutex mutex; // std::mutex: visible to the thread checker, unlike QMutex
    QList<kelLogCapture::Line> lines;

    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override
    {
        kelLogCapture::Line line;
        line.level = QString::fromStdString(event->getLevel()->toString());
        line.category = QString::fromStdString(event->getLoggerName());
        line.message = QString::fromStdString(event->getMessage());
        log4cxx::LogString thread;
        // The thread name comes from the event's diagnostic context; without that key it stays
        // empty.
        if (event->getMDC("thread", thread))
            line.thread = QString::fromStdString(thread);
        // The line is built before the lock is taken, so the lock covers just the append.
        std::lock_guard<std::mutex> lock(mutex);
        lines.append(line);
    }
    void close() override {}
    bool requiresLayout() const override { return false; }
};

} // namespace

struct kelLogCapture::Impl
{
    std::shared_ptr<CaptureAppender> appender;
};

kelLogCapture::kelLogCapture() : d(new Impl)
{
    d->appender = std::make_shared<CaptureAppender>();
    log4cxx::Logger::getRootLogger()->addAppender(d->appender);
}

kelLogCapture::~kelLogCapture()
{
    // The appender leaves the logger before its owner is deleted, so later events no longer go to
    // this capture.
    log4cxx::Logger::getRootLogger()->removeAppender(d->appender);
    delete d;
}

QList<kelLogCapture::Line> kelLogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(d->appender->mutex);
    // The list is copied under the lock; a later append or Clear doesn't change the caller's copy.
    return d->appender->lines;
}

QStringList kelLogCapture::Messages(const QString& level) const
{
    QStringList messages;
    for (const Line& line : Lines())
        if (line.level == level)
            messages << line.message;
    return messages;
}

int kelLogCapture::Count(const QString& message, const QString& level) const
{
    int n = 0;
    for (const Line& line : Lines())
        if (line.message == message && (level.isEmpty() || line.level == level))
            ++n;
    return n;
}

void kelLogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(d->appender->mutex);
    d->appender->lines.clear();
}

QString kelLogCapture::Dump() const
{
    QStringList out;
    for (const Line& line : Lines())
        out << QString("%1 %2 [%3] %4").arg(line.level, line.category, line.thread, line.message);
    return out.join('\n');
}
