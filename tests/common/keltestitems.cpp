/*
 * Builds an item element in memory and has a new kelMediaInfo load itself from it, so no package
 * file is needed.
 */
#include "keltestitems.h"

#include <QDomDocument>

#include "kelmediainfo.h"

kelMediaInfo* NewMediaItem(const QString& fileName, const QString& caption)
{
    QDomDocument document;
    QDomElement element = document.createElement("item");
    element.setAttribute("filename", fileName);
    element.setAttribute("caption", caption);
    kelMediaInfo* item = new kelMediaInfo;
    item->LoadFromXml(element);
    return item;
}
