/*
 * Hands out paths inside one temporary folder and reads back the logs a player leaves under a
 * home. LogFiles supplies the list that ReadLog judges.
 */
#include "kelplayersandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString kelPlayerSandbox::NewHome(const QString& name)
{
    // The counter rises before use, so the first default call gives home1; the folder is not made
    // here.
    return mDir.filePath(QString("%1%2").arg(name).arg(++mHomes));
}

QString kelPlayerSandbox::EmptyFolder()
{
    const QString path = mDir.filePath("empty");
    QDir().mkpath(path);
    return path;
}

QString kelPlayerSandbox::Write(const QString& relative, const QByteArray& content)
{
    const QString path = mDir.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QStringList kelPlayerSandbox::LogFiles(const QString& home)
{
    return QDir(home + "/.Kelvora/logs").entryList({"*.log"}, QDir::Files, QDir::Name);
}

QByteArray kelPlayerSandbox::ReadLog(const QString& home)
{
    const QStringList files = LogFiles(home);
    // Two logs give "<2 log files>", so a failed comparison shows the count.
    if (files.size() != 1)
        return QByteArray("<" + QByteArray::number(files.size()) + " log files>");
    QFile file(QDir(home + "/.Kelvora/logs").filePath(files[0]));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
