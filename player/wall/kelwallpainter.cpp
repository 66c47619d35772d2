#include "kelwallpainter.h"

#include <GL/glu.h>

#include <QHash>

#include <algorithm>
#include <cmath>

#include "kelbuildprofile.h"
#include "kelglmatrix.h"
#include "kelimagedrawer.h"
#include "kelmediainfo.h"
#include "kelrendererchoices.h"
#include "kelsharedpick.h"
#include "kelwallculling.h"

namespace {
// Wall A stands this far before its camera (wall B's picture: kWallBDistance).
const float kWallDistance = 11.0f;

// Per frame at the nominal 40 frames per second (kelAnimationPace).
const float kCrossFadeStep = 0.04f;
const float kEnlargeStep = 0.05f;
const float kShrinkStep = 0.07f;
const float kFocusEnlargement = 2.1f;
// A wall at rest is painted again at least this often, whatever it shows: a
// screen that lost the picture unnoticed is put right within a second.
const qint64 kStillFrameRepaintNs = 1000000000;
} // namespace

// GUI thread, no GL.
kelWallPainter::kelWallPainter(const Setup& setup, kelFrameHandOver& handOver, kelSharedPick& sharedPick)
    : mImageDrawers(setup.drawers), mItemsVersion(0), mBarPainter(setup.bars), mRows(setup.rows),
      mHideCursor(setup.hideCursor), mHideCloseButton(setup.hideCloseButton), mTurn(setup.turn), mHandOver(handOver),
      mSharedPick(sharedPick),
      mRenderParameter(handOver.TakeRenderParameter()), mRenderParameterItemsVersion(0), mAspect(1.0f),
      mEnlargement(setup.drawers.size(), 1.0f),
      mFrameFocus(-1), mFramePreviousFocus(-1), mFrameStripFirst(0), mFrameMode(WallModeA),
      mFrame{WallModeA, 0.0f, {-1, -1, 0}, 0, 0}, mEnlargementGeneration(0), mPickGeometryScene{},
      mPickGeometryValid(false), mHoverScene{}, mHoverValid(false), mPickCount(0), mCulling(true), mDrawnItemCount(0),
      mPace(&mOwnClock), mPaintedScene{}, mPaintedSceneValid(false), mPaintedAtNs(0),
      mVideoGeneration(0)
{
}

// ---------------------------------------------------------------------------
// GL set-up
bool kelWallPainter::InitializeGL()
{
    if (glewInit() != GLEW_OK) {
        KEL_ERROR("Error when init glew.");
        return false;
    }
    if (!glFogCoordf || !glBlendColor) {
        KEL_ERROR("glFogCoordf() or glBlendColor() not implemented. May be your OpenGL version is under 1.4.");
        return false;
    }
    kelRendererChoices::Detect();
    ApplyGLState();
    return true;
}

void kelWallPainter::ApplyGLState()
{
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogf(GL_FOG_DENSITY, kelBuildProfile::Current().fogDensity);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogi(GL_FOG_COORDINATE_SOURCE, GL_FOG_COORDINATE);
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glClearStencil(0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
}

// The scene is laid out for the upright screen; the viewport covers the device.
void kelWallPainter::ResizeGL(int width, int height)
{
    const QSize upright = mTurn.LogicalSize(QSize(width, height));
    mAspect = kelWallLayout::Aspect(upright.width(), upright.height());
    glViewport(0, 0, width, height);
    mSharedPick.SetViewSize(kelWallLayout::ViewWidth(mAspect), kelWallLayout::ViewHeight());
}

// ---------------------------------------------------------------------------
// The frame


void kelWallPainter::TakeRenderParameter()
{
    mRenderParameter = mHandOver.TakeRenderParameter(&mRenderParameterItemsVersion);
}

// What the picks of this frame are worth to the GUI thread: the list's
// version when the camera was set for that list too, else none (a frame
// that has the new list with the camera of the old one shows the neighbour
// where the focus was).
int kelWallPainter::PickItemsVersion() const
{
    return mRenderParameterItemsVersion == mItemsVersion ? mItemsVersion : -1;
}

void kelWallPainter::SetAnimationClock(kelAnimationClock* clock)
{
    mPace.SetClock(clock ? clock : &mOwnClock);
}

// True when any enlargement changed.
bool kelWallPainter::AdvanceEnlargement(float frames)
{
    bool changed = false;
    for (int i = 0; i < mImageDrawers.size(); ++i) {
        float& e = mEnlargement[i];
        const float before = e;
        if (i == mFrameFocus && e < kFocusEnlargement)
            e = std::min(e + kEnlargeStep * frames, kFocusEnlargement);
        else if (i != mFrameFocus && e > 1.0f)
            e = std::max(e - kShrinkStep * frames, 1.0f);
        changed = changed || e != before;
    }
    return changed;
}

// The mode, the focus pair and the strip start of one published step, taken
// together: a frame that mixed an old focus with a new cross-fade would flash
// a stale picture, one with an old strip page would miss the focus on it.
void kelWallPainter::TakeFrameState()
{
    for (;;) {
        mFrame = mHandOver.Take();
        if (mFrame.itemsVersion == mItemsVersion)
            break;
        int version = 0;
        const QList<kelImageDrawer*> drawers = mHandOver.TakeItems(version);
        if (version == mFrame.itemsVersion) {
            AdoptItems(drawers, version);
            break;
        }
        // Published again since: take that one, with its own inputs.
    }
    mFrameFocus = mFrame.inputs.focus;
    mFramePreviousFocus = mFrame.inputs.previousFocus;
    mFrameStripFirst = mFrame.inputs.stripFirst;
    mFrameMode = mFrame.mode;
}

void kelWallPainter::AdoptItems(const QList<kelImageDrawer*>& drawers, int version)
{
    QHash<kelImageDrawer*, float> before;
    for (int i = 0; i < mImageDrawers.size(); ++i)
        before.insert(mImageDrawers[i], mEnlargement[size_t(i)]);
    std::vector<float> enlargement(size_t(drawers.size()), 1.0f);
    for (int i = 0; i < drawers.size(); ++i) {
        enlargement[size_t(i)] = before.value(drawers[i], 1.0f);
        before.remove(drawers[i]);
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        it.key()->ReleaseTextures();
    mImageDrawers = drawers;
    mEnlargement.swap(enlargement);
    mItemsVersion = version;
    ++mEnlargementGeneration;
    mPickGeometryValid = false;
    mHoverValid = false;
    // Last: the GUI thread frees the drawers that left once it reads this.
    mHandOver.NoteItemsTaken(version);
}

// Returns the state to paint: the mode that this frame shows (a cross-fade
// stays a cross-fade in its last frame) with the progress reached. When the
// GUI thread has published since the frame took its state, its change stands
// and this frame still shows the state it began with.
kelWallPainter::ModeState kelWallPainter::AdvanceCrossFade(float frames)
{
    ModeState next{mFrame.mode, mFrame.transition};
    switch (mFrame.mode) {
    case WallModeA2B:
    case WallModeB2B:
        next.transition = mFrame.transition + kCrossFadeStep * frames;
        if (next.transition > 1.0f) {
            next.transition = 1.0f;
            next.mode = WallModeB;
        }
        break;
    case WallModeB2A:
        next.transition = mFrame.transition - kCrossFadeStep * frames;
        if (next.transition < 0.0f) {
            next.transition = 0.0f;
            next.mode = WallModeA;
        }
        break;
    default:
        return next;
    }
    if (mHandOver.Advance(mFrame, next.mode, next.transition) && next.mode != mFrame.mode)
        KEL_INFO(QString("Wall mode %1").arg(WallModeName(next.mode)));
    return ModeState{mFrame.mode, next.transition};
}

void kelWallPainter::Projection(float fieldOfView)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (mTurn.GetDegrees() != 0)
        glRotatef(mTurn.ClipRotation(), 0, 0, 1);
    gluPerspective(fieldOfView, mAspect, 0.001, 1000);
}

void kelWallPainter::PaintGL()
{
    DrawFrame(PrepareFrame());
}

bool kelWallPainter::PaintFrame(const std::function<bool()>& takeRedrawRequest)
{
    const ModeState state = PrepareFrame();
    const PaintScene scene = CurrentPaintScene(state);
    const qint64 now = mPace.LastNs();
    const bool asked = takeRedrawRequest();
    if (!asked && mPaintedSceneValid && scene == mPaintedScene && now - mPaintedAtNs < kStillFrameRepaintNs)
        return false;
    DrawFrame(state);
    // Read before painting: a picture uploaded while painting moves the
    // counts on, so the next frame paints once more rather than never.
    mPaintedScene = scene;
    mPaintedSceneValid = true;
    mPaintedAtNs = now;
    return true;
}

// The frame's inputs are taken and its animations advanced whether or not it
// is painted, so that they keep time.
kelWallPainter::ModeState kelWallPainter::PrepareFrame()
{
    TakeRenderParameter();
    TakeFrameState();
    const float frames = mPace.NextFrame();
    if (AdvanceEnlargement(frames))
        ++mEnlargementGeneration;
    UpdateHoverObject();
    const kelFrameHandOver::Video video = mHandOver.TakeVideo();
    // The film's index belongs to the list it was handed over with; in a
    // frame of another list it is no index (the film shows again once the
    // GUI thread has moved it to its place in this one).
    const int videoIndex = video.itemsVersion == mItemsVersion ? video.index : -1;
    if (mVideoDrawer.Update(videoIndex, video.playback))
        ++mVideoGeneration;
    return AdvanceCrossFade(frames);
}

bool kelWallPainter::PaintScene::operator==(const PaintScene& o) const
{
    return pick == o.pick && previousFocus == o.previousFocus && transition == o.transition && hover == o.hover &&
           bars.pressed == o.bars.pressed && bars.playing == o.bars.playing &&
           bars.hideCloseButton == o.bars.hideCloseButton && ready == o.ready && video == o.video &&
           culling == o.culling && dark == o.dark;
}

kelWallPainter::PaintScene kelWallPainter::CurrentPaintScene(const ModeState& state) const
{
    return PaintScene{CurrentPickScene(),
                      mFramePreviousFocus,
                      state.transition,
                      mSharedPick.GetHover(),
                      BarState(),
                      kelMediaInfo::GetReadyGeneration(),
                      mVideoGeneration,
                      mCulling,
                      mHandOver.IsDark()};
}

void kelWallPainter::DrawFrame(const ModeState& state)
{
    if (mHandOver.IsDark()) {
        // Outside the opening hours: a switched-off look even where the
        // display cannot be switched off.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ApplyGLState();
        return;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    switch (state.mode) {
    case WallModeA:
        Projection(mRenderParameter.pScale);
        PaintWallA(GL_RENDER, 1.0f);
        Projection(kOverlayFieldOfView);
        PaintSystemBar(GL_RENDER);
        PaintWallAToolBar();
        break;
    case WallModeB:
        Projection(kOverlayFieldOfView);
        PaintWallB(GL_RENDER, mFrameFocus, 1.0f);
        Projection(kOverlayFieldOfView);
        PaintSystemBar(GL_RENDER);
        PaintWallBToolBar(GL_RENDER, 1.0f);
        break;
    case WallModeA2B:
    case WallModeB2A:
        PaintCrossFadeAB(state.transition);
        break;
    case WallModeB2B:
        PaintCrossFadeBB(state.transition);
        break;
    }
    ReleaseUnusedPictures();
}

// Later layers are mixed over what lies below by a constant share.
void kelWallPainter::BeginConstantAlphaBlend(float alpha)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    glBlendColor(1, 1, 1, alpha);
}

// Both cross-fades end the same way: the focus picture of wall B fades in by
// t over the layer that fades out, under the system bar and the wall-B toolbar.
void kelWallPainter::PaintFadingInWallB(float t, float toolBarX)
{
    Projection(kOverlayFieldOfView);
    BeginConstantAlphaBlend(t);
    PaintWallB(GL_RENDER, mFrameFocus, t);
    glDisable(GL_BLEND);
    Projection(kOverlayFieldOfView);
    PaintSystemBar(GL_RENDER);
    PaintWallBToolBar(GL_RENDER, toolBarX);
}

void kelWallPainter::PaintCrossFadeAB(float t)
{
    Projection(mRenderParameter.pScale);
    BeginConstantAlphaBlend(1 - t);
    PaintWallA(GL_RENDER, 1 - t);
    glDisable(GL_BLEND);
    PaintFadingInWallB(t, t);
}

void kelWallPainter::PaintCrossFadeBB(float t)
{
    Projection(kOverlayFieldOfView);
    BeginConstantAlphaBlend(1 - t);
    PaintWallB(GL_RENDER, mFramePreviousFocus, 1 - t);
    glDisable(GL_BLEND);
    PaintFadingInWallB(t, 1.0f);
}

template <class M> void kelWallPainter::PlaceWallACamera(M& matrix) const
{
    matrix.LoadIdentity();
    matrix.Rotate(mRenderParameter.pRotate, 0, 1, 0);
    matrix.Translate(-mRenderParameter.pX, mRenderParameter.pY, -kWallDistance);
}

// The enlargement both brings a picture towards the viewer and magnifies it.
template <class M> void kelWallPainter::PlaceWallAItem(M& matrix, int index) const
{
    const int column = index / mRows, row = index % mRows;
    const float e = mEnlargement[index];
    matrix.LoadName(ObjectFirstItem + index);
    matrix.Translate(kColumnPitch * float(column), -kRowPitch * float(row), e);
    matrix.Scale(e, e, e);
}

template <class M> void kelWallPainter::PlaceWallB(M& matrix, int index) const
{
    matrix.LoadIdentity();
    matrix.Translate(0, 0, -kWallBDistance);
    matrix.LoadName(ObjectFirstItem + index);
}

template <class M>
void kelWallPainter::PlaceStripSlot(M& matrix, const kelWallLayout& layout, int slot, int item, float centreY) const
{
    const float size = layout.GetStrip().size;
    matrix.LoadName(ObjectFirstItem + item);
    matrix.Translate(layout.GetStripSlotX(slot), centreY, 0);
    matrix.Scale(size, size, 1);
}

void kelWallPainter::SetCulling(bool on)
{
    mCulling = on;
    // What can be pointed at changes with it.
    mPickGeometryValid = false;
    mHoverValid = false;
}

kelWallCulling kelWallPainter::WallACulling() const
{
    const RenderParameter& p = mRenderParameter;
    return kelWallCulling(p.pX, p.pY, p.pRotate, kWallDistance, p.pScale, mAspect);
}

// Wall A is seen through a perspective of pScale degrees.
bool kelWallPainter::IsInView(const kelWallCulling& culling, int index) const
{
    if (!mCulling)
        return true;
    const int column = index / mRows, row = index % mRows;
    return culling.IsVisible(kColumnPitch * float(column), -kRowPitch * float(row), mEnlargement[index]);
}

void kelWallPainter::PaintWallA(unsigned renderMode, float alpha)
{
    kelGLMatrix gl;
    glMatrixMode(GL_MODELVIEW);
    PlaceWallACamera(gl);

    const int hover = mSharedPick.GetHover();
    // The Windows build lets no caption follow a hidden pointer.
    const bool captions = !(kelBuildProfile::Current().captionNeedsCursor && mHideCursor);
    const kelWallCulling culling = WallACulling();
    int drawn = 0;
    for (int i = 0; i < mImageDrawers.size(); ++i) {
        if (i == mFrameFocus)
            continue;
        if (!IsInView(culling, i)) {
            // Its thumbnail is still taken in as it arrives, ready for when it comes into view.
            mImageDrawers[i]->TakeThumbnail();
            continue;
        }
        ++drawn;
        const float e = mEnlargement[i];
        glPushMatrix();
        PlaceWallAItem(gl, i);
        mImageDrawers[i]->DrawImage(renderMode, e > 1.0f, e > 1.0f ? kelImageDrawer::FrameNone
                                                                   : kelImageDrawer::FrameShadow,
                                    1.0f, captions && hover == ObjectFirstItem + i && e == 1.0f,
                                    i % mRows == mRows - 1);
        glPopMatrix();
    }
    mDrawnItemCount = drawn;
    if (!IsItem(mFrameFocus))
        return;
    // Drawn last and opaque: it lies over its neighbours and wins the picking.
    const int f = mFrameFocus;
    const float e = mEnlargement[f];
    glDisable(GL_BLEND);
    if (!IsInView(culling, f)) {
        mImageDrawers[f]->TakeThumbnail();
        return;
    }
    mDrawnItemCount = drawn + 1;
    glPushMatrix();
    PlaceWallAItem(gl, f);
    mImageDrawers[f]->DrawImage(renderMode, e > 1.0f, kelImageDrawer::FrameLight, alpha,
                                captions && hover == ObjectFirstItem + f && e == 1.0f, f % mRows == mRows - 1);
    glPopMatrix();
}

void kelWallPainter::PaintWallB(unsigned renderMode, int index, float alpha)
{
    if (!IsItem(index))
        return;
    kelGLMatrix gl;
    glMatrixMode(GL_MODELVIEW);
    PlaceWallB(gl, index);
    const bool crossFadeAB = mFrameMode == WallModeA2B || mFrameMode == WallModeB2A;
    // A playing video covers its still picture once wall B stands (it starts
    // only after the cross-fade); the mark belongs to the still picture.
    const bool film = renderMode == GL_RENDER && mFrameMode == WallModeB && mVideoDrawer.HasPicture(index);
    mImageDrawers[index]->DrawImage(renderMode, true,
                                    crossFadeAB ? kelImageDrawer::FrameNone : kelImageDrawer::FrameShadow, alpha,
                                    false, false, !film);
    if (film)
        mVideoDrawer.Draw(alpha);
}

// ---------------------------------------------------------------------------
// Bars

kelWallLayout kelWallPainter::Layout(float growth) const
{
    return kelWallLayout(mSharedPick.GetViewWidth(), mSharedPick.GetViewHeight(), growth);
}

kelBarPainter::State kelWallPainter::BarState() const
{
    return kelBarPainter::State{mHandOver.GetPressed(), mHandOver.IsPlaying(), mHideCloseButton};
}

void kelWallPainter::PaintSystemBar(unsigned)
{
    mBarPainter->PaintSystemBar(Layout(), BarState());
}

void kelWallPainter::PaintWallAToolBar()
{
    mBarPainter->PaintWallAToolBar(Layout(), BarState());
}

// x: the toolbar's growth, 1 at rest.
void kelWallPainter::PaintWallBToolBar(unsigned renderMode, float x)
{
    const kelWallLayout layout = Layout(x);
    mBarPainter->PaintWallBToolBar(layout, BarState(), [this, &layout, renderMode](float centreY) {
        kelGLMatrix gl;
        const int count = layout.GetStrip().count;
        for (int k = 0; k < count && mFrameStripFirst + k < mImageDrawers.size(); ++k) {
            const int j = mFrameStripFirst + k;
            glPushMatrix();
            PlaceStripSlot(gl, layout, k, j, centreY);
            mImageDrawers[j]->DrawImage(renderMode, false,
                                        j == mFrameFocus ? kelImageDrawer::FrameHighlight : kelImageDrawer::FrameShadow,
                                        1.0f, false, false);
            glPopMatrix();
        }
    });
}

// ---------------------------------------------------------------------------
// Picking
//
// The scene describes what can be pointed at to a kelPickGeometry with the
// placements it paints with, and a ray through the pointer finds the object:
// the bars first (they always win over the wall below them), then the wall;
// within each, what is drawn last wins. No GL selection pass runs: selection
// mode is emulated in software by the drivers, and under Mesa's llvmpipe its
// immediate-mode passes leak memory on every frame.

bool kelWallPainter::PickScene::operator==(const PickScene& o) const
{
    return camera.pX == o.camera.pX && camera.pY == o.camera.pY && camera.pScale == o.camera.pScale &&
           camera.pRotate == o.camera.pRotate && mode == o.mode && focus == o.focus && stripFirst == o.stripFirst &&
           aspect == o.aspect && std::equal(viewport, viewport + 4, o.viewport) && pictures == o.pictures &&
           enlargements == o.enlargements && itemsVersion == o.itemsVersion;
}

kelWallPainter::PickScene kelWallPainter::CurrentPickScene() const
{
    PickScene scene{mRenderParameter, mFrameMode, mFrameFocus, mFrameStripFirst, mAspect, {0, 0, 0, 0},
                    kelImageDrawer::GetPictureGeneration(), mEnlargementGeneration, PickItemsVersion()};
    glGetIntegerv(GL_VIEWPORT, scene.viewport);
    // Pointers arrive turned back into the upright screen, and are picked there.
    if (mTurn.IsQuarter())
        std::swap(scene.viewport[2], scene.viewport[3]);
    return scene;
}

// Looks again only when the pointer moved or the scene moved under it.
void kelWallPainter::UpdateHoverObject()
{
    const QPoint pointer = mHandOver.GetPointer();
    const PickScene scene = CurrentPickScene();
    if (mHoverValid && pointer == mHoverPointer && scene == mHoverScene)
        return;
    mSharedPick.SetHover(PickObject(pointer), PickItemsVersion());
    mHoverPointer = pointer;
    mHoverScene = scene;
    mHoverValid = true;
    ++mPickCount;
}

int kelWallPainter::PickObject(const QPoint& point)
{
    const PickScene scene = CurrentPickScene();
    if (!mPickGeometryValid || !(scene == mPickGeometryScene)) {
        BuildPickGeometry();
        mPickGeometryScene = scene;
        mPickGeometryValid = true;
        mSharedPick.Publish(mPickGeometry, scene.viewport, scene.itemsVersion);
    }
    return mPickGeometry.Pick(point, scene.viewport[0], scene.viewport[1], scene.viewport[2], scene.viewport[3]);
}

void kelWallPainter::BuildPickGeometry()
{
    const int mode = mFrameMode;
    const bool wallB = mode == WallModeB || mode == WallModeB2B;
    mPickGeometry.Clear();
    mPickGeometry.BeginPass(kOverlayFieldOfView, mAspect);
    const kelWallLayout layout = Layout();
    kelBarPainter::AddSystemBarPickRects(mPickGeometry, layout, mHideCloseButton);
    if (mode == WallModeA)
        kelBarPainter::AddWallAToolBarPickRects(mPickGeometry, layout);
    else if (wallB)
        AddWallBToolBarPickRects(layout);
    // During the A/B cross-fades only wall A is pickable below the system bar.
    if (wallB) {
        mPickGeometry.BeginPass(kOverlayFieldOfView, mAspect);
        AddWallBPickRects(mFrameFocus);
    } else {
        mPickGeometry.BeginPass(mRenderParameter.pScale, mAspect);
        AddWallAPickRects();
    }
}

// The toolbar at rest (x = 1): in the cross-fades it is not pickable.
void kelWallPainter::AddWallBToolBarPickRects(const kelWallLayout& layout)
{
    kelBarPainter::AddWallBToolBarPickRects(mPickGeometry, layout, [this, &layout](float centreY) {
        const int count = layout.GetStrip().count;
        for (int k = 0; k < count && mFrameStripFirst + k < mImageDrawers.size(); ++k) {
            const int j = mFrameStripFirst + k;
            mPickGeometry.PushMatrix();
            PlaceStripSlot(mPickGeometry, layout, k, j, centreY);
            mImageDrawers[j]->AddPickRects(mPickGeometry, false);
            mPickGeometry.PopMatrix();
        }
    });
}

// In drawing order: every item but the focus, then the focus, which lies
// over its neighbours.
void kelWallPainter::AddWallAPickRects()
{
    PlaceWallACamera(mPickGeometry);
    const kelWallCulling culling = WallACulling();
    for (int i = 0; i < mImageDrawers.size(); ++i) {
        if (i == mFrameFocus || !IsInView(culling, i))
            continue;
        mPickGeometry.PushMatrix();
        PlaceWallAItem(mPickGeometry, i);
        mImageDrawers[i]->AddPickRects(mPickGeometry, mEnlargement[i] > 1.0f);
        mPickGeometry.PopMatrix();
    }
    if (!IsItem(mFrameFocus) || !IsInView(culling, mFrameFocus))
        return;
    mPickGeometry.PushMatrix();
    PlaceWallAItem(mPickGeometry, mFrameFocus);
    mImageDrawers[mFrameFocus]->AddPickRects(mPickGeometry, mEnlargement[mFrameFocus] > 1.0f);
    mPickGeometry.PopMatrix();
}

void kelWallPainter::AddWallBPickRects(int index)
{
    if (!IsItem(index))
        return;
    PlaceWallB(mPickGeometry, index);
    mImageDrawers[index]->AddPickRects(mPickGeometry, true);
}

// ---------------------------------------------------------------------------
// Full-resolution pictures

// The pictures this frame is about: the focus, and the picture fading out in
// a step within wall B.
bool kelWallPainter::IsWanted(int index) const
{
    return index == mFrameFocus || (mFrameMode == WallModeB2B && index == mFramePreviousFocus);
}

// After the frame: what no frame uses goes, even for items no frame draws
// (wall B draws only the strip page; a slideshow round would keep every
// evicted texture otherwise). Whatever of an item goes is told to the GUI
// thread, which loads the focus again: the focus ends at full resolution even
// when its texture was let go between its request and its first frame.
void kelWallPainter::ReleaseUnusedPictures()
{
    for (int i = 0; i < mImageDrawers.size(); ++i) {
        kelImageDrawer* drawer = mImageDrawers[i];
        drawer->ReleaseUnused(IsWanted(i));
        if (drawer->TakeDistinctReleased())
            emit OnDistinctReleased(i, mItemsVersion);
    }
}
