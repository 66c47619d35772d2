/*
 * Works out the per-user folder, creates it and builds the settings file's path from it. The
 * constructor either leaves an existing directory behind or throws. AppDataUtility makes the
 * shared instance on its first call and returns the same one afterwards.
 */
#include "AppDataUtil.h"

#include "ComposerError.h"
#include "ComposerPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcAppData, "composer.appdata")

namespace {

QString UserDataLocation()
{
    // The roaming folder, where earlier Windows builds kept their settings
    // and default document.
    if (const char* variable = TComposerPlatform::Current().DataFolderVariable) {
        const QString roaming = qEnvironmentVariable(variable);
        // An empty value falls through to the toolkit's location; returned as it is, it would make
        // the constructor throw.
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
    if (!QDir().mkpath(FAppDataPath) || !QFileInfo(FAppDataPath).isDir()) {
        qCCritical(lcAppData) << "Cannot create" << FAppDataPath;
        throw Exception(QStringLiteral("Error when create app data path."));
    }
}

QString TAppDataUtility::SettingsFileName() const
{
    QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (executable.isEmpty())
        executable = QStringLiteral("composer");
    return FAppDataPath + executable + QStringLiteral(".ini");
}

TAppDataUtility& AppDataUtility()
{
    // If the constructor throws, the static counts as not yet made, so the next call tries again.
    static TAppDataUtility instance;
    return instance;
}
