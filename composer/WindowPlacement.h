// Thread: the window thread.
#ifndef WINDOWPLACEMENT_H
#define WINDOWPLACEMENT_H

#include <QRect>

class QWidget;
class TProfileIni;

// The main window's size, place and maximised state between runs, in the
// settings file's [MainForm] section: Left, Top, Width and Height of the
// window's normal (not maximised) area, and Maximized (0 or 1).
class TWindowPlacement
{
public:
    // Puts window where the profile says, fitted onto the screens there are
    // now; false (window untouched) when the profile holds no placement.
    static bool Restore(QWidget* window, const TProfileIni& ini);
    static void Save(const QWidget* window, TProfileIni& ini);

    // A window's area as it may be shown: no larger than the screen that
    // holds most of it (else the primary screen), at least minimum, moved
    // wholly onto that screen; centred on the primary screen when it lies on
    // none (a screen that is gone).
    static QRect Fitted(const QRect& area, const QSize& minimum);
};

#endif // WINDOWPLACEMENT_H
