#ifndef KELBARPAINTER_H
#define KELBARPAINTER_H

#include <QObject>
#include <functional>

#include "kellog.h"
#include "kelwalllayout.h"

class QGLWidget;
class kelButtonDrawer;
class kelPickGeometry;

// The wall's translucent bars: the system bar along the top edge with the
// logo and the close button, the wall-A toolbar and the wall-B toolbar along
// the bottom edge. Paints them and describes them to the pick geometry, both
// from one kelWallLayout; owns the eight button drawers.
//
// The wall-B strip's thumbnails belong to the wall's image drawers: the caller
// paints (or describes) them through a callback, between the page-backward and
// the page-forward button, with the model-view matrix on the overlay plane.
//
// Constructor: GUI thread, no GL. Painting and picking: render thread, context
// current for painting. Destructor: context current (the drawers' textures go).
class kelBarPainter : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelBarPainter)
public:
    // What the bars show of the wall in one frame.
    struct State
    {
        int pressed;          // the button id held down, or -1
        bool playing;         // the slideshow runs
        bool hideCloseButton; // the package hides it
    };
    // Called with the centre line of the wall-B toolbar.
    using StripCallback = std::function<void(float centreY)>;

    explicit kelBarPainter(QGLWidget* widget);
    ~kelBarPainter() override;

    // Each starts on the overlay plane with blending on and leaves blending off.
    void PaintSystemBar(const kelWallLayout& layout, const State& state);
    void PaintWallAToolBar(const kelWallLayout& layout, const State& state);
    void PaintWallBToolBar(const kelWallLayout& layout, const State& state, const StripCallback& paintStrip);

    // The same objects as flat rectangles; the wall-B toolbar at rest only.
    static void AddSystemBarPickRects(kelPickGeometry& geometry, const kelWallLayout& layout, bool hideCloseButton);
    static void AddWallAToolBarPickRects(kelPickGeometry& geometry, const kelWallLayout& layout);
    static void AddWallBToolBarPickRects(kelPickGeometry& geometry, const kelWallLayout& layout,
                                         const StripCallback& addStrip);

private:
    enum BarStyle { ToolBarStyle, SystemBarStyle };

    static void BeginOverlay();
    static void SetButtonColour();
    static void DrawBarBackground(BarStyle style, const kelWallLayout::Box& bar);
    static void DrawButton(kelButtonDrawer* button, int name, const kelWallLayout::Box& box, int state);
    static int PressedState(const State& state, int name, int normal, int pressed);

    kelButtonDrawer* mLogoButton;
    kelButtonDrawer* mCloseButton;
    kelButtonDrawer* mSwitchModeButton;
    kelButtonDrawer* mPreviousButton;
    kelButtonDrawer* mNextButton;
    kelButtonDrawer* mPlayButton;
    kelButtonDrawer* mBackwardButton;
    kelButtonDrawer* mForwardButton;
};

#endif // KELBARPAINTER_H
