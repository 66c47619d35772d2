#ifndef KELMEDIALOADER_H
#define KELMEDIALOADER_H

#include <QDir>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <atomic>

#include "kellog.h"

class kelParameter;
class kelMediaInfo;
class kelThumbnailLoadThread;
class kelDistinctImageLoadThread;
class kelMusicPlayer;
class QDomDocument;

// The player's one media model. Built on the main thread during start-up; the
// list and the parameters never change afterwards, so the render thread and
// the loader threads read them without locks. It owns the items, both loader
// threads and the music player; everybody else borrows items by index.
class kelMediaLoader : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelMediaLoader)
public:
    static const int MaxItemCount = 500;
    // A package file of the most items, with long captions and paths, is a
    // few hundred kilobytes; anything far beyond is no package.
    static const qint64 MaxFileBytes = 8 * 1024 * 1024;

    // Creates the instance and loads the list from the source that the
    // command line names (QCoreApplication::arguments(), program name first).
    static bool Initialize();
    static bool Initialize(const QStringList& arguments);
    static bool Finalize();
    static bool Start();
    static bool Stop();
    static kelParameter* GetParameter();
    static void GetMediaInfoList(QList<kelMediaInfo*>& list);
    static void LoadDistinctImage(int index);
    // Any thread (the render thread calls it): the first frame is on the
    // screen, so all thumbnail workers may start. Once; later calls do nothing.
    static void FirstFrameShown();
    // The one instance, or nullptr before Initialize / after Finalize.
    static kelMediaLoader* Instance() { return mThis; }

    kelMediaLoader();
    ~kelMediaLoader() override;

    bool LoadMediaListFromFile(const QString& fileName);
    bool LoadMediaListFromPath(const QDir& folder);

    bool StartThumbnailLoadThread();
    bool StartDistinctImageLoadThread();
    bool StopThumbnailLoadThread();
    bool StopDistinctImageLoadThread();
    bool StartPlayMusic();
    bool StopPlayMusic();

    kelMusicPlayer* GetMusicPlayer() const { return mMusicPlayer; }
    // The music file names handed to the music player by the last file load.
    QStringList GetMusicFileList() const { return mMusicFileList; }

private:
    enum ScanResult { ScanGoesOn, ScanAtLimit };
    ScanResult ScanFolder(const QDir& folder, QSet<QString>& visited);
    bool AppendItem(kelMediaInfo* item);
    static bool DeclaresEntities(const QByteArray& content);
    // Parses a package file; false when it is not well-formed or declares entities.
    static bool ParseDocument(const QByteArray& content, QDomDocument& document);
    static bool OptionValue(const QStringList& arguments, const QString& option, QString& value, bool& missing);

    static kelMediaLoader* mThis;

    kelParameter* mParameter;
    QList<kelMediaInfo*> mMediaInfoList;
    kelThumbnailLoadThread* mThumbnailLoadThread;
    kelDistinctImageLoadThread* mDistinctImageLoadThread;
    kelMusicPlayer* mMusicPlayer;
    QStringList mMusicFileList;
    std::atomic<bool> mFirstFrameShown{false};
};

#endif // KELMEDIALOADER_H
