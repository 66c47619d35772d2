// The picture decode path of the loader threads: a file named as a picture in
// a package, decoded for a thumbnail and for the display-resolution image,
// then stretched into textures, as both loader threads do it.
#include <QDomDocument>
#include <QGuiApplication>
#include <QImage>
#include <log4cxx/logger.h>

#include "fuzz_common.h"
#include "kelmediainfo.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen"); // captions are painted with fonts
    static QGuiApplication app(*argc, *argv);
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The name does not decide the format; the bytes do.
    const QString path = FuzzWriteInput("picture.jpg", data, size);
    QDomDocument document;
    QDomElement element = document.createElement("item");
    element.setAttribute("filename", path);
    kelMediaInfo item;
    item.LoadFromXml(element);
    item.LoadThumbnailTexture(nullptr);
    item.FreeThumbnailTexture();
    item.LoadDistinctTexture(nullptr);
    QImage image;
    QSize size2;
    if (item.GetDistinctTexture(image, size2)) {
        // The render thread's upload reads every row.
        static volatile uint sink = 0;
        for (int y = 0; y < image.height(); ++y)
            sink = sink + image.constScanLine(y)[image.bytesPerLine() - 1];
    }
    return 0;
}
