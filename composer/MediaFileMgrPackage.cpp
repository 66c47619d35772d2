// The package side of the document manager: the package file that the player
// reads, the preview that starts the player on the current list, and the
// export of a self-contained package folder.

#include "MediaFileMgrPackage.h"

#include "ComposerError.h"
#include "ComposerPlatform.h"
#include "InstallLayout.h"
#include "MediaFileMgr.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "PackageExportFrm.h"
#include "ProgressFrm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QVector>

#include <cerrno>
#include <memory>

Q_LOGGING_CATEGORY(lcPackage, "composer.package")

namespace {

QString GComposerFolder;

const QString KConfigFileName = QStringLiteral("default.xml");
const QString KImageFolder = QStringLiteral("image");

// Internal paths use slashes; texts shown to the user use the system's form.
QString FolderPath(const QString& folder)
{
    QString path = QDir::fromNativeSeparators(folder);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString Shown(const QString& path)
{
    return ShownPath(QDir::toNativeSeparators(path));
}

Exception CreateFolderError(const QString& folder)
{
    return Exception(QStringLiteral("Error when create folder \"%1\".").arg(Shown(folder)));
}

// The file name without its folder; both separators count (see
// FileNameExtension).
QString FileNameOnly(const QString& fileName)
{
    const int slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    return fileName.mid(slash + 1);
}

// An attribute value as XML 1.0 takes it back unchanged: the four characters
// that would end or break the value become entity references, tab and line
// breaks character references (a reader would turn them into blanks), and
// characters that no XML document may hold are left out, so that no caption
// can make the player refuse the whole file.
QString XmlAttributeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); continue;
        case '<': out += QLatin1String("&lt;"); continue;
        case '>': out += QLatin1String("&gt;"); continue;
        case '"': out += QLatin1String("&quot;"); continue;
        case '\t': out += QLatin1String("&#9;"); continue;
        case '\n': out += QLatin1String("&#10;"); continue;
        case '\r': out += QLatin1String("&#13;"); continue;
        default: break;
        }
        if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate())
            continue;
        out += c;
    }
    return out;
}

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QByteArray PackageConfigBytes(const TMediaInfoList& list, const TPackageExportParameter& parameter, bool exportForm)
{
    const QString imagePrefix = KImageFolder + (parameter.Platform == ppWindows ? QLatin1Char('\\') : QLatin1Char('/'));
    QStringList lines;
    lines << QStringLiteral("<config>") << QStringLiteral("  <parameter")
          << QStringLiteral("    hidecursor=\"%1\"").arg(BoolText(exportForm && parameter.HideCursor))
          << QStringLiteral("    hideclosebutton=\"%1\"").arg(BoolText(exportForm && parameter.HideCloseButton));
    // The slideshow's and the videos' switches belong to the exported
    // package; a preview shows the list with the player's defaults.
    if (exportForm)
        lines << QStringLiteral("    slideshowinterval=\"%1\"").arg(parameter.SlideshowSeconds)
              << QStringLiteral("    slideshowloop=\"%1\"").arg(BoolText(parameter.SlideshowLoop))
              << QStringLiteral("    idleslideshow=\"%1\"").arg(parameter.IdleSlideshowSeconds)
              << QStringLiteral("    videosound=\"%1\"").arg(BoolText(parameter.VideoSound))
              << QStringLiteral("    videomaxseconds=\"%1\"").arg(parameter.VideoMaxSeconds);
    // The kiosk's settings, named only when set, so that a package made
    // without them reads as before.
    if (exportForm && parameter.Rotation != 0)
        lines << QStringLiteral("    rotate=\"%1\"").arg(parameter.Rotation);
    if (exportForm && !parameter.Schedule.isEmpty())
        lines << QStringLiteral("    schedule=\"%1\"").arg(XmlAttributeText(parameter.Schedule));
    if (exportForm && !parameter.WatchFolder.isEmpty())
        lines << QStringLiteral("    watchfolder=\"%1\"").arg(XmlAttributeText(parameter.WatchFolder));
    lines << QStringLiteral("  />") << QStringLiteral("  <media>");
    for (int i = 0; i < list.Count(); ++i) {
        const TMediaInfo* item = list.Items(i);
        const QString fileName = exportForm ? imagePrefix + PackageImageName(i, item->FileName()) : item->FileName();
        lines << QStringLiteral("    <item caption=\"") + XmlAttributeText(item->Caption()) + QStringLiteral("\" filename=\"")
                     + XmlAttributeText(fileName) + QStringLiteral("\"/>");
    }
    lines << QStringLiteral("  </media>") << QStringLiteral("  <music>") << QStringLiteral("  </music>")
          << QStringLiteral("</config>");
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// Copies source over target so that the target is either the old file or the
// whole copy, never half of one: the copy goes to a temporary file beside the
// target that then replaces it. A copy onto itself therefore reads the file
// whole before anything replaces it. Only regular files are copied: a pipe or
// a device would never end.
bool CopyFileReplacing(const QString& source, const QString& target, QString& reason)
{
    if (source.isEmpty()) {
        reason = QStringLiteral("no file name");
        return false;
    }
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile()) {
        reason = sourceInfo.exists() ? QStringLiteral("not a regular file") : qt_error_string(ENOENT);
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        reason = in.errorString();
        return false;
    }
    // A link in the target folder is replaced, not followed: the copy must
    // not land in the file it points at.
    if (QFileInfo(target).isSymLink() && !QFile::remove(target)) {
        reason = QStringLiteral("cannot replace the link");
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        reason = out.errorString();
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            reason = in.errorString();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n) {
            reason = out.errorString();
            return false;
        }
    }
    if (!out.commit()) {
        reason = out.errorString();
        return false;
    }
    // The player and its launcher must stay executable.
    QFile::setPermissions(target, in.permissions());
    return true;
}

void CopyTree(const QString& source, const QString& target, QSet<QString>& visited)
{
    if (!QFileInfo(target).isDir() && !QDir().mkdir(target)) {
        qCWarning(lcPackage) << "Cannot create" << target;
        throw CreateFolderError(target);
    }
    // A package made inside the system-file folder must not be copied into
    // itself, and a linked folder is entered once: both would never end.
    visited.insert(QFileInfo(target).canonicalFilePath());
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isDir()) {
        qCInfo(lcPackage) << "No system files in" << source;
        return;
    }
    const QString canonicalSource = sourceInfo.canonicalFilePath();
    if (visited.contains(canonicalSource))
        return;
    visited.insert(canonicalSource);

    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList files;
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && visited.contains(entry.canonicalFilePath()))
            continue;
        if (entry.isDir())
            CopyTree(source + entry.fileName() + QLatin1Char('/'), target + entry.fileName() + QLatin1Char('/'),
                     visited);
        else
            files << entry.fileName();
    }
    for (const QString& name : files) {
        QString reason;
        if (!CopyFileReplacing(source + name, target + name, reason)) {
            qCWarning(lcPackage) << "Cannot copy" << source + name << "to" << target + name << ":" << reason;
            throw Exception(QStringLiteral("Error when copy file \"%1\".").arg(Shown(source + name)));
        }
        // The player's folder is large and this step reports no progress: a
        // click on Cancel meanwhile must be seen now, not after the first
        // picture was copied.
        LetProgressEventsRun();
    }
}

// Where each picture is read from. A picture that this export will overwrite
// (re-exporting a package's own copies into it, in a new order) is first
// copied aside, so that every copy gets the picture the list means.
class TPictureSources
{
public:
    TPictureSources(const TMediaInfoList& list, const QString& imageFolder, const QStringList& targetNames)
    {
        QSet<QString> overwritten;
        for (const QString& name : targetNames) {
            const QFileInfo target(imageFolder + name);
            if (target.exists())
                overwritten.insert(target.canonicalFilePath());
        }
        QHash<QString, QString> stagedByFile;
        for (int i = 0; i < list.Count(); ++i) {
            const QString fileName = list.Items(i)->FileName();
            FSources << fileName;
            FUnreadable << false;
            if (overwritten.isEmpty() || fileName.isEmpty())
                continue;
            const QString canonical = QFileInfo(fileName).canonicalFilePath();
            if (canonical.isEmpty() || !overwritten.contains(canonical))
                continue;
            if (!stagedByFile.contains(canonical))
                stagedByFile.insert(canonical, Stage(fileName, stagedByFile.size()));
            const QString staged = stagedByFile.value(canonical);
            if (staged.isEmpty())
                FUnreadable[i] = true;
            else
                FSources[i] = staged;
        }
    }

    bool Unreadable(int index) const { return FUnreadable.at(index); }
    QString Source(int index) const { return FSources.at(index); }

private:
    QString Stage(const QString& fileName, int number)
    {
        if (!FStage)
            FStage = std::make_unique<QTemporaryDir>();
        QString reason = QStringLiteral("no temporary folder");
        const QString staged = FStage->isValid() ? FStage->filePath(QString::number(number)) : QString();
        if (!staged.isEmpty() && CopyFileReplacing(fileName, staged, reason))
            return staged;
        qCWarning(lcPackage) << "Cannot set aside" << fileName << ":" << reason;
        return QString();
    }

    QStringList FSources;
    QVector<bool> FUnreadable;
    std::unique_ptr<QTemporaryDir> FStage;
};

// The package's live folder is made with it, so that the exported wall
// takes pictures from its first start. Only a folder inside the package is
// made here: an absolute one names a place on the machine the package goes
// to, which the player waits for.
void MakeWatchFolder(const QString& packageFolder, const QString& watchFolder)
{
    if (watchFolder.isEmpty())
        return;
    const QString relative = QDir::fromNativeSeparators(watchFolder);
    const QString path = QDir::cleanPath(packageFolder + relative);
    if (QDir::isAbsolutePath(relative) || !(path + QLatin1Char('/')).startsWith(packageFolder) ||
        path + QLatin1Char('/') == packageFolder) {
        qCInfo(lcPackage) << "The live folder" << watchFolder << "is not a folder inside the package; not made";
        return;
    }
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) {
        qCWarning(lcPackage) << "Cannot create" << path;
        throw CreateFolderError(path);
    }
}

void CopyPictures(const TMediaInfoList& list, const QString& imageFolder)
{
    const int count = list.Count();
    QStringList targetNames;
    for (int i = 0; i < count; ++i)
        targetNames << PackageImageName(i, list.Items(i)->FileName());
    const TPictureSources sources(list, imageFolder, targetNames);
    for (int i = 0; i < count; ++i) {
        const QString fileName = list.Items(i)->FileName();
        UpdateProgress(QStringLiteral("Copying file %1...").arg(FileNameOnly(fileName)), (i + 1) * 100 / count);
        QString reason = QStringLiteral("it could not be set aside");
        if (sources.Unreadable(i) || !CopyFileReplacing(sources.Source(i), imageFolder + targetNames[i], reason)) {
            qCWarning(lcPackage) << "Cannot copy" << fileName << "to" << imageFolder + targetNames[i] << ":" << reason;
            throw Exception(QStringLiteral("Error when copy file %1.").arg(targetNames[i]));
        }
    }
}

} // namespace

QString ComposerFolder()
{
    if (!GComposerFolder.isEmpty())
        return GComposerFolder;
    return ComposerFilesFolder();
}

void SetComposerFolder(const QString& folder)
{
    GComposerFolder = folder.isEmpty() ? QString() : FolderPath(folder);
}

QString SystemFileFolder(int platform)
{
    switch (platform) {
    case ppLinux: return ComposerFolder() + QStringLiteral("linux/");
    case ppLinuxArm64: return ComposerFolder() + QStringLiteral("linux-arm64/");
    default: return ComposerFolder() + QStringLiteral("win32/");
    }
}

QString PackagePlayerProgram(int platform)
{
    return SystemFileFolder(platform) + (platform == ppWindows ? QStringLiteral("kelvora.exe") : QStringLiteral("kelvora"));
}

QString PreviewPlayerProgram()
{
    const TComposerPlatform& platform = TComposerPlatform::Current();
    return SystemFileFolder(platform.PlayerPlatform) + QString::fromLatin1(platform.PlayerProgram);
}

QString FileNameExtension(const QString& fileName)
{
    const QString name = FileNameOnly(fileName);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString PackageImageName(int index, const QString& fileName)
{
    return QStringLiteral("image_%1%2").arg(index).arg(FileNameExtension(fileName));
}

void TMediaFileManager::WritePackageConfig(const TPackageExportParameter& parameter, bool exportForm)
{
    const QString fileName = FolderPath(parameter.Folder) + KConfigFileName;
    const QByteArray bytes = PackageConfigBytes(*FMediaList, parameter, exportForm);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcPackage) << "Cannot write" << fileName << ":" << file.errorString();
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(Shown(fileName), file.errorString()));
    }
    qCInfo(lcPackage) << "Wrote" << fileName << "with" << FMediaList->Count() << "items";
}

void TMediaFileManager::CopyFolderTree(const QString& source, const QString& target)
{
    QSet<QString> visited;
    CopyTree(FolderPath(source), FolderPath(target), visited);
}

void TMediaFileManager::ExportPackage(QWidget* owner)
{
    TPackageExportParameter parameter = DefaultPackageExportParameter();
    if (!ExecutePackageExportForm(owner, parameter))
        return;
    qCInfo(lcPackage) << "Exporting" << FMediaList->Count() << "items for platform" << parameter.Platform << "to"
                      << parameter.Folder;
    // An empty field would put the package into the root folder.
    if (parameter.Folder.isEmpty())
        throw CreateFolderError(parameter.Folder);

    ShowProgressForm(owner, true);
    TProgressFormGuard progress;
    UpdateProgress(QStringLiteral("Copying system file..."), 0);
    const QString folder = FolderPath(parameter.Folder);
    CopyFolderTree(SystemFileFolder(parameter.Platform), folder);
    const QString imageFolder = folder + KImageFolder + QLatin1Char('/');
    if (!QFileInfo(imageFolder).isDir() && !QDir().mkdir(imageFolder)) {
        qCWarning(lcPackage) << "Cannot create" << imageFolder;
        throw CreateFolderError(imageFolder);
    }
    CopyPictures(*FMediaList, imageFolder);
    MakeWatchFolder(QDir::cleanPath(folder) + QLatin1Char('/'), parameter.WatchFolder);
    WritePackageConfig(parameter, true);
    qCInfo(lcPackage) << "Exported the package to" << folder;
}

qint64 PreviewMediaList(TMediaFileManager& manager)
{
    TPackageExportParameter parameter;
    parameter.Folder = manager.AppDataPath();
    manager.WritePackageConfig(parameter, false);
    const QString config = QDir::toNativeSeparators(FolderPath(parameter.Folder) + KConfigFileName);

    const QString player = PreviewPlayerProgram();
    const QFileInfo program(player);
    if (!program.isFile()) {
        qCWarning(lcPackage) << "No player at" << player;
        throw Exception(qt_error_string(ENOENT));
    }
    if (TComposerPlatform::Current().PlayerNeedsExecuteBit && !program.isExecutable()) {
        qCWarning(lcPackage) << "The player" << player << "may not be run";
        throw Exception(qt_error_string(EACCES));
    }
    // An argument list, never a command line: a path with blanks or quotes
    // stays one argument.
    QProcess process;
    process.setProgram(player);
    process.setArguments({QStringLiteral("-filename"), config});
    process.setWorkingDirectory(program.absolutePath());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        const QString reason = process.errorString();
        qCWarning(lcPackage) << "Cannot start" << player << ":" << reason;
        throw Exception(reason);
    }
    qCInfo(lcPackage).noquote() << QStringLiteral("Preview started: process %1, %2 -filename %3").arg(pid).arg(player, config);
    return pid;
}
