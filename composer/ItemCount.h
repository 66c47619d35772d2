// Thread: the window thread.
#ifndef ITEMCOUNT_H
#define ITEMCOUNT_H

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

// The count of the list's items with the size of their files together, as a
// photo tool shows it: "32 files (153.5 MB)". An item counts once for each
// time it stands in the list (the export copies it that often); a file that
// is missing counts with no size. Each file's size is read once, so that a
// long list is not read again after every change; Forget reads them anew.
class TItemCount
{
public:
    // The text for the files in locale's numbers and size units, in the
    // active language.
    QString Text(const QStringList& fileNames, const QLocale& locale);
    // The total size of the files, in bytes.
    qint64 TotalSize(const QStringList& fileNames);
    void Forget() { FSizes.clear(); }

private:
    qint64 Size(const QString& fileName);

    QHash<QString, qint64> FSizes;
};

#endif // ITEMCOUNT_H
