#ifndef RECENTFILEUTIL_H
#define RECENTFILEUTIL_H

#include <QString>
#include <QStringList>

#include <functional>

class TRecentFileUtility;
using TRecentFileNotifyEvent = std::function<void(TRecentFileUtility* sender)>;

// The last files used, most recent first, kept in the settings file under
// [RecentFile_<key>] as File0 .. File4.
class TRecentFileUtility
{
public:
    static constexpr int MaxCount = 5;

    explicit TRecentFileUtility(const QString& settingsFileName);

    int Count() const { return FItems.size(); }
    QString Items(int index) const { return FItems.value(index); }
    QStringList List() const { return FItems; }
    // The settings file, which the main window keeps its place in too.
    QString SettingsFileName() const { return FSettingsFileName; }

    // Moves path to the head (the first entry naming the same file goes, see
    // SameFileName) and
    // drops the oldest beyond MaxCount; fires OnChange.
    void Add(const QString& path);
    // Appends the non-empty entries File0 .. File4 in order; no test for
    // existence or duplicates, no OnChange. An unreadable settings file
    // gives no entries (logged).
    void LoadFromIni(const QString& key);
    // Writes all five keys, empty where there is no entry. Raises Exception
    // naming the file when it cannot be written.
    void SaveToIni(const QString& key) const;

    TRecentFileNotifyEvent OnChange;

private:
    QString FSettingsFileName;
    QStringList FItems;
};

#endif // RECENTFILEUTIL_H
