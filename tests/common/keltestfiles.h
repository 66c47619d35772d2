#ifndef KELTESTFILES_H
#define KELTESTFILES_H

#include <QByteArray>
#include <QFile>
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

} // namespace kelTestFiles

#endif // KELTESTFILES_H
