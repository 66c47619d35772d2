#ifndef PACKAGEPLAN_H
#define PACKAGEPLAN_H

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// GUI thread (the export).
//
// What an export writes, worked out before the first byte: every folder and
// file of the package in the order they are made (the sub-folders of a
// system-file folder before its own files, then the pictures), with their
// sizes, so that the target can be checked for room and free space first.
// Paths are relative to the package, with slashes; folders end with "/".
class TPackagePlan
{
public:
    struct TStep
    {
        QString Source;   // the file copied; empty for a folder or a file written in place
        QString Path;
        qint64 Size = 0;
        bool Picture = false;
    };

    // A folder's whole tree under prefix. Folders already in visited
    // (canonical paths: the target, a linked folder seen before) are left
    // out, so that a package made inside the system-file folder or a link
    // loop never copies itself. A missing source adds nothing.
    void AddTree(const QString& source, const QString& prefix, QSet<QString>& visited);
    void AddFolder(const QString& path);
    void AddPicture(const QString& source, const QString& path);
    // A file the export writes itself (default.xml).
    void AddWritten(const QString& path, qint64 size);

    const QVector<TStep>& Steps() const { return FSteps; }
    QStringList Paths() const;
    // What the package takes on a disk of 4 KiB blocks.
    qint64 DiskSize() const;

    // Makes the folders and copies the files into root (ending with "/").
    // A failure raises the export's message ("Error when copy file", "Error
    // when create folder") with the system's reason beneath; shown turns a
    // path into the one the user reads. The pictures report progress (and
    // so see a cancel), the system files let the progress window's events run.
    void Copy(const QString& root, const std::function<QString(const QString&)>& shown) const;

private:
    QVector<TStep> FSteps;
    int FPictures = 0;
};

#endif // PACKAGEPLAN_H
