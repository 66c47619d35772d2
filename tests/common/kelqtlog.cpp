/*
 * Records Qt messages by installing Handler, which stores each line under GMutex and then forwards
 * it. A Qt handler is a plain function with no object to write to, so the lines live in globals
 * shared by every kelQtLog.
 */
#include "kelqtlog.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>

namespace {

QMutex GMutex;
QList<QPair<QtMsgType, QString>> GLines;
QtMessageHandler GPrevious = nullptr;
bool GActive = false;

// Debug, info, warning, critical, fatal, in rising order (the enum's values
// are not).
int Rank(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return 0;
    case QtInfoMsg: return 1;
    case QtWarningMsg: return 2;
    case QtCriticalMsg: return 3;
    default: return 4;
    }
}

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // The lock ends before forwarding, so a previous handler that logs itself cannot deadlock
        // here.
        QMutexLocker lock(&GMutex);
        if (GActive)
            GLines.append({type, QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ")
                                     + message});
    }
    if (GPrevious)
        GPrevious(type, context, message);
}

} // namespace

kelQtLog::kelQtLog()
{
    QMutexLocker lock(&GMutex);
    GLines.clear();
    GActive = true;
    // Another thread entering Handler now waits for the lock, and so finds GPrevious set.
    GPrevious = qInstallMessageHandler(Handler);
}

kelQtLog::~kelQtLog()
{
    qInstallMessageHandler(GPrevious);
    QMutexLocker lock(&GMutex);
    // A Handler call already under way may still arrive; this keeps its line out.
    GActive = false;
    GLines.clear();
}

QStringList kelQtLog::Lines(QtMsgType least) const
{
    QMutexLocker lock(&GMutex);
    QStringList lines;
    for (const auto& line : GLines)
        if (Rank(line.first) >= Rank(least))
            lines << line.second;
    return lines;
}

bool kelQtLog::Contains(const QString& text, QtMsgType least) const
{
    for (const QString& line : Lines(least))
        if (line.contains(text))
            return true;
    return false;
}
