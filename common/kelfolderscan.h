#ifndef KELFOLDERSCAN_H
#define KELFOLDERSCAN_H

#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// A folder tree as Kelvora takes it, for the player's "-path" and the
// composer's Add Folder alike: the pictures and films (kelPictureTypes) of a
// folder, then each of its sub-folders in turn, depth first. Hidden entries
// are left out; links to folders are followed, but a real folder is entered
// only once, so that link loops end. A folder that cannot be listed
// contributes nothing and is counted.
//
// The player sorts names by plain, case-sensitive comparison ("Z.gif" before
// "a.png"), as its packages have always been read; the composer sorts them as
// a person reads them (NaturalOrder: "IMG_2" before "IMG_10", letter case
// aside), since its order becomes the user's list.
//
// Any thread; one object per scan.
class kelFolderScan
{
public:
    enum Order { PlainOrder, NaturalOrder };

    explicit kelFolderScan(Order order = PlainOrder);

    // Hands each picture or film to take, in order, until take returns false.
    // False when take ended the scan.
    bool Scan(const QString& folder, const std::function<bool(const QFileInfo&)>& take);
    // Every picture and film, as paths that begin with folder.
    QStringList Files(const QString& folder);
    // Takes only files and folders whose real path lies inside folder's (a
    // watched upload folder: what its links lead to elsewhere is not the
    // wall's; links within it are fine). Before Scan.
    void KeepWithin(const QString& folder);
    // What KeepWithin passed over: each path as found, and where it leads.
    QList<QPair<QString, QString>> LeadingOut() const { return mLeadingOut; }

    // Of the scans so far: the pictures and films found, the files that are
    // neither (hidden ones not counted), the folders entered and those that
    // could not be listed.
    int Found() const { return mFound; }
    int Skipped() const { return mSkipped; }
    int Folders() const { return mFolders; }
    QStringList Unreadable() const { return mUnreadable; }

    // The natural order of two names, by the toolkit's collation of the
    // user's language: digit runs compare by their value, letters without
    // regard to case; names that collate alike then by plain comparison, so
    // that the order is total.
    static bool NaturallyBefore(const QString& a, const QString& b);

private:
    bool ScanFolder(const QString& folder, const std::function<bool(const QFileInfo&)>& take);
    void Sort(QStringList& names) const;
    bool Within(const QString& path, const QString& real);

    Order mOrder;
    QSet<QString> mVisited; // real paths of the folders entered
    int mFound = 0;
    int mSkipped = 0;
    int mFolders = 0;
    QStringList mUnreadable;
    QString mConfine; // a real path ending in a slash, or empty
    QList<QPair<QString, QString>> mLeadingOut;
};

#endif // KELFOLDERSCAN_H
