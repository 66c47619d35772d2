/*
 * Writes log4cxx's encoded bytes to stdout or a named file through C stdio; without an open file
 * they are dropped.
 */
#include "kellogstream.h"

#include <QFile>
#include <log4cxx/helpers/bytebuffer.h>

kelLogStream::kelLogStream() : mFile(stdout), mOwned(false)
{
}

kelLogStream::kelLogStream(const QString& fileName)
    : mFile(std::fopen(QFile::encodeName(fileName).constData(), "we")), mOwned(true)
{
}

kelLogStream::~kelLogStream()
{
    // stdout is not owned and stays open for the rest of the process.
    if (mOwned && mFile)
        std::fclose(mFile);
}

void kelLogStream::close(log4cxx::helpers::Pool& pool)
{
    flush(pool);
    if (mOwned && mFile) {
        std::fclose(mFile);
        mFile = nullptr;
    }
}

void kelLogStream::flush(log4cxx::helpers::Pool&)
{
    if (mFile)
        std::fflush(mFile);
}

void kelLogStream::write(log4cxx::helpers::ByteBuffer& buffer, log4cxx::helpers::Pool&)
{
    const size_t count = buffer.remaining();
    if (mFile && count > 0)
        std::fwrite(buffer.current(), 1, count, mFile);
    // Marks the bytes as consumed even when none were written, so the caller does not offer them
    // again.
    buffer.position(buffer.limit());
}
