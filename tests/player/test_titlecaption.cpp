#include <QTemporaryDir>
#include <QtTest>

#include "kellogcapture.h"
#include "kelmediainfo.h"
#include "kelmedialoader.h"
#include "keltestmain.h"
#include "keltestmetadata.h"
#include "keltestpictures.h"

// The wall's captions and the pictures' own titles: a folder run's items take
// the title the picture carries (read by the thumbnail thread, after the wall
// may already show), while a package's captions are the user's and stay.

using Fields = kelTestMetadata::Fields;
Q_DECLARE_METATYPE(kelTestMetadata::Fields)

namespace {

using kelTestMetadata::XmpTitle;
using kelTestMetadata::XpTitle;

bool HasFields(const Fields& f)
{
    return !f.xmpTitles.isEmpty() || !f.iptcCaption.isNull() || !f.iptcObjectName.isNull() ||
           !f.exifDescription.isNull() || f.hasXpTitle;
}

QImage TextImage(kelMediaInfo& item)
{
    QImage image;
    QSize size(-1, -1);
    item.GetTextTexture(image, size);
    return image;
}

bool ThumbnailReady(kelMediaInfo* item)
{
    QImage image;
    QSize size;
    return item->GetThumbnailTexture(image, size);
}

QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

class tst_TitleCaption : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    // A JPEG picture named name in the test folder, with fields written into it.
    QString Picture(const QString& name, const Fields& fields = Fields())
    {
        const QString path = mDir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        if (!kelTestPictures::WriteFile(path, kelTestPictures::Jpeg(kelTestPictures::Quadrants(QSize(64, 48)))))
            return QString();
        QString error;
        if (HasFields(fields) && !kelTestMetadata::Write(path, fields, &error)) {
            qWarning() << error;
            return QString();
        }
        return path;
    }

    static QList<kelMediaInfo*> Items()
    {
        QList<kelMediaInfo*> list;
        kelMediaLoader::GetMediaInfoList(list);
        return list;
    }

    // Starts the loader threads and waits until every picture has its
    // thumbnail, and so its final caption.
    static bool RunLoaders()
    {
        kelMediaLoader::Start();
        const QList<kelMediaInfo*> items = Items();
        QDeadlineTimer deadline(30000);
        for (kelMediaInfo* item : items) {
            while (item->GetMediaType() == kelMediaInfo::MediaImage && !ThumbnailReady(item)) {
                if (deadline.hasExpired())
                    return false;
                QTest::qWait(10);
            }
        }
        return true;
    }

private slots:
    void init() { QVERIFY(mDir.isValid()); }
    void cleanup()
    {
        if (kelMediaLoader::Instance()) {
            kelMediaLoader::Stop();
            kelMediaLoader::Finalize();
        }
        QDir(mDir.path()).removeRecursively();
        QDir().mkpath(mDir.path());
    }

    // One folder item: the title replaces the file's name once, and with it
    // the caption texture, counted so that the render thread uploads it again.
    void folderItem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("caption");
        QTest::newRow("XMP title") << "beach.2009.jpg" << XmpTitle("Beach at dawn") << "Beach at dawn";
        QTest::newRow("XP title, non-Latin")
            << "tower.jpg" << XpTitle(QString::fromUtf8("東京タワー")) << QString::fromUtf8("東京タワー");
        QTest::newRow("no title keeps the name") << "beach.2009.jpg" << Fields() << "beach";
        QTest::newRow("title equal to the name") << "Harbour.jpg" << XmpTitle("Harbour") << "Harbour";
    }
    void folderItem()
    {
        QFETCH(QString, name);
        QFETCH(Fields, fields);
        QFETCH(QString, caption);
        const QString path = Picture(name, fields);
        QVERIFY(!path.isEmpty());
        kelMediaInfo item;
        item.LoadFromFileInfo(QFileInfo(path));
        const QString fileCaption = item.GetCaption();
        const QImage before = TextImage(item);
        QCOMPARE(item.GetTextVersion(), 0);

        kelLogCapture log;
        const bool changed = caption != fileCaption;
        QCOMPARE(item.LoadTitleCaption(), changed);
        QCOMPARE(item.GetCaption(), caption);
        QCOMPARE(item.GetTextVersion(), changed ? 1 : 0);
        QCOMPARE(TextImage(item) != before, changed);
        // Once per item.
        QVERIFY(!item.LoadTitleCaption());
        QCOMPARE(item.GetTextVersion(), changed ? 1 : 0);
        QCOMPARE(log.Lines().size(), 0);
        // The picture reads as before.
        QVERIFY(item.LoadThumbnailTexture(nullptr));
    }

    // A broken block: the name stays, the picture still loads, and the file
    // is named in one warning however often it is asked.
    void brokenMetadataKeepsTheName()
    {
        const QString path = mDir.filePath("broken.jpg");
        const QByteArray jpeg = kelTestPictures::Jpeg(kelTestPictures::Quadrants(QSize(64, 48)));
        QVERIFY(
            kelTestPictures::WriteFile(path, kelTestMetadata::BrokenJpeg(jpeg, kelTestMetadata::Broken::ExifHeader)));
        kelMediaInfo item;
        item.LoadFromFileInfo(QFileInfo(path));
        kelLogCapture log;
        QVERIFY(!item.LoadTitleCaption());
        QVERIFY(!item.LoadTitleCaption());
        QCOMPARE(item.GetCaption(), QString("broken"));
        QCOMPARE(item.GetTextVersion(), 0);
        QCOMPARE(log.Lines().size(), 1);
        QCOMPARE(log.Lines()[0].level, QString("WARN"));
        QVERIFY2(log.Lines()[0].message.startsWith("Cannot read the title of " + path + ": "), qPrintable(log.Dump()));
        QVERIFY(item.LoadThumbnailTexture(nullptr));
    }

    // A folder run end to end: the wall's items take their titles in the
    // thumbnail thread; videos and untitled pictures keep their names.
    void folderRun()
    {
        QVERIFY(!Picture("a.jpg", XmpTitle("First title")).isEmpty());
        QVERIFY(!Picture("b.jpg").isEmpty());
        QVERIFY(!Picture("sub/c.jpg", XpTitle(QString::fromUtf8("Третий"))).isEmpty());
        const QString broken = mDir.filePath("d.jpg");
        QVERIFY(kelTestPictures::WriteFile(
            broken, kelTestMetadata::BrokenJpeg(kelTestPictures::Jpeg(kelTestPictures::Quadrants(QSize(64, 48))),
                                                kelTestMetadata::Broken::ExifHeader)));
        QVERIFY(kelTestPictures::WriteFile(mDir.filePath("e.avi"), QByteArray("not a video")));

        kelLogCapture log;
        QVERIFY(kelMediaLoader::Initialize({"kelvora", "-path", mDir.path()}));
        QStringList captions;
        for (kelMediaInfo* item : Items())
            captions << item->GetCaption();
        // Before the threads run: the files' names.
        QCOMPARE(captions, QStringList({"a", "b", "d", "e", "c"}));
        QVERIFY(RunLoaders());
        captions.clear();
        for (kelMediaInfo* item : Items())
            captions << item->GetCaption();
        QCOMPARE(captions, QStringList({"First title", "b", "d", "e", QString::fromUtf8("Третий")}));
        QCOMPARE(log.Count("Cannot read the title of " + broken + ": This does not look like a TIFF image", "WARN"), 1);
    }

    // A package's captions are the user's: a written one, an empty one and
    // a missing attribute (an empty caption by the file format) all stay,
    // over a picture that carries a title.
    void packageCaptionWins()
    {
        const QString path = Picture("titled.jpg", XmpTitle("The picture's own title"));
        QVERIFY(!path.isEmpty());
        const QString xml = mDir.filePath("default.xml");
        QFile file(xml);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n  <media>\n"
                           "    <item caption=\"%2\" filename=\"%1\"/>\n"
                           "    <item caption=\"\" filename=\"%1\"/>\n"
                           "    <item filename=\"%1\"/>\n"
                           "  </media>\n  <music/>\n</config>\n")
                       .arg(Escaped(path), Escaped(QString::fromUtf8("Mine, not the file's")))
                       .toUtf8());
        file.close();
        QVERIFY(kelMediaLoader::Initialize({"kelvora", "-filename", xml}));
        QVERIFY(RunLoaders());
        QStringList captions;
        for (kelMediaInfo* item : Items()) {
            captions << item->GetCaption();
            QCOMPARE(item->GetTextVersion(), 0);
        }
        QCOMPARE(captions, QStringList({QString::fromUtf8("Mine, not the file's"), QString(), QString()}));
    }
};

KEL_TEST_OFFSCREEN_MAIN(tst_TitleCaption)
#include "test_titlecaption.moc"
