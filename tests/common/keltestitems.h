#ifndef KELTESTITEMS_H
#define KELTESTITEMS_H

#include <QString>

class kelMediaInfo;

// A media item read from an item element the way a package file gives it
// (caption texture made, nothing decoded yet). The caller owns it.
kelMediaInfo* NewMediaItem(const QString& fileName, const QString& caption = QString());

#endif // KELTESTITEMS_H
