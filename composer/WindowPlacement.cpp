#include "WindowPlacement.h"

#include "ProfileIni.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

const QString KSection = QStringLiteral("MainForm");

// The screen's area that windows may take, of the screen that holds the
// largest part of area; null when area lies on no screen.
QRect ScreenHolding(const QRect& area)
{
    QRect best;
    qint64 bestShare = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(area);
        const qint64 share = qint64(common.width()) * common.height();
        if (share > bestShare) {
            bestShare = share;
            best = screen->availableGeometry();
        }
    }
    return best;
}

} // namespace

QRect TWindowPlacement::Fitted(const QRect& area, const QSize& minimum)
{
    QRect screen = ScreenHolding(area);
    const bool onScreen = !screen.isNull();
    if (!onScreen) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (!primary)
            return area;
        screen = primary->availableGeometry();
    }
    QSize size = area.size().boundedTo(screen.size()).expandedTo(minimum);
    QRect fitted(area.topLeft(), size);
    if (!onScreen)
        fitted.moveCenter(screen.center());
    // Whole on its screen, the title bar first: a window half off the
    // screen's edge is one the user cannot take hold of.
    if (fitted.right() > screen.right())
        fitted.moveRight(screen.right());
    if (fitted.bottom() > screen.bottom())
        fitted.moveBottom(screen.bottom());
    if (fitted.left() < screen.left())
        fitted.moveLeft(screen.left());
    if (fitted.top() < screen.top())
        fitted.moveTop(screen.top());
    return fitted;
}

bool TWindowPlacement::Restore(QWidget* window, const TProfileIni& ini)
{
    const int width = ini.ReadInteger(KSection, QStringLiteral("Width"), 0);
    const int height = ini.ReadInteger(KSection, QStringLiteral("Height"), 0);
    if (width <= 0 || height <= 0)
        return false;
    const QRect saved(ini.ReadInteger(KSection, QStringLiteral("Left"), 0),
                      ini.ReadInteger(KSection, QStringLiteral("Top"), 0), width, height);
    window->setGeometry(Fitted(saved, window->minimumSizeHint().expandedTo(window->minimumSize())));
    if (ini.ReadInteger(KSection, QStringLiteral("Maximized"), 0) != 0)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return true;
}

void TWindowPlacement::Save(const QWidget* window, TProfileIni& ini)
{
    // The normal area of a maximised or minimised window is the one it
    // goes back to, and so the one to start with next time.
    const bool normal = !(window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    const QRect area = normal || window->normalGeometry().isEmpty() ? window->geometry() : window->normalGeometry();
    ini.WriteInteger(KSection, QStringLiteral("Left"), area.left());
    ini.WriteInteger(KSection, QStringLiteral("Top"), area.top());
    ini.WriteInteger(KSection, QStringLiteral("Width"), area.width());
    ini.WriteInteger(KSection, QStringLiteral("Height"), area.height());
    ini.WriteInteger(KSection, QStringLiteral("Maximized"), window->isMaximized() ? 1 : 0);
}
