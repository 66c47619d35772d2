#ifndef KELLOGFILES_H
#define KELLOGFILES_H

#include <QDateTime>
#include <QDir>
#include <QStringList>

// The log files in the user folder's "logs": one per run, named after the
// run's start ("yyyyMMdd_hhmmss.log"), with the older parts of a long run
// beside it (".log.1" the newest of them, up to ".log.N"). A wall that runs
// for weeks, or starts every morning for years, keeps a bounded amount: each
// run's file rolls over at a size, and only the newest runs are kept. Files
// of any other name are never touched. GUI thread, at start-up.
class kelLogFiles
{
public:
    // A run's file rolls over at this size and keeps this many older parts.
    static const qint64 MaxFileBytes = 10 * 1024 * 1024;
    static const int BackupCount = 3;
    // The runs whose logs are kept, the starting one included.
    static const int KeptRuns = 20;

    static QString RunFileName(const QDateTime& start);
    // The run a file of ours belongs to ("20090715_143005"), empty for any
    // other name.
    static QString RunOf(const QString& fileName);
    // Of the names in a logs folder, those to delete before the run of
    // currentFile starts: every file of the runs before the newest
    // keptRuns - 1, and older parts under the current name (a run started
    // within the same second, whose file is replaced).
    static QStringList Outdated(const QStringList& names, const QString& currentFile, int keptRuns);
    // Deletes them; how many went.
    static int Prune(const QDir& folder, const QString& currentFile, int keptRuns = KeptRuns);
};

#endif // KELLOGFILES_H
