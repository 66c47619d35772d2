#ifndef KELTESTFILES_H
#define KELTESTFILES_H

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QtTest>

// Whole-file reads and writes for tests that check a file's exact bytes.
namespace kelTestFiles {

// The file's bytes, or "<unreadable>" so that a comparison shows why it failed.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Replaces the file with bytes; a failure fails the running test.
inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Replaces the file with bytes, making its folder; false when it cannot.
inline bool Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every name below folder, relative to it, with what stands there: the bytes
// of a file, nothing for a folder (its name ends with "/"), the target of a
// link (its name ends with " ->"). Two trees compare equal when nothing in
// them changed.
inline QMap<QString, QByteArray> Tree(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next().mid(folder.size() + 1);
        if (it.fileInfo().isSymLink())
            tree.insert(name + QStringLiteral(" ->"), it.fileInfo().symLinkTarget().toUtf8());
        else if (it.fileInfo().isDir())
            tree.insert(name + QLatin1Char('/'), QByteArray());
        else
            tree.insert(name, ReadAll(it.filePath()));
    }
    return tree;
}

} // namespace kelTestFiles

#endif // KELTESTFILES_H
