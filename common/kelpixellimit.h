#ifndef KELPIXELLIMIT_H
#define KELPIXELLIMIT_H

#include <QtGlobal>

// Any thread.
//
// The largest picture, in pixels, that either program decodes (a photo, a
// film's frame): a file that claims more is refused before anything of that
// size is allocated. 64 MP takes any camera's photo and an 8K film.
constexpr qint64 kelMaxDecodePixels = qint64(64) * 1024 * 1024;

#endif // KELPIXELLIMIT_H
