#ifndef PACKAGEFOLDER_H
#define PACKAGEFOLDER_H

#include "ComposerError.h"
#include "TLMObject.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// GUI thread (the export).
//
// The folder an export writes a package into. The package is built whole in
// a hidden folder first, beside the folder when it does not exist yet and
// inside it when it does (so that putting it in place is a rename on one file
// system), and only then put in place, "default.xml" last. An export that
// fails, is cancelled or is killed therefore leaves the folder as it was: the
// older package, or nothing that looks like one. The next export removes
// what a killed one left.
//
// A manifest in the package ("kelvora-files.txt") names every file and folder
// the export wrote, so that a later export into the same folder removes
// exactly those and nothing of the user's own: the pictures of an older,
// longer list go, a user's files beside the package stay.
//
// Paths of the package are relative, with slashes; folders end with "/".
class TPackageFolder
{
public:
    static const QString ManifestName;
    static const QString ConfigName;

    // folder: the target, ending with a separator (slashes).
    explicit TPackageFolder(const QString& folder);
    // Removes the building folder unless the package was put in place.
    ~TPackageFolder();
    TPackageFolder(const TPackageFolder&) = delete;
    TPackageFolder& operator=(const TPackageFolder&) = delete;

    QString Folder() const { return FFolder; }
    bool Exists() const;
    // Whether an earlier export left its manifest here.
    bool HoldsEarlierPackage() const { return !FEarlier.isEmpty(); }
    // The folder's own entries (top level) that no earlier export wrote; what
    // a killed export left is not among them.
    QStringList OtherEntries() const;
    // Of the package's paths, the files that would replace a file that no
    // earlier export wrote.
    QStringList Replaced(const QStringList& packagePaths) const;
    // Raises Exception when something that no earlier export wrote stands
    // where the package needs a folder (a file, a link) or a file (a folder):
    // nothing of the user's is removed to make room; and when a folder the
    // package's files go into may not be written.
    void CheckRoom(const QStringList& packagePaths) const;

    // Creates the building folder; raises "Error when create folder" naming
    // Folder(), with the system's reason.
    void BeginBuilding();
    QString Building() const { return FBuilding; }
    // A path, in the building folder or not, as the user reads it: where it
    // will be in the folder they chose.
    QString Shown(const QString& path) const;
    // The folder itself as the user reads it, without a closing separator.
    QString ShownFolder() const;

    // Files the export reads (the list's pictures): an earlier export's file
    // among them is not removed as surplus, since the project still names it.
    void KeepSources(const QStringList& fileNames);

    // Puts the built package in place: the older package stops looking like
    // one (its "default.xml" goes first), the manifest is written, every new
    // file takes its place, "default.xml" comes last, and then the earlier
    // export's files that the new package lacks are removed. Raises Exception
    // with the system's reason when a step before the last fails.
    void Install(const QStringList& packagePaths);
    // The earlier export's files that Install could not remove (they stay
    // listed for the next export), and the system's reason.
    QStringList NotRemoved() const { return FNotRemoved; }
    QString NotRemovedReason() const { return FNotRemovedReason; }

private:
    void ReadManifest();
    QByteArray ManifestBytes(const QStringList& packagePaths) const;
    // A path as the file system compares it: one file for "a.JPG" and
    // "a.jpg" on Windows.
    static QString Key(const QString& path);
    bool WrittenEarlier(const QString& path) const;
    // Whether path's folders inside the target are real folders, no links.
    bool PlainInside(const QString& path) const;
    void WriteManifest(const QStringList& paths);
    bool RemoveEarlierFile(const QString& path);
    void RemoveEarlier(const QSet<QString>& kept);
    void Put(const QString& path);

    QString FFolder;
    QString FBuilding;
    bool FInside = false; // the building folder is inside the target, which existed
    // What the earlier export wrote, by Key().
    QHash<QString, QString> FEarlier;
    QStringList FNotRemoved;
    QString FNotRemovedReason;
    QSet<QString> FKeep;   // canonical paths of the list's pictures
    QStringList FKept;     // earlier files kept for the list
    TtlmObject FTranslator;
};

// "Error when create folder "…"." naming the folder as the user reads it,
// with the system's reason beneath.
Exception CreateFolderError(const QString& shownFolder, const QString& reason = QString());

#endif // PACKAGEFOLDER_H
