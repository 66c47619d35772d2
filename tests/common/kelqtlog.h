#ifndef KELQTLOG_H
#define KELQTLOG_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the Qt log lines (every category, every thread) written while it
// lives, and passes each on to the handler before it (QtTest's), so that a
// test can check what the composer logged. One at a time.
class kelQtLog
{
public:
    kelQtLog();
    ~kelQtLog();
    kelQtLog(const kelQtLog&) = delete;
    kelQtLog& operator=(const kelQtLog&) = delete;

    // The lines of at least this level as "category: message".
    QStringList Lines(QtMsgType least = QtDebugMsg) const;
    // Whether a line of at least this level holds text.
    bool Contains(const QString& text, QtMsgType least = QtDebugMsg) const;
};

#endif // KELQTLOG_H
