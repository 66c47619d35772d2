#ifndef COMPOSERPLATFORM_H
#define COMPOSERPLATFORM_H

#include <QString>
#include <Qt>

class QWidget;

// The few places where the composer's Windows build behaves differently from
// its Linux build, as named values. Both variants exist on every platform so
// that each can be tested here; the running build uses Current(). The
// operating-system calls behind the differences sit in ComposerPlatform.cpp
// (sounds, error boxes, system menu) and InstanceGuard.cpp (single instance),
// the only places that ask which system they are built for.
struct TComposerPlatform
{
    const char* Name;
    // Font of the main window; nullptr keeps the toolkit's.
    const char* WindowFontName;
    int WindowFontSize;
    // Environment variable naming the user's roaming data folder; nullptr,
    // or the variable unset: the toolkit's data location.
    const char* DataFolderVariable;
    // Folder every export starts from; nullptr: the user's home folder
    // (where users may write, unlike the root of the system drive).
    const char* ExportFolder;
    // The player a preview starts: its system-file folder (TPackagePlatform)
    // and program name there.
    int PlayerPlatform;
    const char* PlayerProgram;
    // Whether the preview refuses a player the user may not execute.
    bool PlayerNeedsExecuteBit;
    // Letter case in file names: two files on Linux, one on Windows.
    Qt::CaseSensitivity FileNameCase;
    // The system's own folder dialog instead of the toolkit's.
    bool NativeFolderDialog;
    // The locale's codec is already the ANSI code page (Windows); elsewhere
    // the code page is derived from the user's language.
    bool LocaleCodecIsAnsi;
    // The separator of the paths shown to the user: Windows users read
    // backslashes, whatever form the path is kept in.
    char ShownSeparator;

    QString DefaultExportFolder() const;

    static const TComposerPlatform& Linux();
    static const TComposerPlatform& Windows();

    // The variant in force: the build's own unless a test replaced it.
    static const TComposerPlatform& Current();
    // For tests: run the other build's variant; nullptr restores the build's own.
    static void SetCurrentForTest(const TComposerPlatform* platform);
};

// A path as the user of the platform in force reads it (title, list,
// messages, menus); files keep the path as it was given.
QString ShownPath(const QString& path);

// Operating-system calls; each is a plain toolkit call or nothing where the
// system has no such thing.

// The system sound of a message box: the exclamation for errors, else the
// asterisk (one beep where sounds have no names).
void PlayMessageSound(bool error);

// While alive, a drive without a medium does not pop up the system's
// critical-error box (Windows); the old mode comes back afterwards.
class TCriticalErrorBoxesOff
{
public:
    TCriticalErrorBoxesOff();
    ~TCriticalErrorBoxesOff();
    TCriticalErrorBoxesOff(const TCriticalErrorBoxesOff&) = delete;
    TCriticalErrorBoxesOff& operator=(const TCriticalErrorBoxesOff&) = delete;

private:
    unsigned FOldMode = 0;
};

// Adds "About..." below a separator to window's system menu (Windows); the
// entry does nothing, as the Help menu's About does not.
void AddAboutToSystemMenu(QWidget* window);

#endif // COMPOSERPLATFORM_H
