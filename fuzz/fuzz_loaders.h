#ifndef FUZZ_LOADERS_H
#define FUZZ_LOADERS_H

// What the picture and video targets share: a toolkit without a screen, and
// an item taken through both loader threads' work.
#include <QGuiApplication>
#include <QImage>
#include <QSize>
#include <log4cxx/logger.h>

#include "kelmediainfo.h"

inline void FuzzStartGui(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen"); // captions are painted with fonts
    static QGuiApplication app(*argc, *argv);
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
}

// Decoded for a thumbnail and for the display-resolution image, then
// stretched into textures, as both loader threads do it.
inline void FuzzLoadAsTheLoadersDo(kelMediaInfo& item)
{
    item.LoadThumbnailTexture(nullptr);
    item.FreeThumbnailTexture();
    item.LoadDistinctTexture(nullptr);
    QImage image;
    QSize size;
    if (item.GetDistinctTexture(image, size)) {
        // The render thread's upload reads every row.
        static volatile uint sink = 0;
        for (int y = 0; y < image.height(); ++y)
            sink = sink + image.constScanLine(y)[image.bytesPerLine() - 1];
    }
}

#endif // FUZZ_LOADERS_H
