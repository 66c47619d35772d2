/*
 * Checks a media list that is edited in memory and kept in an INI-like project document. Most
 * tests write exact bytes to a .kmf file in the current directory, load or save a list there, and
 * compare either the caption and file name pairs or the raw bytes of the file. Contents turns a
 * list into such pairs and Fill does the reverse, so expected values can be written as plain data.
 * Saving merges into a file that exists already, so the tests that save over a file compare it
 * byte for byte. The code page comes from a process-wide environment variable, which has to stay
 * set through both the load and the save of a test.
 */
#include <QtTest>
#include <memory>

#include "keltestfiles.h"
#include "ComposerError.h"
#include "MediaInfoList.h"
#include "kelimmutablefile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

using kelTestFiles::ReadAll;
using kelTestFiles::WriteAll;

using TItems = QList<QPair<QString, QString>>; // caption, file name

// The code page of files without a UTF-8 mark, as a user chooses it, for
// one test.
struct TCodePage
{
    // The destructor removes the variable and does not bring back an earlier value, so two of
    // these objects must not overlap in time.
    explicit TCodePage(const QByteArray& page) { qputenv("KELVORA_CODEPAGE", page); }
    ~TCodePage() { qunsetenv("KELVORA_CODEPAGE"); }
};
// QTest::addColumn and QFETCH handle column values through the meta-type system. The alias also
// keeps the comma of the QPair arguments out of the macro, which would take it as a second
// argument.
Q_DECLARE_METATYPE(TItems)

// The media list and its project document (.kmf).
class tst_MediaInfoList : public QObject
{
    Q_OBJECT

private:
    // The path is absolute, because the failure tests look for this very text in the error
    // message.
    static QString PathOf(const QString& name) { return QDir::current().filePath(name); }

    // The pairs come in list order, so one comparison covers texts, order and duplicates.
    static TItems Contents(const TMediaInfoList& list)
    {
        TItems items;
        for (int i = 0; i < list.Count(); ++i)
            items << qMakePair(list.Items(i)->Caption(), list.Items(i)->FileName());
        return items;
    }

    // Appends to what the list already holds; for an exact set of items, pass a new list.
    static void Fill(TMediaInfoList& list, const TItems& items)
    {
        for (const auto& item : items) {
            TMediaInfo* info = list.Add();
            info->SetCaption(item.first);
            info->SetFileName(item.second);
        }
    }

private slots:
    // Each row sets one field twice on a new item. The first text replaces an empty one and
    // counts; the second counts only if it differs, letter case included: "Beach" then "Beach"
    // gives 1, "Beach" then "beach" gives 2.
    void itemChanges_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("notifications");
        QTest::newRow("caption set") << "Caption" << "Beach" << "Beach" << 1;
        QTest::newRow("caption letter case") << "Caption" << "Beach" << "beach" << 2;
        QTest::newRow("caption changed") << "Caption" << "Beach" << "Hill" << 2;
        QTest::newRow("file name same") << "FileName" << "/p/a.jpg" << "/p/a.jpg" << 1;
        QTest::newRow("file name letter case") << "FileName" << "/p/a.jpg" << "/p/A.jpg" << 2;
    }

    // Item changes reach the list; the same text changes nothing.
    void itemChanges()
    {
        QFETCH(QString, field);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, notifications);
        TMediaInfoList list;
        int itemCount = 0;
        int listCount = 0;
        TMediaInfo* item = list.Add();
        list.OnChange = [&](TMediaInfoList* sender) {
            QCOMPARE(sender, &list);
            ++listCount;
        };
        // The list learns of item changes through the handler that is already on the item after
        // Add. The test's own handler therefore has to call the earlier one, or listCount would
        // stay 0.
        const auto itemChange = item->OnChange;
        item->OnChange = [&](TMediaInfo* sender) {
            QCOMPARE(sender, item);
            ++itemCount;
            itemChange(sender);
        };
        for (const QString& value : {first, second}) {
            if (field == QLatin1String("Caption"))
                item->SetCaption(value);
            else
                item->SetFileName(value);
        }
        // Equal totals show that one item change reaches the list exactly once.
        QCOMPARE(itemCount, notifications);
        QCOMPARE(listCount, notifications);
    }

    // OnChange is for edits of an item's text, not for adding, loading, deleting or clearing. The
    // handler is set before the first Add so that it would catch each of these steps: the count
    // goes from 2 to 3 by loading, to 2 by Delete and to 0 by Clear.
    void structuralChangesAreSilent()
    {
        const QString path = PathOf(QStringLiteral("silent.kmf"));
        WriteAll(path, "[General]\r\nInfoCount=1\r\n[Info_0]\r\nCaption=c\r\nFileName=f\r\n");
        TMediaInfoList list;
        int changes = 0;
        list.OnChange = [&](TMediaInfoList*) { ++changes; };
        list.Add();
        list.Add();
        list.LoadFromFile(path);
        QCOMPARE(list.Count(), 3); // loading appends
        QVERIFY(list.Delete(0));
        list.Clear();
        QCOMPARE(changes, 0);
        QCOMPARE(list.Count(), 0);
    }

    // Items made by loading must be tied to the list just as those from Add. Setting "c" over the
    // loaded "c" is silent and "C" counts, so the total of 1 also shows that the load itself
    // reported nothing.
    void loadedItemsReportChanges()
    {
        const QString path = PathOf(QStringLiteral("bound.kmf"));
        WriteAll(path, "[General]\r\nInfoCount=1\r\n[Info_0]\r\nCaption=c\r\nFileName=f\r\n");
        TMediaInfoList list;
        int changes = 0;
        list.OnChange = [&](TMediaInfoList*) { ++changes; };
        list.LoadFromFile(path);
        list.Items(0)->SetCaption(QStringLiteral("c"));
        list.Items(0)->SetCaption(QStringLiteral("C"));
        QCOMPARE(changes, 1);
    }

    // The count column gives the full number of items, while the last column may name fewer. An
    // empty last column leaves only the count to be checked.
    void load_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<TItems>("first"); // the leading items expected

        const TItems two{{"Beach", "C:\\Pictures\\beach.jpg"}, {"Hill", "C:\\Pictures\\hill.jpg"}};
        QTest::newRow("Windows layout, CR LF")
            << QByteArray("[General]\r\nInfoCount=2\r\n[Info_0]\r\nCaption=Beach\r\nFileName=C:\\Pictures\\beach.jpg\r\n"
                          "[Info_1]\r\nCaption=Hill\r\nFileName=C:\\Pictures\\hill.jpg\r\n")
            << 2 << two;
        QTest::newRow("LF and blank lines")
            << QByteArray("[General]\nInfoCount=2\n\n[Info_0]\nCaption=Beach\nFileName=C:\\Pictures\\beach.jpg\n\n"
                          "[Info_1]\nCaption=Hill\nFileName=C:\\Pictures\\hill.jpg\n")
            << 2 << two;
        // Section and key names match without regard to case, and the number in the section name
        // sets the position: INFO_1 stands first in the file but still becomes the second item.
        QTest::newRow("other letter case, keys swapped, sections reversed")
            << QByteArray("[INFO_1]\r\nFILENAME=C:\\Pictures\\hill.jpg\r\ncaption=Hill\r\n"
                          "[info_0]\r\nfilename=C:\\Pictures\\beach.jpg\r\nCAPTION=Beach\r\n[general]\r\ninfocount=2\r\n")
            << 2 << two;
        QTest::newRow("no General section") << QByteArray("[Info_0]\r\nCaption=Beach\r\n") << 0 << TItems{};
        // InfoCount decides how many items there are. Sections 1 and 2 are absent here and load as
        // items with empty texts.
        QTest::newRow("count beyond the sections")
            << QByteArray("[General]\r\nInfoCount=3\r\n[Info_0]\r\nCaption=Beach\r\nFileName=b.jpg\r\n") << 3
            << TItems{{"Beach", "b.jpg"}, {"", ""}, {"", ""}};
        // As the Windows build reads it: the bare line is the count, without a value.
        QTest::newRow("count line without a value before the count")
            << QByteArray("[General]\r\nInfoCount\r\nInfoCount=2\r\n[Info_0]\r\nCaption=x\r\n") << 0 << TItems{};
        // A bare key line is taken as that key with an empty value and hides the later Caption=x.
        // The file name is still read.
        QTest::newRow("caption line without a value before the caption")
            << QByteArray("[General]\r\nInfoCount=1\r\n[Info_0]\r\nCaption\r\nCaption=x\r\nFileName=f\r\n") << 1
            << TItems{{"", "f"}};
        QTest::newRow("old Mac line ends")
            << QByteArray("[General]\rInfoCount=1\r[Info_0]\rCaption=Beach\rFileName=b.jpg\r") << 1
            << TItems{{"Beach", "b.jpg"}};
        // A negative count, like one that is not a number, loads as zero, even though an Info_0
        // section is there.
        QTest::newRow("count -5") << QByteArray("[General]\r\nInfoCount=-5\r\n[Info_0]\r\nCaption=x\r\n") << 0 << TItems{};
        QTest::newRow("count abc") << QByteArray("[General]\r\nInfoCount=abc\r\n[Info_0]\r\nCaption=x\r\n") << 0 << TItems{};
        // A count far above the stored sections is cut down, so that a short file cannot demand
        // two billion items: one stored section plus MaxUnstoredItems empty ones.
        QTest::newRow("count two billion")
            << QByteArray("[General]\r\nInfoCount=2000000000\r\n[Info_0]\r\nCaption=Beach\r\nFileName=b.jpg\r\n")
            << 1 + TMediaInfoList::MaxUnstoredItems << TItems{{"Beach", "b.jpg"}, {"", ""}};
        // The limit counts stored sections, wherever their numbers lie. Item 0 has no section and
        // is empty; the row leaves open where "far" ends up.
        QTest::newRow("count two billion, one far section")
            << QByteArray("[General]\r\nInfoCount=2000000000\r\n[Info_1999999999]\r\nCaption=far\r\n")
            << 1 + TMediaInfoList::MaxUnstoredItems << TItems{{"", ""}};
        // Section names carry the plain number, so Info_00 does not stand for item 0, which stays
        // empty.
        QTest::newRow("leading zero is another section")
            << QByteArray("[General]\r\nInfoCount=1\r\n[Info_00]\r\nCaption=x\r\n") << 1 << TItems{{"", ""}};
        // The first section wins as a whole and the two are not merged: the file name stays empty
        // although the second section has one.
        QTest::newRow("first of duplicate sections")
            << QByteArray("[General]\r\nInfoCount=1\r\n[Info_0]\r\nCaption=one\r\n[INFO_0]\r\nCaption=two\r\nFileName=f\r\n")
            << 1 << TItems{{"one", ""}};
        // The InfoCount=3 line stands outside a General section and therefore does not count.
        QTest::newRow("no INI at all")
            << QByteArray("This is a letter, not a project.\nInfoCount=3\n") << 0 << TItems{};
        QByteArray binary(64 * 1024, '\0');
        // The fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator random(8);
        for (char& byte : binary)
            byte = char(random.bounded(256));
        QTest::newRow("binary") << binary << 0 << TItems{};
    }

    // The list is cut to the length of the expected items before the comparison, which lets the
    // rows with huge counts name just their first items.
    void load()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(TItems, first);
        const QString path = PathOf(QStringLiteral("load.kmf"));
        WriteAll(path, bytes);
        TMediaInfoList list;
        list.LoadFromFile(path);
        QCOMPARE(list.Count(), count);
        QCOMPARE(Contents(list).mid(0, first.size()), first);
    }

    // Fixes the layout of a new document: General first, then the sections in list order, with CR
    // LF ends on every platform and no blank lines between sections.
    void freshFileLayout()
    {
        const QString path = PathOf(QStringLiteral("fresh.kmf"));
        TMediaInfoList list;
        Fill(list, {{"Beach", "C:\\Pictures\\beach.jpg"}, {"Hill", "/home/u/hill.png"}});
        list.SaveToFile(path);
        // New files are UTF-8 with a byte order mark, which both builds read.
        QCOMPARE(ReadAll(path), QByteArray("\xEF\xBB\xBF[General]\r\nInfoCount=2\r\n"
                                           "[Info_0]\r\nCaption=Beach\r\nFileName=C:\\Pictures\\beach.jpg\r\n"
                                           "[Info_1]\r\nCaption=Hill\r\nFileName=/home/u/hill.png\r\n"));
    }

    // Documents from a Windows system in its code page, or from this one in
    // UTF-8: they read right, a save without changes keeps every byte, and an
    // edited caption changes its own line only.
    void foreignDocuments_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<TItems>("items");
        // This text has to occur exactly once in the row's bytes, since the test replaces it to
        // build the expected file after the edit.
        QTest::addColumn<QByteArray>("captionLine"); // the line of item 0's caption

        // The literals are split before the letter e because a hex escape takes in all hex digits
        // that follow, so \xDF and e would run together into one number.
        QTest::newRow("Windows, cp1252")
            << QByteArray("[General]\r\nInfoCount=2\r\n[Info_0]\r\nCaption=Gr\xFC\xDF" "e\r\n"
                          "FileName=C:\\Bilder\\M\xFCnchen.jpg\r\n[Info_1]\r\nCaption=Caf\xE9\r\nFileName=C:\\b.jpg\r\n")
            << QByteArray("1252")
            << TItems{{QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e"), QString::fromUtf8("C:\\Bilder\\M\xC3\xBCnchen.jpg")},
                      {QString::fromUtf8("Caf\xC3\xA9"), "C:\\b.jpg"}}
            << QByteArray("Caption=Gr\xFC\xDF" "e");
        // In this code page the second byte of a character can equal a backslash (0x5C) or a
        // closing bracket (0x5D). The pair 81 5C must read as one character, while the single 5C
        // after "C:" stays a path separator.
        QTest::newRow("Windows, GBK with second bytes 0x5C and 0x5D")
            << QByteArray("[General]\r\nInfoCount=1\r\n[Info_0]\r\nCaption=\xB1\xED\xCA\xBE\x81\x5C\r\n"
                          "FileName=C:\\\xD5\xB9\x81\x5D\\a.jpg\r\n")
            << QByteArray("936")
            << TItems{{QString::fromUtf8("\xE8\xA1\xA8\xE7\xA4\xBA\xE4\xB9\x97"),
                       QString::fromUtf8("C:\\\xE5\xB1\x95\xE4\xB9\x9A\\a.jpg")}}
            << QByteArray("Caption=\xB1\xED\xCA\xBE\x81\x5C");
        // Bytes that form valid UTF-8 are read as such even without a mark and with 1252 chosen,
        // so C3 BC becomes one letter and not two.
        QTest::newRow("Linux, UTF-8 without byte order mark")
            << QByteArray("[General]\nInfoCount=1\n[Info_0]\nCaption=D\xC3\xBCsseldorf\nFileName=/home/u/D\xC3\xBC.jpg\n")
            << QByteArray("1252")
            << TItems{{QString::fromUtf8("D\xC3\xBCsseldorf"), QString::fromUtf8("/home/u/D\xC3\xBC.jpg")}}
            << QByteArray("Caption=D\xC3\xBCsseldorf");
        QTest::newRow("UTF-8 with byte order mark")
            << QByteArray("\xEF\xBB\xBF[General]\r\nInfoCount=1\r\n[Info_0]\r\nCaption=\xE4\xB8\xAD\xE6\x96\x87\r\n"
                          "FileName=C:\\\xE4\xB8\xAD.jpg\r\n")
            << QByteArray("1252")
            << TItems{{QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87"), QString::fromUtf8("C:\\\xE4\xB8\xAD.jpg")}}
            << QByteArray("Caption=\xE4\xB8\xAD\xE6\x96\x87");
        // The lone FC is not valid UTF-8, so the caption as a whole is read in code page 1252: C3
        // BC gives two characters and FC gives one.
        QTest::newRow("mixed: cp1252 and UTF-8 bytes")
            << QByteArray("[General]\r\nInfoCount=1\r\n[Info_0]\r\nCaption=\xC3\xBC und \xFC\r\nFileName=x.jpg\r\n")
            << QByteArray("1252")
            << TItems{{QString::fromUtf8("\xC3\x83\xC2\xBC und \xC3\xBC"), "x.jpg"}}
            << QByteArray("Caption=\xC3\xBC und \xFC");
        QTest::newRow("old Mac line ends")
            << QByteArray("[General]\rInfoCount=1\r[Info_0]\rCaption=Gr\xFC\xDF" "e\rFileName=a.jpg\r")
            << QByteArray("1252") << TItems{{QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e"), "a.jpg"}}
            << QByteArray("Caption=Gr\xFC\xDF" "e");
    }

    // Three steps work on the same file: load, save unchanged, save with one edit. The code page
    // object lives to the end of the function, so all of them see the same choice.
    void foreignDocuments()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, codePage);
        QFETCH(TItems, items);
        QFETCH(QByteArray, captionLine);
        const TCodePage chosen(codePage);
        const QString path = PathOf(QStringLiteral("foreign.kmf"));
        WriteAll(path, bytes);
        TMediaInfoList list;
        list.LoadFromFile(path);
        QCOMPARE(Contents(list), items);

        list.SaveToFile(path);
        QCOMPARE(ReadAll(path), bytes);

        // The new caption is pure ASCII and has the same bytes in each encoding used, so the
        // expected line needs no conversion.
        list.Items(0)->SetCaption(QStringLiteral("Neu"));
        list.SaveToFile(path);
        QByteArray expected = bytes;
        // QByteArray::replace changes every match, so a second match would spoil the expected
        // bytes without notice.
        QCOMPARE(expected.count(captionLine), 1);
        expected.replace(captionLine, "Caption=Neu");
        QCOMPARE(ReadAll(path), expected);
    }

    // Removing an item moves the later ones up a section: their texts keep
    // their bytes, also bytes that the code page does not define.
    void movedItemsKeepTheirBytes()
    {
        const TCodePage chosen("936");
        const QString path = PathOf(QStringLiteral("moved.kmf"));
        // D6 D0 is one character, but the last D6 stands alone before the line end and has no
        // partner. Decoding and encoding it again would not surely give the same byte, so the
        // moved item has to carry its original bytes.
        WriteAll(path, "[General]\r\nInfoCount=2\r\n[Info_0]\r\nCaption=a\r\nFileName=a.jpg\r\n"
                       "[Info_1]\r\nCaption=\xD6\xD0x\xD6\r\nFileName=C:\\\xD5\xB9\x81\x5D.jpg\r\n");
        TMediaInfoList list;
        list.LoadFromFile(path);
        list.Delete(0);
        list.SaveToFile(path);
        // The former item 1 is now written to Info_0. The old Info_1 section stays in the file,
        // but InfoCount=1 keeps it from being loaded.
        QCOMPARE(ReadAll(path), QByteArray("[General]\r\nInfoCount=1\r\n[Info_0]\r\nCaption=\xD6\xD0x\xD6\r\n"
                                           "FileName=C:\\\xD5\xB9\x81\x5D.jpg\r\n[Info_1]\r\nCaption=\xD6\xD0x\xD6\r\n"
                                           "FileName=C:\\\xD5\xB9\x81\x5D.jpg\r\n"));
    }

    // The document gets its byte order mark before it has items, which settles its encoding
    // whatever code page is chosen.
    void emptyFile()
    {
        const QString path = PathOf(QStringLiteral("empty.kmf"));
        TMediaInfoList::CreateEmptyFile(path);
        QCOMPARE(ReadAll(path), QByteArray("\xEF\xBB\xBF[General]\r\nInfoCount=0\r\n"));
    }

    // Saving fewer items into a file written by hand on Windows: only the
    // written values change; the rest, surplus items included, stays.
    void saveKeepsWhatItDoesNotWrite()
    {
        const QString path = PathOf(QStringLiteral("surplus.kmf"));
        // Upper-case names and spaces around the equals sign differ from what a new file gets.
        // They show that saving finds existing keys in any case and replaces only the value:
        // "INFOCOUNT = 5" becomes "INFOCOUNT = 3".
        QByteArray before("; holiday show\r\n[GENERAL]\r\nINFOCOUNT = 5\r\nAuthor=me\r\n\r\n");
        // One arg call fills all three %1 places, because it replaces each occurrence of the
        // lowest-numbered marker.
        for (int i = 0; i < 5; ++i)
            before += QStringLiteral("[INFO_%1]\r\nCAPTION=old %1\r\nFILENAME=C:\\p\\%1.jpg\r\n").arg(i).toLatin1();
        before += "[Player]\r\nhidecursor=1\r\n";
        WriteAll(path, before);

        TMediaInfoList list;
        // The first and last items are equal on purpose: items are stored by position, so the
        // repeated one needs a section of its own.
        Fill(list, {{"new 0", "/p/0.jpg"}, {"new 1", "/p/1.jpg"}, {"new 0", "/p/0.jpg"}});
        list.SaveToFile(path);

        QByteArray expected("; holiday show\r\n[GENERAL]\r\nINFOCOUNT = 3\r\nAuthor=me\r\n\r\n");
        expected += "[INFO_0]\r\nCAPTION=new 0\r\nFILENAME=/p/0.jpg\r\n";
        expected += "[INFO_1]\r\nCAPTION=new 1\r\nFILENAME=/p/1.jpg\r\n";
        expected += "[INFO_2]\r\nCAPTION=new 0\r\nFILENAME=/p/0.jpg\r\n";
        expected += "[INFO_3]\r\nCAPTION=old 3\r\nFILENAME=C:\\p\\3.jpg\r\n";
        expected += "[INFO_4]\r\nCAPTION=old 4\r\nFILENAME=C:\\p\\4.jpg\r\n";
        expected += "[Player]\r\nhidecursor=1\r\n";
        QCOMPARE(ReadAll(path), expected);

        TMediaInfoList reread;
        reread.LoadFromFile(path);
        QCOMPARE(Contents(reread), Contents(list)); // order and duplicates survive
    }

    // A value of ten million characters must come back whole, and the small item behind it shows
    // that reading goes on properly after it.
    void hugeCaption()
    {
        const QString path = PathOf(QStringLiteral("huge.kmf"));
        const QString caption(10 * 1024 * 1024, QLatin1Char('x'));
        TMediaInfoList list;
        Fill(list, {{caption, "/p/a.jpg"}, {"small", "/p/b.jpg"}});
        list.SaveToFile(path);
        TMediaInfoList reread;
        reread.LoadFromFile(path);
        QCOMPARE(reread.Count(), 2);
        QCOMPARE(reread.Items(0)->Caption().size(), caption.size());
        // QVERIFY keeps the huge text out of the failure output; the size was compared before.
        QVERIFY(reread.Items(0)->Caption() == caption);
        QCOMPARE(reread.Items(1)->Caption(), QStringLiteral("small"));
    }

    // A folder standing at the path makes both loading and saving fail. Each has to throw an error
    // that names the path and leave the list as it was.
    void folderAsFileName()
    {
        const QString path = PathOf(QStringLiteral("folder.kmf"));
        QVERIFY(QDir().mkpath(path));
        TMediaInfoList list;
        Fill(list, {{"kept", "/p/k.jpg"}});
        for (const bool save : {false, true}) {
            // Starts empty in each pass, so a call that throws nothing fails the check for the
            // path below.
            QString message;
            try {
                if (save)
                    list.SaveToFile(path);
                else
                    list.LoadFromFile(path);
            } catch (const Exception& error) {
                message = error.Message();
            }
            QVERIFY2(message.contains(path), qPrintable(message));
            QCOMPARE(Contents(list), (TItems{{"kept", "/p/k.jpg"}}));
        }
        // A failed save must not have replaced the folder with a file.
        QVERIFY(QFileInfo(path).isDir());
    }

    void unwritableTarget_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("parent is a regular file") << "parent-file";
        QTest::newRow("immutable file") << "immutable";
    }

    // Root may write everywhere, so the targets are made unwritable for
    // everyone: a file standing where a folder should be, or a file marked
    // immutable (when the file system allows it).
    void unwritableTarget()
    {
        QFETCH(QString, kind);
        QString target;
        // Declared outside the branch so that the object still exists while the save runs. It
        // stays null for the parent-file row.
        std::unique_ptr<kelImmutableFile> immutable;
        const QByteArray old("[General]\r\nInfoCount=1\r\n[Info_0]\r\nCaption=old\r\nFileName=o.jpg\r\n");
        if (kind == QLatin1String("parent-file")) {
            WriteAll(PathOf(QStringLiteral("not-a-folder")), old);
            // The parent of this path is a regular file, so nothing can be created below it,
            // whatever the user's rights.
            target = PathOf(QStringLiteral("not-a-folder/doc.kmf"));
        } else {
            target = PathOf(QStringLiteral("immutable.kmf"));
            WriteAll(target, old);
            immutable.reset(new kelImmutableFile(target));
            // Without the mark the save could succeed, so the row is skipped instead of failing.
            if (!immutable->IsImmutable())
                QSKIP("chattr +i is not possible here (file system or capability)");
        }
        TMediaInfoList list;
        Fill(list, {{"new", "n.jpg"}, {"other", "x.jpg"}});
        QString message;
        try {
            list.SaveToFile(target);
        } catch (const Exception& error) {
            message = error.Message();
        }
        if (kind == QLatin1String("immutable")) {
            // The mark is lifted before the other checks, since a failed check leaves the function
            // at once.
            QVERIFY(immutable->Release());
            QCOMPARE(ReadAll(target), old);
        }
        QVERIFY2(message.contains(target), qPrintable(message));
        QCOMPARE(Contents(list), (TItems{{"new", "n.jpg"}, {"other", "x.jpg"}}));
    }

    // With one item only index 0 is valid. The test tries the first index past the end and one
    // below zero, and a refused Delete removes nothing.
    void indexOutOfRange()
    {
        TMediaInfoList list;
        list.Add();
        QVERIFY_EXCEPTION_THROWN(list.Items(1), Exception);
        QVERIFY_EXCEPTION_THROWN(list.Delete(-1), Exception);
        QCOMPARE(list.Count(), 1);
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(tst_MediaInfoList)
#include "test_mediainfolist.moc"
