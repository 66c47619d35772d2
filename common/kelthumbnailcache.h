#ifndef KELTHUMBNAILCACHE_H
#define KELTHUMBNAILCACHE_H

#include <QImage>
#include <QSize>
#include <QString>

// The desktop's shared thumbnail cache (the freedesktop.org layout that file
// managers and picture viewers use): one PNG per picture in
// $XDG_CACHE_HOME/thumbnails/large (~/.cache/thumbnails/large), named by the
// MD5 of the picture's file URI, with the URI and the picture's modification
// time in its text keys "Thumb::URI" and "Thumb::MTime". An entry is used only
// while that time matches the file's; a stale or unreadable one is passed
// over and written anew. A cache that cannot be written is no error: the
// thumbnails are then made from the pictures on every start.
//
// "large" entries are at most 256 x 256 (the picture fitted into that square,
// never enlarged), which covers the wall's thumbnail box; boxes larger than
// that are not served from here.
//
// Shared by the player (read by every thumbnail worker at once, written by
// one thread at a time: Write keeps a little state of its own) and the
// composer (its thumbnail worker), so that each finds the entries the other
// made. The Linux build only; elsewhere Enabled() is false.
class kelThumbnailCache
{
public:
    // Where the one line about a cache that cannot be written goes: each
    // program logs it in its own way (the player through its log, the
    // composer through Qt's). Without one it goes to Qt's log.
    using Reporter = void (*)(const QString& message);
    static void SetReporter(Reporter reporter);

    // What identifies a picture's entry, taken from the file before it is read.
    struct Source
    {
        QString uri;    // file:// URI of the absolute path
        qint64 mtime;   // whole seconds
        qint64 mtimeNs; // the nanoseconds within that second
        qint64 size;    // bytes
        bool valid;     // the file was found
    };

    // An entry made for a picture and not yet written.
    struct Entry
    {
        Source source;
        QImage image;
        QSize pictureSize;
    };

    // The cache under the user's cache folder ($XDG_CACHE_HOME or ~/.cache).
    kelThumbnailCache();
    // The cache in the given "thumbnails" folder (tests, benchmarks).
    explicit kelThumbnailCache(const QString& thumbnailsFolder);

    bool Enabled() const { return !mFolder.isEmpty(); }
    // The folder of the entries (".../thumbnails/large").
    QString Folder() const { return mFolder; }
    // The square that entries are fitted into.
    static QSize EntryBox() { return QSize(256, 256); }
    // True when an entry holds enough pixels for a picture fitted into box.
    bool Covers(const QSize& box) const;

    static Source Describe(const QString& fileName);
    static QString EntryName(const QString& uri);
    QString EntryPath(const Source& source) const;

    // The entry's picture and the size of the whole picture it was made from;
    // false when there is none, or it is stale, too large or unreadable.
    bool Read(const Source& source, QImage& thumbnail, QSize& pictureSize) const;

    // The entry to store for a decoded picture: fitted into EntryBox(), never
    // enlarged. picture may already be smaller than the whole picture
    // (decoded at reduced size); uprightSize is the whole picture's size.
    static QImage MakeEntry(const QImage& picture, const QSize& uprightSize);
    // size fitted into box, keeping its shape (enlarged or reduced).
    static QSize FitSize(const QSize& size, const QSize& box);

    // Stores an entry made by MakeEntry (through a temporary file renamed
    // into place; the file 0600, the folders 0700). False when it could not;
    // the first such failure is logged, the rest are not.
    bool Write(const Source& source, const QImage& thumbnail, const QSize& pictureSize);
    bool Write(const Entry& entry) { return Write(entry.source, entry.image, entry.pictureSize); }
    // True once a write has failed for want of a writable cache (this object
    // writes no more).
    bool WriteFailed() const { return mWriteFailed; }

private:
    bool MakeFolders();

    QString mFolder;
    bool mFoldersMade;
    bool mWriteFailed;
};

#endif // KELTHUMBNAILCACHE_H
