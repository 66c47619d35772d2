#ifndef KELTESTPICTURES_H
#define KELTESTPICTURES_H

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures for tests, made in the test itself: every kind of file that the
// loaders meet, including the awkward ones that no image writer produces
// (EXIF orientation, CMYK, 16-bit, grey and palette PNGs with transparency,
// animated GIFs, lying headers).
namespace kelTestPictures {

// A picture whose four quadrants have distinct colours, so that orientation
// and flips can be read back: top-left red, top-right green, bottom-left
// blue, bottom-right white.
QImage Quadrants(const QSize& size);
QColor QuadrantColour(int quadrant); // 0 TL, 1 TR, 2 BL, 3 BR

// A busy, photo-like picture (gradients, shapes and noise) for realistic
// decode work.
QImage PhotoLike(const QSize& size, int seed);

// JPEG bytes of image; with orientation 1..8 an EXIF block with that
// orientation tag is inserted after the start marker.
QByteArray Jpeg(const QImage& image, int quality = 90, int exifOrientation = 0);
QByteArray InsertExifOrientation(const QByteArray& jpeg, int orientation);

// A CMYK (Adobe-style, four components) JPEG of the given size and colour.
QByteArray CmykJpeg(const QSize& size, const QColor& colour);

// PNG files written chunk by chunk.
enum class PngKind { Rgba16, GreyAlpha, PaletteTransparent };
// 16-bit RGBA: opaque red left half, half-transparent blue right half.
// Grey+alpha: grey 128 at alpha 255 left, alpha 0 right.
// Palette: index 0 opaque green (left), index 1 fully transparent (right).
QByteArray Png(PngKind kind, const QSize& size);
// A valid small PNG whose header claims the given size.
QByteArray PngWithClaimedSize(quint32 width, quint32 height);

// Reproducers of pictures that cost far more than their size (found by
// fuzzing the decode path):
// a 20 x 10 red PNG (358 bytes) whose trailing text chunk claims 2,080,374,821
// bytes; the same claim made before the image data;
QByteArray PngWithHugeTrailingText();
QByteArray PngWithHugeTextBeforeData();
// a 106-byte GIF (20 x 10 screen) whose frame claims 55551 x 61183 pixels;
QByteArray GifWithHugeFrame();
// 44 bytes that are no known picture but read as an 8000 x 8000 grey
// picture's header to a decoder that guesses by content.
QByteArray NoPictureBytes();

// A two-frame animated GIF: first frame all red, second all blue.
QByteArray AnimatedGif(const QSize& size);

bool WriteFile(const QString& path, const QByteArray& bytes);

} // namespace kelTestPictures

#endif // KELTESTPICTURES_H
