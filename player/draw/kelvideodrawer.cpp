/*
 * Turns the newest frame of a playback into a textured quad. Update follows the playback and hands
 * a fresh frame to Upload, which fills the texture and sets mHasPicture; Draw paints nothing until
 * then. The texture outlives a change of playback, so that flag alone tells whether its texels
 * belong to the current item.
 */
#include "kelvideodrawer.h"

#include "kelimagedrawer.h"
#include "kelvideoplayback.h"

kelVideoDrawer::kelVideoDrawer() : mIndex(-1), mTexture(0), mHasPicture(false), mUploads(0)
{
}

kelVideoDrawer::~kelVideoDrawer()
{
    if (mTexture != 0)
        glDeleteTextures(1, &mTexture);
}

bool kelVideoDrawer::Update(int index, const std::shared_ptr<kelVideoPlayback>& playback)
{
    bool changed = false;
    if (playback != mPlayback || index != mIndex) {
        // Another film: the last one's picture must not show for a frame.
        changed = mHasPicture;
        mPlayback = playback;
        mIndex = playback ? index : -1;
        mHasPicture = false;
    }
    if (!mPlayback)
        return changed;
    QImage frame;
    // Without a new frame the last picture stays, and the result is true only if the switch above
    // took a picture away.
    if (!mPlayback->TakeFrame(frame) || frame.isNull())
        return changed;
    Upload(frame);
    return true;
}

// The texture keeps the size of the frames, which a playback never changes:
// each picture only replaces the texels. Rows go in top row first, so t = 0 is
// the picture's top (Draw turns it upright).
void kelVideoDrawer::Upload(const QImage& frame)
{
    const QImage image = frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32
                             ? frame
                             : frame.convertToFormat(QImage::Format_RGB32);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // GL counts the row length in pixels of 4 bytes, so the division lets it step over any padding
    // at the end of a QImage row.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image.bytesPerLine() / 4);
    if (mTexture == 0 || image.size() != mTextureSize) {
        if (mTexture == 0)
            glGenTextures(1, &mTexture);
        glBindTexture(GL_TEXTURE_2D, mTexture);
        // The default minifying filter needs mipmaps; this texture has only level 0 and would be
        // incomplete with it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The null pointer only reserves storage; the texels follow below, for a new and a reused
        // texture alike.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        mTextureSize = image.size();
    } else {
        glBindTexture(GL_TEXTURE_2D, mTexture);
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width(), image.height(), GL_BGRA, GL_UNSIGNED_BYTE,
                    image.constBits());
    // Left set, this row length would skew later uploads in the same context.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    mHasPicture = true;
    ++mUploads;
}

void kelVideoDrawer::Draw(float alpha) const
{
    if (!mHasPicture || mTexture == 0)
        return;
    float w = 0, h = 0;
    // A 1920 x 1080 frame becomes 1.6 x 0.9, with corners at 0.8 and 0.45 from the origin.
    kelImageDrawer::GetRenderSize(mTextureSize, w, h);
    const float x = w / 2, y = h / 2;
    glPushMatrix();
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, mTexture);
    // White leaves the texel colours unchanged. Blending is not set here, so alpha counts only as
    // far as the caller's blend function uses it.
    glColor4f(1, 1, 1, alpha);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1), glVertex3f(-x, -y, 0);
    glTexCoord2f(1, 1), glVertex3f(x, -y, 0);
    glTexCoord2f(1, 0), glVertex3f(x, y, 0);
    glTexCoord2f(0, 0), glVertex3f(-x, y, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}
