#ifndef MEDIAFILEMGRPACKAGE_H
#define MEDIAFILEMGRPACKAGE_H

#include <QString>

class TMediaFileManager;

// The composer's own folder, ending with a separator: where the player's
// system-file folders "win32/", "linux/" and "linux-arm64/" lie. Normally the executable's
// folder, or "share/kelvora/" of the prefix it is installed in (InstallLayout.h);
// a test points it at a folder of its own (an empty text goes back).
QString ComposerFolder();
void SetComposerFolder(const QString& folder);

// The system-file folder of a package platform (TPackagePlatform: 0 Windows,
// 1 Linux x86-64, 2 Linux ARM 64-bit), ending with a separator.
QString SystemFileFolder(int platform);

// The player program inside a platform's system-file folder; where it is
// missing, the installation cannot export for that platform.
QString PackagePlayerProgram(int platform);

// The player that a preview starts: the build for the system the composer
// runs on, from its system-file folder.
QString PreviewPlayerProgram();

// The name a package gives the copy of the picture at index: "image_" + the
// index + the extension of fileName with its dot, in its letter case.
QString PackageImageName(int index, const QString& fileName);

// The extension of a file name with its dot ("" when there is none); both
// separators count, because documents made on Windows name files that way.
QString FileNameExtension(const QString& fileName);

// Writes the package file of the current (possibly unsaved) list into the
// application-data folder and starts the player on it without waiting.
// Returns the player's process id; raises Exception with the system's
// description when the player cannot be started.
qint64 PreviewMediaList(TMediaFileManager& manager);

#endif // MEDIAFILEMGRPACKAGE_H
