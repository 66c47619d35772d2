#ifndef KELVIDEODRAWER_H
#define KELVIDEODRAWER_H

// Render thread: every member; constructor on any thread, destructor with the
// GL context current.
//
// Puts a playing video's pictures on the screen: each new picture of the
// playback goes into one texture of the playback's fixed frame size with
// glTexSubImage2D (the texture is made once per size, never per frame, and no
// pixel buffer is involved), and Draw lays it over the item's picture box, in
// the place and size the item's picture takes.

#include <GL/glew.h>

#include <QImage>
#include <QSize>
#include <memory>

class kelVideoPlayback;

class kelVideoDrawer
{
public:
    kelVideoDrawer();
    ~kelVideoDrawer();
    kelVideoDrawer(const kelVideoDrawer&) = delete;
    kelVideoDrawer& operator=(const kelVideoDrawer&) = delete;

    // Once per frame: follows the playback of item index (null: none) and
    // uploads its newest picture. True when what Draw shows changed.
    bool Update(int index, const std::shared_ptr<kelVideoPlayback>& playback);
    // Whether a picture of item index is there to draw.
    bool HasPicture(int index) const { return index >= 0 && index == mIndex && mHasPicture; }
    // Draws the picture in the 1.6 x 1.2 picture box around the current
    // modelview origin, fitted as the item's own picture is; alpha: the
    // layer's share in a cross-fade.
    void Draw(float alpha) const;
    // Pictures uploaded so far (for tests and benchmarks).
    int GetUploadCount() const { return mUploads; }
    // The texture's size, empty before the first picture.
    QSize GetTextureSize() const { return mTextureSize; }

private:
    void Upload(const QImage& frame);

    int mIndex;
    std::shared_ptr<kelVideoPlayback> mPlayback;
    GLuint mTexture;
    QSize mTextureSize;
    bool mHasPicture;
    int mUploads;
};

#endif // KELVIDEODRAWER_H
