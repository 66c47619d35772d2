#ifndef KELLOGCAPTURE_H
#define KELLOGCAPTURE_H

#include <QMutex>
#include <QString>
#include <QStringList>

// Collects the log lines written while it lives (all loggers, all threads), so
// that a test can check which messages a class logged and at what level.
class kelLogCapture
{
public:
    struct Line
    {
        QString level;    // "INFO", "WARN", "ERROR", ...
        QString category; // logger name, the class name
        QString message;
        QString thread;   // the thread name of the line
    };

    kelLogCapture();
    ~kelLogCapture();

    QList<Line> Lines() const;
    // The messages of the lines of one level, in order.
    QStringList Messages(const QString& level) const;
    // Number of lines with this exact message (and level, when given).
    int Count(const QString& message, const QString& level = QString()) const;
    bool Contains(const QString& message, const QString& level = QString()) const
    {
        return Count(message, level) > 0;
    }
    void Clear();
    // All lines as "LEVEL category [thread] message", for failure output.
    QString Dump() const;

private:
    struct Impl;
    Impl* d;
};

#endif // KELLOGCAPTURE_H
