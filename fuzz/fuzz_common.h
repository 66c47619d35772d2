#ifndef FUZZ_COMMON_H
#define FUZZ_COMMON_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

// Writes one input to a file of its own in a private folder (memory-backed
// where there is one), so that the targets read real files as the player does.
inline QString FuzzWriteInput(const char* name, const uint8_t* data, size_t size)
{
    static const QString folder = []() {
        // fuzz/run.sh gives a folder that it removes afterwards.
        const QString given = QString::fromLocal8Bit(qgetenv("KEL_FUZZ_TMP"));
        const QString base = !given.isEmpty() ? given : QDir("/dev/shm").exists() ? "/dev/shm" : QDir::tempPath();
        const QString path = QString("%1/kelvora-fuzz-%2").arg(base).arg(::getpid());
        QDir().mkpath(path);
        return path;
    }();
    const QString path = folder + "/" + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

#endif // FUZZ_COMMON_H
