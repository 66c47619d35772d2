/*
 * Settles where the composer keeps its per-user files and makes sure that folder exists. The
 * constructor picks the base folder, appends the fixed subfolders and throws when the result is
 * not a usable directory. Code that gets an instance can therefore rely on its path.
 */
#include "AppDataUtil.h"

#include "ComposerError.h"
#include "ComposerPlatform.h"
#include "FileWriteUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cerrno>

Q_LOGGING_CATEGORY(lcAppData, "composer.appdata")

namespace {

QString UserDataLocation()
{
    // The roaming folder, where earlier Windows builds kept their settings
    // and default document.
    if (const char* variable = TComposerPlatform::Current().DataFolderVariable) {
        const QString roaming = qEnvironmentVariable(variable);
        // A variable set to nothing counts as unset, so the path never starts at the root by
        // accident.
        if (!roaming.isEmpty())
            return roaming;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace

TAppDataUtility::TAppDataUtility()
{
    const QString base = UserDataLocation();
    if (base.isEmpty()) {
        qCCritical(lcAppData) << "The system names no data location";
        throw Exception(QStringLiteral("Error when create app data path."));
    }
    FAppDataPath = QDir::cleanPath(base) + QStringLiteral("/Norvane/Kelvora/");
    // Cleared so that an error left by an earlier call cannot pass for the reason mkpath failed.
    errno = 0;
    const bool made = QDir().mkpath(FAppDataPath);
    // When mkpath succeeds but the check below still finds no directory, there is no system error
    // to quote, so ENOTDIR stands in.
    const QString reason = made ? SystemErrorText(ENOTDIR) : LastSystemError();
    if (!made || !QFileInfo(FAppDataPath).isDir()) {
        qCCritical(lcAppData).noquote() << "Cannot create" << FAppDataPath << ":" << reason;
        throw Exception(WithReason(QStringLiteral("Error when create app data path."), reason));
    }
}

QString TAppDataUtility::SettingsFileName() const
{
    QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (executable.isEmpty())
        executable = QStringLiteral("composer");
    // The suffix stays in the name: "composer.exe" gives "composer.exe.ini".
    return FAppDataPath + executable + QStringLiteral(".ini");
}

TAppDataUtility& AppDataUtility()
{
    // If the constructor throws, the instance stays unmade and the next call tries again.
    static TAppDataUtility instance;
    return instance;
}
