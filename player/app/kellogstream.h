#ifndef KELLOGSTREAM_H
#define KELLOGSTREAM_H

#include <QString>
#include <cstdio>
#include <log4cxx/helpers/outputstream.h>

// Any thread that logs; writes come under the appender's lock.
//
// A C stream (standard output, or the log file) as a byte stream for log4cxx,
// to be put behind an OutputStreamWriter with a UTF-8 encoder. log4cxx's own
// console writer and file appender turn text, and the log file's name, into
// bytes through the process's locale: under a C or POSIX locale (how kiosk
// services often run) every non-ASCII character became "?", in the lines and
// in the folder the file was written to. Here the bytes are UTF-8 whatever
// the locale, and the file is opened by the name the toolkit gives it.
// Writes come under the appender's lock.
class kelLogStream : public log4cxx::helpers::OutputStream
{
public:
    // Standard output: shared with the rest of the process, never closed.
    kelLogStream();
    // A new file (an existing one is replaced); IsOpen() tells whether that worked.
    explicit kelLogStream(const QString& fileName);
    ~kelLogStream() override;

    bool IsOpen() const { return mFile != nullptr; }

    void close(log4cxx::helpers::Pool& pool) override;
    void flush(log4cxx::helpers::Pool& pool) override;
    void write(log4cxx::helpers::ByteBuffer& buffer, log4cxx::helpers::Pool& pool) override;

private:
    std::FILE* mFile;
    bool mOwned;
};

#endif // KELLOGSTREAM_H
