/*
 * Remembers one folder for each kind of chooser in statics shared by the whole program. NoteChosen
 * updates them, StartFolder reads them with a fallback, and Load and Save carry them to and from
 * the settings file.
 */
#include "ChooserFolders.h"

#include "ProfileIni.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString KSection = QStringLiteral("Folders");

QString& Remembered(TChooserFolders::TKind kind)
{
    static QString folders[2];
    return folders[kind == TChooserFolders::fkProjects ? 1 : 0];
}

QString Key(TChooserFolders::TKind kind)
{
    return kind == TChooserFolders::fkProjects ? QStringLiteral("Projects") : QStringLiteral("Pictures");
}

} // namespace

QString TChooserFolders::PicturesFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return QDir::toNativeSeparators(pictures);
    return QDir::toNativeSeparators(QDir::homePath());
}

QString TChooserFolders::StartFolder(TKind kind)
{
    const QString& remembered = Remembered(kind);
    // Checked on every call, since the folder may have gone since it was noted or loaded.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return PicturesFolder();
}

void TChooserFolders::NoteChosen(TKind kind, const QString& path)
{
    if (path.isEmpty())
        return;
    // The parent is taken even for a folder: "/a/b/c.png" gives "/a/b", and "/a/b" gives "/a".
    const QFileInfo chosen(QDir::fromNativeSeparators(path));
    const QString folder = chosen.absolutePath();
    // A parent that does not exist leaves the earlier choice standing.
    if (QFileInfo(folder).isDir())
        Remembered(kind) = QDir::toNativeSeparators(folder);
}

void TChooserFolders::Reset()
{
    Remembered(fkPictures).clear();
    Remembered(fkProjects).clear();
}

void TChooserFolders::Load(const TProfileIni& ini)
{
    // A missing key reads as empty, which StartFolder takes as nothing chosen.
    for (TKind kind : {fkPictures, fkProjects})
        Remembered(kind) = ini.ReadString(KSection, Key(kind), QString());
}

void TChooserFolders::Save(TProfileIni& ini)
{
    for (TKind kind : {fkPictures, fkProjects})
        ini.WriteString(KSection, Key(kind), Remembered(kind));
}
