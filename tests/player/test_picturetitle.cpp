/*
 * Writes small pictures with chosen metadata into a temporary directory and checks what
 * kelPictureTitle makes of them. A row's Fields go through kelTestMetadata into a file, or for
 * HEIF into raw blocks that the encoder packs in; the test then opens the path with a new reader,
 * calls Read() and compares Title() and Problem(). The broken cases rearrange, cut or overwrite
 * good bytes first. Several tests then open the same file with kelPictureReader, because metadata,
 * good or bad, must not cost the picture. The rows share the directory and reuse file names, so
 * each test writes its file before reading it.
 */
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "kelpicturereader.h"
#include "kelpicturetitle.h"
#include "keltestheif.h"
#include "keltestmain.h"
#include "keltestmetadata.h"
#include "keltestpictures.h"

// A picture's own title, read from the metadata places and encodings that
// real files use, in its order of preference, and what a broken block does.

using Fields = kelTestMetadata::Fields;
using Broken = kelTestMetadata::Broken;
// QFETCH and addColumn carry values through Qt's meta-type system, which needs this declaration
// for a custom type. The macro specialises a Qt template, so it has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(kelTestMetadata::Fields)
Q_DECLARE_METATYPE(kelTestMetadata::Broken)

namespace {

using kelTestMetadata::Exif;
using kelTestMetadata::Iptc;
using kelTestMetadata::Xmp;
using kelTestMetadata::XpTitle;

// Fills all five title places with different texts, so the text that comes back tells which place
// was read. title_data() empties them one after the other to walk down the order of preference.
Fields Everything()
{
    Fields f = Iptc("IPTC caption", "IPTC name", true);
    f.xmpTitles = {{"x-default", "XMP title"}};
    f.exifDescription = "EXIF description";
    f.xpTitle = "XP title";
    // The XP title has a flag of its own beside its text; title() looks at the flag, not at the
    // text, when it decides whether there is metadata to write.
    f.hasXpTitle = true;
    return f;
}

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A PNG's chunks, each whole (length, type, body, CRC), in file order.
QList<QByteArray> PngChunks(const QByteArray& png)
{
    QList<QByteArray> chunks;
    // The walk starts behind the 8-byte signature. A chunk is its body plus 12 bytes (length 4,
    // type 4, CRC 4), so the 13-byte IHDR body takes 25 bytes and moves at from 8 to 33. The loop
    // condition makes sure that the length field can be read. The input is a whole PNG that the
    // test has just written.
    for (int at = 8; at + 12 <= png.size();) {
        const int length = int(qFromBigEndian<quint32>(png.constData() + at));
        chunks << png.mid(at, length + 12);
        at += length + 12;
    }
    return chunks;
}

// The chunks of a PNG put together in another order or shape: the
// metadata chunks moved behind the pixels, the file cut inside its pixels,
// or a chunk that claims more bytes than the file holds.
enum class PngShape { MetadataAfterPixels, CutInsidePixels, OverlongChunk };

// Sorts the chunks into header, metadata, pixels and end, keeping the file order within each
// group, and joins the groups as the shape asks. Whatever is not IHDR, IDAT or IEND counts as
// metadata.
QByteArray Reshaped(const QByteArray& png, PngShape shape)
{
    QByteArray head = png.left(8), metadata, pixels, end;
    for (const QByteArray& chunk : PngChunks(png)) {
        const QByteArray type = chunk.mid(4, 4);
        if (type == "IHDR")
            head += chunk;
        else if (type == "IDAT")
            pixels += chunk;
        else if (type == "IEND")
            end = chunk;
        else
            metadata += chunk;
    }
    switch (shape) {
    case PngShape::MetadataAfterPixels:
        return head + pixels + metadata + end;
    case PngShape::CutInsidePixels:
        // The pixels are halved after their chunks were joined, and no end chunk follows, so the
        // file simply stops. The metadata stays whole in front of the cut.
        return head + metadata + pixels.left(pixels.size() / 2);
    case PngShape::OverlongChunk:
        // The length 0x7ffffff0 is 2147483632, large but still positive as a signed 32-bit number.
        // The real pixel chunks follow as the start of that claimed body, and the file ends long
        // before it is filled.
        return head + metadata + QByteArray("\x7f\xff\xff\xf0IDAT", 8) + pixels;
    }
    // Not reached for the three shapes; it gives the function a return value on the path after the
    // switch.
    return png;
}

} // namespace

// Declared here because the enum must be known first and the macro must stand outside the
// namespace that holds it.
Q_DECLARE_METATYPE(PngShape)

class tst_PictureTitle : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    // Returns the full path, or an empty string if the write failed. The directory lives as long
    // as the test object, so the file is still there for readers opened later in the test.
    QString WritePicture(const QString& name, const QByteArray& bytes)
    {
        const QString path = mDir.filePath(name);
        if (!kelTestPictures::WriteFile(path, bytes))
            return QString();
        return path;
    }

    // Gives the 64 x 48 test picture without any title. Types other than "jpg" are passed to
    // QImage::save() as the format name, so they must be names that Qt can write.
    static QByteArray PictureBytes(const QString& type)
    {
        const QImage picture = kelTestPictures::Quadrants(QSize(64, 48));
        if (type == "jpg")
            return kelTestPictures::Jpeg(picture);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, type.toLatin1().constData());
        return bytes;
    }

private slots:
    // Qt Test runs init() before every data row, and a failure here keeps that row's test from
    // running, so no row works on a missing directory.
    void init() { QVERIFY(mDir.isValid()); }

    // An empty title in the last column means that no title is expected; title() derives from it
    // both the result of Read() and the use of the fallback caption.
    void title_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("title");

        // Each place alone, in each of its encodings.
        QTest::newRow("XMP, default language among others")
            << "jpg" << Xmp({{"de-DE", "Strand am Morgen"}, {"x-default", "Beach at dawn"}}) << "Beach at dawn";
        // Without an x-default entry the single title in another language is taken, rather than
        // none.
        QTest::newRow("XMP, one other language only")
            << "jpg" << Xmp({{"fr-FR", U("Plage à l'aube")}}) << U("Plage à l'aube");
        QTest::newRow("XMP, non-Latin") << "jpg" << Xmp({{"x-default", U("Ωμέγα 海滩")}}) << U("Ωμέγα 海滩");
        QTest::newRow("XMP in a PNG") << "png" << Xmp({{"x-default", "Quadrants"}}) << "Quadrants";
        QTest::newRow("IPTC caption, UTF-8 marker")
            << "jpg" << Iptc(U("Café in Zürich ✓").toUtf8(), QByteArray(), true) << U("Café in Zürich ✓");
        // The encoding has to be told from the bytes here: they are valid UTF-8, so they are read
        // as such.
        QTest::newRow("IPTC caption, UTF-8 without marker")
            << "jpg" << Iptc(U("Café in Zürich ✓").toUtf8(), QByteArray(), false) << U("Café in Zürich ✓");
        // The byte E9 followed by a blank is not valid UTF-8, so the text falls back to a
        // single-byte encoding. In the literal, the hex escapes end by themselves because a blank
        // and an "r" are not hex digits.
        QTest::newRow("IPTC caption, Latin-1 without marker")
            << "jpg" << Iptc("Caf\xe9 in Z\xfcrich", QByteArray(), false) << U("Café in Zürich");
        QTest::newRow("IPTC object name only") << "jpg" << Iptc(QByteArray(), "Old town", false) << "Old town";
        QTest::newRow("EXIF description, ASCII") << "jpg" << Exif("Harbour at night") << "Harbour at night";
        QTest::newRow("EXIF description, Latin-1") << "jpg" << Exif("Fj\xf8rd") << U("Fjørd");
        QTest::newRow("EXIF description, UTF-8") << "jpg" << Exif(U("Fjørd ✓").toUtf8()) << U("Fjørd ✓");
        QTest::newRow("XP title, non-Latin") << "jpg" << XpTitle(U("東京タワー")) << U("東京タワー");
        QTest::newRow("XP title, Cyrillic") << "jpg" << XpTitle(U("Москва")) << U("Москва");

        // The order between places.
        QTest::newRow("XMP before everything") << "jpg" << Everything() << "XMP title";
        Fields f = Everything();
        // From here on each row drops the place that won the row before, so the next in line must
        // win. A row stores its own copy of f, which may therefore change afterwards. The IPTC and
        // EXIF texts are set to a null array, not just an empty one, because title() tests them
        // with isNull().
        f.xmpTitles.clear();
        QTest::newRow("IPTC caption before object name and EXIF") << "jpg" << f << "IPTC caption";
        f.iptcCaption = QByteArray();
        QTest::newRow("IPTC object name before EXIF") << "jpg" << f << "IPTC name";
        f.iptcObjectName = QByteArray();
        f.iptcUtf8Marker = false;
        QTest::newRow("EXIF description before XP title") << "jpg" << f << "EXIF description";
        f.exifDescription = QByteArray();
        QTest::newRow("XP title last") << "jpg" << f << "XP title";

        // Blanks and camera makers' stock texts do not count, and the next place is used.
        f = Exif("                               ");
        // A blank text in a better place must not hide a real one further down: the description
        // above holds blanks alone, so this title is expected.
        f.xpTitle = "Behind the blanks";
        f.hasXpTitle = true;
        QTest::newRow("blank EXIF description skipped") << "jpg" << f << "Behind the blanks";
        f = Xmp({{"x-default", "   "}});
        f.iptcCaption = "After a blank XMP title";
        QTest::newRow("blank XMP title skipped") << "jpg" << f << "After a blank XMP title";
        // No other place is filled, so skipping the stock text leaves no title at all. The blanks
        // behind it must not keep it from being recognised.
        QTest::newRow("camera's stock description") << "jpg" << Exif("OLYMPUS DIGITAL CAMERA         ") << "";
        // Blanks at both ends go, and each run of white space inside, line breaks and tabs
        // included, becomes one blank.
        QTest::newRow("white space inside collapsed")
            << "jpg" << Xmp({{"x-default", "  Two\n lines\tand  gaps "}}) << "Two lines and gaps";

        // Nothing to find.
        QTest::newRow("no metadata, JPEG") << "jpg" << Fields() << "";
        QTest::newRow("no metadata, PNG") << "png" << Fields() << "";
    }
    void title()
    {
        QFETCH(QString, type);
        QFETCH(Fields, fields);
        QFETCH(QString, title);
        const QString path = WritePicture("picture." + type, PictureBytes(type));
        QVERIFY(!path.isEmpty());
        QString error;
        // Rows without any field skip the metadata writer, so their file stays just as the image
        // encoder made it.
        if (!fields.xmpTitles.isEmpty() || !fields.iptcCaption.isNull() || !fields.iptcObjectName.isNull() ||
            !fields.exifDescription.isNull() || fields.hasXpTitle)
            QVERIFY2(kelTestMetadata::Write(path, fields, &error), qPrintable(error));

        kelPictureTitle reader(path);
        QCOMPARE(reader.Read(), !title.isEmpty());
        QCOMPARE(reader.Title(), title);
        // A picture without a title is a normal case: Read() returns false, but Problem() stays
        // empty.
        QCOMPARE(reader.Problem(), QString());
        QCOMPARE(kelPictureTitle::CaptionOr(path, "fallback"), title.isEmpty() ? QString("fallback") : title);
        // The picture itself still reads.
        kelPictureReader picture(path);
        QVERIFY(picture.Read(QSize(200, 150)));
    }

    // HEIF pictures (a phone's HEIC, AVIF) keep their metadata in blocks of
    // their container, which the HEIF library hands over; they are read by
    // the same rules as a JPEG's. HEIC is written by the HEIF library,
    // AVIF by avifenc: two writers of their own.
    void heifTitle_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QDateTime>("taken");

        const QDateTime noDate;
        Fields dated = Xmp({{"x-default", "Harbour, evening"}});
        dated.exifDateTaken = "2023:07:14 19:42:05";
        // EXIF's date text names no time zone, and the reader is expected to give it as UTC.
        // QDateTime compares moments, so a result in local time would fail wherever the local zone
        // differs from UTC.
        const QDateTime july(QDate(2023, 7, 14), QTime(19, 42, 5), Qt::UTC);
        // Both blocks are present here with different texts, which shows that XMP goes before EXIF
        // in a HEIF container too.
        Fields both = Exif("EXIF description");
        both.xmpTitles = {{"x-default", "XMP title"}};
        for (const char* type : {"heic", "avif"}) {
            const QString t = QString::fromLatin1(type);
            QTest::newRow(qPrintable(t + ": XMP title, date taken")) << t << dated << "Harbour, evening" << july;
            QTest::newRow(qPrintable(t + ": XMP title, non-Latin"))
                << t << Xmp({{"de-DE", "Hafen"}, {"x-default", U("港口の夕暮れ")}}) << U("港口の夕暮れ") << noDate;
            QTest::newRow(qPrintable(t + ": EXIF description")) << t << Exif("Pier at noon") << "Pier at noon" << noDate;
            QTest::newRow(qPrintable(t + ": XMP before EXIF")) << t << both << "XMP title" << noDate;
            QTest::newRow(qPrintable(t + ": no metadata")) << t << Fields() << "" << noDate;
        }
        QTest::newRow("heic: XP title") << "heic" << XpTitle(U("Москва")) << U("Москва") << noDate;
    }
    void heifTitle()
    {
        QFETCH(QString, type);
        QFETCH(Fields, fields);
        QFETCH(QString, title);
        QFETCH(QDateTime, taken);
#ifndef KEL_HAVE_LIBHEIF
        // QSKIP leaves the function for this row, yet the code below is still compiled, so it has
        // to build without libheif as well.
        QSKIP("built without libheif: HEIF titles are not read");
#endif
        QByteArray xmp, exif;
        QString error;
        // Unlike title(), which writes into a finished file, this needs the bare XMP and EXIF
        // blocks, because the encoders put them in while they build the container.
        QVERIFY2(kelTestMetadata::Blocks(fields, &xmp, &exif, &error), qPrintable(error));
        const QImage image = kelTestPictures::Quadrants(QSize(64, 48));
        const QByteArray bytes =
            type == "heic" ? kelTestHeif::Heic(image, xmp, exif, &error) : kelTestHeif::Avif(image, xmp, exif, &error);
        QVERIFY2(!bytes.isEmpty(), qPrintable(error));
        // The blank and the non-ASCII letter in the name check that such a path reaches the file
        // intact.
        const QString path = WritePicture(U("phone picture ü.") + type, bytes);

        kelPictureTitle reader(path);
        QCOMPARE(reader.Read(), !title.isEmpty());
        QCOMPARE(reader.Problem(), QString());
        QCOMPARE(reader.Title(), title);
        QCOMPARE(reader.Taken(), taken);
        QCOMPARE(kelPictureTitle::CaptionOr(path, "fallback"), title.isEmpty() ? QString("fallback") : title);
        kelPictureReader picture(path);
        QVERIFY2(picture.Read(QSize(200, 150)), qPrintable(picture.Error()));
    }

    // A HEIF file cut short or with garbage after its file-type box gives no
    // title and says why; it neither throws nor hangs.
    void brokenHeif_data()
    {
        QTest::addColumn<int>("keep"); // bytes of the good file kept; -1: the type box, then garbage
        QTest::newRow("cut after the file type") << 32;
        // -2 stands for half of the good file, whose size is known only once it is encoded; a
        // positive number is a count of bytes to keep.
        QTest::newRow("cut in the middle") << -2;
        QTest::newRow("file type, then garbage") << -1;
    }
    void brokenHeif()
    {
        QFETCH(int, keep);
#ifndef KEL_HAVE_LIBHEIF
        QSKIP("built without libheif: HEIF titles are not read");
#endif
        QByteArray xmp, exif;
        QVERIFY(kelTestMetadata::Blocks(Xmp({{"x-default", "Lost"}}), &xmp, &exif));
        QString error;
        const QByteArray good = kelTestHeif::Heic(kelTestPictures::Quadrants(QSize(64, 48)), xmp, exif, &error);
        QVERIFY2(!good.isEmpty(), qPrintable(error));
        // A HEIF file begins with its file-type box, whose first four bytes are the box size,
        // big-endian and counting themselves. The bytes 00 00 00 18 would mean that the first 24
        // bytes are the whole box.
        const int typeBox = int(qFromBigEndian<quint32>(good.constData()));
        // Behind the intact type box, the garbage reads as a box of 0xA5A5A5A5 = 2779096485 bytes,
        // while 4000 are there.
        const QByteArray bytes = keep == -1   ? good.left(typeBox) + QByteArray(4000, '\xa5')
                                 : keep == -2 ? good.left(good.size() / 2)
                                              : good.left(keep);
        const QString path = WritePicture("broken.heic", bytes);
        kelPictureTitle reader(path);
        QVERIFY(!reader.Read());
        QCOMPARE(reader.Title(), QString());
        // Damage must be reported, in contrast to a good file that merely has no title.
        QVERIFY(!reader.Problem().isEmpty());
    }

    // A broken block costs the title at most, never the picture, and reading
    // it neither throws nor hangs.
    void brokenMetadata_data()
    {
        QTest::addColumn<Broken>("kind");
        QTest::newRow("EXIF with a garbage header") << Broken::ExifHeader;
        QTest::newRow("EXIF directory outside its block") << Broken::ExifDirectory;
        QTest::newRow("XMP packet that is not XML") << Broken::XmpPacket;
    }
    void brokenMetadata()
    {
        QFETCH(Broken, kind);
        const QByteArray jpeg = kelTestPictures::Jpeg(kelTestPictures::Quadrants(QSize(64, 48)));
        const QString path = WritePicture("broken.jpg", kelTestMetadata::BrokenJpeg(jpeg, kind));
        kelPictureTitle reader(path);
        QVERIFY(!reader.Read());
        QCOMPARE(reader.Title(), QString());
        QCOMPARE(kelPictureTitle::CaptionOr(path, "broken"), QString("broken"));
        kelPictureReader picture(path);
        QVERIFY2(picture.Read(QSize(200, 150)), qPrintable(picture.Error()));
        // The full size must still be found, so the broken block has not disturbed the reading of
        // the JPEG's own segments.
        QCOMPARE(picture.UprightSize(), QSize(64, 48));
    }

    // PNG titles are read from the metadata chunks alone, wherever they lie,
    // also when the pixel data is cut off or claims more than the file holds.
    void pngChunks_data()
    {
        QTest::addColumn<PngShape>("shape");
        QTest::newRow("title behind the pixels") << PngShape::MetadataAfterPixels;
        QTest::newRow("pixels cut off") << PngShape::CutInsidePixels;
        QTest::newRow("pixel chunk longer than the file") << PngShape::OverlongChunk;
    }
    void pngChunks()
    {
        QFETCH(PngShape, shape);
        const QString path = WritePicture("titled.png", PictureBytes("png"));
        // The title is written while the PNG is still whole; only then are its bytes read back and
        // reshaped into a second file.
        QVERIFY(kelTestMetadata::Write(path, Xmp({{"x-default", "PNG title"}})));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray png = file.readAll();
        file.close();
        const QString reshaped = WritePicture("reshaped.png", Reshaped(png, shape));
        kelPictureTitle reader(reshaped);
        // Read() must succeed although two of the shapes are damaged. The picture itself is not
        // decoded here, since its pixels may be cut.
        QVERIFY2(reader.Read(), qPrintable(reader.Problem()));
        QCOMPARE(reader.Title(), QString("PNG title"));
    }

    // Files that are no picture the library knows, or no file at all.
    void notAPicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Tells whether Problem() must say something. Bytes of no known format are no problem, but
        // the three-byte row is recognised as a JPEG and then breaks off, which is one.
        QTest::addColumn<bool>("problem");
        QTest::newRow("text") << QByteArray("just some words\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("JPEG start only") << QByteArray("\xff\xd8\xff", 3) << true;
    }
    void notAPicture()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, problem);
        const QString path = WritePicture("odd.jpg", bytes);
        kelPictureTitle reader(path);
        QVERIFY(!reader.Read());
        QCOMPARE(reader.Title(), QString());
        // The two sides must differ: with problem false the text has to be empty (true != false),
        // with problem true it has to be filled (false != true).
        QVERIFY2(reader.Problem().isEmpty() != problem, qPrintable(reader.Problem()));
        kelPictureTitle missing(mDir.filePath("no such file.jpg"));
        QVERIFY(!missing.Read());
        // A file that cannot be opened is reported, unlike one that opens but is no picture.
        QVERIFY(!missing.Problem().isEmpty());
    }

    // A name that looks like an address is read as a file, never fetched.
    void addressLikeName()
    {
        // The parts of the address become real directories, one of them named "http:", so the file
        // can lie at a path that contains the address.
        QDir().mkpath(mDir.filePath("http:/example.invalid"));
        const QString path = WritePicture("http:/example.invalid/a.jpg", PictureBytes("jpg"));
        QVERIFY(!path.isEmpty());
        Fields f = Xmp({{"x-default", "Local file"}});
        QVERIFY(kelTestMetadata::Write(path, f));
        // Making the path relative and putting the directory in front again gives a full path with
        // the address inside it. Getting the XMP title instead of the fallback "name" proves that
        // the local file was read.
        QCOMPARE(
            kelPictureTitle::CaptionOr(QDir(mDir.path()).relativeFilePath(path).prepend(mDir.path() + "/"), "name"),
            QString("Local file"));
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("plain") << "plain";
        QTest::newRow("UTF-8") << U("Ünïcødé ✓").toUtf8() << U("Ünïcødé ✓");
        // The literal is split because a hex escape takes in all hex digits that follow: "b" and
        // "e" would otherwise become part of it.
        QTest::newRow("Latin-1") << QByteArray("\xdc"
                                               "ber")
                                 << U("Über");
        // 0x93 and 0x94 are curly quotes in windows-1252 but control characters in strict Latin-1,
        // so the fallback has to be windows-1252.
        QTest::newRow("windows-1252 quotes") << QByteArray("\x93quoted\x94") << U("“quoted”");
        // C3 opens a two-byte UTF-8 sequence whose second byte is missing. The text is then read
        // byte by byte, and C3 becomes "Ã" instead of being dropped or replaced.
        QTest::newRow("cut-off UTF-8 read as Latin-1") << QByteArray("a\xc3") << U("aÃ");
    }
    void decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(kelPictureTitle::FromUtf8OrLatin(bytes), text);
    }

    void ucs2()
    {
        // The first zero unit ends the text, so the "C" behind it is ignored. The sizes are given
        // because the literals contain zero bytes.
        QCOMPARE(kelPictureTitle::FromUcs2Le(QByteArray("A\0B\0\0\0C\0", 8)), QString("AB"));
        // An odd byte at the end is half a unit and is left out.
        QCOMPARE(kelPictureTitle::FromUcs2Le(QByteArray("A\0B", 3)), QString("A"));
        QCOMPARE(kelPictureTitle::FromUcs2Le(QByteArray()), QString());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it, under the name that matches the file.
KEL_TEST_OFFSCREEN_MAIN(tst_PictureTitle)
#include "test_picturetitle.moc"
