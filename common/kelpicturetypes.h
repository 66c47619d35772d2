#ifndef KELPICTURETYPES_H
#define KELPICTURETYPES_H

#include <QString>
#include <QStringList>

// The picture and video types Kelvora takes, by file name: the player's folder
// scan and package items, the composer's file chooser and its export all read
// this one list, so that a file the composer offers is one the player shows. Which
// decoder reads a file is decided by its bytes (kelPictureGuard), never by
// this name; WebP, TIFF, HEIF, AVIF and JPEG XL come from the toolkit's image
// plugins (Debian's qt5-image-formats-plugins and kimageformat-plugins).
//
// Header only, included by its path: the player and the composer share no
// library and no include folder.
namespace kelPictureTypes {

// Lower case, without the dot.
inline QStringList Extensions()
{
    return QStringList{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("bmp"),
                       QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("tif"),  QStringLiteral("tiff"),
                       QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("avif"), QStringLiteral("jxl")};
}

// Videos: shown on the wall by a frame taken from them and played in the
// second layout. Lower case, without the dot.
inline QStringList VideoExtensions()
{
    return QStringList{QStringLiteral("avi"), QStringLiteral("mpg"),  QStringLiteral("mpeg"), QStringLiteral("wmv"),
                       QStringLiteral("rm"),  QStringLiteral("rmvb"), QStringLiteral("vob"),  QStringLiteral("mp4"),
                       QStringLiteral("m4v"), QStringLiteral("mov"),  QStringLiteral("mkv"),  QStringLiteral("webm")};
}

// The last extension of fileName in lower case; empty when it has none.
inline QString LowerExtension(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? fileName.mid(dot + 1).toLower() : QString();
}

inline bool IsPictureName(const QString& fileName)
{
    const QString ext = LowerExtension(fileName);
    return !ext.isEmpty() && Extensions().contains(ext);
}

inline bool IsVideoName(const QString& fileName)
{
    const QString ext = LowerExtension(fileName);
    return !ext.isEmpty() && VideoExtensions().contains(ext);
}

// "*.jpg;*.jpeg;...;*.avi;...": every picture and video type, as the
// composer's filter strings write them.
inline QString Patterns()
{
    QStringList patterns;
    for (const QString& ext : Extensions() + VideoExtensions())
        patterns << QStringLiteral("*.") + ext;
    return patterns.join(QLatin1Char(';'));
}

} // namespace kelPictureTypes

#endif // KELPICTURETYPES_H
