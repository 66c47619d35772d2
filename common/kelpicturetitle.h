#ifndef KELPICTURETITLE_H
#define KELPICTURETITLE_H

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The title that a picture carries in its own metadata, for the caption of a
// picture that was given none (a folder run's items, the composer's new rows).
// The first that holds more than blanks wins: XMP dc:title, IPTC
// Caption-Abstract, IPTC Object Name, EXIF ImageDescription, Windows XPTitle.
//
// Never throws: a file without metadata, of a type the metadata library does
// not know, or with a block it cannot parse gives an empty title; the last
// also leaves a one-line Problem() for the caller's own log. The picture
// itself is untouched, so a broken block costs the caption only.
//
// A HEIF file (HEIC, AVIF), which the metadata library cannot open, has its
// blocks read through the HEIF library (kelHeifMetadata) when the build found
// it; without it such a file gives no title.
//
// Any thread; one object per reading. Built without the metadata library
// every title is empty.
class kelPictureTitle
{
public:
    explicit kelPictureTitle(const QString& fileName);

    // Reads the file; true when it held a title.
    bool Read();

    QString Title() const { return mTitle; }
    // When the picture was taken, read in the same pass: EXIF
    // DateTimeOriginal, else XMP exif:DateTimeOriginal, photoshop:DateCreated
    // or xmp:CreateDate; invalid when none holds a date. The clock time as
    // written, without a zone (cameras rarely store one).
    QDateTime Taken() const { return mTaken; }
    // "2019:05:04 13:02:01" (EXIF) or ISO 8601 (XMP); invalid for anything else.
    static QDateTime ParseDate(const QString& text);
    // Empty unless the file's metadata could not be read.
    QString Problem() const { return mProblem; }

    // What a caption should be when the user wrote none: the title, else the
    // given fallback (each program keeps its own file-name rule).
    static QString CaptionOr(const QString& fileName, const QString& fallback, QString* problem = nullptr);

    // Text decoding shared by the readers and checked on its own: bytes that
    // are valid UTF-8 are read so, anything else as windows-1252.
    static QString FromUtf8OrLatin(const QByteArray& bytes);
    // Little-endian UTF-16 up to the first zero code unit.
    static QString FromUcs2Le(const QByteArray& bytes);
    // Runs of white space become one space; blanks only and camera makers'
    // stock descriptions become empty.
    static QString Clean(const QString& text);

private:
    QString mFileName;
    QString mTitle;
    QDateTime mTaken;
    QString mProblem;
};

#endif // KELPICTURETITLE_H
