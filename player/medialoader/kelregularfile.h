#ifndef KELREGULARFILE_H
#define KELREGULARFILE_H

#include <QByteArray>
#include <QString>

class QFile;

// Opens and reads the files the player is handed from outside (the package
// file, pictures) only when they are regular files, and reads no more of them
// than a caller's limit. A named pipe, socket or device is refused before it
// is opened and again on the open descriptor, since reading one can block for
// ever (a pipe) or never end (/dev/zero). Any thread: no state.
class kelRegularFile
{
public:
    // Opens fileName for reading into file. False with error set (a short
    // reason for a log line) when it does not exist, is not a regular file or
    // cannot be opened.
    static bool Open(const QString& fileName, QFile& file, QString& error);

    // Reads the whole of an open file into bytes, refusing it when it holds
    // more than maxBytes (a file that grows while it is read included). False
    // with error set otherwise.
    static bool ReadAll(QFile& file, qint64 maxBytes, QByteArray& bytes, QString& error);
};

#endif // KELREGULARFILE_H
