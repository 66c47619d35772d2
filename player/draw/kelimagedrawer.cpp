#include "kelimagedrawer.h"

#include <GL/glu.h>

#include "kelbuildprofile.h"
#include "kelimagedraweragent.h"
#include "kelmediainfo.h"
#include "kelmedialoader.h"
#include "kelpickgeometry.h"
#include "kelrendererchoices.h"
#include "kelrecentdistincttexturelist.h"

kelImageDrawerAgent* kelImageDrawer::mImageDrawerAgent = nullptr;
kelRecentDistinctTextureList* kelImageDrawer::mRecentDistinctTextureList = nullptr;
std::atomic<unsigned> kelImageDrawer::mPictureGeneration{0};

namespace {
const float kBoxWidth = 1.6f;
const float kBoxHeight = 1.2f;
const float kShadowHaloWidth = 0.03f;
const float kRodRadius = 0.007f;
const float kVideoFlagSide = 0.4f;
// Painted frames (about two seconds of a moving wall; a wall at rest paints
// one a second): a picture loaded for the focus is drawn within a frame or
// two of its arrival, which itself makes a frame; one that has waited this
// long was loaded for nothing.
const int kUnusedReadyFrameLimit = 60;

void DeleteTexture(GLuint texture)
{
    if (texture != 0)
        glDeleteTextures(1, &texture);
}
} // namespace

kelImageDrawer::kelImageDrawer(QGLWidget* widget, kelMediaInfo* mediaInfo, int index)
    : kelBaseDrawer(widget), mMediaInfo(mediaInfo), mIndex(index), mThumbnailTexture(0), mThumbnailSize(-1, -1),
      mDistinctTexture(0), mDistinctSize(-1, -1), mTextTexture(0), mTextVersion(0), mDrawnDistinct(false),
      mUnusedReadyFrames(0), mDistinctReleased(false)
{
    // Drawers are built in the GUI thread, so the first one alone creates the agent.
    if (mImageDrawerAgent == nullptr)
        mImageDrawerAgent = new kelImageDrawerAgent(widget);
}

kelImageDrawer::~kelImageDrawer()
{
    DeleteTexture(mTextTexture);
    DeleteTexture(mDistinctTexture.load(std::memory_order_acquire));
    DeleteTexture(mThumbnailTexture);
}

void kelImageDrawer::GetRenderSize(const QSize& size, float& width, float& height)
{
    if (size.width() < 1 || size.height() < 1) {
        width = kBoxWidth;
        height = kBoxHeight;
        return;
    }
    const float w = float(size.width()), h = float(size.height());
    // Compared in double: in float, w / 1.6f exceeds h / 1.2f for many exact
    // 4:3 sizes (200 x 150 among them), which then lose their exact height.
    if (size.width() / 1.6 > size.height() / 1.2) {
        width = kBoxWidth;
        height = kBoxWidth * h / w;
    } else {
        height = kBoxHeight;
        width = kBoxHeight * w / h;
    }
}

void kelImageDrawer::PrepareDistinctTexture()
{
    if (mDistinctTexture.load(std::memory_order_acquire) != 0)
        return;
    if (kelMediaLoader::Instance() == nullptr) {
        KEL_ERROR(QString("No media loader to load the picture of item %1.").arg(mIndex));
        return;
    }
    kelMediaLoader::LoadDistinctImage(mMediaInfo);
}

void kelImageDrawer::ReleaseTextures()
{
    const GLuint distinct = mDistinctTexture.load(std::memory_order_relaxed);
    if (distinct != 0 && mRecentDistinctTextureList != nullptr)
        mRecentDistinctTextureList->Forget(distinct);
    DeleteTexture(distinct);
    mDistinctTexture.store(0, std::memory_order_release);
    DeleteTexture(mThumbnailTexture);
    mThumbnailTexture = 0;
    DeleteTexture(mTextTexture);
    mTextTexture = 0;
    mMediaInfo->FreeThumbnailTexture();
    mMediaInfo->FreeDistinctTexture();
    mMediaInfo->FreeTextTexture();
    ++mPictureGeneration;
}

// Render thread. The distinct texture, uploaded on first use and reported to
// the recent list on every use; 0 when the picture is not ready.
GLuint kelImageDrawer::ChooseDistinctTexture(QSize& size)
{
    GLuint texture = mDistinctTexture.load(std::memory_order_relaxed);
    if (texture == 0) {
        QImage image;
        QSize fitted;
        if (mMediaInfo->GetDistinctTexture(image, fitted)) {
            texture = BindTexture(image);
            mDistinctSize = fitted;
            mDistinctTexture.store(texture, std::memory_order_release);
            mMediaInfo->FreeDistinctTexture();
            mDistinctReleased = false;
            ++mPictureGeneration;
        }
    }
    if (texture == 0)
        return 0;
    mDrawnDistinct = true;
    size = mDistinctSize;
    if (mRecentDistinctTextureList == nullptr)
        mRecentDistinctTextureList = new kelRecentDistinctTextureList();
    mRecentDistinctTextureList->AppendDistinctImageTexture(texture);
    return texture;
}

// Render thread. Only a draw without the distinct picture, or the end of a
// frame that did not draw it, knows the texture is unused, so this is where an
// evicted one is let go.
bool kelImageDrawer::ReleaseEvictedDistinctTexture()
{
    GLuint texture = mDistinctTexture.load(std::memory_order_relaxed);
    if (texture == 0 || mRecentDistinctTextureList == nullptr)
        return false;
    if (!mRecentDistinctTextureList->CanDeleteDistinctImageTexture(texture))
        return false;
    glDeleteTextures(1, &texture);
    mDistinctTexture.store(0, std::memory_order_release);
    mDistinctReleased = true;
    ++mPictureGeneration;
    return true;
}

void kelImageDrawer::ReleaseUnused(bool wanted)
{
    const bool used = mDrawnDistinct;
    mDrawnDistinct = false;
    if (used || wanted) {
        mUnusedReadyFrames = 0;
        return;
    }
    ReleaseEvictedDistinctTexture();
    // A picture that no frame uploads would stay in the item for good.
    QImage image;
    QSize size;
    if (mDistinctTexture.load(std::memory_order_relaxed) != 0 || !mMediaInfo->GetDistinctTexture(image, size)) {
        mUnusedReadyFrames = 0;
        return;
    }
    if (++mUnusedReadyFrames < kUnusedReadyFrameLimit)
        return;
    mMediaInfo->FreeDistinctTexture();
    mUnusedReadyFrames = 0;
    mDistinctReleased = true;
}

bool kelImageDrawer::TakeDistinctReleased()
{
    const bool released = mDistinctReleased;
    mDistinctReleased = false;
    return released;
}

// Render thread: the fitted size DrawImage would draw with now.
QSize kelImageDrawer::PictureSize(bool distinct) const
{
    if (distinct && mDistinctTexture.load(std::memory_order_relaxed) != 0)
        return mDistinctSize;
    if (mThumbnailTexture != 0)
        return mThumbnailSize;
    return QSize(-1, -1);
}

void kelImageDrawer::AddPickRects(kelPickGeometry& geometry, bool distinct) const
{
    float w = 0, h = 0;
    GetRenderSize(PictureSize(distinct), w, h);
    geometry.AddRect(-w / 2, -h / 2, w / 2, h / 2);
    if (mMediaInfo->GetMediaType() == kelMediaInfo::MediaVideo)
        geometry.AddRect(-w / 2, -h / 2, -w / 2 + kVideoFlagSide, -h / 2 + kVideoFlagSide);
}

void kelImageDrawer::TakeThumbnail()
{
    QSize unused(-1, -1);
    ChooseThumbnailTexture(unused);
}

GLuint kelImageDrawer::ChooseThumbnailTexture(QSize& size)
{
    if (mThumbnailTexture == 0) {
        QImage image;
        QSize fitted;
        if (mMediaInfo->GetThumbnailTexture(image, fitted)) {
            mThumbnailTexture = BindTexture(image);
            mThumbnailSize = fitted;
            mMediaInfo->FreeThumbnailTexture();
            ++mPictureGeneration;
        }
    }
    if (mThumbnailTexture != 0)
        size = mThumbnailSize;
    return mThumbnailTexture;
}

void kelImageDrawer::DrawImage(GLenum renderMode, bool distinct, FrameStyle style, float alpha, bool showText,
                               bool showReflection, bool showVideoMark)
{
    QSize size(-1, -1);
    GLuint texture = 0;
    if (distinct)
        texture = ChooseDistinctTexture(size);
    else
        ReleaseEvictedDistinctTexture();
    if (texture == 0)
        texture = ChooseThumbnailTexture(size);

    DrawPicture(texture, size);
    const bool visible = renderMode == GL_RENDER;
    if (visible && showReflection)
        DrawReflection(texture, size);
    if (mMediaInfo->GetMediaType() == kelMediaInfo::MediaVideo && (showVideoMark || !visible))
        DrawVideoFlag(size);
    if (visible)
        DrawFrame(style, texture != 0, size, alpha);
    if (visible && showText)
        DrawCaption();
}

void kelImageDrawer::DrawPicture(GLuint texture, const QSize& size)
{
    if (texture != 0)
        DrawThumbnail(texture, size);
    else
        DrawNullImage();
}

void kelImageDrawer::DrawReflection(GLuint texture, const QSize& size)
{
    glPushMatrix();
    glEnable(GL_FOG);
    const GLfloat fogColor[4] = {0.1f, 0.1f, 0.1f, 0.8f};
    glFogfv(GL_FOG_COLOR, fogColor);
    glColor4f(1, 1, 1, 0.6f);
    // (x, y) -> (x, -1.4 - y): the mirror image hangs below the picture box.
    glTranslatef(0, -1.4f, 0);
    glScalef(1, -1, 1);
    DrawPicture(texture, size);
    glDisable(GL_FOG);
    glPopMatrix();
}

void kelImageDrawer::DrawFrame(FrameStyle style, bool pictureDrawn, const QSize& size, float alpha)
{
    switch (style) {
    case FrameShadow: {
        glPushMatrix();
        glEnable(GL_FOG);
        const GLfloat fogColor[4] = {0.01f, 0.01f, 0.01f, 0.8f};
        glFogfv(GL_FOG_COLOR, fogColor);
        glColor4f(0.1f, 0.1f, 0.1f, alpha);
        DrawHalo(pictureDrawn, size, kShadowHaloWidth);
        glDisable(GL_FOG);
        glPopMatrix();
        break;
    }
    case FrameLight: {
        DrawLightFrame(pictureDrawn, size);
        glPushMatrix();
        glEnable(GL_BLEND);
        glEnable(GL_FOG);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        const GLfloat fogColor[4] = {0.5f, 0.5f, 0.5f, 0.8f};
        glFogfv(GL_FOG_COLOR, fogColor);
        glColor4f(0, 0, 0, alpha);
        DrawHalo(pictureDrawn, size, kelBuildProfile::Current().glowHaloWidth);
        glDisable(GL_FOG);
        glDisable(GL_BLEND);
        glPopMatrix();
        break;
    }
    case FrameHighlight: {
        glPushMatrix();
        glEnable(GL_BLEND);
        glEnable(GL_FOG);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        const GLfloat fogColor[4] = {1, 1, 1, 1};
        glFogfv(GL_FOG_COLOR, fogColor);
        // The glow is pure fog colour; alpha 1 keeps it whatever the caller asked.
        glColor4f(0, 0, 0, 1);
        DrawHalo(pictureDrawn, size, kelBuildProfile::Current().glowHaloWidth);
        glDisable(GL_FOG);
        glDisable(GL_BLEND);
        glPopMatrix();
        break;
    }
    default:
        break;
    }
}

// The caption may be replaced after its first upload (by the picture's own
// title, read in the thumbnail thread): the version is read before the image,
// so a replacement between the two is uploaded again next frame, never lost.
void kelImageDrawer::DrawCaption()
{
    const int version = mMediaInfo->GetTextVersion();
    if (mTextTexture == 0 || version != mTextVersion) {
        QImage image;
        QSize unused(-1, -1);
        if (mMediaInfo->GetTextTexture(image, unused)) {
            DeleteTexture(mTextTexture);
            mTextTexture = BindTexture(image);
            mTextVersion = version;
        }
    }
    if (mTextTexture != 0)
        DrawText(mTextTexture);
}

void kelImageDrawer::DrawThumbnail(GLuint texture, const QSize& size)
{
    float w = 0, h = 0;
    GetRenderSize(size, w, h);
    const float x = w / 2, y = h / 2;

    glPushMatrix();
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Set at every draw (GL skips an unchanged value), so a texture follows
    // the renderer's choice even when it was uploaded before it was made.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kelRendererChoices::MinFilter());
    // Texture images are stored bottom row first, so t = 0 is the picture's
    // bottom. The fog coordinates only matter in the reflection.
    glBegin(GL_QUADS);
    if (kelBuildProfile::Current().twoQuadThumbnail) {
        // Split at two thirds of the height so the mirror image fades faster.
        const float split = h / 6;
        const float t = 2.0f / 3.0f;
        glTexCoord2f(0, 0), glFogCoordf(1), glVertex3f(-x, -y, 0);
        glTexCoord2f(1, 0), glFogCoordf(1), glVertex3f(x, -y, 0);
        glTexCoord2f(1, t), glFogCoordf(2), glVertex3f(x, split, 0);
        glTexCoord2f(0, t), glFogCoordf(2), glVertex3f(-x, split, 0);

        glTexCoord2f(0, t), glFogCoordf(2), glVertex3f(-x, split, 0);
        glTexCoord2f(1, t), glFogCoordf(2), glVertex3f(x, split, 0);
        glTexCoord2f(1, 1), glFogCoordf(4), glVertex3f(x, y, 0);
        glTexCoord2f(0, 1), glFogCoordf(4), glVertex3f(-x, y, 0);
    } else {
        glTexCoord2f(0, 0), glFogCoordf(1), glVertex3f(-x, -y, 0);
        glTexCoord2f(1, 0), glFogCoordf(1), glVertex3f(x, -y, 0);
        glTexCoord2f(1, 1), glFogCoordf(3), glVertex3f(x, y, 0);
        glTexCoord2f(0, 1), glFogCoordf(3), glVertex3f(-x, y, 0);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}

void kelImageDrawer::DrawNullImage()
{
    const float x = kBoxWidth / 2, y = kBoxHeight / 2;
    glPushMatrix();
    glBegin(GL_QUADS);
    if (kelBuildProfile::Current().placeholderLightAtBottom) {
        // Fog coordinates like a picture's, so the mirror image fades the same way.
        glColor4f(0.1f, 0.1f, 0.1f, 1), glFogCoordf(3), glVertex3f(x, y, 0);
        glColor4f(0.1f, 0.1f, 0.1f, 1), glFogCoordf(3), glVertex3f(-x, y, 0);
        glColor4f(0.14f, 0.14f, 0.14f, 1), glFogCoordf(1), glVertex3f(-x, -y, 0);
        glColor4f(0.14f, 0.14f, 0.14f, 1), glFogCoordf(1), glVertex3f(x, -y, 0);
    } else {
        glColor4f(0.16f, 0.16f, 0.16f, 1), glVertex3f(x, y, 0);
        glColor4f(0.16f, 0.16f, 0.16f, 1), glVertex3f(-x, y, 0);
        glColor4f(0.1f, 0.1f, 0.1f, 1), glVertex3f(-x, -y, 0);
        glColor4f(0.1f, 0.1f, 0.1f, 1), glVertex3f(x, -y, 0);
    }
    glEnd();
    glPopMatrix();
}

void kelImageDrawer::DrawHalo(bool useSize, const QSize& size, float width)
{
    float w = kBoxWidth, h = kBoxHeight;
    if (useSize)
        GetRenderSize(size, w, h);
    const float hw = w / 2, hh = h / 2, a = width, d = 0.707f * width;

    auto vertex = [](float x, float y, float fog) {
        glFogCoordf(fog);
        glVertex3f(x, y, 0);
    };

    glPushMatrix();
    glBegin(GL_QUADS);
    // Side strips: fog 2 (mostly fog colour) at the picture, 0 at the rim.
    vertex(hw, hh, 2), vertex(-hw, hh, 2), vertex(-hw, hh + a, 0), vertex(hw, hh + a, 0);
    vertex(hw, -hh - a, 0), vertex(-hw, -hh - a, 0), vertex(-hw, -hh, 2), vertex(hw, -hh, 2);
    vertex(-hw, -hh, 2), vertex(-hw - a, -hh, 0), vertex(-hw - a, hh, 0), vertex(-hw, hh, 2);
    vertex(hw + a, -hh, 0), vertex(hw, -hh, 2), vertex(hw, hh, 2), vertex(hw + a, hh, 0);
    glEnd();

    // Corners, rounded by a diagonal point. The edge flags keep the inner
    // diagonal of each corner off an outline drawing.
    glBegin(GL_QUADS);
    const float corners[4][4][3] = {
        {{hw, hh, 2}, {hw + a, hh, 0}, {hw + d, hh + d, 0}, {hw, hh + a, 0}},
        {{hw, -hh, 2}, {hw, -hh - a, 0}, {hw + d, -hh - d, 0}, {hw + a, -hh, 0}},
        {{-hw, hh, 2}, {-hw, hh + a, 0}, {-hw - d, hh + d, 0}, {-hw - a, hh, 0}},
        {{-hw, -hh, 2}, {-hw - a, -hh, 0}, {-hw - d, -hh - d, 0}, {-hw, -hh - a, 0}},
    };
    for (const auto& corner : corners) {
        glEdgeFlag(GL_TRUE);
        vertex(corner[0][0], corner[0][1], corner[0][2]);
        vertex(corner[1][0], corner[1][1], corner[1][2]);
        vertex(corner[2][0], corner[2][1], corner[2][2]);
        glEdgeFlag(GL_FALSE);
        vertex(corner[3][0], corner[3][1], corner[3][2]);
    }
    glEnd();
    glPopMatrix();
}

void kelImageDrawer::DrawLightFrame(bool useSize, const QSize& size)
{
    float w = kBoxWidth, h = kBoxHeight;
    if (useSize)
        GetRenderSize(size, w, h);

    glPushMatrix();
    const GLfloat ambient[4] = {0.4f, 0.4f, 0.4f, 1};
    const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    const GLfloat specular[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT1, GL_SPECULAR, specular);
    glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 1.0f);

    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT1);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 120);
    glColor4f(1, 1, 1, 1);

    enum Shape { RodAcross, RodDown, Ball };
    struct Element
    {
        GLfloat light[4];
        float x, y;
        Shape shape;
    };
    // Each element has its own light position, given in the picture's own
    // coordinates (set before the element's translation), so every rod and
    // ball catches the light from outside the picture.
    const Element elements[8] = {
        {{0, -10, 5, 1}, w / 2, -h / 2, RodAcross}, // bottom edge
        {{0, 10, 5, 1}, w / 2, h / 2, RodAcross},   // top edge
        {{8, 10, 5, 1}, w / 2, h / 2, Ball},        // top-right corner
        {{-8, -10, 5, 1}, -w / 2, -h / 2, Ball},    // bottom-left corner
        {{8, 0, 5, 1}, w / 2, h / 2, RodDown},      // right edge
        {{-8, 0, 5, 1}, -w / 2, h / 2, RodDown},    // left edge
        {{-8, 5, 5, 1}, -w / 2, h / 2, Ball},       // top-left corner
        {{8, -10, 5, 1}, w / 2, -h / 2, Ball},      // bottom-right corner
    };
    GLUquadric* quad = mImageDrawerAgent->GetQuad();
    const kelRendererChoices::LightFrameDetail detail = kelRendererChoices::LightFrame();
    for (const Element& element : elements) {
        glPushMatrix();
        glLightfv(GL_LIGHT1, GL_POSITION, element.light);
        glTranslatef(element.x, element.y, 0);
        switch (element.shape) {
        case RodAcross:
            // The cylinder runs along +z; turned to -x.
            glRotatef(-90, 0, 1, 0);
            gluCylinder(quad, kRodRadius, kRodRadius, w, detail.rodSlices, detail.rodStacks);
            break;
        case RodDown:
            // Turned to -y.
            glRotatef(90, 1, 0, 0);
            gluCylinder(quad, kRodRadius, kRodRadius, h, detail.rodSlices, detail.rodStacks);
            break;
        case Ball:
            gluSphere(quad, kRodRadius, detail.ballSlices, detail.ballStacks);
            break;
        }
        glPopMatrix();
    }

    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHT1);
    glDisable(GL_LIGHTING);
    glPopMatrix();
}

void kelImageDrawer::DrawVideoFlag(const QSize& size)
{
    float w = 0, h = 0;
    GetRenderSize(size, w, h);
    const float left = -w / 2, bottom = -h / 2;

    glPushMatrix();
    // The mark lies on the picture's plane; the offset pulls it in front.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1, -1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glBindTexture(GL_TEXTURE_2D, mImageDrawerAgent->GetVideoFlagTexture());
    // Additive at 70%: the icon's black adds nothing, its grey brightens.
    glEnable(GL_BLEND);
    glColor4f(0.1f, 0.1f, 0.1f, 0.7f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex3f(left, bottom, 0);
    glTexCoord2f(1, 0), glVertex3f(left + kVideoFlagSide, bottom, 0);
    glTexCoord2f(1, 1), glVertex3f(left + kVideoFlagSide, bottom + kVideoFlagSide, 0);
    glTexCoord2f(0, 1), glVertex3f(left, bottom + kVideoFlagSide, 0);
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPopMatrix();
}

void kelImageDrawer::DrawText(GLuint texture)
{
    glPushMatrix();
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Transparent parts of the caption show this colour: the background grey.
    glColor4f(0.1f, 0.1f, 0.1f, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex3f(-0.8f, -0.8f, 0);
    glTexCoord2f(1, 0), glVertex3f(0.8f, -0.8f, 0);
    glTexCoord2f(1, 1), glVertex3f(0.8f, -0.67f, 0);
    glTexCoord2f(0, 1), glVertex3f(-0.8f, -0.67f, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}
