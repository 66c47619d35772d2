/*
 * Prepares pictures as texture images on the CPU and uploads them to GL. CreateTexture settles the
 * fitted size and passes it to StretchTexture, which scales, converts and flips; BindTexture later
 * uploads the result. The two stages share no member state, so the caller must carry both the
 * image and the fitted size, because the stretched image has lost the picture's proportions.
 */
#include "kelbasedrawer.h"
#include "kelfitsize.h"
#include "kelrendererchoices.h"

#include <QGLWidget>

kelBaseDrawer::kelBaseDrawer(QGLWidget* widget) : QObject(nullptr), mGLWidget(widget) {}

GLuint kelBaseDrawer::BindTexture(const QImage& image)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
    // Must be set before glTexImage2D: the mipmaps are built when level 0 is specified.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kelRendererChoices::MinFilter());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 image.isNull() ? nullptr : image.constBits());
    return texture;
}

QSize kelBaseDrawer::FitSize(const QSize& imageSize, const QSize& box)
{
    return kelFitSize(imageSize, box);
}

int kelBaseDrawer::RoundUpPowerOfTwo(int value)
{
    // 0 stays 0: (0 - 1) fills every bit and the final + 1 wraps back to 0.
    quint32 v = quint32(value) - 1;
    // The shifts copy the highest set bit into every lower one: 600 gives 599, then 1023, then
    // 1024. Subtracting 1 first keeps 512 at 512.
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return int(v + 1);
}

QSize kelBaseDrawer::TextureSize(const QSize& fittedSize)
{
    return QSize(RoundUpPowerOfTwo(fittedSize.width()), RoundUpPowerOfTwo(fittedSize.height()));
}

QImage kelBaseDrawer::CreateTexture(QImage& image, QSize box, QSize& fittedSize)
{
    if (image.isNull()) {
        // A null picture still yields a usable size, the whole box.
        fittedSize = box;
        return QImage();
    }
    fittedSize = FitSize(image.size(), box);
    return StretchTexture(image, fittedSize);
}

QImage kelBaseDrawer::StretchTexture(const QImage& picture, const QSize& fittedSize)
{
    if (picture.isNull())
        return QImage();
    // A fitted 600 x 450 becomes 1024 x 512.
    const QSize textureSize = TextureSize(fittedSize);
    // Stretched, not padded: the fitted size keeps the aspect for drawing.
    QImage texture = picture.size() == textureSize
                         ? picture
                         : picture.scaled(textureSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    texture = ToARGB32(texture);
    // Bottom row first, so that texture coordinate t = 0 is the picture's bottom.
    return texture.mirrored(false, true);
}

QImage kelBaseDrawer::ToARGB32(const QImage& image)
{
    // Shares the pixels, without a copy.
    if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
