// The frame taken from a video for the wall: a file named as a video in a
// package, its container title read, its frame decoded for a thumbnail and
// for the display-resolution image, then stretched into textures, as both
// loader threads do it.
#include <QFileInfo>

#include "fuzz_common.h"
#include "fuzz_loaders.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzStartGui(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzWriteInput("film.avi", data, size);
    // From a folder scan, so that the container's title is read too.
    kelMediaInfo item;
    item.LoadFromFileInfo(QFileInfo(path));
    item.LoadTitleCaption();
    FuzzLoadAsTheLoadersDo(item);
    return 0;
}
