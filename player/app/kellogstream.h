#ifndef KELLOGSTREAM_H
#define KELLOGSTREAM_H

#include <cstdio>
#include <log4cxx/helpers/outputstream.h>

// Any thread that logs.
//
// Standard output as a byte stream for log4cxx, to be put behind an
// OutputStreamWriter with a UTF-8 encoder. log4cxx's own console writer turns
// text into bytes through the process's locale: under a C or POSIX locale
// (how kiosk services often run) every non-ASCII character became "?". Here
// the bytes are UTF-8 whatever the locale. (The log file is written by
// kelRollingLogAppender.) Writes come under the appender's lock.
class kelLogStream : public log4cxx::helpers::OutputStream
{
public:
    // Shared with the rest of the process, never closed.
    kelLogStream();

    void close(log4cxx::helpers::Pool& pool) override;
    void flush(log4cxx::helpers::Pool& pool) override;
    void write(log4cxx::helpers::ByteBuffer& buffer, log4cxx::helpers::Pool& pool) override;

private:
    std::FILE* mFile;
};

#endif // KELLOGSTREAM_H
