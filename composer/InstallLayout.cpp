/*
 * Finds the folder of the composer's files by looking at the disk on every call; only the fact
 * that it was logged is remembered.
 */
#include "InstallLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>

Q_LOGGING_CATEGORY(lcInstall, "composer.files")

namespace {

QString WithSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString ComposerFilesFolderFor(const QString& programFolder)
{
    const QDir program(programFolder);
    for (const char* name : {"lang", "linux", "win32"}) {
        if (QFileInfo(program.filePath(QLatin1String(name))).isDir())
            return WithSeparator(program.absolutePath());
    }
    // cleanPath resolves the ".." in the text: a program in "/opt/bin" gives "/opt/share/kelvora".
    const QString installed = QDir::cleanPath(program.absoluteFilePath(QStringLiteral("../share/kelvora")));
    if (QFileInfo(installed).isDir())
        return WithSeparator(installed);
    return WithSeparator(program.absolutePath());
}

QString ComposerFilesFolder()
{
    static std::atomic<bool> logged{false};
    const QString folder = ComposerFilesFolderFor(QCoreApplication::applicationDirPath());
    // exchange returns the old value, so just one call logs, even with several threads.
    if (!logged.exchange(true))
        qCInfo(lcInstall).noquote() << QStringLiteral("Files of the composer in \"%1\"").arg(folder);
    return folder;
}
