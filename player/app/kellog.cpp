/*
 * Files the name under the key that TtccPattern reads with %X{thread}.
 */
#include "kellog.h"

#include <log4cxx/mdc.h>

void kelLog::SetThreadName(const QString& name)
{
    log4cxx::MDC::put(L"thread", name.toStdWString());
}
