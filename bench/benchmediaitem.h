#ifndef BENCHMEDIAITEM_H
#define BENCHMEDIAITEM_H

#include <QDomDocument>
#include <QDomElement>

#include "kelmediainfo.h"

// A package item naming fileName, made the way the loader makes it from a
// package file; the caller owns it.
inline kelMediaInfo* NewItem(const QString& fileName)
{
    QDomDocument document;
    QDomElement element = document.createElement("item");
    element.setAttribute("filename", fileName);
    auto* item = new kelMediaInfo;
    item->LoadFromXml(element);
    return item;
}

#endif // BENCHMEDIAITEM_H
