#include "kelmedialoader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>

#include "kelcommandline.h"
#include "kelfolderwatch.h"
#include "keldistinctimageloadthread.h"
#include "keluserpath.h"
#include "kelfolderscan.h"
#include "kelmediainfo.h"
#include "kelmusicplayer.h"
#include "kelparameter.h"
#include "kelregularfile.h"
#include "kelthumbnailloadthread.h"

kelMediaLoader* kelMediaLoader::mThis = nullptr;

kelMediaLoader::kelMediaLoader()
    : QObject(nullptr), mParameter(new kelParameter), mThumbnailLoadThread(new kelThumbnailLoadThread(&mMediaInfoList)),
      mDistinctImageLoadThread(new kelDistinctImageLoadThread(&mMediaInfoList)), mMusicPlayer(new kelMusicPlayer),
      mFolderWatch(nullptr)
{
    // A first start decodes every picture: one worker per core. The extra
    // ones wait for the first frame (FirstFrameShown), and for every
    // focus picture being decoded, so that those get the cores they had.
    mThumbnailLoadThread->SetWorkerCount(QThread::idealThreadCount());
    mThumbnailLoadThread->HoldExtraWorkers();
    mDistinctImageLoadThread->SetThumbnailLoadThread(mThumbnailLoadThread);
    mRetryTimer.setSingleShot(true);
    mRetryTimer.setInterval(RetryMs);
    connect(&mRetryTimer, &QTimer::timeout, this, &kelMediaLoader::FreeLetGo);
}

kelMediaLoader::~kelMediaLoader()
{
    // The threads' destructors stop and join them, so no thread touches an
    // item once the items go.
    delete mFolderWatch;
    delete mMusicPlayer;
    delete mDistinctImageLoadThread;
    delete mThumbnailLoadThread;
    delete mParameter;
    qDeleteAll(mMediaInfoList);
    mMediaInfoList.clear();
    qDeleteAll(mRetired);
    mRetired.clear();
    qDeleteAll(mLetGo);
    mLetGo.clear();
}

bool kelMediaLoader::Initialize()
{
    return Initialize(QCoreApplication::arguments());
}

bool kelMediaLoader::OptionValue(const QStringList& arguments, const QString& option, QString& value, bool& missing)
{
    return kelCommandLine::OptionValue(arguments, option, value, missing);
}

bool kelMediaLoader::Initialize(const QStringList& arguments)
{
    delete mThis;
    mThis = new kelMediaLoader;

    QString value;
    bool missing = false;
    const bool rotate = OptionValue(arguments, "-rotate", value, missing);
    if (rotate && missing) {
        KEL_ERROR("Option -rotate needs 0, 90, 180 or 270 after it.");
        return false;
    }
    if (!mThis->LoadMediaList(arguments))
        return false;
    // Read after the package, whose "rotate" it overrides.
    if (rotate)
        mThis->mParameter->SetRotation(kelParameter::ReadRotation(value, "-rotate"));
    return true;
}

bool kelMediaLoader::LoadMediaList(const QStringList& arguments)
{
    QString value;
    bool missing = false;
    // The screen is chosen later, but a command line cut short fails here,
    // with the other options' reaction.
    if (OptionValue(arguments, "-screen", value, missing) && missing) {
        KEL_ERROR("Option -screen needs a screen number after it.");
        return false;
    }
    const bool watch = HasSwitch(arguments, "-watch");
    QString path;
    bool pathMissing = false;
    const bool hasPath = OptionValue(arguments, "-path", path, pathMissing);
    if (watch && !hasPath) {
        KEL_ERROR("Option -watch needs -path and a folder.");
        return false;
    }
    if (OptionValue(arguments, "-filename", value, missing)) {
        if (missing) {
            KEL_ERROR("Option -filename needs a file name after it.");
            return false;
        }
        if (watch)
            KEL_WARN("Option -watch goes with -path, which -filename overrides; no folder is watched.");
        return LoadMediaListFromFile(value);
    }
    if (hasPath) {
        if (pathMissing) {
            KEL_ERROR("Option -path needs a folder after it.");
            return false;
        }
        if (watch)
            SetWatchFolder(path);
        return LoadMediaListFromPath(QDir(path));
    }

    kelUserPath userPath;
    const QString defaultFile = userPath.GetSystemPath().path() + "/default.xml";
    if (QFileInfo::exists(defaultFile))
        return LoadMediaListFromFile(defaultFile);

    const QString folder =
        QFileDialog::getExistingDirectory(nullptr, QString(), QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return false;
    return LoadMediaListFromPath(QDir(folder));
}

bool kelMediaLoader::Finalize()
{
    delete mThis;
    mThis = nullptr;
    return true;
}

bool kelMediaLoader::HasSwitch(const QStringList& arguments, const QString& name)
{
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] != name)
            continue;
        const QString before = arguments[i - 1];
        if (i == 1 || (before != "-filename" && before != "-path" && before != "-screen" &&
                        before != "-rotate"))
            return true;
    }
    return false;
}

bool kelMediaLoader::Start()
{
    mThis->StartWatching();
    mThis->StartThumbnailLoadThread();
    mThis->StartDistinctImageLoadThread();
    return mThis->StartPlayMusic();
}

bool kelMediaLoader::Stop()
{
    mThis->StopPlayMusic();
    mThis->StopDistinctImageLoadThread();
    mThis->StopThumbnailLoadThread();
    return true;
}

kelParameter* kelMediaLoader::GetParameter()
{
    return mThis->mParameter;
}

void kelMediaLoader::GetMediaInfoList(QList<kelMediaInfo*>& list)
{
    list = mThis->mMediaInfoList;
}

void kelMediaLoader::FirstFrameShown()
{
    if (mThis && !mThis->mFirstFrameShown.exchange(true))
        mThis->mThumbnailLoadThread->ReleaseExtraWorkers();
}

void kelMediaLoader::LoadDistinctImage(int index)
{
    mThis->mDistinctImageLoadThread->LoadDistinctImage(index);
}

void kelMediaLoader::LoadDistinctImage(kelMediaInfo* item)
{
    mThis->mDistinctImageLoadThread->LoadDistinctImage(item);
}

// Appends an item; false once the list is full (the caller stops reading).
bool kelMediaLoader::AppendItem(kelMediaInfo* item)
{
    mMediaInfoList.append(item);
    if (mMediaInfoList.size() >= MaxItemCount) {
        KEL_WARN("Too many items to be load.");
        return false;
    }
    return true;
}

// Package files never need entities of their own. The DOM parser stops a
// nested "billion laughs", but not one entity of a few kilobytes referenced a
// hundred thousand times, which takes gigabytes and minutes; so a document
// whose DOCTYPE declares any entity (general or parameter, internal or
// external) is refused before anything is built. The check and the parse use
// the same reader: with two parsers, whatever the first cannot read (an XML
// 1.1 declaration, an encoding it does not know) would be waved through to a
// second one that reads it and expands its entities. This reader never opens
// an external DTD or entity.
bool kelMediaLoader::DeclaresEntities(const QByteArray& content)
{
    QXmlStreamReader reader(content);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return !reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1String("<!ENTITY"));
        case QXmlStreamReader::StartElement:
            return false; // a DOCTYPE can only come before the root
        default:
            break;
        }
    }
    return false;
}

bool kelMediaLoader::ParseDocument(const QByteArray& content, QDomDocument& document)
{
    if (DeclaresEntities(content))
        return false;
    QXmlStreamReader reader(content);
    reader.setNamespaceProcessing(true);
    return document.setContent(&reader, true);
}

// Only a regular file of a sane size is read: a named pipe called
// "default.xml" would hold the start-up for ever, and "-filename /dev/zero"
// would read until memory runs out. Either is a file that cannot be opened.
bool kelMediaLoader::LoadMediaListFromFile(const QString& fileName)
{
    QFile file;
    QString error;
    QByteArray content;
    if (!kelRegularFile::Open(fileName, file, error) || !kelRegularFile::ReadAll(file, MaxFileBytes, content, error)) {
        KEL_ERROR("Error when open xml file.");
        return false;
    }
    file.close();
    QDomDocument document;
    if (!ParseDocument(content, document)) {
        KEL_ERROR("Error when set xml content.");
        return false;
    }

    const QDomElement root = document.documentElement();
    mParameter->LoadFromXml(root.firstChildElement("parameter"));
    // Unlike the items' names, the live folder is the package's own: it is
    // found beside the package file wherever the player was started.
    if (!mParameter->GetWatchFolder().isEmpty())
        SetWatchFolder(QFileInfo(fileName).absoluteDir().filePath(mParameter->GetWatchFolder()));

    const QDomElement media = root.firstChildElement("media");
    for (QDomElement e = media.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        kelMediaInfo* item = new kelMediaInfo;
        item->LoadFromXml(e);
        if (!AppendItem(item))
            return true;
    }

    const QDomElement music = root.firstChildElement("music");
    for (QDomElement e = music.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        mMusicFileList.append(e.attribute("filename"));
    kelMusicPlayer::TellUnplayable(mMusicFileList);
    mMusicPlayer->SetMusicFileList(mMusicFileList);
    return true;
}

bool kelMediaLoader::LoadMediaListFromPath(const QDir& folder)
{
    // The one folder rule of Kelvora (the composer's Add Folder takes it too),
    // in the plain name order packages have always been read in.
    kelFolderScan scan(kelFolderScan::PlainOrder);
    // A watched folder is an upload folder: what its links lead to outside
    // it is not the wall's (the watch refuses the same files later).
    if (!mWatchFolder.isEmpty())
        scan.KeepWithin(folder.path());
    scan.Scan(folder.path(), [this](const QFileInfo& info) {
        kelMediaInfo* item = new kelMediaInfo;
        item->LoadFromFileInfo(info);
        return AppendItem(item);
    });
    for (const auto& out : scan.LeadingOut())
        KEL_WARN(QString("\"%1\" leads out of the watched folder (to \"%2\"); it is not shown.").arg(out.first, out.second));
    return true;
}

bool kelMediaLoader::StartThumbnailLoadThread()
{
    mThumbnailLoadThread->BeginPass();
    mThumbnailLoadThread->start(QThread::LowPriority);
    return true;
}

bool kelMediaLoader::StartDistinctImageLoadThread()
{
    mDistinctImageLoadThread->start(QThread::LowestPriority);
    return true;
}

bool kelMediaLoader::StopThumbnailLoadThread()
{
    mThumbnailLoadThread->stop();
    return true;
}

bool kelMediaLoader::StopDistinctImageLoadThread()
{
    mDistinctImageLoadThread->stop();
    return true;
}

bool kelMediaLoader::StartPlayMusic()
{
    return mMusicPlayer->Start();
}

bool kelMediaLoader::StopPlayMusic()
{
    return mMusicPlayer->Stop();
}

// ---------------------------------------------------------------------------
// The live folder

// Before the loader threads start, since the thumbnail pass stays open only
// when it is told so before its thread runs.
void kelMediaLoader::StartWatching()
{
    if (mWatchFolder.isEmpty() || mFolderWatch)
        return;
    mFolderWatch = new kelFolderWatch(this);
    if (!mFolderWatch->Start(mWatchFolder)) {
        KEL_ERROR(QString("No live folder: the wall shows what it has."));
        delete mFolderWatch;
        mFolderWatch = nullptr;
        return;
    }
    mThumbnailLoadThread->KeepWatching();
    connect(mFolderWatch, &kelFolderWatch::OnChanged, this,
            [this](const QStringList& arrived, const QStringList& left) { TakeIn(arrived, left); });
}

// Newest first by the files' time stamps; of a batch larger than the wall
// only the newest are read at all.
QList<kelMediaInfo*> kelMediaLoader::NewItems(QStringList files)
{
    QHash<QString, qint64> stamps;
    for (const QString& file : files)
        stamps.insert(file, QFileInfo(file).lastModified().toMSecsSinceEpoch());
    std::stable_sort(files.begin(), files.end(), [&stamps](const QString& a, const QString& b) {
        const qint64 sa = stamps.value(a), sb = stamps.value(b);
        return sa != sb ? sa > sb : a < b;
    });
    if (files.size() > MaxItemCount) {
        KEL_INFO(QString("%1 new pictures at once; the newest %2 join the wall.").arg(files.size()).arg(MaxItemCount));
        files = files.mid(0, MaxItemCount);
    }
    QList<kelMediaInfo*> items;
    for (const QString& file : files) {
        kelMediaInfo* item = new kelMediaInfo;
        item->LoadFromFileInfo(QFileInfo(file));
        items.append(item);
    }
    return items;
}

kelMediaLoader::Change kelMediaLoader::TakeIn(const QStringList& arrived, const QStringList& left)
{
    QHash<QString, kelMediaInfo*> byPath;
    for (kelMediaInfo* item : mMediaInfoList) {
        const QString path = QFileInfo(item->GetFileName()).absoluteFilePath();
        if (!byPath.contains(path))
            byPath.insert(path, item);
    }
    // A file saved again is a new picture: the old item goes, the new one
    // comes to the front.
    QSet<kelMediaInfo*> gone;
    for (const QStringList* files : {&left, &arrived}) {
        for (const QString& file : *files) {
            if (kelMediaInfo* item = byPath.value(QFileInfo(file).absoluteFilePath()))
                gone.insert(item);
        }
    }
    Change change;
    change.added = NewItems(arrived);
    QList<kelMediaInfo*> list = change.added;
    for (kelMediaInfo* item : mMediaInfoList) {
        if (gone.contains(item))
            change.removed.append(item);
        else
            list.append(item);
    }
    while (list.size() > MaxItemCount)
        change.removed.append(list.takeLast());
    if (change.added.isEmpty() && change.removed.isEmpty())
        return change;
    mMediaInfoList = list;
    mRetired.append(change.removed);
    mThumbnailLoadThread->Drop(change.removed);
    mDistinctImageLoadThread->Forget(change.removed);
    mThumbnailLoadThread->Add(change.added);
    KEL_INFO(QString("Live folder: %1 new, %2 gone; wall of %3 items")
                 .arg(change.added.size())
                 .arg(change.removed.size())
                 .arg(mMediaInfoList.size()));
    emit OnItemsChanged(change.added, change.removed);
    return change;
}

// Freed here, on the main thread, which is the only one that hands items to
// the loaders: an item that left and that no loader holds now can never be
// taken by one again (the thumbnail pass dropped it, the picture loader
// forgot its request, and nobody asks for it any more).
void kelMediaLoader::LetGo(const QList<kelMediaInfo*>& items)
{
    for (kelMediaInfo* item : items) {
        if (mRetired.removeOne(item))
            mLetGo.append(item);
    }
    FreeLetGo();
}

void kelMediaLoader::FreeLetGo()
{
    QList<kelMediaInfo*> held;
    for (kelMediaInfo* item : mLetGo) {
        if (mThumbnailLoadThread->Holds(item) || mDistinctImageLoadThread->Holds(item))
            held.append(item);
        else
            delete item;
    }
    mLetGo = held;
    if (!mLetGo.isEmpty() && !mRetryTimer.isActive())
        mRetryTimer.start();
}
