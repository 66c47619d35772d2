#include "kelmedialoader.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>

#include "kelcommandline.h"
#include "keldistinctimageloadthread.h"
#include "keluserpath.h"
#include "kelmediainfo.h"
#include "kelmusicplayer.h"
#include "kelparameter.h"
#include "kelregularfile.h"
#include "kelthumbnailloadthread.h"

kelMediaLoader* kelMediaLoader::mThis = nullptr;

kelMediaLoader::kelMediaLoader()
    : QObject(nullptr), mParameter(new kelParameter), mThumbnailLoadThread(new kelThumbnailLoadThread(&mMediaInfoList)),
      mDistinctImageLoadThread(new kelDistinctImageLoadThread(&mMediaInfoList)), mMusicPlayer(new kelMusicPlayer)
{
    // A first start decodes every picture: one worker per core. The extra
    // ones wait for the first frame (FirstFrameShown), and for every
    // focus picture being decoded, so that those get the cores they had.
    mThumbnailLoadThread->SetWorkerCount(QThread::idealThreadCount());
    mThumbnailLoadThread->HoldExtraWorkers();
    mDistinctImageLoadThread->SetThumbnailLoadThread(mThumbnailLoadThread);
}

kelMediaLoader::~kelMediaLoader()
{
    // The threads' destructors stop and join them, so no thread touches an
    // item once the items go.
    delete mMusicPlayer;
    delete mDistinctImageLoadThread;
    delete mThumbnailLoadThread;
    delete mParameter;
    qDeleteAll(mMediaInfoList);
    mMediaInfoList.clear();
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
    // The screen is chosen later, but a command line cut short fails here,
    // with the other options' reaction.
    if (OptionValue(arguments, "-screen", value, missing) && missing) {
        KEL_ERROR("Option -screen needs a screen number after it.");
        return false;
    }
    if (OptionValue(arguments, "-filename", value, missing)) {
        if (missing) {
            KEL_ERROR("Option -filename needs a file name after it.");
            return false;
        }
        return mThis->LoadMediaListFromFile(value);
    }
    if (OptionValue(arguments, "-path", value, missing)) {
        if (missing) {
            KEL_ERROR("Option -path needs a folder after it.");
            return false;
        }
        return mThis->LoadMediaListFromPath(QDir(value));
    }

    kelUserPath userPath;
    const QString defaultFile = userPath.GetSystemPath().path() + "/default.xml";
    if (QFileInfo::exists(defaultFile))
        return mThis->LoadMediaListFromFile(defaultFile);

    const QString folder =
        QFileDialog::getExistingDirectory(nullptr, QString(), QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return false;
    return mThis->LoadMediaListFromPath(QDir(folder));
}

bool kelMediaLoader::Finalize()
{
    delete mThis;
    mThis = nullptr;
    return true;
}

bool kelMediaLoader::Start()
{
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
    mMusicPlayer->SetMusicFileList(mMusicFileList);
    return true;
}

bool kelMediaLoader::LoadMediaListFromPath(const QDir& folder)
{
    QSet<QString> visited;
    ScanFolder(folder, visited);
    return true;
}

// Depth first: a folder's files (sorted by plain, case-sensitive name) before
// its sub-folders. Links to folders are followed, but a real folder is entered
// only once, so link loops end.
kelMediaLoader::ScanResult kelMediaLoader::ScanFolder(const QDir& folder, QSet<QString>& visited)
{
    const QString real = QFileInfo(folder.absolutePath()).canonicalFilePath();
    if (real.isEmpty() || visited.contains(real))
        return ScanGoesOn;
    visited.insert(real);

    QStringList files = folder.entryList(QDir::Files, QDir::NoSort);
    QStringList folders = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());

    for (const QString& name : files) {
        const QFileInfo info(folder, name);
        if (kelMediaInfo::GuessMediaType(info.filePath()) == kelMediaInfo::MediaUnknown)
            continue;
        kelMediaInfo* item = new kelMediaInfo;
        item->LoadFromFileInfo(info);
        if (!AppendItem(item))
            return ScanAtLimit;
    }
    for (const QString& name : folders) {
        if (ScanFolder(QDir(folder.filePath(name)), visited) == ScanAtLimit)
            return ScanAtLimit;
    }
    return ScanGoesOn;
}

bool kelMediaLoader::StartThumbnailLoadThread()
{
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
