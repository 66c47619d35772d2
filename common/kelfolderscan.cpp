/*
 * Walks a folder tree depth first and hands each picture or film to a callback, which ends the
 * walk by returning false. Scan passes straight to the recursive ScanFolder, which takes a
 * folder's files before its sub-folders. The visited set, the counters and the confining path live
 * in the object and carry over between scans, so a folder entered once yields nothing a second
 * time.
 */
#include "kelfolderscan.h"

#include "kelpicturetypes.h"

#include <QCollator>
#include <QDir>
#include <QLocale>

#include <algorithm>

kelFolderScan::kelFolderScan(Order order) : mOrder(order) {}

bool kelFolderScan::NaturallyBefore(const QString& a, const QString& b)
{
    // One collator per thread: making one costs more than a comparison.
    thread_local QCollator collator = [] {
        // The C locale (a minimal system, a service) collates by code point,
        // digits included: there the rule of English stands in.
        const QLocale locale =
            QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale();
        QCollator c(locale);
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int order = collator.compare(a, b);
    // Names that differ in case alone collate as equal; plain comparison then puts "A.png" before
    // "a.png", where std::sort would leave ties in no fixed order.
    return order != 0 ? order < 0 : a < b;
}

void kelFolderScan::Sort(QStringList& names) const
{
    if (mOrder == NaturalOrder)
        std::sort(names.begin(), names.end(), &kelFolderScan::NaturallyBefore);
    else
        std::sort(names.begin(), names.end());
}

bool kelFolderScan::Scan(const QString& folder, const std::function<bool(const QFileInfo&)>& take)
{
    return ScanFolder(folder, take);
}

QStringList kelFolderScan::Files(const QString& folder)
{
    QStringList files;
    Scan(folder, [&files](const QFileInfo& file) {
        files << file.filePath();
        return true;
    });
    return files;
}

void kelFolderScan::KeepWithin(const QString& folder)
{
    mConfine = QFileInfo(QDir(folder).absolutePath()).canonicalFilePath();
    // The closing slash keeps a prefix test honest: "/data/in/" does not match "/data/inbox".
    if (!mConfine.isEmpty() && !mConfine.endsWith(QLatin1Char('/')))
        mConfine += QLatin1Char('/');
}

bool kelFolderScan::Within(const QString& path, const QString& real)
{
    // The slash added to real lets the confining folder itself pass, since mConfine ends in one.
    if (mConfine.isEmpty() || real + QLatin1Char('/') == mConfine || real.startsWith(mConfine))
        return true;
    mLeadingOut << qMakePair(path, real);
    return false;
}

bool kelFolderScan::ScanFolder(const QString& folder, const std::function<bool(const QFileInfo&)>& take)
{
    const QDir dir(folder);
    const QString real = QFileInfo(dir.absolutePath()).canonicalFilePath();
    // An empty canonical path means the folder does not exist. True here means "go on": false is
    // kept for take ending the scan, and passes up through each level.
    if (real.isEmpty() || mVisited.contains(real))
        return true;
    if (!Within(folder, real))
        return true;
    mVisited.insert(real);
    if (!QFileInfo(real).isReadable()) {
        mUnreadable << folder;
        return true;
    }
    ++mFolders;

    QStringList files = dir.entryList(QDir::Files, QDir::NoSort);
    QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    Sort(files);
    Sort(folders);

    for (const QString& name : files) {
        if (!kelPictureTypes::IsPictureName(name) && !kelPictureTypes::IsVideoName(name)) {
            ++mSkipped;
            continue;
        }
        const QFileInfo file(dir, name);
        if (!Within(file.filePath(), file.canonicalFilePath()))
            continue;
        ++mFound;
        if (!take(file))
            return false;
    }
    for (const QString& name : folders) {
        if (!ScanFolder(dir.filePath(name), take))
            return false;
    }
    return true;
}
