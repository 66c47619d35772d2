#ifndef KELROLLINGLOGAPPENDER_H
#define KELROLLINGLOGAPPENDER_H

#include <QString>
#include <log4cxx/layout.h>
#include <log4cxx/rolling/rollingfileappender.h>

// The log file of one run, rolled over by log4cxx at a size: the file keeps
// its name and takes the newest lines, the older parts become name.1 (the
// newest of them) up to name.N, and the oldest is dropped. Lines are UTF-8
// whatever the locale.
//
// log4cxx opens, renames and deletes its files by names it turns into bytes
// through the process's locale: under a C locale a folder such as
// /home/jürgen would be written as "/home/j??rgen". On Linux the appender
// therefore reaches its folder through a handle it keeps open for its whole
// life (/proc/self/fd/N), a name of plain ASCII that stays right whatever
// the folder is called or renamed to.
//
// Written to under log4cxx's appender lock, from any thread.
class kelRollingLogAppender : public log4cxx::rolling::RollingFileAppender
{
public:
    kelRollingLogAppender();
    ~kelRollingLogAppender() override;

    // Starts a new, empty fileName (an existing one is replaced) that rolls
    // over once it holds maxFileBytes, keeping backupCount older parts. False
    // when the file cannot be written; the appender then writes nothing.
    bool Open(const QString& fileName, size_t maxFileBytes, int backupCount, const log4cxx::LayoutPtr& layout);

    // The name log4cxx knows the file by.
    QString GetLogName() const { return mLogName; }

private:
    QString NameThroughFolderHandle(const QString& fileName);

    int mFolderHandle;
    QString mLogName;
};

#endif // KELROLLINGLOGAPPENDER_H
