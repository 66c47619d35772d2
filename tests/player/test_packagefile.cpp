/*
 * Writes small XML packages into one temporary folder, loads them through kelMediaLoader with a
 * made-up command line, then checks the resulting items, parameter, music list and log lines. Most
 * tests come in pairs: a _data function fills the table and the function of the same name runs
 * once per row. The loader is used through static calls, so its state outlives a test body;
 * cleanup() finalizes it after each row, and results must be read before that. Where a load might
 * block, it runs beside a watchdog thread, or beside a timer that dismisses a modal dialog.
 */
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <thread>

#include "kellogcapture.h"
#include "kelpipefeeder.h"
#include "kelmediainfo.h"
#include "kelmedialoader.h"
#include "kelparameter.h"
#include "keltestmain.h"

// Reading a package configuration file, and choosing the source of the media
// list from the command line.
class tst_PackageFile : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    // Creates or overwrites the file and returns its full path. A name such as "folder/one.png"
    // needs the folder to exist first. The QFile is closed when it goes out of scope, so the bytes
    // are on disk before the caller hands the path to the loader. A failure aborts the whole run,
    // since a later check would only mislead.
    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = mDir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Builds count numbered elements with no wrapper around them: Items(2) gives an item with
    // caption c0 and file f0.jpg, then one with c1 and f1.jpg. The pictures themselves are never
    // created, so loading must not depend on them.
    static QByteArray Items(int count, const QByteArray& element = "item")
    {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += "<" + element + " caption=\"c" + QByteArray::number(i) + "\" filename=\"f" + QByteArray::number(i) +
                   ".jpg\"/>\n";
        return out;
    }

    // Reads the loader's current list. The pointers are not deleted here, and callers use them
    // only before cleanup() finalizes the loader.
    static QList<kelMediaInfo*> List()
    {
        QList<kelMediaInfo*> list;
        kelMediaLoader::GetMediaInfoList(list);
        return list;
    }

    // The first argument takes the place of the program name, as in a real command line; the
    // option and its value follow it.
    static bool LoadFile(const QString& path)
    {
        return kelMediaLoader::Initialize({"kelvora", "-filename", path});
    }

    // Loads path while a watchdog counts every open of the pipe. Each probe
    // completes a reader's open() with an empty file, so a loader that
    // wrongly opened the pipe is counted instead of hanging the test.
    static bool LoadFileWatched(const QString& path, kelPipeFeeder& pipe, int& opens)
    {
        // Both are shared between two threads, hence atomic. The caller's plain int is written
        // only once the watchdog has ended.
        std::atomic<bool> done{false};
        std::atomic<int> seen{0};
        std::thread watchdog([&] {
            while (!done) {
                if (pipe.ProbeReader())
                    ++seen;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        // The load stays on the calling thread while the probes run on the other one: an open that
        // blocks here can then still be completed from there.
        const bool ok = LoadFile(path);
        // Must be set before the join, or the watchdog would loop for ever and the join would
        // never return.
        done = true;
        watchdog.join();
        // Taken after the join, so an open counted in the last round is included.
        opens = seen;
        return ok;
    }

    // Answers the folder chooser with Cancel as soon as it is up; counts how
    // often one was seen.
    struct ChooserCanceller
    {
        int seen = 0;
        QTimer timer;
        ChooserCanceller()
        {
            // A modal dialog blocks the code that opened it but runs its own event loop, so this
            // repeating timer still fires and can reach the dialog from inside the call.
            timer.setInterval(20);
            // The lambda holds a pointer to this object. That is sound because the timer is a
            // member: it goes away together with the object, and the connection with it.
            QObject::connect(&timer, &QTimer::timeout, [this] {
                if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                    ++seen;
                    // Rejecting closes the dialog, so the next tick does not count the same one
                    // again. A second dialog would raise the count to 2 and fail the comparison.
                    dialog->reject();
                }
            });
            timer.start();
        }
    };

private slots:
    // QtTest calls this after each data row, not just after each test function, so a row cannot
    // see items or music left by the row before it.
    void cleanup() { kelMediaLoader::Finalize(); }

    // Each row gives a document that must load, with the number of items, the thumbnail rows and
    // the music files expected from it.
    void document_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("music");

        // The middle element has no filename. It is expected as an empty string in its place, not
        // dropped, so three elements give three entries.
        const QByteArray music = "<music><m filename=\"a.ogg\"/><m/><m filename=\"b.wav\"/></music>";
        const QStringList musicList{"a.ogg", "", "b.wav"};
        // CRLF line ends, attributes spread over several lines, a backslash in a file name and a
        // music element holding only white space must all be accepted.
        QTest::newRow("composer layout") << QByteArray("<config>\r\n  <parameter\r\n    hidecursor=\"false\"\r\n"
                                                       "    hideclosebutton=\"false\"\r\n  />\r\n  <media>\r\n"
                                                       "    <item caption=\"x\" filename=\"image\\image_0.jpg\"/>\r\n"
                                                       "  </media>\r\n  <music>\r\n  </music>\r\n</config>\r\n")
                                         << 1 << 3 << QStringList();
        // The name of the root element does not matter; only what is inside it is looked up.
        QTest::newRow("other root name") << "<show><media>" + Items(2) + "</media></show>" << 2 << 3 << QStringList();
        QTest::newRow("picture children") << "<config><media>" + Items(3, "picture") + "</media></config>" << 3 << 3
                                          << QStringList();
        // Two items are expected: the empty item and the x element. The name of a child is not
        // checked, while text and comments do not count.
        QTest::newRow("text and comments skipped")
            << QByteArray("<config><media>text<!-- c --><item/>more<x/></media></config>") << 2 << 3 << QStringList();
        QTest::newRow("no media element") << "<config>" + music + "</config>" << 0 << 3 << musicList;
        QTest::newRow("empty media, music plays") << "<config><media/>" + music + "</config>" << 0 << 3 << musicList;
        // The item limit is 500. With 499 the limit is not reached and the music is still read.
        QTest::newRow("499 items read music") << "<config><media>" + Items(499) + "</media>" + music + "</config>" << 499
                                              << 3 << musicList;
        // Reaching the limit exactly is already enough to skip the music and to log the warning,
        // although no item was dropped here.
        QTest::newRow("500 items no music") << "<config><media>" + Items(500) + "</media>" + music + "</config>" << 500
                                            << 3 << QStringList();
        // Far over the limit, the list stops at 500 and the load still succeeds.
        QTest::newRow("10000 items") << "<config><media>" + Items(10000) + "</media>" + music + "</config>" << 500 << 3
                                     << QStringList();
        QTest::newRow("rows from file") << QByteArray("<config><parameter thumbnailrowcount=\"2\"/><media/></config>")
                                        << 0 << 2 << QStringList();
        // The first parameter element has no attributes, so the default of 3 stands; the 1 in the
        // second must not replace it.
        QTest::newRow("second parameter ignored")
            << QByteArray("<config><parameter/><parameter thumbnailrowcount=\"1\"/></config>") << 0 << 3 << QStringList();
        // One item, not 1 + 4 = 5: a second media element is not merged into the first.
        QTest::newRow("only first media element")
            << "<config><media>" + Items(1) + "</media><media>" + Items(4) + "</media></config>" << 1 << 3 << QStringList();
        // A document type alone is no reason to refuse a package; the refused ones in badFile()
        // declare entities.
        QTest::newRow("doctype without entities") << "<!DOCTYPE config>\n<config><media>" + Items(1) + "</media></config>"
                                                  << 1 << 3 << QStringList();
        QTest::newRow("utf-8 declaration") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><media>" + Items(1) +
                                                  "</media></config>"
                                           << 1 << 3 << QStringList();
    }

    void document()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, items);
        QFETCH(int, rows);
        QFETCH(QStringList, music);

        // Must exist before the load so that it sees the lines logged during it.
        kelLogCapture log;
        QVERIFY(LoadFile(Write("package.xml", xml)));
        QCOMPARE(List().size(), items);
        QCOMPARE(kelMediaLoader::GetParameter()->GetThumbnailRowCount(), rows);
        QCOMPARE(kelMediaLoader::Instance()->GetMusicFileList(), music);
        // Items equal to 500 means that the limit was reached, whether the document held 500 or
        // 10000, and the warning must come once, not once per item left out.
        QCOMPARE(log.Count("Too many items to be load.", "WARN"), items == 500 ? 1 : 0);
        QCOMPARE(log.Count("Error when open xml file."), 0);
    }

    // Entities are decoded, but a relative path, a space and the letter case of a file name stay
    // as they are. The type follows the file extension, with .JPG counting as an image. An item
    // without a caption or a file name still takes its place in the list.
    void itemsKeepTextAsWritten()
    {
        const QByteArray xml = "<config><media>"
                               "<item caption=\"Salt &amp; pepper &quot;hills&quot; &lt;8&gt;\" filename=\"pics/a b.JPG\"/>"
                               "<item filename=\"clip.avi\"/>"
                               "<item caption=\"no file\"/>"
                               "<item caption=\"Ünïcødé ✓\" filename=\"/abs/notes.txt\"/>"
                               "</media></config>";
        QVERIFY(LoadFile(Write("package.xml", xml)));
        const QList<kelMediaInfo*> list = List();
        QCOMPARE(list.size(), 4);
        QCOMPARE(list[0]->GetCaption(), QString("Salt & pepper \"hills\" <8>"));
        QCOMPARE(list[0]->GetFileName(), QString("pics/a b.JPG"));
        QCOMPARE(list[0]->GetMediaType(), int(kelMediaInfo::MediaImage));
        QCOMPARE(list[1]->GetCaption(), QString());
        QCOMPARE(list[1]->GetMediaType(), int(kelMediaInfo::MediaVideo));
        QCOMPARE(list[2]->GetFileName(), QString());
        QCOMPARE(list[3]->GetCaption(), QString::fromUtf8("Ünïcødé ✓"));
        // An unknown type does not remove the item, so the list can hold entries that are neither
        // image nor video.
        QCOMPARE(list[3]->GetMediaType(), int(kelMediaInfo::MediaUnknown));
    }

    // The kind selects a branch in badFile(), so both must be changed together. The message tells
    // the two stages apart: the first three rows fail before there is any content, the others are
    // opened and then refused as XML. An empty file belongs to the second group.
    void badFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing" << "Error when open xml file.";
        QTest::newRow("a folder") << "folder" << "Error when open xml file.";
        QTest::newRow("under a regular file") << "under file" << "Error when open xml file.";
        QTest::newRow("empty") << "empty" << "Error when set xml content.";
        QTest::newRow("not xml") << "not xml" << "Error when set xml content.";
        QTest::newRow("unclosed") << "unclosed" << "Error when set xml content.";
        QTest::newRow("binary") << "binary" << "Error when set xml content.";
        QTest::newRow("nested entities") << "laughs" << "Error when set xml content.";
        QTest::newRow("one entity many times") << "quadratic" << "Error when set xml content.";
        QTest::newRow("external entity") << "external" << "Error when set xml content.";
        // The same entity behind a prolog that a first reader cannot read
        // must not reach a second one that can.
        QTest::newRow("xml 1.1 declaration") << "xml 1.1" << "Error when set xml content.";
        QTest::newRow("unknown encoding") << "unknown encoding" << "Error when set xml content.";
        QTest::newRow("utf-16 with byte-order mark") << "utf-16" << "Error when set xml content.";
        QTest::newRow("parameter entities") << "parameter" << "Error when set xml content.";
        QTest::newRow("external entity file url") << "file url" << "Error when set xml content.";
    }

    // One 3,000-character entity used 8,000 times: 27 KB on disk, 24 million
    // characters once expanded.
    static QByteArray ExpandingDocument(const QByteArray& prolog)
    {
        // The prolog has to come first, because an XML declaration is only recognised at the very
        // start of a document.
        return prolog + "<!DOCTYPE config [<!ENTITY a \"" + QByteArray(3000, 'x') + "\">]>\n<config><media><item caption=\"" +
               QByteArray("&a;").repeated(8000) + "\"/></media></config>";
    }

    // Each fails the load with its one ERROR line, at once and without
    // building anything.
    void badFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QString path;
        // Nothing is created for the missing file. The later path "under file" treats a regular
        // file as if it were a folder. The binary sample gives its length, 16, because it contains
        // zero bytes that would otherwise end the string early.
        if (kind == "missing")
            path = mDir.filePath("nothing-here.xml");
        else if (kind == "folder") {
            path = mDir.filePath("folder.xml");
            // A folder with an .xml name: the name exists, so a check for existence alone would
            // let it through.
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "under file")
            path = Write("plain", "x") + "/default.xml";
        else if (kind == "empty")
            path = Write("empty.xml", "");
        else if (kind == "not xml")
            path = Write("notxml.xml", "this is not xml at all\n");
        else if (kind == "unclosed")
            path = Write("unclosed.xml", "<config><media><item caption=\"a\"></media>");
        else if (kind == "binary")
            path = Write("binary.xml", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
        else if (kind == "laughs") {
            // Each of the nine further entities repeats the previous one ten times. l0 has 3
            // characters, l1 has 30, and l9 would have 3 x 10^9, from a document of well under 1
            // KB.
            QByteArray dtd = "<!DOCTYPE config [<!ENTITY l0 \"lol\">";
            for (int i = 1; i < 10; ++i)
                dtd += "<!ENTITY l" + QByteArray::number(i) + " \"" + QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
            path = Write("laughs.xml", dtd + "]><config><media><item caption=\"&l9;\"/></media></config>");
        } else if (kind == "quadratic") {
            // No nesting here: 200,000 uses of 3,000 characters would give 600 million, so a limit
            // on depth alone would not stop it.
            const QByteArray dtd = "<!DOCTYPE config [<!ENTITY a \"" + QByteArray(3000, 'x') + "\">]>";
            path = Write("quadratic.xml", dtd + "<config><media><item caption=\"" + QByteArray("&a;").repeated(200000) +
                                              "\"/></media></config>");
        } else if (kind == "external") {
            path = Write("external.xml", "<!DOCTYPE config [<!ENTITY e SYSTEM \"/etc/hostname\">]>"
                                         "<config><media><item caption=\"&e;\"/></media></config>");
        } else if (kind == "xml 1.1") {
            path = Write("xml11.xml", ExpandingDocument("<?xml version=\"1.1\"?>\n"));
        } else if (kind == "unknown encoding") {
            path = Write("encoding.xml", ExpandingDocument("<?xml version=\"1.0\" encoding=\"x-kelvora-unknown\"?>\n"));
        } else if (kind == "utf-16") {
            // The text is plain ASCII, so Latin-1 converts it without loss. The mark FF FE
            // announces little-endian units, the order utf16() gives on a little-endian machine.
            // The size is doubled because each unit takes two bytes.
            const QString text = QString::fromLatin1(ExpandingDocument("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"));
            QByteArray bytes("\xff\xfe", 2);
            bytes += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            path = Write("utf16.xml", bytes);
        } else if (kind == "parameter") {
            // The entity a is not declared directly: its declaration is the value of the parameter
            // entity p and appears only when %p; is expanded. The 8,000 uses then amount to 24
            // million characters again.
            path = Write("parameter.xml", "<!DOCTYPE config [<!ENTITY % p \"<!ENTITY a '" + QByteArray(3000, 'x') +
                                              "'>\"> %p;]><config><media><item caption=\"" +
                                              QByteArray("&a;").repeated(8000) + "\"/></media></config>");
        } else if (kind == "file url") {
            path = Write("fileurl.xml", "<?xml version=\"1.1\"?><!DOCTYPE config [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                        "<config><media><item caption=\"&e;\"/></media></config>");
        }

        kelLogCapture log;
        QVERIFY(!LoadFile(path));
        QCOMPARE(log.Count(message, "ERROR"), 1);
        // The expected message must also be the only line of any level, so a refused load may not
        // add warnings of its own.
        QCOMPARE(log.Lines().size(), 1);
        QCOMPARE(List().size(), 0);
    }

    // An external DTD or entity names a named pipe: a reader that opened it
    // would hang there. A watchdog completes any such open with an empty file
    // and counts it, so the test never hangs and sees every open. A document
    // that only names an external DTD is read; one that declares an entity is
    // refused.
    void externalReferencesAreNeverOpened_data()
    {
        // @pipe is a placeholder, because the path of the pipe is known only once the test has
        // created it.
        QTest::addColumn<QByteArray>("doctype");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("external DTD") << QByteArray("<!DOCTYPE config SYSTEM \"@pipe\">") << true;
        QTest::newRow("external DTD file url") << QByteArray("<!DOCTYPE config SYSTEM \"file://@pipe\">") << true;
        QTest::newRow("public DTD") << QByteArray("<!DOCTYPE config PUBLIC \"-//K//DTD K//EN\" \"@pipe\">") << true;
        QTest::newRow("external entity") << QByteArray("<!DOCTYPE config [<!ENTITY e SYSTEM \"file://@pipe\">]>") << false;
        QTest::newRow("external parameter entity")
            << QByteArray("<!DOCTYPE config [<!ENTITY % e SYSTEM \"@pipe\"> %e;]>") << false;
        QTest::newRow("xml 1.1, external entity")
            << QByteArray("<?xml version=\"1.1\"?><!DOCTYPE config [<!ENTITY e SYSTEM \"@pipe\">]>") << false;
    }

    void externalReferencesAreNeverOpened()
    {
        QFETCH(QByteArray, doctype);
        QFETCH(bool, loaded);
        kelPipeFeeder pipe(mDir.filePath("external.pipe"));
        QVERIFY(pipe.IsValid());
        // encodeName() gives the path as the bytes the file system uses, which is what the
        // document has to contain.
        const QString path = Write("external-ref.xml", doctype.replace("@pipe", QFile::encodeName(pipe.Path())) +
                                                           "<config><media><item caption=\"a\"/><item caption=\"b\"/>"
                                                           "</media></config>");
        kelLogCapture log;
        int opens = 0;
        const bool ok = LoadFileWatched(path, pipe, opens);
        // Checked for the accepted documents too: a load that succeeds must not have looked at the
        // DTD it names.
        QCOMPARE(opens, 0);
        QCOMPARE(ok, loaded);
        QCOMPARE(List().size(), loaded ? 2 : 0);
        QCOMPARE(log.Count("Error when set xml content.", "ERROR"), loaded ? 0 : 1);
    }

    // A package file is read only when it is a regular file of at most
    // MaxFileBytes: a named pipe would block the start for ever and a device
    // may never end.
    void onlyRegularFilesOfSaneSize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("loaded");
        // Here the kind doubles as the path for the device rows; the others are turned into a path
        // by the test.
        QTest::newRow("named pipe") << "pipe" << false;
        QTest::newRow("/dev/null") << "/dev/null" << false;
        QTest::newRow("/dev/zero") << "/dev/zero" << false;
        QTest::newRow("one byte over the limit") << "over" << false;
        QTest::newRow("at the limit") << "at" << true;
    }
    void onlyRegularFilesOfSaneSize()
    {
        QFETCH(QString, kind);
        QFETCH(bool, loaded);
        // Created for every row because LoadFileWatched() needs one, but only the "pipe" row hands
        // it to the loader.
        kelPipeFeeder pipe(mDir.filePath("default.xml"));
        QVERIFY(pipe.IsValid());
        QString path = kind;
        if (kind == "pipe") {
            path = pipe.Path();
        } else if (kind == "over" || kind == "at") {
            // A whole document, padded with white space after its root.
            QByteArray xml = "<config><media>" + Items(1) + "</media></config>\n";
            // White space after the root is valid XML, so the size alone decides. "at" pads to
            // exactly MaxFileBytes and must load; "over" adds one more space and must be refused.
            xml += QByteArray(int(kelMediaLoader::MaxFileBytes - xml.size() + (kind == "over" ? 1 : 0)), ' ');
            path = Write("padded.xml", xml);
        }
        kelLogCapture log;
        int opens = 0;
        const bool ok = LoadFileWatched(path, pipe, opens);
        // For the pipe row this shows that the kind of file is found out before it is opened, not
        // after.
        QCOMPARE(opens, 0);
        QCOMPARE(ok, loaded);
        QCOMPARE(List().size(), loaded ? 1 : 0);
        QCOMPARE(log.Count("Error when open xml file.", "ERROR"), loaded ? 0 : 1);
        if (!loaded)
            QCOMPARE(log.Lines().size(), 1);
    }

    // The names with @ are replaced by real paths in the test. The file holds two items and the
    // folder one, so the item count shows which source was used.
    void sourceChoice_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("choosers");

        QTest::newRow("file wins over path") << QStringList{"-path", "@folder", "-filename", "@file"} << true << 2 << 0;
        QTest::newRow("path") << QStringList{"-path", "@folder"} << true << 1 << 0;
        QTest::newRow("first -filename counts") << QStringList{"-filename", "@file", "-filename", "@missing"} << true << 2
                                                << 0;
        // An option without its value fails the load. The valid folder given before it is not used
        // instead, and no chooser appears.
        QTest::newRow("-filename given last") << QStringList{"-path", "@folder", "-filename"} << false << 0 << 0;
        QTest::newRow("-path given last") << QStringList{"-path"} << false << 0 << 0;
        QTest::newRow("nothing: chooser, cancelled") << QStringList{} << false << 0 << 1;
        // Option names are matched exactly. With a capital letter or two dashes the option is not
        // recognised, which leaves no source and brings up the chooser.
        QTest::newRow("capital F: chooser") << QStringList{"-Filename", "@file"} << false << 0 << 1;
        QTest::newRow("capital P: chooser") << QStringList{"-PATH", "@folder"} << false << 0 << 1;
        QTest::newRow("double dash: chooser") << QStringList{"--filename", "@file"} << false << 0 << 1;
        // The next argument is taken as the file name even though it looks like an option. No such
        // file exists, so the load fails without asking the user.
        QTest::newRow("option as value") << QStringList{"-filename", "-nofullscreen"} << false << 0 << 0;
    }

    void sourceChoice()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, loaded);
        QFETCH(int, items);
        QFETCH(int, choosers);

        const QString file = Write("two.xml", "<config><media>" + Items(2) + "</media></config>");
        const QString folder = mDir.filePath("folder");
        QVERIFY(QDir().mkpath(folder));
        // The content is no picture, yet the folder is expected to give one item, so listing must
        // not depend on decoding it.
        Write("folder/one.png", "not really a picture");
        QStringList args{"kelvora"};
        for (const QString& a : arguments)
            args << (a == "@file" ? file : a == "@folder" ? folder : a == "@missing" ? mDir.filePath("none.xml") : a);

        // Must be running before Initialize(), which would otherwise wait in the dialog for an
        // answer that never comes.
        ChooserCanceller chooser;
        kelLogCapture log;
        QCOMPARE(kelMediaLoader::Initialize(args), loaded);
        QCOMPARE(List().size(), items);
        QCOMPARE(chooser.seen, choosers);
        // True only when the option is the last argument and so has no value. The error must name
        // that option and what it lacks: a folder for -path, a file name for -filename.
        if (arguments.endsWith("-filename") || arguments.endsWith("-path")) {
            const QString option = arguments.last();
            QVERIFY2(log.Count(QString("Option %1 needs a %2 after it.")
                                   .arg(option, option == "-path" ? "folder" : "file name"),
                               "ERROR") == 1,
                     qPrintable(log.Dump()));
        }
    }
};

KEL_TEST_OFFSCREEN_MAIN(tst_PackageFile)
#include "test_packagefile.moc"
