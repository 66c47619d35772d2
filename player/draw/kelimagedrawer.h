#ifndef KELIMAGEDRAWER_H
#define KELIMAGEDRAWER_H

#include <GL/glew.h>

#include <QSize>
#include <atomic>

#include "kelbasedrawer.h"

class kelMediaInfo;
class kelImageDrawerAgent;
class kelPickGeometry;
class kelRecentDistinctTextureList;

// Draws one wall item around the current modelview origin, in the plane z = 0:
// the picture fitted into the 1.6 x 1.2 picture box (GetRenderSize), or a grey
// placeholder while nothing is loaded, and optionally a fading reflection below
// it, the video mark, one of three frames and the caption band.
//
// Pictures prepared by the loader threads in the item become textures on first
// use and the item's copy is freed at once. The full-resolution (distinct)
// texture is kept until the process-wide recent list has evicted it and the
// item is next drawn without it.
//
// Constructor: GUI thread, no GL. DrawImage and the drawing steps: render
// thread. PrepareDistinctTexture: GUI thread. Destructor: with a GL context
// current (it deletes the textures).
class kelImageDrawer : public kelBaseDrawer
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelImageDrawer)
public:
    enum FrameStyle { FrameNone = 0, FrameShadow = 1, FrameLight = 2, FrameHighlight = 3 };

    // index: the item's place when the wall was built, for the log only (a
    // live folder moves items).
    kelImageDrawer(QGLWidget* widget, kelMediaInfo* mediaInfo, int index);
    ~kelImageDrawer() override;

    // renderMode: GL_RENDER, or GL_SELECT while picking (then only the picture
    // quad and the video mark are drawn). distinct asks for the full-resolution
    // picture, the thumbnail stands in while it is missing. alpha is the frame
    // colour's alpha of FrameShadow and FrameLight. showText and
    // showReflection apply to visible frames only, and so does
    // showVideoMark: false where a playing film is laid over the picture, so
    // that no mark (and none of the still picture under it) covers the film.
    void DrawImage(GLenum renderMode, bool distinct, FrameStyle style, float alpha, bool showText, bool showReflection,
                   bool showVideoMark = true);

    // GUI thread. Asks the media loader for the full-resolution picture unless
    // its texture already exists.
    void PrepareDistinctTexture();
    // Render thread: uploads the thumbnail when one waits, without drawing
    // (for an item out of view, so that its picture is ready when it shows).
    void TakeThumbnail();

    // Render thread: the item left the wall. Deletes its textures and drops
    // the pictures and caption waiting in the item; the drawer is not drawn
    // again (it is deleted with the wall).
    void ReleaseTextures();

    // Render thread. The rectangles that DrawImage(GL_SELECT, distinct, ...)
    // would draw now under the current name: the picture (or the placeholder's
    // box) and, for a video, its mark.
    void AddPickRects(kelPickGeometry& geometry, bool distinct) const;

    // Render thread, once per frame after everything is painted. Lets go what
    // no frame uses: a distinct texture that the recent list has evicted, and a
    // full-resolution picture that has waited unused in the item for a while
    // (a load that finished after its item had lost the focus). Nothing goes
    // while wanted is true or while the frame drew the item at full
    // resolution.
    void ReleaseUnused(bool wanted);
    // Render thread. True, once, when a distinct texture or a loaded
    // full-resolution picture of this item was let go since the last call: a
    // new load is needed before it can be shown at full resolution again.
    bool TakeDistinctReleased();
    // Render thread. Changes whenever any drawer's picture changes size (a
    // texture uploaded or a distinct one let go), so that what depends on the
    // drawn sizes knows when to look again.
    static unsigned GetPictureGeneration() { return mPictureGeneration.load(std::memory_order_relaxed); }

    // Fits a pixel size into the picture box, aspect kept; a side below 1 gives
    // the whole box 1.6 x 1.2.
    static void GetRenderSize(const QSize& size, float& width, float& height);

    // Drawing steps of DrawImage. Render thread.
    void DrawThumbnail(GLuint texture, const QSize& size);
    void DrawNullImage();
    void DrawHalo(bool useSize, const QSize& size, float width);
    void DrawLightFrame(bool useSize, const QSize& size);
    void DrawVideoFlag(const QSize& size);
    void DrawText(GLuint texture);

    int GetIndex() const { return mIndex; }
    kelMediaInfo* GetMediaInfo() const { return mMediaInfo; }
    // Texture names, 0 while none exists. Render thread, except the distinct
    // one, which any thread may read.
    GLuint GetThumbnailTextureName() const { return mThumbnailTexture; }
    GLuint GetDistinctTextureName() const { return mDistinctTexture.load(std::memory_order_acquire); }
    GLuint GetTextTextureName() const { return mTextTexture; }

    // The shared agent (made by the first drawer) and the shared recent list
    // (made by the first distinct draw); nullptr until then.
    static kelImageDrawerAgent* GetImageDrawerAgent() { return mImageDrawerAgent; }
    static kelRecentDistinctTextureList* GetRecentDistinctTextureList() { return mRecentDistinctTextureList; }

private:
    GLuint ChooseDistinctTexture(QSize& size);
    bool ReleaseEvictedDistinctTexture();
    QSize PictureSize(bool distinct) const;
    GLuint ChooseThumbnailTexture(QSize& size);
    void DrawPicture(GLuint texture, const QSize& size);
    void DrawReflection(GLuint texture, const QSize& size);
    void DrawFrame(FrameStyle style, bool pictureDrawn, const QSize& size, float alpha);
    void DrawCaption();

    kelMediaInfo* mMediaInfo;
    int mIndex;
    GLuint mThumbnailTexture;
    QSize mThumbnailSize;
    // Written by the render thread, read by PrepareDistinctTexture in the GUI thread.
    std::atomic<GLuint> mDistinctTexture;
    QSize mDistinctSize;
    GLuint mTextTexture;
    int mTextVersion; // the item's caption version that mTextTexture shows
    // Render thread only.
    bool mDrawnDistinct;    // a distinct draw since the last ReleaseUnused
    int mUnusedReadyFrames; // frames the loaded full-resolution picture has waited unused
    bool mDistinctReleased; // let go since the last TakeDistinctReleased

    static kelImageDrawerAgent* mImageDrawerAgent;
    static kelRecentDistinctTextureList* mRecentDistinctTextureList;
    static std::atomic<unsigned> mPictureGeneration;
};

#endif // KELIMAGEDRAWER_H
