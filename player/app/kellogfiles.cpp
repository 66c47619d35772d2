/*
 * Groups log file names into runs by their time stamp and deletes those of old runs. Prune lists
 * the folder, Outdated picks names without touching the disk, and RunOf tells which names belong
 * to a run.
 */
#include "kellogfiles.h"

#include <QRegularExpression>
#include <algorithm>

QString kelLogFiles::RunFileName(const QDateTime& start)
{
    return start.toString("yyyyMMdd_hhmmss") + ".log";
}

QString kelLogFiles::RunOf(const QString& fileName)
{
    static const QRegularExpression ours("^(\\d{8}_\\d{6})\\.log(\\.\\d+)?$");
    const QRegularExpressionMatch match = ours.match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

QStringList kelLogFiles::Outdated(const QStringList& names, const QString& currentFile, int keptRuns)
{
    const QString current = RunOf(currentFile);
    QStringList runs;
    for (const QString& name : names) {
        const QString run = RunOf(name);
        if (!run.isEmpty() && run != current && !runs.contains(run))
            runs.append(run);
    }
    // The names sort as the times they were started.
    std::sort(runs.begin(), runs.end(), std::greater<QString>());
    // One place is left for the starting run: with keptRuns 20 the 19 newest others stay, with 1
    // or less none do.
    const QStringList dropped = runs.mid(std::max(keptRuns - 1, 0));

    QStringList outdated;
    for (const QString& name : names) {
        const QString run = RunOf(name);
        // A foreign name has an empty run, which dropped never contains; the isEmpty test keeps it
        // from matching an unrecognised currentFile.
        if (dropped.contains(run) || (!current.isEmpty() && run == current && name != currentFile))
            outdated.append(name);
    }
    return outdated;
}

int kelLogFiles::Prune(const QDir& folder, const QString& currentFile, int keptRuns)
{
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    int removed = 0;
    for (const QString& name : Outdated(names, currentFile, keptRuns))
        removed += QFile::remove(folder.filePath(name)) ? 1 : 0;
    return removed;
}
