#include <QtTest>

#include "kelbasedrawer.h"
#include "keltestpictures.h"

// Texture images: fitting into the box, power-of-two stretching, format and
// the bottom-row-first order that the upload relies on.
class tst_CreateTexture : public QObject
{
    Q_OBJECT
private slots:
    void sizes_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("fitted");
        QTest::addColumn<QSize>("texture");
        QTest::newRow("4:3 thumbnail") << QSize(1024, 768) << QSize(200, 150) << QSize(200, 150) << QSize(256, 256);
        QTest::newRow("4:3 distinct") << QSize(1024, 768) << QSize(640, 480) << QSize(640, 480) << QSize(1024, 512);
        QTest::newRow("3:2 truncates") << QSize(3000, 2000) << QSize(200, 150) << QSize(200, 133) << QSize(256, 256);
        QTest::newRow("enlarged") << QSize(100, 50) << QSize(200, 150) << QSize(200, 100) << QSize(256, 128);
        QTest::newRow("square, no rescale") << QSize(256, 256) << QSize(200, 150) << QSize(150, 150) << QSize(256, 256);
        QTest::newRow("caption") << QSize(256, 32) << QSize(256, 32) << QSize(256, 32) << QSize(256, 32);
        QTest::newRow("portrait") << QSize(3000, 4000) << QSize(200, 150) << QSize(112, 150) << QSize(128, 256);
        // 64-bit intermediates: 40000 * 150 and 150 * 40000 stay exact.
        QTest::newRow("wide panorama") << QSize(40000, 300) << QSize(640, 480) << QSize(640, 4) << QSize(1024, 4);
    }
    void sizes()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(QSize, fitted);
        QFETCH(QSize, texture);
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QSize fittedOut(-1, -1);
        const QImage result = kelBaseDrawer::CreateTexture(image, box, fittedOut);
        QCOMPARE(fittedOut, fitted);
        QCOMPARE(result.size(), texture);
        QCOMPARE(image.size(), picture); // the picture itself is left alone
    }

    void fitLargeSidesWithoutOverflow()
    {
        // H * w overflows 32 bits here.
        QCOMPARE(kelBaseDrawer::FitSize(QSize(2000000000, 1000000000), QSize(640, 480)), QSize(640, 320));
        QCOMPARE(kelBaseDrawer::FitSize(QSize(0, 50), QSize(200, 150)), QSize(200, 150));
    }

    void roundUp_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("129") << 129 << 256;
        QTest::newRow("256") << 256 << 256;
        QTest::newRow("257") << 257 << 512;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("3") << 3 << 4;
    }
    void roundUp()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        QCOMPARE(kelBaseDrawer::RoundUpPowerOfTwo(value), expected);
    }

    void formats_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("opaque");
        const int premultiplied = QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("indexed") << int(QImage::Format_Indexed8) << premultiplied << true;
        QTest::newRow("grey 8-bit") << int(QImage::Format_Grayscale8) << premultiplied << true;
        QTest::newRow("RGB32, a decoded JPEG") << int(QImage::Format_RGB32) << premultiplied << true;
        QTest::newRow("RGB888") << int(QImage::Format_RGB888) << premultiplied << true;
        QTest::newRow("ARGB32 kept") << int(QImage::Format_ARGB32) << int(QImage::Format_ARGB32) << false;
        QTest::newRow("premultiplied kept") << premultiplied << premultiplied << false;
    }
    void formats()
    {
        QFETCH(int, format);
        QFETCH(int, expected);
        QFETCH(bool, opaque);
        // 300 x 200 in the thumbnail box: rescaled to 256 x 128.
        QImage source(300, 200, QImage::Format_ARGB32);
        source.fill(QColor(200, 100, 50, opaque ? 255 : 128));
        QImage picture = source.convertToFormat(QImage::Format(format));
        QSize fitted;
        const QImage texture = kelBaseDrawer::CreateTexture(picture, QSize(200, 150), fitted);
        QCOMPARE(int(texture.format()), expected);
        QCOMPARE(qAlpha(texture.pixel(10, 10)), opaque ? 255 : 128);
        if (opaque)
            QCOMPARE(QColor(texture.pixel(10, 10)).red(), QColor(picture.pixel(10, 10)).red());

        // The conversion alone, as the button and video-mark uploads use it:
        // same size and pixels, and a format that is kept is not copied.
        const QImage converted = kelBaseDrawer::ToARGB32(picture);
        QCOMPARE(int(converted.format()), expected);
        QCOMPARE(converted.size(), picture.size());
        QCOMPARE(converted.convertToFormat(QImage::Format_ARGB32).pixel(10, 10),
                 picture.convertToFormat(QImage::Format_ARGB32).pixel(10, 10));
        QCOMPARE(converted.cacheKey() == picture.cacheKey(), format == expected);
    }

    void bottomRowFirst()
    {
        // 256 x 256 into the thumbnail box: not rescaled, only converted and flipped.
        QImage picture = kelTestPictures::Quadrants(QSize(256, 256));
        QSize fitted;
        const QImage texture = kelBaseDrawer::CreateTexture(picture, QSize(200, 150), fitted);
        QCOMPARE(texture.size(), QSize(256, 256));
        // First stored row is the picture's bottom: blue at the left, white at the right.
        QCOMPARE(QColor(texture.pixel(0, 0)), kelTestPictures::QuadrantColour(2));
        QCOMPARE(QColor(texture.pixel(255, 0)), kelTestPictures::QuadrantColour(3));
        QCOMPARE(QColor(texture.pixel(0, 255)), kelTestPictures::QuadrantColour(0));
        // Not rescaled: every row is the mirrored picture's row, pixel for pixel.
        const QImage expected = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied).mirrored(false, true);
        QCOMPARE(texture, expected);
    }

    void nearestNeighbourStretch()
    {
        // 2 x 1 (black | white) stretched to 256 x 128 keeps hard halves:
        // a smooth transformation would blend them in the middle.
        QImage picture(2, 1, QImage::Format_RGB32);
        picture.setPixel(0, 0, qRgb(0, 0, 0));
        picture.setPixel(1, 0, qRgb(255, 255, 255));
        QSize fitted;
        const QImage texture = kelBaseDrawer::CreateTexture(picture, QSize(200, 150), fitted);
        QCOMPARE(fitted, QSize(200, 100));
        QCOMPARE(texture.size(), QSize(256, 128));
        QCOMPARE(texture.pixel(127, 64), qRgb(0, 0, 0));
        QCOMPARE(texture.pixel(128, 64), qRgb(255, 255, 255));
    }

    void nullPicture()
    {
        QImage picture;
        QSize fitted(-1, -1);
        QVERIFY(kelBaseDrawer::CreateTexture(picture, QSize(640, 480), fitted).isNull());
        QCOMPARE(fitted, QSize(640, 480));
    }

    void stretchMatchesCreate()
    {
        // The reduced-size path hands in the fitted size of the original.
        QImage picture = kelTestPictures::Quadrants(QSize(900, 500));
        QSize fitted;
        const QImage created = kelBaseDrawer::CreateTexture(picture, QSize(640, 480), fitted);
        QCOMPARE(kelBaseDrawer::StretchTexture(picture, fitted), created);
    }
};

QTEST_GUILESS_MAIN(tst_CreateTexture)
#include "test_createtexture.moc"
