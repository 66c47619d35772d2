/*
 * Takes an export into its target folder in stages. The constructor loads the earlier manifest
 * into FEarlier, CheckRoom refuses conflicts while nothing has been written, BeginBuilding makes
 * the hidden folder that the caller fills, and Install moves the result over. FEarlier decides
 * ownership throughout: a path found there counts as the export's own, any other as the user's.
 * FBuilding stays set from BeginBuilding until Install has placed the package, and the destructor
 * removes what it still names. BeginBuilding also sets FInside, which picks one of Install's two
 * ways, so it must run first; KeepSources matters only when called before Install.
 */
#include "PackageFolder.h"

#include "ComposerError.h"
#include "ComposerPlatform.h"
#include "FileWriteUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>

Q_LOGGING_CATEGORY(lcPackageFolder, "composer.package")

const QString TPackageFolder::ManifestName = QStringLiteral("kelvora-files.txt");
const QString TPackageFolder::ConfigName = QStringLiteral("default.xml");

namespace {

// The building folder's name: inside the target, or, beside it, after it.
const QString KBuildingSuffix = QStringLiteral(".kelvora-partial");

// A manifest larger than this is no manifest of ours.
const qint64 KMaxManifestSize = 16 * 1024 * 1024;

QString WithoutSlash(const QString& path)
{
    // Drops one slash at most: "a/" gives "a", and the root "/" gives an empty string, which
    // BeginBuilding and ShownFolder handle apart.
    return path.endsWith(QLatin1Char('/')) ? path.left(path.size() - 1) : path;
}

bool IsFolderPath(const QString& path)
{
    return path.endsWith(QLatin1Char('/'));
}

// A relative path that stays inside the folder: no root, drive, backslash
// or "." and ".." components.
bool IsSafeRelative(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QLatin1Char(':')))
        return false;
    // The closing slash goes before the split, so the folder "a/b/" gives "a" and "b" and passes,
    // while "a//b" gives an empty part and is refused.
    const QStringList parts = WithoutSlash(path).split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

bool Occupied(const QFileInfo& info)
{
    // exists() follows links and is false for a broken one, although its name is taken;
    // isSymLink() catches that case.
    return info.exists() || info.isSymLink();
}

// An error found before anything was written, logged as it goes up.
Exception Refused(const Exception& error)
{
    // Hands the error back instead of raising it, so that callers write "throw Refused(...)".
    qCWarning(lcPackageFolder).noquote() << "The export cannot begin:" << error.Message();
    return error;
}

} // namespace

Exception CreateFolderError(const QString& shownFolder, const QString& reason)
{
    return Exception(WithReason(QStringLiteral("Error when create folder \"%1\".").arg(shownFolder), reason));
}

// Paths are built as FFolder plus a relative path, so a missing closing slash is added here,
// before ReadManifest uses it.
TPackageFolder::TPackageFolder(const QString& folder)
    : FFolder(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')),
      FTranslator(QStringLiteral("TPackageFolder"))
{
    ReadManifest();
}

TPackageFolder::~TPackageFolder()
{
    // Empty after a finished Install or a failed BeginBuilding, so then nothing is removed. A
    // failure here is only logged, since a destructor must not throw.
    if (!FBuilding.isEmpty() && !QDir(FBuilding).removeRecursively())
        qCWarning(lcPackageFolder) << "Cannot remove the unfinished package" << FBuilding;
}

bool TPackageFolder::Exists() const
{
    // Follows links, so a link to a folder exists, while a file of that name does not; CheckRoom
    // refuses the file.
    return QFileInfo(FFolder).isDir();
}

void TPackageFolder::ReadManifest()
{
    // Each early return leaves FEarlier empty: the folder then counts as holding no earlier
    // package, and all its contents as the user's.
    QFile file(FFolder + ManifestName);
    if (!QFileInfo(file.fileName()).isFile())
        return;
    if (file.size() > KMaxManifestSize || !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPackageFolder) << "The earlier package's list of files cannot be read:" << file.fileName()
                                   << file.errorString();
        return;
    }
    for (const QByteArray& raw : file.readAll().split('\n')) {
        // Trimming also takes the carriage return of a list saved with Windows line ends.
        const QString line = QString::fromUtf8(raw).trimmed();
        // The manifest's own name stays out of FEarlier; otherwise RemoveEarlier could delete the
        // list Install has just written.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line == ManifestName)
            continue;
        // These names are later joined to FFolder and removed, so one such as "../x" would reach
        // outside the folder. It alone is skipped; the other lines still count.
        if (IsSafeRelative(line))
            FEarlier.insert(Key(line), line);
        else
            qCWarning(lcPackageFolder) << "Ignored a name outside the package in" << file.fileName() << ":" << line;
    }
}

QByteArray TPackageFolder::ManifestBytes(const QStringList& packagePaths) const
{
    QByteArray bytes("# The files and folders of this Kelvora package, as the composer exported them.\n"
                     "# A new export into this folder removes these, and nothing else.\n");
    // Sorted without duplicates, so the same set of paths gives the same bytes whatever order the
    // caller had.
    QStringList sorted = packagePaths;
    sorted.removeDuplicates();
    std::sort(sorted.begin(), sorted.end());
    for (const QString& path : sorted)
        bytes += path.toUtf8() + '\n';
    return bytes;
}

QString TPackageFolder::Key(const QString& path)
{
    // Used for comparing only: FEarlier keeps the original spelling as its value, and that is what
    // goes to the file system.
    return TComposerPlatform::Current().FileNameCase == Qt::CaseInsensitive ? path.toCaseFolded() : path;
}

bool TPackageFolder::WrittenEarlier(const QString& path) const
{
    // The closing slash is part of the key, so "a" asks for a file and "a/" for a folder. Callers
    // add or strip it to ask about the other kind.
    return FEarlier.contains(Key(path));
}

QStringList TPackageFolder::OtherEntries() const
{
    QStringList others;
    if (!Exists())
        return others;
    // Hidden and System are needed to see dot files and broken links too.
    const QStringList entries =
        QDir(FFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : entries) {
        // The manifest is passed over only if it yielded entries; one that could not be read is
        // reported like any other file.
        if (name == KBuildingSuffix || (name == ManifestName && HoldsEarlierPackage()))
            continue;
        // Either kind will do, as the name on disk may stand for an earlier file or an earlier
        // folder.
        if (WrittenEarlier(name) || WrittenEarlier(name + QLatin1Char('/')))
            continue;
        others << name;
    }
    return others;
}

QStringList TPackageFolder::Replaced(const QStringList& packagePaths) const
{
    QStringList replaced;
    if (!Exists())
        return replaced;
    for (const QString& path : packagePaths) {
        if (IsFolderPath(path) || WrittenEarlier(path))
            continue;
        // A real folder standing in a file's place is not listed here; CheckRoom raises an error
        // for it unless an earlier export made it.
        const QFileInfo info(FFolder + path);
        if (Occupied(info) && !info.isDir())
            replaced << path;
    }
    return replaced;
}

void TPackageFolder::CheckRoom(const QStringList& packagePaths) const
{
    if (!Exists()) {
        // No folder, yet the name may be taken by a file or a broken link, which would block the
        // final rename.
        const QFileInfo info(WithoutSlash(FFolder));
        if (Occupied(info))
            throw Refused(CreateFolderError(Shown(FFolder), SystemErrorText(EEXIST)));
        return;
    }
    for (const QString& path : packagePaths) {
        const QFileInfo info(FFolder + WithoutSlash(path));
        if (!Occupied(info))
            continue;
        // Asked without the slash: an earlier export's own file or link may stand where a folder
        // is needed, because Install removes it before it makes the folder.
        if (IsFolderPath(path)) {
            // A link is not entered either: the package would land where it points.
            if ((info.isSymLink() || !info.isDir()) && !WrittenEarlier(WithoutSlash(path)))
                throw Refused(CreateFolderError(Shown(FFolder + path), SystemErrorText(info.isSymLink() ? EEXIST : ENOTDIR)));
        } else if (info.isDir() && !info.isSymLink() && !WrittenEarlier(path + QLatin1Char('/'))) {
            throw Refused(Exception(WithReason(QStringLiteral("Cannot create file \"%1\".").arg(Shown(FFolder + path)),
                                               SystemErrorText(EISDIR))));
        }
    }
    // Every folder the package's files go into must take them: found out now,
    // not after the earlier package was taken apart. (Windows marks shell
    // folders such as Pictures read-only that take files all the same; there
    // the building folder's creation finds a real refusal.)
#ifndef Q_OS_WIN
    if (!QFileInfo(FFolder).isWritable())
        throw Refused(CreateFolderError(Shown(FFolder), SystemErrorText(EACCES)));
    // Moving a file in needs write permission on its parent folder, so that is what gets asked.
    // Parents not there yet are skipped, as Put creates them.
    for (const QString& path : packagePaths) {
        if (IsFolderPath(path))
            continue;
        const QString folder = QFileInfo(FFolder + path).path();
        if (QFileInfo(folder).isDir() && !QFileInfo(folder).isWritable())
            throw Refused(Exception(WithReason(QStringLiteral("Cannot create file \"%1\".").arg(Shown(FFolder + path)),
                                               SystemErrorText(EACCES))));
    }
#endif
}

void TPackageFolder::BeginBuilding()
{
    const QString name = QFileInfo(WithoutSlash(FFolder)).fileName();
    // A root has no name and no parent to build beside, so it is built inside. For "/home/u/show/"
    // the building folder is "/home/u/show/.kelvora-partial/" if the target exists, else
    // "/home/u/.show.kelvora-partial/".
    FInside = Exists() || name.isEmpty();
    FBuilding = FInside
        ? FFolder + KBuildingSuffix + QLatin1Char('/')
        : QFileInfo(WithoutSlash(FFolder)).absolutePath() + QLatin1Char('/') + QLatin1Char('.') + name + KBuildingSuffix
            + QLatin1Char('/');
    if (Occupied(QFileInfo(WithoutSlash(FBuilding)))) {
        qCInfo(lcPackageFolder) << "Removing what a broken-off export left:" << FBuilding;
        // This takes a leftover folder, the next line a plain file of the same name.
        QDir(FBuilding).removeRecursively();
        QFile::remove(WithoutSlash(FBuilding));
    }
    QString reason;
    if (!MakeFolder(FBuilding, &reason)) {
        qCWarning(lcPackageFolder).noquote() << "Cannot create" << FBuilding << ":" << reason;
        // Cleared before raising, so the destructor does not try to remove a folder that was never
        // made.
        FBuilding.clear();
        throw CreateFolderError(Shown(FFolder), reason);
    }
    SetHidden(FBuilding, true);
}

QString TPackageFolder::Shown(const QString& path) const
{
    // With FBuilding "/home/u/.show.kelvora-partial/", the file "a.xml" in it is shown as
    // "/home/u/show/a.xml". This works only while FBuilding is set; other paths keep their place.
    QString shown = path;
    if (!FBuilding.isEmpty() && path.startsWith(FBuilding))
        shown = FFolder + path.mid(FBuilding.size());
    return ShownPath(QDir::toNativeSeparators(shown));
}

QString TPackageFolder::ShownFolder() const
{
    const QString folder = WithoutSlash(FFolder);
    // A root keeps its slash: "/" would otherwise be shown as nothing, and "C:" alone means the
    // drive's current folder on Windows.
    return Shown(folder.isEmpty() || folder.endsWith(QLatin1Char(':')) ? FFolder : folder);
}

bool TPackageFolder::PlainInside(const QString& path) const
{
    // Compares where the parent really is with where it should be. For "media/a.jpg" in
    // "/home/u/show" the expected parent is "/home/u/show/media"; if "media" links to "/data", the
    // canonical path is "/data" and the answer is false. A missing parent has an empty canonical
    // path and gives false too.
    const QString parent = QFileInfo(FFolder + WithoutSlash(path)).path();
    const QString folder = QFileInfo(FFolder).canonicalFilePath();
    const QString relative = WithoutSlash(path).section(QLatin1Char('/'), 0, -2);
    const QString expected = relative.isEmpty() ? folder : folder + QLatin1Char('/') + relative;
    return !folder.isEmpty()
        && QFileInfo(parent).canonicalFilePath().compare(expected, TComposerPlatform::Current().FileNameCase) == 0;
}

void TPackageFolder::Install(const QStringList& packagePaths)
{
    QString reason;
    if (!FInside) {
        // A new folder: the whole package takes its place at once.
        const QString target = WithoutSlash(FFolder);
        // The building folder itself becomes the target, so the mark set by BeginBuilding has to
        // come off. The manifest is written into it beforehand and arrives with the same move.
        SetHidden(FBuilding, false);
        if (!WriteWholeFile(FBuilding + ManifestName, ManifestBytes(packagePaths), &reason)
            || !MoveReplacing(FBuilding, target, &reason)) {
            qCWarning(lcPackageFolder).noquote() << "Cannot put the package in place at" << target << ":" << reason;
            // FBuilding is still set here, so the destructor clears the building folder away.
            throw CreateFolderError(Shown(FFolder), reason);
        }
        FBuilding.clear();
        return;
    }

    // From here until the new "default.xml" arrives the folder holds no
    // package; a failure before that leaves the earlier files all there.
    const QString config = FFolder + ConfigName;
    if (QFileInfo(config).isSymLink() || QFileInfo(config).isFile()) {
        // Reset so that a stale error from some earlier call is not reported as the reason.
        errno = 0;
        if (!QFile::remove(config)) {
            reason = LastSystemError();
            qCWarning(lcPackageFolder).noquote() << "Cannot remove" << config << ":" << reason;
            throw Exception(WithReason(
                FTranslator.Format(QStringLiteral("CannotRemove"), QStringLiteral("Cannot remove file \"%s\"."), Shown(config)),
                reason));
        }
    }
    // Held by Key, so on Windows an earlier "a.JPG" is not surplus when the new package has
    // "a.jpg".
    QSet<QString> kept;
    for (const QString& path : packagePaths)
        kept.insert(Key(path));
    // The list names what of the earlier package is still to go, so that a
    // later export removes it if this one cannot.
    QStringList listed = packagePaths;
    // With "a.jpg" and "b.jpg" earlier and "b.jpg" and "c.jpg" new, the list becomes b, c and a.
    for (auto it = FEarlier.cbegin(); it != FEarlier.cend(); ++it)
        if (!kept.contains(it.key()))
            listed << it.value();
    // Written before the first file moves: if Install breaks off halfway, the files already placed
    // are listed and the next export knows them as its own.
    WriteManifest(listed);
    QStringList order = packagePaths;
    std::sort(order.begin(), order.end()); // a folder before what it holds
    for (const QString& path : order) {
        // An earlier file where the new package has a folder goes first.
        if (IsFolderPath(path) && WrittenEarlier(WithoutSlash(path)))
            RemoveEarlierFile(FEarlier.value(Key(WithoutSlash(path))));
        if (path != ConfigName)
            Put(path);
    }
    // Runs whether or not packagePaths names it, so the caller must have written this file into
    // the building folder; without it the move fails and raises.
    Put(ConfigName);
    // Put moves files but creates folders anew, so the building folder still holds its empty
    // subfolders.
    if (!QDir(FBuilding).removeRecursively())
        qCWarning(lcPackageFolder) << "Cannot remove the emptied building folder" << FBuilding;
    FBuilding.clear();

    // The package is whole; what of the earlier one cannot be removed now
    // stays listed and is told.
    RemoveEarlier(kept);
    // Equal sizes mean nothing was surplus, and the list written above is already right.
    if (listed.size() > packagePaths.size()) {
        // Now the new package, and what of the earlier one stays, with the
        // folders it is in, which the next export empties.
        listed = packagePaths + FNotRemoved + FKept;
        for (auto it = FEarlier.cbegin(); it != FEarlier.cend(); ++it)
            if (IsFolderPath(it.value()) && !kept.contains(it.key()) && QFileInfo(FFolder + it.value()).isDir())
                listed << it.value();
        // The package is in place by now, so a failed rewrite is logged instead of reported as a
        // failed export.
        try {
            WriteManifest(listed);
        } catch (const Exception& error) {
            qCWarning(lcPackageFolder).noquote() << error.Message();
        }
    }
}

void TPackageFolder::WriteManifest(const QStringList& paths)
{
    QString reason;
    if (!WriteWholeFile(FFolder + ManifestName, ManifestBytes(paths), &reason)) {
        qCWarning(lcPackageFolder).noquote() << "Cannot write" << FFolder + ManifestName << ":" << reason;
        throw Exception(
            WithReason(QStringLiteral("Cannot create file \"%1\".").arg(Shown(FFolder + ManifestName)), reason));
    }
}

void TPackageFolder::KeepSources(const QStringList& fileNames)
{
    for (const QString& fileName : fileNames) {
        // Resolving links lets a picture be recognised however the project names it. A missing
        // file has an empty canonical path and is left out.
        const QString canonical = QFileInfo(fileName).canonicalFilePath();
        if (!canonical.isEmpty())
            FKeep.insert(Key(canonical));
    }
}

// False only when a removal was tried and failed. A path that is gone, lies behind a linked folder
// or is now a real folder counts as done, since there is nothing of the export's left to remove.
bool TPackageFolder::RemoveEarlierFile(const QString& path)
{
    const QFileInfo info(FFolder + path);
    if (!PlainInside(path) || !Occupied(info) || (info.isDir() && !info.isSymLink()))
        return true;
    // A link is not held back: removing it leaves the picture it points to.
    if (!info.isSymLink() && FKeep.contains(Key(info.canonicalFilePath()))) {
        qCInfo(lcPackageFolder) << "Kept" << FFolder + path << "of the earlier package: the list shows it";
        FKept << path;
        return true;
    }
    errno = 0;
    if (QFile::remove(FFolder + path))
        return true;
    // Each failure overwrites the one before, so the reason told is that of the last file that
    // could not be removed.
    FNotRemovedReason = LastSystemError();
    qCWarning(lcPackageFolder).noquote() << "Cannot remove" << FFolder + path << ":" << FNotRemovedReason;
    return false;
}

void TPackageFolder::RemoveEarlier(const QSet<QString>& kept)
{
    QStringList folders;
    QStringList files;
    for (auto it = FEarlier.cbegin(); it != FEarlier.cend(); ++it)
        if (!kept.contains(it.key()))
            files << it.value();
    // The hash gives no fixed order; sorting makes the log and FNotRemoved repeatable.
    files.sort();
    for (const QString& path : files) {
        if (IsFolderPath(path))
            folders << path;
        else if (!RemoveEarlierFile(path))
            FNotRemoved << path;
    }
    // The deepest first; a folder that still holds the user's files stays.
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // A subfolder's path is longer than its parent's, so sorting by length puts "a/b/" before
    // "a/". rmdir takes only empty folders, which is why the files had to go first.
    for (const QString& path : folders)
        if (PlainInside(path) && !QDir().rmdir(FFolder + path))
            qCInfo(lcPackageFolder) << "Kept the folder" << FFolder + path << "(it holds other files)";
}

void TPackageFolder::Put(const QString& path)
{
    QString reason;
    const QString target = FFolder + path;
    if (IsFolderPath(path)) {
        // A folder already there is used as it is, with whatever the user keeps in it.
        if (QFileInfo(target).isDir() || MakeFolder(target, &reason))
            return;
        qCWarning(lcPackageFolder).noquote() << "Cannot create" << target << ":" << reason;
        throw CreateFolderError(Shown(target), reason);
    }
    if (MoveReplacing(FBuilding + path, target, &reason))
        return;
    qCWarning(lcPackageFolder).noquote() << "Cannot move" << FBuilding + path << "to" << target << ":" << reason;
    throw Exception(WithReason(QStringLiteral("Cannot create file \"%1\".").arg(Shown(target)), reason));
}
