// The picture decode path of the loader threads: a file named as a picture in
// a package, decoded for a thumbnail and for the display-resolution image,
// then stretched into textures, as both loader threads do it.
#include <QDomDocument>

#include "fuzz_common.h"
#include "fuzz_loaders.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzStartGui(argc, argv);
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
    FuzzLoadAsTheLoadersDo(item);
    return 0;
}
