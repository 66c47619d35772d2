#include "kelpicturetitle.h"

#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <QStringList>
#include <QTextCodec>

#ifndef KEL_NO_EXIV2
#include <exiv2/exiv2.hpp>
#include <mutex>
#endif
#ifdef KEL_HAVE_LIBHEIF
#include "kelheifmetadata.h"
#endif

kelPictureTitle::kelPictureTitle(const QString& fileName) : mFileName(fileName) {}

QString kelPictureTitle::CaptionOr(const QString& fileName, const QString& fallback, QString* problem)
{
    kelPictureTitle title(fileName);
    const bool found = title.Read();
    if (problem)
        *problem = title.Problem();
    return found ? title.Title() : fallback;
}

QString kelPictureTitle::FromUtf8OrLatin(const QByteArray& bytes)
{
    QTextCodec::ConverterState state;
    const QString utf8 = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return utf8;
    // Older software wrote the Windows code page, a superset of Latin-1 for
    // every printable character.
    if (QTextCodec* windows = QTextCodec::codecForName("windows-1252"))
        return windows->toUnicode(bytes);
    return QString::fromLatin1(bytes);
}

QString kelPictureTitle::FromUcs2Le(const QByteArray& bytes)
{
    QString text;
    for (int i = 0; i + 1 < bytes.size(); i += 2) {
        const ushort unit = ushort(uchar(bytes[i])) | ushort(uchar(bytes[i + 1])) << 8;
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

QString kelPictureTitle::Clean(const QString& text)
{
    QString clean = text;
    // A string stored with its terminator (or padded with them) ends at the first.
    const int zero = clean.indexOf(QChar(0));
    if (zero >= 0)
        clean.truncate(zero);
    clean = clean.simplified();
    // What cameras write into the description when the photographer wrote
    // nothing: a caption of "OLYMPUS DIGITAL CAMERA" under every picture is
    // worse than the file name.
    static const QStringList stock{
        QStringLiteral("OLYMPUS DIGITAL CAMERA"),     QStringLiteral("SONY DSC"), QStringLiteral("DIGITAL CAMERA"),
        QStringLiteral("KODAK Digital Still Camera"), QStringLiteral("Default"),  QStringLiteral("DCIM")};
    for (const QString& filler : stock)
        if (clean.compare(filler, Qt::CaseInsensitive) == 0)
            return QString();
    return clean;
}

QDateTime kelPictureTitle::ParseDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    QDateTime date = QDateTime::fromString(trimmed.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!date.isValid() && trimmed.size() >= 10) {
        // The zone, when written, is dropped: EXIF dates carry none, and both
        // kinds are compared as the clock showed them.
        QString local = trimmed;
        static const QRegularExpression zone(QStringLiteral("(Z|[+-]\\d\\d:?\\d\\d)$"));
        const QRegularExpressionMatch match = zone.match(local, 10);
        if (match.hasMatch())
            local.truncate(match.capturedStart());
        date = QDateTime::fromString(local, Qt::ISODate);
    }
    if (!date.isValid())
        return QDateTime();
    date.setTimeSpec(Qt::UTC);
    return date;
}

#ifdef KEL_NO_EXIV2

bool kelPictureTitle::Read()
{
    return false;
}

#else

namespace {

// The library's parser set-up is not thread safe, and its own messages would
// go to standard error: both are settled once, by the first reader.
void SetUpLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
        Exiv2::enableBMFF(true);
    });
}

QByteArray Bytes(const Exiv2::Value& value)
{
    QByteArray bytes(int(value.size()), '\0');
    if (!bytes.isEmpty())
        value.copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
    return bytes;
}

// dc:title is a language alternative: the default language, else the first
// the library keeps (it orders them by its own rule, not the file's).
QString XmpTitle(const Exiv2::XmpData& xmp)
{
    const auto it = xmp.findKey(Exiv2::XmpKey("Xmp.dc.title"));
    if (it == xmp.end())
        return QString();
    const Exiv2::Value& value = it->value();
    if (const auto* alternatives = dynamic_cast<const Exiv2::LangAltValue*>(&value)) {
        const auto fallback = alternatives->value_.find("x-default");
        if (fallback != alternatives->value_.end())
            return kelPictureTitle::Clean(QString::fromStdString(fallback->second));
        for (const auto& text : alternatives->value_) {
            const QString clean = kelPictureTitle::Clean(QString::fromStdString(text.second));
            if (!clean.isEmpty())
                return clean;
        }
        return QString();
    }
    return kelPictureTitle::Clean(QString::fromStdString(value.toString()));
}

// IPTC text is UTF-8 when the envelope says so (1:90 holds ESC % G); the many
// files without the marker are read as UTF-8 when their bytes are valid UTF-8
// (what current software writes) and as windows-1252 otherwise (what older
// software wrote). Bytes valid in both are rare outside plain ASCII, where the
// two agree.
QString IptcText(const Exiv2::IptcData& iptc, const char* key)
{
    const auto it = iptc.findKey(Exiv2::IptcKey(key));
    if (it == iptc.end())
        return QString();
    const QByteArray bytes = Bytes(it->value());
    const auto marker = iptc.findKey(Exiv2::IptcKey("Iptc.Envelope.CharacterSet"));
    if (marker != iptc.end() && Bytes(marker->value()) == QByteArray("\x1b%G"))
        return kelPictureTitle::Clean(QString::fromUtf8(bytes));
    return kelPictureTitle::Clean(kelPictureTitle::FromUtf8OrLatin(bytes));
}

// ImageDescription is ASCII by the book; in practice programs write UTF-8
// or their code page into it, so it is read like IPTC without a marker.
QString ExifDescription(const Exiv2::ExifData& exif)
{
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.ImageDescription"));
    if (it == exif.end())
        return QString();
    return kelPictureTitle::Clean(kelPictureTitle::FromUtf8OrLatin(Bytes(it->value())));
}

QString XpTitle(const Exiv2::ExifData& exif)
{
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.XPTitle"));
    if (it == exif.end())
        return QString();
    return kelPictureTitle::Clean(kelPictureTitle::FromUcs2Le(Bytes(it->value())));
}

QString FirstTitle(const Exiv2::XmpData& xmp, const Exiv2::IptcData& iptc, const Exiv2::ExifData& exif)
{
    QString title = XmpTitle(xmp);
    if (title.isEmpty())
        title = IptcText(iptc, "Iptc.Application2.Caption");
    if (title.isEmpty())
        title = IptcText(iptc, "Iptc.Application2.ObjectName");
    if (title.isEmpty())
        title = ExifDescription(exif);
    if (title.isEmpty())
        title = XpTitle(exif);
    return title;
}

QDateTime FirstDate(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp)
{
    const auto original = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
    if (original != exif.end()) {
        const QDateTime date = kelPictureTitle::ParseDate(QString::fromStdString(original->value().toString()));
        if (date.isValid())
            return date;
    }
    for (const char* key : {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"}) {
        const auto it = xmp.findKey(Exiv2::XmpKey(key));
        if (it == xmp.end())
            continue;
        const QDateTime date = kelPictureTitle::ParseDate(QString::fromStdString(it->value().toString()));
        if (date.isValid())
            return date;
    }
    return QDateTime();
}

// A PNG's metadata chunks without its pixel data: the library walks every
// chunk it is given, and the image data of a large PNG is nearly all of the
// file (12-23 ms for 9.5 MB, which a composer adding a folder would feel).
// Empty when the file is no PNG or cannot be read; a chunk that runs past the
// end ends the walk, and what came before it is still read.
QByteArray PngWithoutPixels(const QString& fileName)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Mapped: only the pages of the chunk heads are read, where reads and
    // seeks would cost a few system calls for each of a large PNG's thousand
    // pixel chunks.
    const qint64 size = file.size();
    const uchar* data = size >= 8 ? file.map(0, size) : nullptr;
    if (!data || QByteArray::fromRawData(reinterpret_cast<const char*>(data), 8) != signature)
        return QByteArray();
    QByteArray png = signature;
    qint64 at = 8;
    while (size - at >= 12) {
        const qint64 length = qFromBigEndian<quint32>(data + at);
        const QByteArray type = QByteArray(reinterpret_cast<const char*>(data + at + 4), 4);
        if (length > size - at - 12)
            break;
        if (type != "IDAT")
            png.append(reinterpret_cast<const char*>(data + at), int(length + 12));
        if (type == "IEND")
            return png;
        at += length + 12;
    }
    // Cut short: closed as a whole file would be, so the library reads what is there.
    return png + end;
}

// png receives a PNG's metadata chunks, which the image reads in place: the
// caller keeps them for as long as it reads the image.
Exiv2::Image::AutoPtr Open(const QString& fileName, QByteArray& png, QString& problem)
{
    try {
        png = PngWithoutPixels(fileName);
        if (!png.isEmpty())
            return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(png.constData()), long(png.size()));
        // Through a plain file reader: the library's own opening would take a
        // name that starts like "http://" for an address to fetch.
        Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(QFile::encodeName(fileName).toStdString()));
        return Exiv2::ImageFactory::open(std::move(io));
    } catch (const Exiv2::AnyError& error) {
        if (error.code() == Exiv2::kerDataSourceOpenFailed || error.code() == Exiv2::kerFileOpenFailed)
            problem = QString::fromStdString(error.what());
    } catch (const std::exception& error) {
        problem = QString::fromLocal8Bit(error.what());
    }
    return Exiv2::Image::AutoPtr();
}

// Runs one reading; whatever the library throws becomes the problem.
template <typename Step> void Guarded(QString& problem, Step step)
{
    try {
        step();
    } catch (const std::exception& error) {
        problem = QString::fromLocal8Bit(error.what());
    } catch (...) {
        problem = QStringLiteral("unknown failure");
    }
}

} // namespace

bool kelPictureTitle::Read()
{
    mTitle.clear();
    mTaken = QDateTime();
    mProblem.clear();
    SetUpLibrary();
#ifdef KEL_HAVE_LIBHEIF
    // The metadata library does not open HEIF (nor AVIF, its sibling): its
    // blocks come from the HEIF library and are read by the same rules.
    if (kelHeifMetadata::IsHeif(mFileName)) {
        // A block that could not be taken is named; what the others hold still counts.
        const kelHeifMetadata blocks = kelHeifMetadata::Read(mFileName);
        mProblem = blocks.Problem;
        Guarded(mProblem, [&]() {
            Exiv2::XmpData xmp;
            Exiv2::ExifData exif;
            if (!blocks.Xmp.isEmpty() && Exiv2::XmpParser::decode(xmp, blocks.Xmp.toStdString()) != 0)
                mProblem = QStringLiteral("The XMP packet does not parse");
            if (!blocks.Exif.isEmpty())
                Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(blocks.Exif.constData()),
                                          uint32_t(blocks.Exif.size()));
            mTitle = FirstTitle(xmp, Exiv2::IptcData(), exif);
            mTaken = FirstDate(exif, xmp);
        });
        return !mTitle.isEmpty();
    }
#endif
    QByteArray png;
    Exiv2::Image::AutoPtr image = Open(mFileName, png, mProblem);
    if (!image.get())
        return false;
    Guarded(mProblem, [&]() {
        image->readMetadata();
        mTitle = FirstTitle(image->xmpData(), image->iptcData(), image->exifData());
        mTaken = FirstDate(image->exifData(), image->xmpData());
    });
    return !mTitle.isEmpty();
}

#endif
