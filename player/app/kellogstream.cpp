/*
 * Passes bytes that the caller has already encoded to a C stream, either stdout, which it leaves
 * open, or a file that it opens and closes itself.
 */
#include "kellogstream.h"

#include <QFile>
#include <log4cxx/helpers/bytebuffer.h>

kelLogStream::kelLogStream() : mFile(stdout), mOwned(false) {}

namespace {
std::FILE* OpenNew(const QString& fileName)
{
#ifdef Q_OS_WIN
    return _wfopen(reinterpret_cast<const wchar_t*>(fileName.utf16()), L"wb");
#else
    // "e": not handed on to the programs the player may start.
    return std::fopen(QFile::encodeName(fileName).constData(), "we");
#endif
}
} // namespace

kelLogStream::kelLogStream(const QString& fileName) : mFile(OpenNew(fileName)), mOwned(true) {}

kelLogStream::~kelLogStream()
{
    if (mOwned && mFile)
        std::fclose(mFile);
}

void kelLogStream::close(log4cxx::helpers::Pool& pool)
{
    flush(pool);
    if (mOwned && mFile) {
        std::fclose(mFile);
        // Null keeps the destructor from closing the file twice and turns later writes and flushes
        // into no-ops.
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
    // Marks the whole buffer as consumed even when no file is open, so no bytes remain for the
    // caller.
    buffer.position(buffer.limit());
}
