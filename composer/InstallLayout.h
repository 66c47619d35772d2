#ifndef INSTALLLAYOUT_H
#define INSTALLLAYOUT_H

#include <QString>

// Where the composer's own files lie: the language files ("lang/") and the player folders that
// packages copy ("linux/", "win32/"). In a build folder or an unpacked copy they sit beside the
// program; installed as "<prefix>/bin/composer" they sit in "<prefix>/share/kelvora/".

// The folder for a program in programFolder: programFolder itself when it holds any of the three
// folders, else "<programFolder>/../share/kelvora/" when that exists, else programFolder. Ends with
// a separator.
QString ComposerFilesFolderFor(const QString& programFolder);

// The same for the running program; the first call logs the folder it found.
QString ComposerFilesFolder();

#endif // INSTALLLAYOUT_H
