#ifndef KELMEDIALOADER_H
#define KELMEDIALOADER_H

#include <QDir>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <atomic>

#include "kellog.h"

class kelParameter;
class kelMediaInfo;
class kelThumbnailLoadThread;
class kelDistinctImageLoadThread;
class kelMusicPlayer;
class kelFolderWatch;
class QDomDocument;

// The player's one media model. Built on the main thread during start-up; the
// parameters never change afterwards. The list changes only with a live
// folder (-path DIR -watch, or the package's "watchfolder"), and only on the
// main thread (TakeIn): the other threads never read it once they run. The
// thumbnail workers get new items through their pass, the picture loader is
// asked by item, and the wall's render thread takes its drawers through the
// frame hand-over. An item that leaves the wall is retired, not deleted: the
// wall's render thread and the loader threads may still hold it. It is freed
// (on the main thread) once the wall has let go of it (LetGo: the render
// thread took a list without it) and neither loader thread holds it (asked
// again every RetryMs while any wait); what is left at Finalize goes after
// every thread has ended.
// It owns the items, both loader threads, the folder watch and the music
// player; everybody else borrows items.
class kelMediaLoader : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelMediaLoader)
public:
    static const int MaxItemCount = 500;
    // How often items that left wait to be freed while a loader holds one.
    static const int RetryMs = 100;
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
    static void LoadDistinctImage(kelMediaInfo* item);
    // Any thread (the render thread calls it): the first frame is on the
    // screen, so all thumbnail workers may start. Once; later calls do nothing.
    static void FirstFrameShown();
    // The one instance, or nullptr before Initialize / after Finalize.
    static kelMediaLoader* Instance() { return mThis; }

    kelMediaLoader();
    ~kelMediaLoader() override;

    bool LoadMediaList(const QStringList& arguments);
    bool LoadMediaListFromFile(const QString& fileName);
    bool LoadMediaListFromPath(const QDir& folder);

    // Main thread, before Start: the folder whose new pictures join the wall
    // (empty: none). Start begins the watch (a folder that does not exist yet
    // is watched once it is made); one that cannot be watched (a file) is
    // logged there and the wall runs without it.
    void SetWatchFolder(const QString& folder) { mWatchFolder = folder; }
    QString GetWatchFolder() const { return mWatchFolder; }
    // The running watch, or nullptr.
    kelFolderWatch* GetFolderWatch() const { return mFolderWatch; }

    // Main thread: what one change of the live folder did to the list.
    struct Change
    {
        QList<kelMediaInfo*> added;   // the new front of the wall, newest first
        QList<kelMediaInfo*> removed; // deleted, saved again, or beyond the limit
    };
    // Main thread: files that arrived complete (or were saved again) go to
    // the front, newest first; files that left, and the oldest beyond
    // MaxItemCount, go. The thumbnail workers are told; OnItemsChanged
    // follows when anything changed.
    Change TakeIn(const QStringList& arrived, const QStringList& left);
    // Main thread: the items in the wall's order now.
    QList<kelMediaInfo*> GetItems() const { return mMediaInfoList; }
    // Main thread: the wall touches none of these items (all of them left
    // the list through TakeIn) again; each is freed as soon as no loader
    // thread holds it.
    void LetGo(const QList<kelMediaInfo*>& items);
    // Main thread: items that left the list and are not freed yet (the wall
    // still holds them, or a loader does).
    int GetRetiredCount() const { return mRetired.size() + mLetGo.size(); }
    kelThumbnailLoadThread* GetThumbnailLoadThread() const { return mThumbnailLoadThread; }

signals:
    // Main thread, after TakeIn changed the list.
    void OnItemsChanged(const QList<kelMediaInfo*>& added, const QList<kelMediaInfo*>& removed);

public:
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
    bool AppendItem(kelMediaInfo* item);
    static bool DeclaresEntities(const QByteArray& content);
    // Parses a package file; false when it is not well-formed or declares entities.
    static bool ParseDocument(const QByteArray& content, QDomDocument& document);
    static bool OptionValue(const QStringList& arguments, const QString& option, QString& value, bool& missing);
    // A switch given as itself, not as the value of an option.
    static bool HasSwitch(const QStringList& arguments, const QString& name);
    void StartWatching();
    QList<kelMediaInfo*> NewItems(QStringList files);
    // Deletes the items let go that no loader thread holds; tries again
    // later while any are left.
    void FreeLetGo();

    static kelMediaLoader* mThis;

    kelParameter* mParameter;
    QList<kelMediaInfo*> mMediaInfoList;
    // Main thread: items that left the list, held by the wall; and those the
    // wall let go, held by a loader thread until FreeLetGo finds them free.
    QList<kelMediaInfo*> mRetired;
    QList<kelMediaInfo*> mLetGo;
    QTimer mRetryTimer;
    QString mWatchFolder;
    kelThumbnailLoadThread* mThumbnailLoadThread;
    kelDistinctImageLoadThread* mDistinctImageLoadThread;
    kelMusicPlayer* mMusicPlayer;
    kelFolderWatch* mFolderWatch; // main thread
    QStringList mMusicFileList;
    std::atomic<bool> mFirstFrameShown{false};
};

#endif // KELMEDIALOADER_H
