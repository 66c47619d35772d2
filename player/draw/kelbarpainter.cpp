/*
 * Paints the system bar and the toolbars of wall A and wall B, and builds the pick rectangles that
 * go with them. Each Paint method starts with BeginOverlay, draws the bar's background, then the
 * buttons on top, and leaves blending off. The matching Add method takes its boxes from the same
 * kelWallLayout getters and its names from the same kelWall constants, so a button added or moved
 * on one side needs the same change on the other. Wall B's strip is left to a callback, which runs
 * between the page backward and page forward buttons.
 */
#include "kelbarpainter.h"

#include <GL/glew.h>

#include "kelbuttondrawer.h"
#include "kelglmatrix.h"
#include "kelwall.h"
#include "kelpickgeometry.h"

namespace {
const float kBarAlpha = 0.7f;

// Bars lie in the plane z = -1.
template <class M> void PlaceOverlay(M& matrix)
{
    // Shared by the GL matrix and the pick geometry, so that what is drawn and what is picked
    // cannot drift apart; a change of depth here moves both.
    matrix.LoadIdentity();
    matrix.Translate(0, 0, -1);
}

void AddBox(kelPickGeometry& g, int name, const kelWallLayout::Box& box)
{
    g.LoadName(name);
    // A box is given by its centre: x = 2 with width 1 covers 1.5 to 2.5.
    g.AddRect(box.x - box.width / 2, box.y - box.height / 2, box.x + box.width / 2, box.y + box.height / 2);
}
} // namespace

// The number after each image covers the states the Paint methods ask for: 4 for switch mode and
// play (0 to 3), 2 for buttons that are only normal or pressed, 1 for the logo.
kelBarPainter::kelBarPainter(QGLWidget* widget)
    : QObject(nullptr), mLogoButton(new kelButtonDrawer(widget, QImage(":/button/logo.png"), 1)),
      mCloseButton(new kelButtonDrawer(widget, QImage(":/button/close.png"), 2)),
      mSwitchModeButton(new kelButtonDrawer(widget, QImage(":/button/switchmode.png"), 4)),
      mPreviousButton(new kelButtonDrawer(widget, QImage(":/button/previous.png"), 2)),
      mNextButton(new kelButtonDrawer(widget, QImage(":/button/next.png"), 2)),
      mPlayButton(new kelButtonDrawer(widget, QImage(":/button/play.png"), 4)),
      mBackwardButton(new kelButtonDrawer(widget, QImage(":/button/backward.png"), 2)),
      mForwardButton(new kelButtonDrawer(widget, QImage(":/button/forward.png"), 2))
{
}

kelBarPainter::~kelBarPainter()
{
    delete mForwardButton;
    delete mBackwardButton;
    delete mPlayButton;
    delete mNextButton;
    delete mPreviousButton;
    delete mSwitchModeButton;
    delete mCloseButton;
    delete mLogoButton;
}

void kelBarPainter::BeginOverlay()
{
    kelGLMatrix overlay;
    // Left on the modelview stack, which the push, translate and pop calls of the drawing methods
    // below rely on.
    glMatrixMode(GL_MODELVIEW);
    PlaceOverlay(overlay);
    glEnable(GL_BLEND);
}

// The wall-B toolbar's buttons take this colour, whatever the strip left.
void kelBarPainter::SetButtonColour()
{
    glColor4f(0.1f, 0.1f, 0.1f, kBarAlpha);
}

int kelBarPainter::PressedState(const State& state, int name, int normal, int pressed)
{
    // Only the button whose name equals state.pressed gets its pressed picture; the others keep
    // the normal one.
    return state.pressed == name ? pressed : normal;
}

// Two quads relative to the bar's centre line, the full width.
void kelBarPainter::DrawBarBackground(BarStyle style, const kelWallLayout::Box& bar)
{
    // Only bar.y is used for the position, so the bar is centred on x = 0. With a height of 0.2
    // the two quads run from 0.1 down to 0 and from 0 down to -0.1.
    const float w = bar.width / 2, half = bar.height / 2;
    // GL accepts no name change between glBegin and glEnd, so the name is loaded before them.
    glLoadName(kelWall::ObjectBar);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushMatrix();
    glTranslatef(0, bar.y, 0);
    glBegin(GL_QUADS);
    if (style == ToolBarStyle) {
        // Lit along its top edge.
        glColor4f(0.35f, 0.35f, 0.35f, kBarAlpha);
        glVertex3f(-w, half, 0);
        glVertex3f(w, half, 0);
        // The colour changes in the middle of a quad, so the upper half fades from 0.35 at the
        // edge to 0.15 at the centre line. The lower half is a flat 0.1.
        glColor4f(0.15f, 0.15f, 0.15f, kBarAlpha);
        glVertex3f(w, 0, 0);
        glVertex3f(-w, 0, 0);
        glColor4f(0.1f, 0.1f, 0.1f, kBarAlpha);
        glVertex3f(-w, -half, 0);
        glVertex3f(-w, 0, 0);
        glVertex3f(w, 0, 0);
        glVertex3f(w, -half, 0);
    } else {
        // The mirror image, lit along its bottom edge.
        glColor4f(0.1f, 0.1f, 0.1f, kBarAlpha);
        glVertex3f(-w, half, 0);
        glVertex3f(w, half, 0);
        glVertex3f(w, 0, 0);
        glVertex3f(-w, 0, 0);
        glColor4f(0.15f, 0.15f, 0.15f, kBarAlpha);
        glVertex3f(-w, 0, 0);
        glVertex3f(w, 0, 0);
        // Here the upper half is flat, and the lower one brightens from 0.15 at the centre line to
        // 0.35 at the edge.
        glColor4f(0.35f, 0.35f, 0.35f, kBarAlpha);
        glVertex3f(w, -half, 0);
        glVertex3f(-w, -half, 0);
    }
    glEnd();
    glPopMatrix();
}

// Buttons add their light to what lies below: the strips' black adds nothing.
// Blending is switched on for every button because a strip thumbnail drawn
// before it may have switched it off.
void kelBarPainter::DrawButton(kelButtonDrawer* button, int name, const kelWallLayout::Box& box, int state)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glLoadName(GLuint(name));
    glPushMatrix();
    glTranslatef(box.x, box.y, 0);
    button->DrawButton(QSizeF(box.width, box.height), state);
    glPopMatrix();
}

void kelBarPainter::PaintSystemBar(const kelWallLayout& layout, const State& state)
{
    BeginOverlay();
    DrawBarBackground(SystemBarStyle, layout.GetSystemBar());
    if (!state.hideCloseButton)
        DrawButton(mCloseButton, kelWall::ObjectClose, layout.GetCloseButton(),
                   PressedState(state, kelWall::ObjectClose, 0, 1));
    // The logo carries the bar's own name, so it picks as plain bar and has no pressed state. Its
    // place depends on whether the close button is shown.
    DrawButton(mLogoButton, kelWall::ObjectBar, layout.GetLogo(!state.hideCloseButton), 0);
    glDisable(GL_BLEND);
}

void kelBarPainter::PaintWallAToolBar(const kelWallLayout& layout, const State& state)
{
    BeginOverlay();
    DrawBarBackground(ToolBarStyle, layout.GetWallAToolBar());
    DrawButton(mSwitchModeButton, kelWall::ObjectSwitchToWallB, layout.GetWallAButton(),
               PressedState(state, kelWall::ObjectSwitchToWallB, 0, 1));
    glDisable(GL_BLEND);
}

void kelBarPainter::PaintWallBToolBar(const kelWallLayout& layout, const State& state, const StripCallback& paintStrip)
{
    BeginOverlay();
    DrawBarBackground(ToolBarStyle, layout.GetWallBToolBar());
    SetButtonColour();
    // One image serves both walls: wall A's toolbar uses states 0 and 1 of this button, wall B's
    // uses 2 and 3.
    DrawButton(mSwitchModeButton, kelWall::ObjectSwitchToWallA,
               layout.GetWallBButton(kelWallLayout::SlotSwitchMode),
               PressedState(state, kelWall::ObjectSwitchToWallA, 2, 3));
    // Until the toolbar has grown only the switch button is drawn. This early way out has to
    // switch blending off itself.
    if (!layout.IsWallBToolBarGrown()) {
        glDisable(GL_BLEND);
        return;
    }
    SetButtonColour();
    DrawButton(mPreviousButton, kelWall::ObjectPrevious, layout.GetWallBButton(kelWallLayout::SlotPrevious),
               PressedState(state, kelWall::ObjectPrevious, 0, 1));
    SetButtonColour();
    // Playing adds 2 and pressed adds 1: stopped gives 0 or 1, playing gives 2 or 3.
    DrawButton(mPlayButton, kelWall::ObjectPlay, layout.GetWallBButton(kelWallLayout::SlotPlay),
               (state.playing ? 2 : 0) + PressedState(state, kelWall::ObjectPlay, 0, 1));
    SetButtonColour();
    DrawButton(mNextButton, kelWall::ObjectNext, layout.GetWallBButton(kelWallLayout::SlotNext),
               PressedState(state, kelWall::ObjectNext, 0, 1));
    SetButtonColour();
    DrawButton(mBackwardButton, kelWall::ObjectPageBackward,
               layout.GetWallBButton(kelWallLayout::SlotPageBackward),
               PressedState(state, kelWall::ObjectPageBackward, 0, 1));
    // The callback is given the height of the bar's centre line. It may change colour and
    // blending, so both are set again for the forward button.
    paintStrip(layout.GetWallBToolBar().y);
    SetButtonColour();
    DrawButton(mForwardButton, kelWall::ObjectPageForward, layout.GetPageForwardButton(),
               PressedState(state, kelWall::ObjectPageForward, 0, 1));
    glDisable(GL_BLEND);
}

void kelBarPainter::AddSystemBarPickRects(kelPickGeometry& geometry, const kelWallLayout& layout, bool hideCloseButton)
{
    PlaceOverlay(geometry);
    AddBox(geometry, kelWall::ObjectBar, layout.GetSystemBar());
    // The flag must be the one used for painting, since it decides both whether the close button
    // can be picked and where the logo's rectangle lies.
    if (!hideCloseButton)
        AddBox(geometry, kelWall::ObjectClose, layout.GetCloseButton());
    AddBox(geometry, kelWall::ObjectBar, layout.GetLogo(!hideCloseButton));
}

void kelBarPainter::AddWallAToolBarPickRects(kelPickGeometry& geometry, const kelWallLayout& layout)
{
    PlaceOverlay(geometry);
    AddBox(geometry, kelWall::ObjectBar, layout.GetWallAToolBar());
    AddBox(geometry, kelWall::ObjectSwitchToWallB, layout.GetWallAButton());
}

void kelBarPainter::AddWallBToolBarPickRects(kelPickGeometry& geometry, const kelWallLayout& layout,
                                             const StripCallback& addStrip)
{
    PlaceOverlay(geometry);
    AddBox(geometry, kelWall::ObjectBar, layout.GetWallBToolBar());
    AddBox(geometry, kelWall::ObjectSwitchToWallA, layout.GetWallBButton(kelWallLayout::SlotSwitchMode));
    AddBox(geometry, kelWall::ObjectPrevious, layout.GetWallBButton(kelWallLayout::SlotPrevious));
    AddBox(geometry, kelWall::ObjectPlay, layout.GetWallBButton(kelWallLayout::SlotPlay));
    AddBox(geometry, kelWall::ObjectNext, layout.GetWallBButton(kelWallLayout::SlotNext));
    AddBox(geometry, kelWall::ObjectPageBackward, layout.GetWallBButton(kelWallLayout::SlotPageBackward));
    // The same height that PaintWallBToolBar hands to its callback, so the strip's rectangles can
    // line up with its pictures.
    addStrip(layout.GetWallBToolBar().y);
    AddBox(geometry, kelWall::ObjectPageForward, layout.GetPageForwardButton());
}
