/*
 * Keeps a short list of paths in memory, newest first, and copies it to and from one section of
 * the settings file per key. Add changes memory alone; the list reaches the file when SaveToIni is
 * called.
 */
#include "RecentFileUtil.h"

#include "ComposerError.h"
#include "FileOpenUtil.h"
#include "ProfileIni.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRecentFiles, "composer.recent")

namespace {

QString Section(const QString& key)
{
    return QStringLiteral("RecentFile_") + key;
}

QString EntryKey(int index)
{
    return QStringLiteral("File") + QString::number(index);
}

} // namespace

TRecentFileUtility::TRecentFileUtility(const QString& settingsFileName) : FSettingsFileName(settingsFileName) {}

void TRecentFileUtility::Add(const QString& path)
{
    for (int i = 0; i < FItems.size(); ++i) {
        if (SameFileName(FItems[i], path)) {
            FItems.removeAt(i);
            break;
        }
    }
    FItems.prepend(path);
    while (FItems.size() > MaxCount)
        FItems.removeLast();
    if (OnChange)
        OnChange(this);
}

void TRecentFileUtility::LoadFromIni(const QString& key)
{
    TProfileIni ini;
    try {
        ini.LoadFromFile(FSettingsFileName);
    } catch (const Exception& error) {
        qCWarning(lcRecentFiles) << "No remembered files:" << error.Message();
        return;
    }
    for (int i = 0; i < MaxCount; ++i) {
        const QString path = ini.ReadString(Section(key), EntryKey(i), QString());
        if (!path.isEmpty())
            FItems.append(path);
    }
}

void TRecentFileUtility::SaveToIni(const QString& key) const
{
    TProfileIni ini;
    // Loaded first so that the other settings survive the save; an error here leaves the method
    // before anything is written.
    ini.LoadFromFile(FSettingsFileName);
    for (int i = 0; i < MaxCount; ++i)
        ini.WriteString(Section(key), EntryKey(i), FItems.value(i));
    ini.SaveToFile(FSettingsFileName);
}
