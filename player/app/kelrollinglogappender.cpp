#include "kelrollinglogappender.h"

#include <QFile>
#include <QFileInfo>
#include <log4cxx/helpers/pool.h>
#include <log4cxx/rolling/fixedwindowrollingpolicy.h>
#include <log4cxx/rolling/sizebasedtriggeringpolicy.h>

#include "kellog.h"

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
log4cxx::LogString ToLogString(const QString& text)
{
#if LOG4CXX_LOGCHAR_IS_WCHAR
    return text.toStdWString();
#else
    return text.toStdString();
#endif
}

// A file name inside a log4cxx file name pattern, where "%" starts a field.
log4cxx::LogString PatternText(const QString& text)
{
    QString escaped = text;
    escaped.replace('%', "%%");
    return ToLogString(escaped);
}
} // namespace

kelRollingLogAppender::kelRollingLogAppender() : mFolderHandle(-1) {}

kelRollingLogAppender::~kelRollingLogAppender()
{
    // The files go before the handle their names run through.
    close();
#ifndef Q_OS_WIN
    if (mFolderHandle >= 0)
        ::close(mFolderHandle);
#endif
}

QString kelRollingLogAppender::NameThroughFolderHandle(const QString& fileName)
{
#ifdef Q_OS_WIN
    // log4cxx hands Windows its names as UTF-16: nothing is lost.
    return fileName;
#else
    const QFileInfo info(fileName);
    mFolderHandle = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mFolderHandle < 0)
        return fileName;
    const QString folder = QString("/proc/self/fd/%1").arg(mFolderHandle);
    // Without /proc the plain name still serves every folder whose name the
    // locale can spell.
    if (!QFileInfo(folder).isDir())
        return fileName;
    return folder + "/" + info.fileName();
#endif
}

bool kelRollingLogAppender::Open(const QString& fileName, size_t maxFileBytes, int backupCount,
                                 const log4cxx::LayoutPtr& layout)
{
    using namespace log4cxx;
    // Made here by the toolkit, which spells any name right: log4cxx would
    // report a file it cannot create only on its own error stream.
    QFile probe(fileName);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    probe.close();

    mLogName = NameThroughFolderHandle(fileName);
    auto rolling = std::make_shared<rolling::FixedWindowRollingPolicy>();
    rolling->setMinIndex(1);
    rolling->setMaxIndex(backupCount);
    rolling->setFileNamePattern(PatternText(mLogName) + LOG4CXX_STR(".%i"));
    auto trigger = std::make_shared<rolling::SizeBasedTriggeringPolicy>();
    trigger->setMaxFileSize(maxFileBytes);

    setFile(ToLogString(mLogName));
    setAppend(false);
    setEncoding(LOG4CXX_STR(kelLog::Encoding()));
    setLayout(layout);
    setRollingPolicy(rolling);
    setTriggeringPolicy(trigger);
    helpers::Pool pool;
    activateOptions(pool);
    return true;
}
