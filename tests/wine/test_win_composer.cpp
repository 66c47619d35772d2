#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QtTest>
#include <cmath>

#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "kelplayerprocess.h"
#include "keltestencoders.h"
#include "keltestmetadata.h"
#include "keltestpictures.h"
#include "kelwine.h"

// composer.exe under Wine: its first start makes the default document in the roaming
// application-data folder, and a second start meets the first through the named mutex, brings
// it forward and ends. A document saved by the Windows build reads back here with every
// character, its list shows the thumbnail of every picture type the player shows, and a Windows
// package exported by it runs under Wine.
namespace {

const QString KTitle = QStringLiteral("Kelvora - 0.03 - ");

using kelWine::Keys;
using kelWine::Type;
using kelWine::Windows;

bool WaitForWindow(qint64 pid, const QString& title = KTitle, int timeoutMs = 180000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (!Windows(title, pid).isEmpty())
            return true;
        QTest::qWait(200);
    }
    return false;
}

// Captions that every part of the way must keep: INI's own signs, XML's, quotes, letters of
// several scripts, a character beyond the basic plane.
const QStringList KWideCaptions = {
    QStringLiteral("A = B [section]; not a comment"),
    QStringLiteral("\"Quoted\" <b>bold</b> & more"),
    QString::fromUtf8("Grüße aus Köln – € 100"),
    QString::fromUtf8("Ελληνικά, Кириллица, עברית"),
    QString::fromUtf8("日本語のキャプション 中文 한국어"),
    QString::fromUtf8("Emoji \xF0\x9F\x8C\x85 sunrise"),
};

// Every character of Windows-1252 above ASCII that stands for one.
QString AllOfWindows1252()
{
    QByteArray bytes;
    for (int b = 0x80; b <= 0xff; ++b)
        if (b != 0x81 && b != 0x8d && b != 0x8f && b != 0x90 && b != 0x9d && b != 0xa0)
            bytes += char(b);
    return QTextCodec::codecForName("windows-1252")->toUnicode(bytes);
}

QColor ItemColour(int i)
{
    static const QColor colours[] = {QColor(220, 40, 40), QColor(40, 200, 40), QColor(40, 80, 230),
                                     QColor(230, 210, 40), QColor(200, 40, 200), QColor(40, 210, 210)};
    return colours[i % 6];
}

// How many pixels of an image are within tolerance of a colour, on every channel.
int PixelsOf(const QImage& image, const QColor& colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    return count;
}

// The composer's main window, as the X server shows it.
kelPlayerProcess::Window ComposerWindow(qint64 pid)
{
    kelPlayerProcess::Window window;
    const QStringList ids = Windows(KTitle, pid);
    if (!ids.isEmpty()) {
        window.id = ids.first().toULongLong();
        window.name = KTitle;
    }
    return window;
}

// The captions of a package's configuration file, in order; empty when it is not (yet) complete.
QStringList PackageCaptions(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QStringList captions;
    bool closed = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("item"))
            captions << xml.attributes().value("caption").toString();
        if (xml.isEndElement() && xml.name() == QLatin1String("config"))
            closed = true;
    }
    return xml.hasError() || !closed ? QStringList() : captions;
}

} // namespace

class tst_WinComposer : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    static QString MediaFolder() { return kelWine::AppData() + "/Norvane/Kelvora/media"; }
    static QString DefaultDocument() { return MediaFolder() + "/default.kmf"; }
    static QString WinPath(const QString& path) { return "Z:" + path; }

    // The default document of the Windows composer, written as an older Windows composer left
    // it: in the given encoding, with the pictures' Windows paths.
    void WriteDefaultDocument(const QStringList& captions, const QByteArray& codec, bool bom)
    {
        QString text = QString("[General]\r\nInfoCount=%1\r\n").arg(captions.size());
        for (int i = 0; i < captions.size(); ++i) {
            const QString picture = mDir.filePath(QString("picture_%1.png").arg(i));
            QImage image(320, 240, QImage::Format_RGB32);
            image.fill(ItemColour(i));
            QVERIFY(image.save(picture));
            text += QString("[Info_%1]\r\nCaption=%2\r\nFileName=%3\r\n").arg(i).arg(captions[i], WinPath(picture));
        }
        QVERIFY(QDir().mkpath(MediaFolder()));
        QFile file(DefaultDocument());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (bom)
            file.write("\xEF\xBB\xBF");
        file.write(QTextCodec::codecForName(codec)->fromUnicode(text));
    }

    static QByteArray ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        KEL_REQUIRE_WINE();
        kelWine::EndAll();
    }

    void init() { QDir(kelWine::AppData() + "/Norvane").removeRecursively(); }
    void cleanup() { kelWine::EndAll(); }

    void firstStartAndSecondInstance()
    {
        QProcess first;
        first.start("wine", {kelWine::Composer()});
        QVERIFY(first.waitForStarted(20000));
        QVERIFY2(WaitForWindow(first.processId()), "the first composer shows no window");
        QVERIFY(QFile::exists(DefaultDocument()));

        QProcess second;
        second.start("wine", {kelWine::Composer()});
        QVERIFY(second.waitForStarted(20000));
        const qint64 secondPid = second.processId();
        QVERIFY2(second.waitForFinished(120000), "the second composer keeps running");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(Windows(KTitle, secondPid).isEmpty());

        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(Windows(KTitle, first.processId()).size(), 1);
        first.kill();
        first.waitForFinished(20000);
    }

    // The Windows composer opens a document, saves it (File, Save) and the Linux build reads every
    // caption back: a UTF-8 document with any script, and an ANSI one in the Windows code page
    // that Wine gives an English user.
    void savedDocumentReadsBackOnLinux_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<bool>("bom");
        QTest::newRow("utf-8 with its mark") << KWideCaptions << QByteArray("UTF-8") << true;
        QTest::newRow("windows-1252") << QStringList{AllOfWindows1252(), QStringLiteral("Plain")}
                                      << QByteArray("windows-1252") << false;
    }
    void savedDocumentReadsBackOnLinux()
    {
        QFETCH(QStringList, captions);
        QFETCH(QByteArray, codec);
        QFETCH(bool, bom);
        WriteDefaultDocument(captions, codec, bom);
        const QByteArray written = ReadAll(DefaultDocument());
        const QDateTime writtenAt = QFileInfo(DefaultDocument()).lastModified();
        QTest::qWait(1100);

        QProcess composer;
        composer.start("wine", {kelWine::Composer()});
        QVERIFY(composer.waitForStarted(20000));
        QVERIFY2(WaitForWindow(composer.processId()), "the composer shows no window");
        Keys(composer.processId(), KTitle, {"alt+f", "s"});
        QElapsedTimer clock;
        clock.start();
        while (QFileInfo(DefaultDocument()).lastModified() == writtenAt && clock.elapsed() < 60000)
            QTest::qWait(200);
        QVERIFY2(QFileInfo(DefaultDocument()).lastModified() != writtenAt, "the composer did not save");
        QTest::qWait(500);
        QVERIFY2(ReadAll(DefaultDocument()).startsWith("\xEF\xBB\xBF") == bom, "the document changed its encoding");

        qputenv("KELVORA_CODEPAGE", "1252");
        TMediaInfoList list;
        list.LoadFromFile(DefaultDocument());
        qunsetenv("KELVORA_CODEPAGE");
        QCOMPARE(list.Count(), captions.size());
        for (int i = 0; i < captions.size(); ++i) {
            QCOMPARE(list.Items(i)->Caption(), captions[i]);
            QVERIFY(list.Items(i)->FileName().startsWith("Z:/"));
        }
        if (bom)
            QCOMPARE(ReadAll(DefaultDocument()), written);
    }

    // Pictures added with Control, Add Files... (a name typed into the system's file dialog) take
    // the titles stored in them, read by the Windows build's own metadata library; saved with
    // File, Save, the Linux build reads the same captions.
    void addedPicturesTakeTheirTitles()
    {
        WriteDefaultDocument({}, "UTF-8", true);
        const QString folder = mDir.filePath("titled");
        QVERIFY(QDir().mkpath(folder));
        const QList<QPair<QString, kelTestMetadata::Fields>> pictures = {
            {"sunrise.jpg", kelTestMetadata::XmpTitle("Sunrise over the bay")},
            {"tower.jpg", kelTestMetadata::XpTitle(QString::fromUtf8("東京タワー"))},
            {"cafe.jpg", kelTestMetadata::Iptc("Caf\xe9 du Port", QByteArray(), false)},
            {"plain.jpg", kelTestMetadata::Fields()},
        };
        const QStringList captions = {"Sunrise over the bay", QString::fromUtf8("東京タワー"),
                                      QString::fromUtf8("Café du Port"), "plain"};
        for (const auto& picture : pictures) {
            const QString path = folder + "/" + picture.first;
            QVERIFY(kelTestPictures::WriteFile(path, kelTestPictures::Jpeg(kelTestPictures::Quadrants(QSize(32, 24)))));
            QString error;
            QVERIFY2(kelTestMetadata::Write(path, picture.second, &error), qPrintable(error));
        }
        const QDateTime writtenAt = QFileInfo(DefaultDocument()).lastModified();
        QTest::qWait(1100);

        QProcess composer;
        composer.start("wine", {kelWine::Composer()});
        QVERIFY(composer.waitForStarted(20000));
        QVERIFY2(WaitForWindow(composer.processId()), "the composer shows no window");
        for (const auto& picture : pictures) {
            Keys(composer.processId(), KTitle, {"alt+c", "a"});
            QTest::qWait(3000);
            // Typed as a Windows user types it: the dialog refuses a "/" in a name.
            Type(WinPath(folder + "/" + picture.first).replace(QLatin1Char('/'), QLatin1Char('\\')));
            kelWine::Run("xdotool", {"key", "Return"});
            QTest::qWait(3000);
        }
        Keys(composer.processId(), KTitle, {"alt+f", "s"});
        QElapsedTimer clock;
        clock.start();
        while (QFileInfo(DefaultDocument()).lastModified() == writtenAt && clock.elapsed() < 60000)
            QTest::qWait(200);
        QVERIFY2(QFileInfo(DefaultDocument()).lastModified() != writtenAt, "the composer did not save");
        QTest::qWait(500);

        TMediaInfoList list;
        list.LoadFromFile(DefaultDocument());
        QStringList read;
        for (int i = 0; i < list.Count(); ++i)
            read << list.Items(i)->Caption();
        QCOMPARE(read, captions);
    }

    // One picture of each type the player shows beyond the toolkit's own (WebP, TIFF, HEIF, AVIF,
    // JPEG XL), each of one colour, added with Control, Add Files...: every row's thumbnail shows
    // its picture's colour, so the composer decodes them as the player does (a type it cannot read
    // would be the grey box with its cross). The window is made tall enough for every row.
    void addedPicturesOfEveryTypeShowTheirColour()
    {
        WriteDefaultDocument({}, "UTF-8", true);
        const QStringList formats = kelTestEncoders::Formats();
        const QString folder = mDir.filePath("types");
        QVERIFY(QDir().mkpath(folder));
        QStringList files;
        for (int i = 0; i < formats.size(); ++i) {
            QImage picture(320, 240, QImage::Format_RGB32);
            picture.fill(ItemColour(i));
            QString error;
            const QByteArray bytes = kelTestEncoders::Encode(picture, formats[i], &error);
            QVERIFY2(!bytes.isEmpty(), qPrintable(error));
            files << folder + "/" + formats[i] + "." + kelTestEncoders::Extension(formats[i]);
            QVERIFY(kelTestPictures::WriteFile(files.last(), bytes));
        }

        QProcess composer;
        composer.start("wine", {kelWine::Composer()});
        QVERIFY(composer.waitForStarted(20000));
        QVERIFY2(WaitForWindow(composer.processId()), "the composer shows no window");
        const kelPlayerProcess::Window window = ComposerWindow(composer.processId());
        QVERIFY(window.id);
        kelWine::Run("xdotool", {"windowsize", "--sync", QString::number(window.id), "900", "800"});
        for (const QString& file : files) {
            Keys(composer.processId(), KTitle, {"alt+c", "a"});
            QTest::qWait(3000);
            Type(WinPath(file).replace(QLatin1Char('/'), QLatin1Char('\\')));
            kelWine::Run("xdotool", {"key", "Return"});
            QTest::qWait(3000);
        }
        // A thumbnail is at most 86 x 64 pixels; a picture of 4:3 fills about 85 x 64 of it. The
        // selected row's may be tinted, but its picture then stands in the picture pane.
        const int enough = 2500;
        QStringList missing;
        QImage shot;
        QElapsedTimer clock;
        clock.start();
        do {
            QTest::qWait(500);
            shot = kelPlayerProcess::Grab(window);
            missing.clear();
            for (int i = 0; i < formats.size(); ++i) {
                const int pixels = PixelsOf(shot, ItemColour(i), 16);
                if (pixels < enough)
                    missing << QString("%1 (%2 pixels of %3)").arg(formats[i]).arg(pixels).arg(ItemColour(i).name());
            }
        } while (!missing.isEmpty() && clock.elapsed() < 60000);
        QVERIFY2(missing.isEmpty(), qPrintable(QString("not shown in their colour in the %1 x %2 window: ")
                                                   .arg(shot.width())
                                                   .arg(shot.height()) +
                                               missing.join(", ")));
        composer.kill();
        composer.waitForFinished(20000);
    }

    // Control, Export Package..., a folder typed in, Windows (the default), OK: the package holds
    // kelvora.exe with what it loads, the pictures and default.xml with every caption; started
    // in its folder under Wine, it shows the pictures.
    void exportedWindowsPackageRuns()
    {
        WriteDefaultDocument(KWideCaptions, "UTF-8", true);
        const QString package = mDir.filePath("exported package");
        QProcess composer;
        composer.start("wine", {kelWine::Composer()});
        QVERIFY(composer.waitForStarted(20000));
        QVERIFY2(WaitForWindow(composer.processId()), "the composer shows no window");
        Keys(composer.processId(), KTitle, {"alt+c", "e"});
        QVERIFY2(WaitForWindow(composer.processId(), "Export Package...", 60000), "no export form");
        Keys(composer.processId(), "Export Package...", {"ctrl+a", "BackSpace"});
        Type(WinPath(package));
        Keys(composer.processId(), "Export Package...", {"Return"});

        const QString config = package + "/default.xml";
        QElapsedTimer clock;
        clock.start();
        while (PackageCaptions(config).isEmpty() && clock.elapsed() < 120000)
            QTest::qWait(300);
        QCOMPARE(PackageCaptions(config), KWideCaptions);
        QVERIFY(QFileInfo(package + "/kelvora.exe").isFile());
        QVERIFY(QFileInfo(package + "/platforms/qwindows.dll").isFile());
        QCOMPARE(QDir(package + "/image").entryList(QDir::Files).size(), KWideCaptions.size());
        composer.kill();
        composer.waitForFinished(20000);
        kelWine::EndAll();

        kelPlayerProcess player(mDir.filePath("home"));
        player.SetWorkingDirectory(package);
        QVERIFY(player.Start("wine", {package + "/kelvora.exe"}));
        kelPlayerProcess::Window window;
        QVERIFY2(player.WaitForOutput("OpenGL Vendor: ", 180000), qPrintable(player.Output() + player.Errors()));
        QVERIFY(player.WaitForWindow("kelvora", window));
        bool red = false;
        for (int i = 0; i < 300 && !red; ++i) {
            const QImage frame = kelPlayerProcess::Grab(window);
            for (int y = 0; y < frame.height() && !red; y += 8)
                for (int x = 0; x < frame.width() && !red; x += 8) {
                    const QColor c = frame.pixelColor(x, y);
                    red = std::abs(c.red() - 220) < 8 && c.green() < 50 && c.blue() < 50;
                }
            QTest::qWait(200);
        }
        QVERIFY2(red, "the exported package shows not its first picture");
        QVERIFY(player.PressUntilGone(window, "Escape"));
        int code = 1;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, 0);
    }
};

QTEST_MAIN(tst_WinComposer)
#include "test_win_composer.moc"
