// Thread: the window thread.
#ifndef CHOOSERFOLDERS_H
#define CHOOSERFOLDERS_H

#include <QString>

class TProfileIni;

// Where the composer's file choosers open: in the folder that held what the
// user last chose of that kind (pictures: Add Files and Add Folder;
// projects: open and save), else in the user's Pictures folder, else the
// home folder; never in the folder the program happened to start from.
// Kept between runs in the settings file's [Folders] section.
class TChooserFolders
{
public:
    enum TKind { fkPictures, fkProjects };

    // An existing folder.
    static QString StartFolder(TKind kind);
    // path: a chosen file or folder; the folder that holds it is the next start.
    static void NoteChosen(TKind kind, const QString& path);
    // The user's Pictures folder when it exists, else the home folder.
    static QString PicturesFolder();
    // Forgets what was chosen (a new session, a test).
    static void Reset();

    static void Load(const TProfileIni& ini);
    static void Save(TProfileIni& ini);
};

#endif // CHOOSERFOLDERS_H
