#include "kellogstream.h"

#include <log4cxx/helpers/bytebuffer.h>

kelLogStream::kelLogStream() : mFile(stdout) {}

void kelLogStream::close(log4cxx::helpers::Pool& pool)
{
    flush(pool);
}

void kelLogStream::flush(log4cxx::helpers::Pool&)
{
    std::fflush(mFile);
}

void kelLogStream::write(log4cxx::helpers::ByteBuffer& buffer, log4cxx::helpers::Pool&)
{
    const size_t count = buffer.remaining();
    if (count > 0)
        std::fwrite(buffer.current(), 1, count, mFile);
    buffer.position(buffer.limit());
}
