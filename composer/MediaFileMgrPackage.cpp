// The package side of the document manager: the package file that the player
// reads, the preview that starts the player on the current list, and the
// export of a self-contained package folder.

#include "MediaFileMgrPackage.h"

#include "ComposerError.h"
#include "ComposerPlatform.h"
#include "DialogService.h"
#include "FileWriteUtil.h"
#include "InstallLayout.h"
#include "MediaFileMgr.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "PackageExportFrm.h"
#include "PackageFolder.h"
#include "PackagePlan.h"
#include "ProgressFrm.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QProcess>
#include <QSet>
#include <QStorageInfo>
#include <QUrl>

#include <cerrno>

Q_LOGGING_CATEGORY(lcPackage, "composer.package")

namespace {

// Empty means that the folder from ComposerFilesFolder is used; otherwise it ends with a slash,
// because SetComposerFolder is where it is set and the platform folders are appended directly.
QString GComposerFolder;

const QString KConfigFileName = QStringLiteral("default.xml");
const QString KImageFolder = QStringLiteral("image");

// Internal paths use slashes; texts shown to the user use the system's form.
QString FolderPath(const QString& folder)
{
    QString path = QDir::fromNativeSeparators(folder);
    // "C:\out" becomes "C:/out/" on Windows. An empty folder would become "/", the root, so
    // callers that may hold an empty one have to test for it first, as SetComposerFolder and
    // ExportPackage do.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString Shown(const QString& path)
{
    return ShownPath(QDir::toNativeSeparators(path));
}

// The file name without its folder; both separators count (see
// FileNameExtension).
QString FileNameOnly(const QString& fileName)
{
    // Without a separator both searches give -1, so mid(0) returns the whole name.
    // "C:\pics\cat.JPG" gives "cat.JPG" on Linux as well, where QFileInfo would not split at the
    // backslash.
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
        // The continue in each case goes on with the next character of the loop, so an escaped
        // character does not reach the tests below.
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
        // Tab and the line breaks were handled above, so the control characters left here are
        // those XML 1.0 forbids. The text "a", U+0001, "<b" comes out as "a&lt;b".
        if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            continue;
        // A character beyond U+FFFF, such as an emoji, is two UTF-16 units and must be copied as a
        // pair. This test has to stand before the next one, which drops a surrogate without its
        // partner.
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

// Builds the whole file in memory, for the preview and the export alike. ExportPackage needs the
// bytes before it writes anything, because their size goes into its plan.
QByteArray PackageConfigBytes(const TMediaInfoList& list, const TPackageExportParameter& parameter, bool exportForm)
{
    // The separator follows the platform the package is for, not the one the composer runs on:
    // "image\image_0.jpg" for Windows, "image/image_0.jpg" for the others.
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
    // Schedule and folder are free text, so they are escaped like a caption; a quote in them would
    // otherwise end the attribute.
    if (exportForm && !parameter.Schedule.isEmpty())
        lines << QStringLiteral("    schedule=\"%1\"").arg(XmlAttributeText(parameter.Schedule));
    if (exportForm && !parameter.WatchFolder.isEmpty())
        lines << QStringLiteral("    watchfolder=\"%1\"").arg(XmlAttributeText(parameter.WatchFolder));
    lines << QStringLiteral("  />") << QStringLiteral("  <media>");
    for (int i = 0; i < list.Count(); ++i) {
        const TMediaInfo* item = list.Items(i);
        // An export names the renamed copies, a preview the user's own files where they lie. The
        // index must be the one ExportPackage passes to PackageImageName, or the captions end up
        // with other pictures.
        const QString fileName = exportForm ? imagePrefix + PackageImageName(i, item->FileName()) : item->FileName();
        // Joined with + rather than with chained arg calls: a caption that contains "%2" would
        // have the file name put into it.
        lines << QStringLiteral("    <item caption=\"") + XmlAttributeText(item->Caption()) + QStringLiteral("\" filename=\"")
                     + XmlAttributeText(fileName) + QStringLiteral("\"/>");
    }
    lines << QStringLiteral("  </media>") << QStringLiteral("  <music>") << QStringLiteral("  </music>")
          << QStringLiteral("</config>");
    // Each line ends with CR LF, the last one too. The file has no XML declaration, so a reader
    // takes it as UTF-8, and the bytes have to be in that encoding.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// Writes a package file whole or not at all; the message names shownName,
// where the file is for the user.
void WriteConfigFile(const QString& fileName, const QString& shownName, const QByteArray& bytes)
{
    // The two names differ during an export: the file is written into the building folder, while
    // the message names the place where it will finally be.
    QString reason;
    if (!WriteWholeFile(fileName, bytes, &reason)) {
        qCWarning(lcPackage).noquote() << "Cannot write" << fileName << ":" << reason;
        throw Exception(WithReason(QStringLiteral("Cannot create file \"%1\".").arg(shownName), reason));
    }
}

// The program a user starts in a package of the platform: the launcher of a
// Linux folder, else the player.
QString PackageStartProgram(int platform)
{
    // Looked up in the system folder, since that is the tree the export copies: a launcher present
    // there is present in the package as well.
    if (platform != ppWindows && QFileInfo(SystemFileFolder(platform) + QStringLiteral("kelvora.sh")).isFile())
        return QStringLiteral("kelvora.sh");
    return QFileInfo(PackagePlayerProgram(platform)).fileName();
}

// The package's live folder, relative to the package, when it lies inside
// it: the export makes it, so that the exported wall takes pictures from its
// first start. An absolute one names a place on the machine the package goes
// to, which the player waits for; nothing is made for it.
QString WatchFolderInPackage(const QString& watchFolder)
{
    if (watchFolder.isEmpty())
        return QString();
    // cleanPath resolves the dots before the tests: "live/./new/" becomes "live/new", while
    // "live/../../x" becomes "../x" and is refused. "live/.." becomes ".", the package itself,
    // which needs no folder made.
    const QString relative = QDir::cleanPath(QDir::fromNativeSeparators(watchFolder));
    if (QDir::isAbsolutePath(relative) || relative == QLatin1String(".") || relative == QLatin1String("..") ||
        relative.startsWith(QLatin1String("../"))) {
        qCInfo(lcPackage) << "The live folder" << watchFolder << "is not a folder inside the package; not made";
        return QString();
    }
    return relative;
}

// Whether a picture of the list lies in folder or below it.
bool PicturesInFolder(const TMediaInfoList& list, const QString& folder)
{
    // The canonical form resolves links, so a folder reached by another path is still recognised.
    // It is empty for a folder that does not exist, and then no picture can lie in it.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    for (int i = 0; i < list.Count(); ++i) {
        const QString parent = QFileInfo(QFileInfo(list.Items(i)->FileName()).absolutePath()).canonicalFilePath();
        const Qt::CaseSensitivity letterCase = TComposerPlatform::Current().FileNameCase;
        // The slash after the folder keeps neighbours apart: for "/pics" the parent "/pics/2020"
        // counts and "/pics2" does not.
        if (!parent.isEmpty()
            && (parent.compare(canonical, letterCase) == 0 || parent.startsWith(canonical + QLatin1Char('/'), letterCase)))
            return true;
    }
    return false;
}

// The first few paths of a package as the user reads them, "..." for the rest.
QString ShortList(const QStringList& paths)
{
    QStringList names;
    // Five paths give three names and "..."; exactly three give no dots. mid copes with shorter
    // lists.
    for (const QString& path : paths.mid(0, 3))
        names << ShownPath(QDir::toNativeSeparators(path));
    if (paths.size() > 3)
        names << QStringLiteral("...");
    return names.join(QStringLiteral(", "));
}

QString SizeText(qint64 bytes)
{
    // The traditional format counts in steps of 1024, so 1536 bytes are shown as 1.5 kilobytes,
    // with the decimal sign of the user's locale.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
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
    // An empty folder goes back to the default. It must not pass through FolderPath, which would
    // make it "/".
    GComposerFolder = folder.isEmpty() ? QString() : FolderPath(folder);
}

QString SystemFileFolder(int platform)
{
    // Any value other than the two Linux ones means the Windows folder.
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
    // This is the player for the computer the composer runs on, whereas PackagePlayerProgram
    // follows the platform chosen for a package.
    return SystemFileFolder(platform.PlayerPlatform) + QString::fromLatin1(platform.PlayerProgram);
}

QString FileNameExtension(const QString& fileName)
{
    // The folder is cut off first, so a dot in it is not taken for an extension: "a.b/cat" gives
    // an empty text, not ".b/cat". The dot belongs to the result: "cat.tar.gz" gives ".gz".
    const QString name = FileNameOnly(fileName);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString PackageImageName(int index, const QString& fileName)
{
    // The index keeps names apart that would collide in one folder: "a/cat.jpg" at 0 and
    // "b/cat.jpg" at 1 become "image_0.jpg" and "image_1.jpg".
    return QStringLiteral("image_%1%2").arg(index).arg(FileNameExtension(fileName));
}

void TMediaFileManager::WritePackageConfig(const TPackageExportParameter& parameter, bool exportForm)
{
    // The file goes straight into parameter.Folder. ExportPackage does not come through here,
    // since it writes its file into the building folder.
    const QString fileName = FolderPath(parameter.Folder) + KConfigFileName;
    WriteConfigFile(fileName, Shown(fileName), PackageConfigBytes(*FMediaList, parameter, exportForm));
    qCInfo(lcPackage) << "Wrote" << fileName << "with" << FMediaList->Count() << "items";
}

void TMediaFileManager::CopyFolderTree(const QString& source, const QString& target)
{
    const QString root = FolderPath(target);
    QString reason;
    // The folder has to exist before its canonical path is taken below, because a missing one
    // yields an empty path and the guard against copying into itself would not work.
    if (!QFileInfo(root).isDir() && !MakeFolder(root, &reason)) {
        qCWarning(lcPackage).noquote() << "Cannot create" << root << ":" << reason;
        throw CreateFolderError(Shown(root), reason);
    }
    // A copy made inside its own source must not copy itself.
    QSet<QString> visited{QFileInfo(root).canonicalFilePath()};
    TPackagePlan plan;
    plan.AddTree(FolderPath(source), QString(), visited);
    plan.Copy(root, [](const QString& path) { return Shown(path); });
}

bool TMediaFileManager::ConfirmPackageFolder(const TPackageFolder& target, const QStringList& packagePaths) const
{
    const QStringList others = target.OtherEntries();
    // A folder without foreign files and without an earlier package needs no question, and the
    // export goes on at once.
    if (others.isEmpty() && !target.HoldsEarlierPackage())
        return true;
    const QString folder = target.ShownFolder();
    QStringList lines;
    if (others.isEmpty()) {
        lines << Translator.Format(QStringLiteral("ReplacePackage"),
                                   QStringLiteral("The folder \"%s\" holds a package exported earlier. Replace it?"),
                                   folder);
    } else {
        lines << Translator.Format(QStringLiteral("FolderNotEmpty"),
                                   QStringLiteral("The folder \"%s\" is not empty. Put the package among its files?"),
                                   folder);
        QStringList replaced = target.Replaced(packagePaths);
        replaced.sort();
        // With an earlier package the first line appears, and the list of replaced files may
        // follow it. Without one, "Its files stay" is said only when no name collides; if 2 names
        // collide, only the line that lists those 2 appears.
        if (target.HoldsEarlierPackage())
            lines << Translator.Text(QStringLiteral("OthersStayPackageGoes"),
                                     QStringLiteral("The package exported there earlier is replaced; the other files stay."));
        else if (replaced.isEmpty())
            lines << Translator.Text(QStringLiteral("OthersStay"), QStringLiteral("Its files stay."));
        if (!replaced.isEmpty())
            lines << Translator.Text(QStringLiteral("FilesReplaced"),
                                     QStringLiteral("Files of the same name are replaced (%1): %2. The other files stay."))
                         .arg(replaced.size())
                         .arg(ShortList(replaced));
        if (PicturesInFolder(*FMediaList, target.Folder()))
            lines << Translator.Text(QStringLiteral("PicturesInFolder"),
                                     QStringLiteral("The pictures of this list are in this folder."));
    }
    const QString question = lines.join(QStringLiteral("\n\n"));
    qCInfo(lcPackage).noquote() << "Asking before the export:" << question;
    const bool yes = Dialogs().AskYesNo(ApplicationTitle(), question);
    qCInfo(lcPackage) << (yes ? "The user lets the export go on" : "The user keeps the folder as it is");
    return yes;
}

void TMediaFileManager::CheckFreeSpace(const TPackageFolder& target, qint64 needed) const
{
    // Measured where the package is built, which is where the space is used first, so
    // BeginBuilding must have run.
    const QStorageInfo storage(target.Building());
    // -1 stands for "not known". The export then goes on, since a guess must not forbid it;
    // needing exactly the free amount is allowed too.
    const qint64 available = storage.isValid() ? storage.bytesAvailable() : -1;
    if (available < 0 || needed <= available)
        return;
    qCWarning(lcPackage) << "Not enough free space for the package in" << target.Folder() << ": it needs" << needed
                         << "bytes," << available << "are free";
    throw Exception(WithReason(Translator.Format(QStringLiteral("NoSpace"),
                                                 QStringLiteral("There is not enough free space for the package in \"%s\"."),
                                                 target.ShownFolder()),
                               Translator.Text(QStringLiteral("SpaceNeeded"), QStringLiteral("It needs %1; %2 are free."))
                                   .arg(SizeText(needed), SizeText(available))));
}

void TMediaFileManager::ShowPackageExported(const TPackageFolder& target, int platform) const
{
    const QString folder = target.Folder();
    const QString program = PackageStartProgram(platform);
    QString start;
    switch (platform) {
    case ppLinux:
        start = Translator.Format(QStringLiteral("StartLinux"),
                                  QStringLiteral("To show it, start \"%s\" in that folder on a Linux computer (x86-64)."), program);
        break;
    case ppLinuxArm64:
        start = Translator.Format(QStringLiteral("StartLinuxArm64"),
                                  QStringLiteral("To show it, start \"%s\" in that folder on a Linux computer with a "
                                                 "64-bit ARM processor (such as a Raspberry Pi)."),
                                  program);
        break;
    default:
        start = Translator.Format(QStringLiteral("StartWindows"),
                                  QStringLiteral("To show it, start \"%s\" in that folder on a Windows computer."), program);
        break;
    }
    const QString shown = target.ShownFolder();
    QString said =
        Translator.Format(QStringLiteral("PackageReady"), QStringLiteral("The package is ready in \"%s\"."), shown)
        + QLatin1Char('\n') + start;
    // Leftovers of the earlier package do not make the export a failure: the message still says
    // that the package is ready and adds what stayed behind, with the reason.
    const QStringList notRemoved = target.NotRemoved();
    if (!notRemoved.isEmpty())
        said += QStringLiteral("\n\n")
              + WithReason(Translator.Text(QStringLiteral("NotRemoved"),
                                           QStringLiteral("Files of the earlier package that could not be removed (%1): %2"))
                               .arg(notRemoved.size())
                               .arg(ShortList(notRemoved)),
                           target.NotRemovedReason());
    const QString openFolder = Translator.Text(QStringLiteral("OpenFolder"), QStringLiteral("&Open Folder"));
    // The folder is opened only when the user chooses the button; closing the message ends here.
    if (!Dialogs().ShowMessageWithAction(said, mkInformation, openFolder))
        return;
    qCInfo(lcPackage) << "Opening the package's folder" << folder;
    // fromLocalFile encodes characters such as "#" that would otherwise cut the address short, and
    // cleanPath takes off the closing slash.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(folder)))) {
        qCWarning(lcPackage) << "The system opens no folder" << folder;
        Dialogs().ShowMessage(Translator.Format(QStringLiteral("CannotOpenFolder"),
                                                QStringLiteral("The folder \"%s\" cannot be opened: the system names "
                                                               "no program that shows folders."),
                                                shown),
                              mkError);
    }
}

// Works in three stages. First the whole package is planned from the form's values, then the user
// is asked about the folder with the planned paths in hand, and only then are files copied and the
// configuration written into the building folder, before Install puts them in place. A cancelled
// form or a "no" returns quietly; failures leave as exceptions for the caller.
void TMediaFileManager::ExportPackage(QWidget* owner)
{
    TPackageExportParameter parameter = DefaultPackageExportParameter();
    if (!ExecutePackageExportForm(owner, parameter))
        return;
    qCInfo(lcPackage) << "Exporting" << FMediaList->Count() << "items for platform" << parameter.Platform << "to"
                      << parameter.Folder;
    // An empty field would put the package into the root folder.
    if (parameter.Folder.isEmpty())
        throw CreateFolderError(Shown(parameter.Folder));

    const QString folder = FolderPath(parameter.Folder);
    TPackageFolder target(folder);
    // The same bytes are counted in the plan and written at the end, so the size that was checked
    // is the size of the file.
    const QByteArray config = PackageConfigBytes(*FMediaList, parameter, true);
    TPackagePlan plan;
    QSet<QString> visited;
    // The target may lie inside the system folder being copied. Marking it as visited keeps
    // AddTree from taking the package into itself, as in CopyFolderTree. A missing folder has no
    // canonical path to mark.
    if (target.Exists())
        visited.insert(QFileInfo(folder).canonicalFilePath());
    plan.AddTree(SystemFileFolder(parameter.Platform), QString(), visited);
    plan.AddFolder(KImageFolder + QLatin1Char('/'));
    for (int i = 0; i < FMediaList->Count(); ++i) {
        const QString fileName = FMediaList->Items(i)->FileName();
        plan.AddPicture(fileName, KImageFolder + QLatin1Char('/') + PackageImageName(i, fileName));
    }
    // Each level of the live folder, so that a nested one is made whole.
    const QString watch = WatchFolderInPackage(parameter.WatchFolder);
    // "live/new" holds one slash, so the loop runs for levels 1 and 2 and adds "live/" and then
    // "live/new/". An empty watch would still count as one level, which the first condition
    // prevents.
    for (int level = 1; !watch.isEmpty() && level <= watch.count(QLatin1Char('/')) + 1; ++level)
        plan.AddFolder(watch.section(QLatin1Char('/'), 0, level - 1) + QLatin1Char('/'));
    // The configuration is written by WriteConfigFile, but it must be in the plan so that its path
    // and size count in the checks and in Install.
    plan.AddWritten(KConfigFileName, config.size());
    const QStringList paths = plan.Paths();
    target.CheckRoom(paths);
    QStringList sources;
    for (int i = 0; i < FMediaList->Count(); ++i)
        sources << FMediaList->Items(i)->FileName();
    // The pictures of the list may lie in the target folder itself, so the target learns which
    // files are sources before the folder is changed.
    target.KeepSources(sources);
    if (!ConfirmPackageFolder(target, paths))
        return;

    ShowProgressForm(owner, true);
    TProgressFormGuard progress;
    UpdateProgress(QStringLiteral("Copying system file..."), 0);
    // Built beside or inside the target and put in place whole at the end:
    // a failure, a cancel or a kill leaves the folder as it was.
    target.BeginBuilding();
    // Stands between BeginBuilding, which provides the folder to measure, and the copying, so that
    // a lack of space is reported before the long part starts.
    CheckFreeSpace(target, plan.DiskSize());
    plan.Copy(target.Building(), [&target](const QString& path) { return target.Shown(path); });
    WriteConfigFile(target.Building() + KConfigFileName, target.Shown(folder + KConfigFileName), config);
    qCInfo(lcPackage) << "Wrote" << KConfigFileName << "with" << FMediaList->Count() << "items";
    // Comes last, when the copies and the configuration are complete. It gets the same paths the
    // user was asked about.
    target.Install(paths);
    qCInfo(lcPackage) << "Exported the package to" << folder;
    // Hidden by hand because progress is destroyed only when the function ends, which is after the
    // user has closed the message below.
    HideProgressForm();
    ShowPackageExported(target, parameter.Platform);
}

// Starts the player on the current list without copying pictures: the configuration goes into the
// application-data folder and names the files where they lie. Each preview overwrites the one
// before. Returns the process id, or raises Exception when the player is missing, may not be run
// or does not start.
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
    // A detached player runs on by itself, so neither the end of this function, which destroys
    // process, nor closing the composer stops it.
    if (!process.startDetached(&pid)) {
        const QString reason = process.errorString();
        qCWarning(lcPackage) << "Cannot start" << player << ":" << reason;
        throw Exception(reason);
    }
    // pid fills %1 first, then the two strings fill %2 and %3 in one pass, so a "%3" inside the
    // player's path is left as it is.
    qCInfo(lcPackage).noquote() << QStringLiteral("Preview started: process %1, %2 -filename %3").arg(pid).arg(player, config);
    return pid;
}
