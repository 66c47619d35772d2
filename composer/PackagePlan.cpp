/*
 * Collects an export as an ordered list of steps, which Paths and DiskSize read and Copy carries
 * out. Copy follows the order of adding, so a folder must be added before the files in it. A path
 * ending with "/" marks a folder; a file step with an empty source is one the export writes
 * itself, counted here but not copied.
 */
#include "PackagePlan.h"

#include "ComposerError.h"
#include "ComposerPlatform.h"
#include "FileWriteUtil.h"
#include "PackageFolder.h"
#include "ProgressFrm.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPackagePlan, "composer.package")

namespace {

const qint64 KBlock = 4096;

// Rounds up to whole blocks: 0 stays 0, 1 and 4096 give 4096, 4097 gives 8192.
qint64 Blocks(qint64 size)
{
    return (size + KBlock - 1) / KBlock * KBlock;
}

// The file name without its folder; both separators count, as documents
// made on Windows name files that way.
QString NameOnly(const QString& fileName)
{
    // Without a separator both searches give -1, and mid(0) returns the whole name.
    const int slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    return fileName.mid(slash + 1);
}

} // namespace

// Names are appended directly, so source must end with a slash, and so must prefix unless it is
// empty.
void TPackagePlan::AddTree(const QString& source, const QString& prefix, QSet<QString>& visited)
{
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isDir()) {
        qCInfo(lcPackagePlan) << "No system files in" << source;
        return;
    }
    const QString canonicalSource = sourceInfo.canonicalFilePath();
    if (visited.contains(canonicalSource))
        return;
    // Recorded before going deeper, so a link back to a folder above ends the recursion.
    visited.insert(canonicalSource);

    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QFileInfoList files;
    for (const QFileInfo& entry : entries) {
        if (!entry.isDir()) {
            files << entry;
            continue;
        }
        // Tested before AddFolder; the test at the top of AddTree would come too late and leave an
        // empty folder in the package.
        if (visited.contains(entry.canonicalFilePath()))
            continue;
        const QString folder = prefix + entry.fileName() + QLatin1Char('/');
        AddFolder(folder);
        AddTree(source + entry.fileName() + QLatin1Char('/'), folder, visited);
    }
    for (const QFileInfo& file : files)
        FSteps.append(TStep{source + file.fileName(), prefix + file.fileName(), file.size(), false});
}

void TPackagePlan::AddFolder(const QString& path)
{
    FSteps.append(TStep{QString(), path, 0, false});
}

void TPackagePlan::AddPicture(const QString& source, const QString& path)
{
    const QFileInfo info(source);
    // A missing picture counts as 0 bytes and raises nothing yet; the error comes when Copy
    // reaches it.
    FSteps.append(TStep{source, path, info.isFile() ? info.size() : 0, true});
    ++FPictures;
}

void TPackagePlan::AddWritten(const QString& path, qint64 size)
{
    FSteps.append(TStep{QString(), path, size, false});
}

QStringList TPackagePlan::Paths() const
{
    QStringList paths;
    paths.reserve(FSteps.size());
    for (const TStep& step : FSteps)
        paths << step.Path;
    return paths;
}

qint64 TPackagePlan::DiskSize() const
{
    qint64 total = KBlock; // the manifest
    // A folder and a file of 5000 bytes make 4096 for the manifest, 4096 and 8192: 16384 in all.
    for (const TStep& step : FSteps)
        total += step.Path.endsWith(QLatin1Char('/')) ? KBlock : Blocks(step.Size);
    return total;
}

// Stops with an Exception at the first failure and leaves under root what was already copied.
void TPackagePlan::Copy(const QString& root, const std::function<QString(const QString&)>& shown) const
{
    int picture = 0;
    for (const TStep& step : FSteps) {
        const QString target = root + step.Path;
        QString reason;
        if (step.Path.endsWith(QLatin1Char('/'))) {
            if (!QFileInfo(target).isDir() && !MakeFolder(target, &reason)) {
                qCWarning(lcPackagePlan).noquote() << "Cannot create" << target << ":" << reason;
                throw CreateFolderError(shown(target), reason);
            }
            continue;
        }
        if (step.Picture) {
            ++picture;
            // Counts the picture now starting: four pictures show 25, 50, 75 and 100. FPictures
            // cannot be zero here, as each picture step raised it.
            UpdateProgress(QStringLiteral("Copying file %1...").arg(NameOnly(step.Source)), picture * 100 / FPictures);
            if (!CopyWholeFile(step.Source, target, &reason)) {
                qCWarning(lcPackagePlan).noquote() << "Cannot copy" << step.Source << "to" << target << ":" << reason;
                throw Exception(WithReason(QStringLiteral("Error when copy file %1.").arg(NameOnly(step.Path)), reason));
            }
            continue;
        }
        if (step.Source.isEmpty())
            continue; // written by the export itself
        if (!CopyWholeFile(step.Source, target, &reason)) {
            qCWarning(lcPackagePlan).noquote() << "Cannot copy" << step.Source << "to" << target << ":" << reason;
            throw Exception(WithReason(
                QStringLiteral("Error when copy file \"%1\".").arg(ShownPath(QDir::toNativeSeparators(step.Source))),
                reason));
        }
        // The player's folder is large and this step reports no progress: a
        // click on Cancel meanwhile must be seen now, not after the first
        // picture was copied.
        LetProgressEventsRun();
    }
}
