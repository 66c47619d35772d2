/*
 * Exports packages and starts previews with the real file manager, forms and files, then compares
 * the resulting folders and XML byte by byte. For each test init builds a temporary folder holding
 * the application data, the composer folder with the players and the packages, and cleanup takes
 * it down in reverse. A test fills the media list with SetItems, scripts the export form through
 * TFormDialogs and calls Export, which turns a raised error into text. Tests that press Cancel do
 * so from a zero-interval timer, which fires whenever the running export lets events through. The
 * Xlib part stands at the end, apart from the Qt names.
 */
#include <QtTest>
#include <QSpinBox>

#include "MainFrm.h"
#include "MessageFrm.h"
#include "modalanswer.h"
#include "MediaFileMgr.h"
#include "MediaFileMgrPackage.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "PackageExportFrm.h"
#include "ProgressFrm.h"
#include "kelmediainfo.h"
#include "kelmedialoader.h"
#include "kelparameter.h"
#include "scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <memory>

#include <sys/stat.h>

// Sends the main window the close request of a window manager
// (WM_DELETE_WINDOW), as its close box does.
void SendWindowManagerClose(unsigned long window);

namespace {

// Counts the close events a window gets.
class TCloseWatch : public QObject
{
public:
    // A count and not a flag, because one close request has to arrive as exactly one close event.
    int Seen = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++Seen;
        // The event is counted and passed on, so the watched window still handles the close as it
        // would without the watch.
        return QObject::eventFilter(watched, event);
    }
};

// The scripted user, who also fills in the composer's own forms.
class TFormDialogs : public TScriptedDialogs
{
public:
    // Fills in the form and returns the dialog code that the user's click would have given. It
    // stays set until replaced, so a second export in the same test is answered in the same way.
    std::function<int(QDialog&)> FormAnswer;
    int FormCalls = 0;

    int ExecuteForm(QDialog& form) override
    {
        ++FormCalls;
        // A form that no test scripted is refused at once instead of being shown, since nobody
        // could close it. The note in Unexpected then makes cleanup fail the test by name of the
        // window.
        if (!FormAnswer) {
            Unexpected << QStringLiteral("form: ") + form.windowTitle();
            return QDialog::Rejected;
        }
        return FormAnswer(form);
    }
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // The marker text keeps a file that cannot be opened apart from an empty one, so a comparison
    // with expected bytes shows which of the two happened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too, because the number of bytes taken is compared with
    // the number given.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

struct TItem
{
    QString Caption;
    QString FileName;
};
using TItems = QList<TItem>;

// Ends each line with CR LF, the last one included: "a" and "b" become a, CR LF, b, CR LF. The
// text is then encoded as UTF-8.
QByteArray Lines(const QStringList& lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QStringList Head(const char* hideCursor, const char* hideClose)
{
    // ExportHead relies on the order of these six lines: the closing "/>" is at index 4, and
    // further attributes are inserted in front of it.
    return {QStringLiteral("<config>"), QStringLiteral("  <parameter"),
            QStringLiteral("    hidecursor=\"%1\"").arg(QLatin1String(hideCursor)),
            QStringLiteral("    hideclosebutton=\"%1\"").arg(QLatin1String(hideClose)), QStringLiteral("  />"),
            QStringLiteral("  <media>")};
}

// An exported package names its slideshow too (a preview leaves it to the player).
QStringList ExportHead(const char* hideCursor, const char* hideClose, const char* seconds = "3",
                       const char* loop = "false", const char* idle = "0", const char* videoSound = "true",
                       const char* videoMax = "0")
{
    // The five inserts all go to index 4, so the one made last ends up first. The finished order
    // is slideshowinterval, slideshowloop, idleslideshow, videosound, videomaxseconds at indexes 4
    // to 8, and "/>" moves to index 9. A new attribute has to be inserted at the matching place in
    // this reversed order.
    QStringList head = Head(hideCursor, hideClose);
    head.insert(4, QStringLiteral("    videomaxseconds=\"%1\"").arg(QLatin1String(videoMax)));
    head.insert(4, QStringLiteral("    videosound=\"%1\"").arg(QLatin1String(videoSound)));
    head.insert(4, QStringLiteral("    idleslideshow=\"%1\"").arg(QLatin1String(idle)));
    head.insert(4, QStringLiteral("    slideshowloop=\"%1\"").arg(QLatin1String(loop)));
    head.insert(4, QStringLiteral("    slideshowinterval=\"%1\"").arg(QLatin1String(seconds)));
    return head;
}

// The music section is expected even though it is empty.
const QStringList KTail = {QStringLiteral("  </media>"), QStringLiteral("  <music>"), QStringLiteral("  </music>"),
                           QStringLiteral("</config>")};

} // namespace

// Without these declarations the two types could not be columns of a data table or be fetched with
// QFETCH.
Q_DECLARE_METATYPE(TItems)
Q_DECLARE_METATYPE(TPackageExportParameter)

class tst_PackageExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;
    // Created anew for each test, so that neither the media list nor the settings of one test
    // reach the next.
    std::unique_ptr<TMediaFileManager> FManager;
    std::unique_ptr<TFormDialogs> FDialogs;

    QString PathOf(const QString& name) const { return FDir->filePath(name); }

    // Replaces the whole list without asking whether the files exist. Tests use this to list
    // missing, empty or unsuitable paths.
    void SetItems(const TItems& items)
    {
        TMediaInfoList* list = FManager->MediaList();
        list->Clear();
        for (const TItem& entry : items) {
            TMediaInfo* item = list->Add();
            item->SetCaption(entry.Caption);
            item->SetFileName(entry.FileName);
        }
    }

    // A picture file whose bytes tell which one it is.
    QString Picture(const QString& name)
    {
        const QString path = PathOf(QStringLiteral("pictures/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The content repeats the name, so a copy can be traced to its source even after the
        // export has renamed it. A second call with the same name writes the same bytes again,
        // which lets a list hold one picture twice.
        WriteAll(path, "picture " + name.toUtf8());
        return path;
    }

    // The user types folder, picks the platform and the switches, presses OK.
    void AnswerExport(const QString& folder, int platform, bool hideCursor = false, bool hideClose = false)
    {
        // Captured by value: the function runs later, inside the export, when the arguments of
        // this call are long gone.
        FDialogs->FormAnswer = [=](QDialog& dialog) {
            // Casting to a reference throws if another dialog turns up, instead of letting the
            // lines below work on the wrong type.
            auto& form = dynamic_cast<TPackageExportForm&>(dialog);
            form.edt1->setText(folder);
            form.PlatformButton(platform)->setChecked(true);
            form.chk1->setChecked(hideCursor);
            form.chk2->setChecked(hideClose);
            return int(QDialog::Accepted);
        };
    }

    // Runs the export; the text of the error it raised, or "" when none.
    QString Export()
    {
        try {
            FManager->ExportPackage(nullptr);
        } catch (const Exception& error) {
            // A cancelled export arrives here as well, with the text "Canceled by user!". An empty
            // result means that no error was raised, not that a package exists: leaving the form
            // with Cancel gives it too.
            return error.Message();
        }
        return QString();
    }

    // The system-file folder of a player (by default the Linux x86-64 one) as
    // the composer finds it.
    void MakeSystemFiles(const QString& folder = QStringLiteral("linux"))
    {
        const QString linuxFolder = PathOf(QStringLiteral("composer/") + folder + QLatin1Char('/'));
        // A QVERIFY that fails in a helper marks the test as failed but returns from the helper
        // alone.
        QVERIFY(QDir().mkpath(linuxFolder + QStringLiteral("lib/plugins")));
        QVERIFY(WriteAll(linuxFolder + QStringLiteral("kelvora"), "#!/bin/sh\nexit 0\n"));
        // The execute bit is part of what the export has to carry over; the Linux package tests
        // ask for it on the copied player.
        QVERIFY(QFile::setPermissions(linuxFolder + QStringLiteral("kelvora"),
                                      QFile::permissions(linuxFolder + QStringLiteral("kelvora")) | QFile::ExeOwner));
        // A plain folder listing leaves out names that start with a dot, so this file shows
        // whether the copy asks for hidden entries too.
        QVERIFY(WriteAll(linuxFolder + QStringLiteral(".hidden"), "hidden"));
        // The text names the folder it came from. With players for two platforms present, this
        // tells which one a package received.
        QVERIFY(WriteAll(linuxFolder + QStringLiteral("lib/libkel.so"), "library for " + folder.toUtf8()));
        QVERIFY(WriteAll(linuxFolder + QStringLiteral("lib/plugins/p.so"), "plugin"));
    }

private slots:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        // Neither the settings file nor the appdata folder exists yet when the manager is built,
        // so it has to accept both as missing.
        FManager = std::make_unique<TMediaFileManager>(PathOf(QStringLiteral("appdata")),
                                                      PathOf(QStringLiteral("settings.ini")));
        QVERIFY(QDir().mkpath(PathOf(QStringLiteral("appdata"))));
        QVERIFY(QDir().mkpath(PathOf(QStringLiteral("composer"))));
        // This setting is shared by the whole process. It makes the composer look for players
        // below the temporary folder, and cleanup clears it again so that it does not point at a
        // deleted folder.
        SetComposerFolder(PathOf(QStringLiteral("composer")));
        FDialogs = std::make_unique<TFormDialogs>();
    }

    void cleanup()
    {
        // Read before the dialogs are dropped, as the notes about unexpected questions go with
        // them.
        QVERIFY2(FDialogs->Unexpected.isEmpty(), qPrintable(FDialogs->Unexpected.join(QStringLiteral("; "))));
        FDialogs.reset();
        FManager.reset();
        SetComposerFolder(QString());
        // The progress window is global and keeps other windows disabled while it is up, so one
        // left behind would also spoil the tests that follow.
        QVERIFY(!ProgressForm());
        // The folder goes last, after everything that holds paths into it.
        FDir.reset();
    }

    void writer_data()
    {
        QTest::addColumn<bool>("exportForm");
        QTest::addColumn<TPackageExportParameter>("parameter");
        QTest::addColumn<TItems>("items");
        QTest::addColumn<QByteArray>("expected");

        TPackageExportParameter windows;
        TPackageExportParameter linuxParameter;
        linuxParameter.Platform = ppLinux;
        // A parameter with no platform set stands for Windows, which is why the export row that
        // uses "both" expects backslashes. Its values all differ from the defaults in ExportHead,
        // so an attribute that was ignored or mixed up shows.
        TPackageExportParameter both = windows;
        both.HideCursor = true;
        both.HideCloseButton = true;
        both.SlideshowSeconds = 3600;
        both.SlideshowLoop = true;
        both.IdleSlideshowSeconds = 90;
        both.VideoSound = false;
        both.VideoMaxSeconds = 30;
        TPackageExportParameter cursorOnly = linuxParameter;
        cursorOnly.HideCursor = true;

        // Even with no items the media and music sections have to be written.
        QTest::newRow("preview, empty list") << false << windows << TItems() << Lines(Head("false", "false") + KTail);
        // Given a parameter with each switch set, the preview still writes both attributes as
        // false and no slideshow line at all. The Windows path keeps its backslashes, because a
        // preview does not rename anything.
        QTest::newRow("preview keeps paths and ignores the switches")
            << false << both
            << TItems{{QStringLiteral("Beach"), QStringLiteral("/home/u/Pictures/Beach.JPG")},
                      {QStringLiteral("Win"), QStringLiteral("C:\\Pics\\a b.png")}}
            << Lines(Head("false", "false")
                     + QStringList{QStringLiteral("    <item caption=\"Beach\" filename=\"/home/u/Pictures/Beach.JPG\"/>"),
                                   QStringLiteral("    <item caption=\"Win\" filename=\"C:\\Pics\\a b.png\"/>")}
                     + KTail);
        // Ampersand, quotation mark and both angle brackets are replaced by entities. The single
        // quote may stay, since the attributes are enclosed in double quotes.
        QTest::newRow("preview escapes caption and path")
            << false << windows
            << TItems{{QStringLiteral("Tom & \"Jerry\" <3 > 2 'ok'"), QStringLiteral("/p/R&D <new>/\"q\".jpg")}}
            << Lines(Head("false", "false")
                     + QStringList{QStringLiteral("    <item caption=\"Tom &amp; &quot;Jerry&quot; &lt;3 &gt; 2 'ok'\" "
                                                  "filename=\"/p/R&amp;D &lt;new&gt;/&quot;q&quot;.jpg\"/>")}
                     + KTail);
        // The expected text is spelled out in bytes and does not go through Lines, so an encoding
        // mistake cannot hide by occurring on both sides. The literals are split after some
        // escapes because a following letter such as "c" would be read as another hex digit.
        QTest::newRow("preview writes non-Latin letters as UTF-8")
            << false << windows << TItems{{QStringLiteral("北京 Ünïcödé Ωμέγα"), QStringLiteral("/照片/海滩.jpg")}}
            << QByteArray("<config>\r\n  <parameter\r\n    hidecursor=\"false\"\r\n    hideclosebutton=\"false\"\r\n"
                          "  />\r\n  <media>\r\n    <item caption=\"\xe5\x8c\x97\xe4\xba\xac \xc3\x9cn\xc3\xaf" "c\xc3\xb6"
                          "d\xc3\xa9 \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1\" filename=\"/\xe7\x85\xa7\xe7\x89\x87/"
                          "\xe6\xb5\xb7\xe6\xbb\xa9.jpg\"/>\r\n  </media>\r\n  <music>\r\n  </music>\r\n</config>\r\n");
        // Names come from the position in the list, so the same source listed twice becomes
        // image_0.jpg and image_1.jpg. The dot in the folder "/x.d" is no extension, "Beach.JPG"
        // keeps its capitals, and of "two.tar.PNG" just the last part remains.
        QTest::newRow("export for Windows: backslash names, extension as written, switches")
            << true << both
            << TItems{{QStringLiteral("a"), QStringLiteral("/x/one.jpg")},
                      {QStringLiteral("b"), QStringLiteral("/x/one.jpg")},
                      {QStringLiteral("c"), QStringLiteral("/x/noext")},
                      {QStringLiteral("d"), QStringLiteral("/x.d/noext")},
                      {QStringLiteral("e"), QStringLiteral("/x/Beach.JPG")},
                      {QStringLiteral("f"), QStringLiteral("C:\\Pics\\two.tar.PNG")}}
            << Lines(ExportHead("true", "true", "3600", "true", "90", "false", "30")
                     + QStringList{QStringLiteral("    <item caption=\"a\" filename=\"image\\image_0.jpg\"/>"),
                                   QStringLiteral("    <item caption=\"b\" filename=\"image\\image_1.jpg\"/>"),
                                   QStringLiteral("    <item caption=\"c\" filename=\"image\\image_2\"/>"),
                                   QStringLiteral("    <item caption=\"d\" filename=\"image\\image_3\"/>"),
                                   QStringLiteral("    <item caption=\"e\" filename=\"image\\image_4.JPG\"/>"),
                                   QStringLiteral("    <item caption=\"f\" filename=\"image\\image_5.PNG\"/>")}
                     + KTail);
        // An item without caption and file still takes its place and number, so the names after it
        // would not shift.
        QTest::newRow("export for Linux: slash names, one switch")
            << true << cursorOnly
            << TItems{{QStringLiteral("A&B"), QStringLiteral("/x/one.jpeg")},
                      {QString(), QString()}}
            << Lines(ExportHead("true", "false")
                     + QStringList{QStringLiteral("    <item caption=\"A&amp;B\" filename=\"image/image_0.jpeg\"/>"),
                                   QStringLiteral("    <item caption=\"\" filename=\"image/image_1\"/>")}
                     + KTail);
        TPackageExportParameter kiosk = linuxParameter;
        kiosk.Rotation = 270;
        kiosk.Schedule = QStringLiteral("Mon-Fri 08:00-18:00; Sat 10:00-14:00");
        kiosk.WatchFolder = QStringLiteral("in & \"out\"");
        // ExportHead has eleven lines; mid(0, 9) keeps the four opening ones and the five for
        // slideshow and video, and cuts off "/>" and "<media>", which are put back after the
        // kiosk's lines. The other export rows set no turn, hours or folder and expect no such
        // attributes.
        QTest::newRow("export for a kiosk: turn, hours and live folder, escaped")
            << true << kiosk << TItems{{QStringLiteral("a"), QStringLiteral("/x/one.jpg")}}
            << Lines(ExportHead("false", "false").mid(0, 9)
                     + QStringList{QStringLiteral("    rotate=\"270\""),
                                   QStringLiteral("    schedule=\"Mon-Fri 08:00-18:00; Sat 10:00-14:00\""),
                                   QStringLiteral("    watchfolder=\"in &amp; &quot;out&quot;\""),
                                   QStringLiteral("  />"), QStringLiteral("  <media>"),
                                   QStringLiteral("    <item caption=\"a\" filename=\"image/image_0.jpg\"/>")}
                     + KTail);
        QTest::newRow("preview leaves the kiosk's settings to the player")
            << false << kiosk << TItems() << Lines(Head("false", "false") + KTail);
        // Tab, CR and LF are written as numeric references because an XML reader turns the raw
        // characters into spaces inside an attribute. The control character 1 has no allowed form
        // in XML 1.0, so it disappears and "a" and "b" become neighbours.
        QTest::newRow("characters no XML file may hold are left out; tab and breaks survive")
            << false << windows << TItems{{QStringLiteral("a\x01" "b\tc\r\nd"), QStringLiteral("/p.jpg")}}
            << Lines(Head("false", "false")
                     + QStringList{QStringLiteral("    <item caption=\"ab&#9;c&#13;&#10;d\" filename=\"/p.jpg\"/>")}
                     + KTail);
    }

    void writer()
    {
        QFETCH(bool, exportForm);
        QFETCH(TPackageExportParameter, parameter);
        QFETCH(TItems, items);
        QFETCH(QByteArray, expected);
        SetItems(items);
        // Set here and not in the rows, because QtTest calls writer_data before init has created
        // the temporary folder.
        parameter.Folder = PathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(parameter.Folder));
        // An older, longer file is replaced whole.
        QVERIFY(WriteAll(parameter.Folder + QStringLiteral("/default.xml"), QByteArray(5000, 'x')));
        FManager->WritePackageConfig(parameter, exportForm);
        QCOMPARE(ReadAll(parameter.Folder + QStringLiteral("/default.xml")), expected);
        // Hidden entries are listed too, so a temporary file that the writer forgot beside the
        // result would be found.
        QCOMPARE(QDir(parameter.Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("default.xml")});
    }

    // What the composer writes, the player reads back unchanged.
    void writerReadsBackInThePlayer()
    {
        // Chosen to go wrong when escaping and reading back do not match: text that already looks
        // like an entity must not be decoded twice, the emoji needs two UTF-16 units, and the last
        // caption is empty.
        const QStringList captions = {QStringLiteral("Tom & \"Jerry\" <b>bold</b> > x"),
                                      QStringLiteral("北京 — Ünïcödé Ωμέγα 😀"), QStringLiteral("&amp; is not &"),
                                      QStringLiteral("'single' \\back\\slash"), QString()};
        TItems items;
        for (int i = 0; i < captions.size(); ++i)
            items << TItem{captions[i], PathOf(QStringLiteral("R&D <%1> \"q\".jpg").arg(i))};
        SetItems(items);
        TPackageExportParameter parameter;
        parameter.Folder = PathOf(QStringLiteral("appdata"));
        FManager->WritePackageConfig(parameter, false);

        // The loader takes a command line as the player would get it, with the program name first.
        QVERIFY(kelMediaLoader::Initialize({QStringLiteral("kelvora"), QStringLiteral("-filename"),
                                            parameter.Folder + QStringLiteral("/default.xml")}));
        QList<kelMediaInfo*> loaded;
        kelMediaLoader::GetMediaInfoList(loaded);
        QCOMPARE(loaded.size(), captions.size());
        // Order counts as well: entry i of the player has to be entry i of the composer's list.
        for (int i = 0; i < captions.size(); ++i) {
            QCOMPARE(loaded[i]->GetCaption(), captions[i]);
            QCOMPARE(loaded[i]->GetFileName(), items[i].FileName);
        }
        // The preview writes no row count, so 3 is what the player falls back to when the file is
        // silent about it.
        QCOMPARE(kelMediaLoader::GetParameter()->GetThumbnailRowCount(), 3);
        QCOMPARE(kelMediaLoader::GetParameter()->GetHideCursor(), false);
        // The loader is reached through static calls, so its state outlives this function. It is
        // closed down here so that another test can call Initialize again.
        kelMediaLoader::Finalize();
    }

    void writerFailureLeavesTheOldFile()
    {
        SetItems({{QStringLiteral("a"), QStringLiteral("/a.jpg")}});
        TPackageExportParameter parameter;
        // A folder where the file should be: nothing can be written.
        parameter.Folder = PathOf(QStringLiteral("blocked"));
        // A directory under the file's own name cannot be replaced by a file, whatever rights the
        // user running the tests has.
        QVERIFY(QDir().mkpath(parameter.Folder + QStringLiteral("/default.xml")));
        try {
            FManager->WritePackageConfig(parameter, true);
            // Reached if the writer reports nothing. QFAIL returns from the test and throws
            // nothing, so the handler below does not see it.
            QFAIL("no error");
        } catch (const Exception& error) {
            QVERIFY2(error.Message().startsWith(QStringLiteral("Cannot create file \"")), qPrintable(error.Message()));
        }
        QVERIFY(QFileInfo(parameter.Folder + QStringLiteral("/default.xml")).isDir());
        // One entry means that the failed attempt left no temporary file next to the blocking
        // folder.
        QCOMPARE(QDir(parameter.Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    }

    void exportForm()
    {
        // Built on its own, without the parameter that ExecutePackageExportForm fills in. What is
        // checked here is the bare state after construction.
        TPackageExportForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Export Package..."));
        // The classic size at least; larger as its texts need (each language, each font size).
        QVERIFY(form.width() >= 415 && form.height() >= 220);
        QCOMPARE(form.gbx1->title(), QStringLiteral("Info:"));
        QCOMPARE(form.lbl1->text(), QStringLiteral("Export to:"));
        QCOMPARE(form.lbl2->text(), QStringLiteral("Platform:"));
        QCOMPARE(form.rdo1->text(), QStringLiteral("Windows"));
        QCOMPARE(form.rdo2->text(), QStringLiteral("Linux x86-64"));
        QCOMPARE(form.rdo3->text(), QStringLiteral("Linux ARM 64-bit"));
        QCOMPARE(form.chk1->text(), QStringLiteral("Hide screen cursor."));
        QCOMPARE(form.chk2->text(), QStringLiteral("Hide close button. (Still can be closed by press ESC key)"));
        QCOMPARE(form.btnOk->text(), QStringLiteral("&OK"));
        QVERIFY(form.btnOk->isDefault());
        QCOMPARE(form.btnCancel->text(), QStringLiteral("&Cancel"));
        QCOMPARE(form.lbl3->text(), QStringLiteral("Slideshow: seconds per picture:"));
        QCOMPARE(form.chk3->text(), QStringLiteral("After the last picture, go on with the first."));
        QCOMPARE(form.lbl4->text(), QStringLiteral("Start the slideshow after seconds without input (0: never):"));
        // One second is the least because a picture has to stay for some time; the other two
        // fields start at 0, which their labels explain as "never" and "whole".
        QCOMPARE(form.spn1->minimum(), 1);
        QCOMPARE(form.spn1->maximum(), 3600);
        QCOMPARE(form.spn2->minimum(), 0);
        QCOMPARE(form.chk4->text(), QStringLiteral("Play videos with their sound (the music pauses)."));
        QVERIFY(form.chk4->isChecked() == false); // the parameter sets it
        QCOMPARE(form.lbl6->text(), QStringLiteral("Slideshow: longest video, seconds (0: whole):"));
        QCOMPARE(form.spn3->minimum(), 0);
        QCOMPARE(form.spn3->maximum(), 86400);
        QCOMPARE(form.img1->size(), QSize(16, 16));
        QCOMPARE(form.img2->size(), QSize(16, 16));
        QCOMPARE(form.img3->size(), QSize(16, 16));
        QVERIFY(form.rdo1->autoExclusive() && form.rdo2->autoExclusive() && form.rdo3->autoExclusive());
        // The three choices sit side by side, none over another or out of the box.
        QStringList cut;
        for (QRadioButton* button : {form.rdo1, form.rdo2, form.rdo3}) {
            QVERIFY(form.gbx1->rect().contains(button->geometry()));
            // Too narrow buttons are collected and reported together with both widths, so a single
            // run names every text that a font or translation has made too long.
            if (button->sizeHint().width() > button->width())
                cut << QStringLiteral("%1: %2 > %3").arg(button->text()).arg(button->sizeHint().width()).arg(button->width());
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        QVERIFY(!form.rdo1->geometry().intersects(form.img2->geometry()));
        QVERIFY(!form.rdo2->geometry().intersects(form.rdo3->geometry()));
        QVERIFY(!form.rdo3->geometry().intersects(form.lbl5->geometry()));
        QVERIFY(!form.lbl5->geometry().intersects(form.chk1->geometry()));
        QCOMPARE(form.lbl7->text(), QStringLiteral("Screen mounted turned: turn the wall clockwise by (degrees):"));
        QCOMPARE(form.lbl8->text(),
                 QStringLiteral("Opening hours, e.g. Mon-Fri 08:00-18:00; Sat 10:00-14:00 (empty: always on):"));
        QCOMPARE(form.lbl9->text(),
                 QStringLiteral("Live folder, watched for new pictures (beside the package; empty: none):"));
        QStringList turns;
        for (int i = 0; i < form.cbx1->count(); ++i)
            turns << form.cbx1->itemText(i);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // between macro arguments.
        QCOMPARE(turns, (QStringList{"0", "90", "180", "270"}));
        QCOMPARE(form.cbx1->currentText(), QStringLiteral("0"));
        QVERIFY(form.edt2->text().isEmpty() && form.edt3->text().isEmpty());
        // Every control lies inside the group box, which lies above the buttons.
        for (QWidget* control : {static_cast<QWidget*>(form.lbl7), static_cast<QWidget*>(form.cbx1),
                                 static_cast<QWidget*>(form.lbl8), static_cast<QWidget*>(form.edt2),
                                 static_cast<QWidget*>(form.lbl9), static_cast<QWidget*>(form.edt3)})
            QVERIFY2(form.gbx1->rect().contains(control->geometry()), qPrintable(control->objectName()));
        // Fields added to the group box have to push the buttons down; overlapping would show
        // here.
        QVERIFY(form.gbx1->geometry().bottom() < form.btnOk->geometry().top());
        // Below the video fields, each on its own line.
        QVERIFY(form.lbl7->geometry().top() > form.spn3->geometry().bottom());
        QVERIFY(form.cbx1->geometry().top() > form.spn3->geometry().bottom());
        QVERIFY(form.lbl8->geometry().top() > form.cbx1->geometry().bottom());
        QVERIFY(form.lbl9->geometry().top() > form.edt2->geometry().bottom());
    }

    // The kiosk's fields: shown as the parameter has them, taken on OK, the
    // opening hours checked as the player reads them. Hours that do not read
    // are told, with the reason, and nothing is exported.
    void exportFormKioskFields_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QString>("watchFolder");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("message");

        // All fields at their neutral values must pass without a message.
        QTest::newRow("upright, always on, no folder") << 0 << "" << "" << true << "";
        QTest::newRow("quarter turn, hours, folder")
            << 90 << "Mon-Fri 08:00-18:00; Sat 10:00-14:00" << "incoming" << true << "";
        // Blanks alone are trimmed to an empty text, which means no opening hours and is no error.
        // Of "  a b  " the outer blanks go and the inner one stays.
        QTest::newRow("half turn, blank hours are none") << 180 << "   " << "  a b  " << true << "";
        QTest::newRow("three quarters, over midnight") << 270 << "Fri-Sat 20:00-02:00" << "" << true << "";
        // "8-18" lacks minutes and does not pass as a time. The expected message therefore names
        // it as an unknown day, which is how the user gets to see it.
        QTest::newRow("hours that do not read")
            << 90 << "Mon-Fri 8-18" << "" << false
            << "The opening hours cannot be read: unknown day \"8-18\". Write days and times such as "
               "\"Mon-Fri 08:00-18:00; Sat 10:00-14:00\".";
        QTest::newRow("a day in another language")
            << 0 << "Lun 08:00-18:00" << "" << false
            << "The opening hours cannot be read: unknown day \"Lun\". Write days and times such as "
               "\"Mon-Fri 08:00-18:00; Sat 10:00-14:00\".";
    }

    void exportFormKioskFields()
    {
        QFETCH(int, rotation);
        QFETCH(QString, schedule);
        QFETCH(QString, watchFolder);
        QFETCH(bool, taken);
        QFETCH(QString, message);

        TPackageExportParameter parameter;
        // The hours and the folder set here occur in no row, so a field that was not taken over
        // cannot match by chance.
        parameter.Rotation = 180;
        parameter.Schedule = QStringLiteral("Sun 10:00-12:00");
        parameter.WatchFolder = QStringLiteral("before");
        FDialogs->FormAnswer = [&](QDialog& dialog) {
            auto& form = dynamic_cast<TPackageExportForm&>(dialog);
            // A failing QCOMPARE executes a plain "return", which does not fit a function that
            // returns int. The checks therefore stand in an inner function without a result,
            // called on the spot.
            [&] {
                QCOMPARE(form.cbx1->currentText(), QStringLiteral("180"));
                QCOMPARE(form.edt2->text(), QStringLiteral("Sun 10:00-12:00"));
                QCOMPARE(form.edt3->text(), QStringLiteral("before"));
            }();
            form.cbx1->setCurrentText(QString::number(rotation));
            form.edt2->setText(schedule);
            form.edt3->setText(watchFolder);
            return int(QDialog::Accepted);
        };
        // The scripted answer is Accepted in every row. A false result thus comes from the check
        // of the hours after the form has closed, not from the user.
        QCOMPARE(ExecutePackageExportForm(nullptr, parameter), taken);
        if (taken) {
            QCOMPARE(parameter.Rotation, rotation);
            QCOMPARE(parameter.Schedule, schedule.trimmed());
            QCOMPARE(parameter.WatchFolder, watchFolder.trimmed());
            QCOMPARE(FDialogs->Kinds(), QStringList());
        } else {
            // After a refusal the parameter must still hold what it held before the form was
            // opened; hours that cannot be read must not get into it.
            QCOMPARE(parameter.Rotation, 180);
            QCOMPARE(parameter.Schedule, QStringLiteral("Sun 10:00-12:00"));
            QCOMPARE(FDialogs->Kinds(), QStringList{"message"});
            QCOMPARE(FDialogs->Calls[0].Text, message);
            QCOMPARE(int(FDialogs->Calls[0].MessageKind), int(mkWarning));
        }

        // The OK button itself keeps the form open on hours that do not read.
        FDialogs->ClearCalls();
        TPackageExportForm form;
        form.edt2->setText(schedule);
        // A refused accept() returns without changing the result. Starting from Rejected makes the
        // two outcomes distinct: taken gives Accepted, refused leaves Rejected.
        form.setResult(QDialog::Rejected);
        form.accept();
        QCOMPARE(form.result(), int(taken ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(FDialogs->Kinds(), taken ? QStringList() : QStringList{"message"});
    }

    // What the export form writes for a kiosk, the player reads: the turn and
    // the hours, without a warning.
    void kioskSettingsReadBackInThePlayer()
    {
        // The picture is not created. WritePackageConfig deals with names alone, and no file is
        // copied in this test.
        SetItems({{QStringLiteral("a"), PathOf(QStringLiteral("a.jpg"))}});
        TPackageExportParameter parameter;
        parameter.Folder = PathOf(QStringLiteral("kiosk"));
        QVERIFY(QDir().mkpath(parameter.Folder));
        parameter.Rotation = 90;
        parameter.Schedule = QStringLiteral("Mon-Fri 08:00-18:00; Sat 10:00-14:00");
        FManager->WritePackageConfig(parameter, true);
        QVERIFY(kelMediaLoader::Initialize({QStringLiteral("kelvora"), QStringLiteral("-filename"),
                                            parameter.Folder + QStringLiteral("/default.xml")}));
        QCOMPARE(kelMediaLoader::GetParameter()->GetRotation(), 90);
        // A reference into the loader's parameter, so it is used up before Finalize is called.
        const kelSchedule& hours = kelMediaLoader::GetParameter()->GetSchedule();
        QVERIFY(!hours.IsAlwaysOpen());
        // On a Saturday the rule says 10:00 to 14:00, so 11:00 is open. 15:00 would be open by the
        // weekday rule, which runs to 18:00; finding it closed shows that the Saturday rule was
        // the one applied.
        QVERIFY(hours.IsOpenAt(QDateTime(QDate(2026, 6, 6), QTime(11, 0)))); // a Saturday
        QVERIFY(!hours.IsOpenAt(QDateTime(QDate(2026, 6, 6), QTime(15, 0))));
        kelMediaLoader::Finalize();
    }

    void exportFormFillsAndReturns_data()
    {
        // The numbers follow the order of the radio buttons: 0 is Windows, 1 Linux x86-64, 2 Linux
        // ARM.
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("accept");
        QTest::newRow("linux, ok") << 1 << true;
        QTest::newRow("windows, ok") << 0 << true;
        QTest::newRow("linux, cancel") << 1 << false;
        QTest::newRow("linux arm64, ok") << 2 << true;
    }

    void exportFormFillsAndReturns()
    {
        QFETCH(int, platform);
        QFETCH(bool, accept);
        TPackageExportParameter parameter;
        // The blanks around the path are deliberate input: the folder is shown and returned
        // exactly as typed, whereas the hours and the live folder are trimmed.
        parameter.Folder = QStringLiteral("  /tmp/some where/ ");
        parameter.Platform = platform;
        parameter.HideCloseButton = true;
        parameter.SlideshowSeconds = 7;
        parameter.IdleSlideshowSeconds = 300;
        parameter.VideoMaxSeconds = 45;
        FDialogs->FormAnswer = [&](QDialog& dialog) {
            auto& form = dynamic_cast<TPackageExportForm&>(dialog);
            // The dialog shows the parameter as it is.
            [&] {
                QCOMPARE(form.edt1->text(), parameter.Folder);
                QCOMPARE(form.rdo1->isChecked(), platform == 0);
                QCOMPARE(form.rdo2->isChecked(), platform == 1);
                QCOMPARE(form.rdo3->isChecked(), platform == 2);
                // One switch is off and the other on, so two exchanged check boxes would be
                // noticed. Further down both are turned round.
                QCOMPARE(form.chk1->isChecked(), false);
                QCOMPARE(form.chk2->isChecked(), true);
                QCOMPARE(form.spn1->value(), 7);
                QCOMPARE(form.chk3->isChecked(), false);
                QCOMPARE(form.spn2->value(), 300);
                QCOMPARE(form.chk4->isChecked(), true);
                QCOMPARE(form.spn3->value(), 45);
            }();
            // The next line picks a platform other than the row's: 1 changes to 0, and 0 or 2
            // changes to 1. A parameter that was not written back would therefore differ from the
            // expected value.
            form.edt1->setText(QStringLiteral(" typed, kept as typed "));
            (platform == 1 ? form.rdo1 : form.rdo2)->setChecked(true);
            form.chk1->setChecked(true);
            form.chk2->setChecked(false);
            // Typed as a user types: out-of-range values stop at the limits.
            form.spn1->selectAll();
            QTest::keyClicks(form.spn1, QStringLiteral("99999"));
            form.chk3->setChecked(true);
            // With the old digits selected, the typed ones replace them; otherwise they would be
            // added to the 300.
            form.spn2->selectAll();
            QTest::keyClicks(form.spn2, QStringLiteral("0"));
            form.chk4->setChecked(false);
            form.spn3->selectAll();
            QTest::keyClicks(form.spn3, QStringLiteral("20"));
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        };
        // A copy from before the call, because the call may change the parameter and the cancelled
        // row has to compare against the earlier values.
        const TPackageExportParameter before = parameter;
        QCOMPARE(ExecutePackageExportForm(nullptr, parameter), accept);
        QCOMPARE(FDialogs->FormCalls, 1);
        // The scripted user has edited every field before pressing Cancel, so any edit that
        // reaches the parameter too early is found here.
        if (!accept) {
            QCOMPARE(parameter.Folder, before.Folder);
            QCOMPARE(parameter.Platform, before.Platform);
            QCOMPARE(parameter.HideCursor, before.HideCursor);
            QCOMPARE(parameter.HideCloseButton, before.HideCloseButton);
            QCOMPARE(parameter.SlideshowSeconds, 7);
            QCOMPARE(parameter.IdleSlideshowSeconds, 300);
            QCOMPARE(parameter.VideoSound, true);
            QCOMPARE(parameter.VideoMaxSeconds, 45);
            return;
        }
        QCOMPARE(parameter.Folder, QStringLiteral(" typed, kept as typed "));
        QCOMPARE(parameter.Platform, platform == 1 ? 0 : 1);
        QCOMPARE(parameter.HideCursor, true);
        QCOMPARE(parameter.HideCloseButton, false);
        // Just the range is checked. A spin box refuses digits that would take it past its
        // maximum, so typing 99999 can end at 999 and need not give 3600.
        QVERIFY2(parameter.SlideshowSeconds >= 1 && parameter.SlideshowSeconds <= 3600,
                 qPrintable(QString::number(parameter.SlideshowSeconds)));
        QCOMPARE(parameter.SlideshowLoop, true);
        QCOMPARE(parameter.IdleSlideshowSeconds, 0);
        QCOMPARE(parameter.VideoSound, false);
        QCOMPARE(parameter.VideoMaxSeconds, 20);
    }

    // A platform whose player this installation lacks is greyed out, with the
    // reason beside the choices and on its button; one asked for that is not
    // there gives way to the first that is.
    void exportFormGreysMissingPlayers_data()
    {
        QTest::addColumn<QStringList>("players"); // folders that hold their player
        QTest::addColumn<QStringList>("empty");   // folders without it
        QTest::addColumn<int>("asked");
        // A letter stands for a button that can be chosen: "LA" means that Windows is grey and
        // both Linux versions are offered.
        QTest::addColumn<QString>("enabled"); // W, L, A: the choices that can be taken
        QTest::addColumn<int>("checked");
        const QString win = QStringLiteral("win32"), x64 = QStringLiteral("linux"), arm = QStringLiteral("linux-arm64");
        QTest::newRow("all three") << QStringList{win, x64, arm} << QStringList() << 2 << "WLA" << 2;
        // Windows is asked for but absent. The search for a substitute goes in button order, so
        // x86-64 is taken before ARM.
        QTest::newRow("no Windows player: Linux x86-64 instead") << QStringList{x64, arm} << QStringList() << 0 << "LA"
                                                                 << 1;
        QTest::newRow("only Linux x86-64") << QStringList{x64} << QStringList() << 2 << "L" << 1;
        QTest::newRow("only ARM") << QStringList{arm} << QStringList() << 0 << "A" << 2;
        // Two folders exist but hold no player. The player file decides, not the folder.
        QTest::newRow("a folder without its player is missing") << QStringList{x64} << QStringList{arm, win} << 1 << "L"
                                                                << 1;
        // With nothing to switch to, the choice stays on the greyed button, and the form can still
        // be accepted.
        QTest::newRow("none: the choice stays as asked") << QStringList() << QStringList() << 1 << "" << 1;
    }

    void exportFormGreysMissingPlayers()
    {
        QFETCH(QStringList, players);
        QFETCH(QStringList, empty);
        QFETCH(int, asked);
        QFETCH(QString, enabled);
        QFETCH(int, checked);
        const QString composer = PathOf(QStringLiteral("composer/"));
        for (const QString& folder : players) {
            QVERIFY(QDir().mkpath(composer + folder));
            // The Windows player is the one with an extension; a file named without it would not
            // count.
            const QString player = folder == QLatin1String("win32") ? QStringLiteral("kelvora.exe") : QStringLiteral("kelvora");
            QVERIFY(WriteAll(composer + folder + QLatin1Char('/') + player, "player"));
        }
        // The subfolder keeps the folder from being empty, so "has some content" is not enough to
        // count as a player.
        for (const QString& folder : empty)
            QVERIFY(QDir().mkpath(composer + folder + QStringLiteral("/lib")));

        TPackageExportParameter parameter;
        parameter.Folder = PathOf(QStringLiteral("package"));
        parameter.Platform = asked;
        FDialogs->FormAnswer = [&](QDialog& dialog) {
            auto& form = dynamic_cast<TPackageExportForm&>(dialog);
            [&] {
                const QList<QRadioButton*> buttons = {form.rdo1, form.rdo2, form.rdo3};
                const QStringList folders = {QStringLiteral("win32"), QStringLiteral("linux"), QStringLiteral("linux-arm64")};
                QStringList missing;
                for (int i = 0; i < 3; ++i) {
                    // Indexing the literal turns the button number into its letter: 0 is W, 1 is
                    // L, 2 is A.
                    const bool can = enabled.contains(QLatin1Char("WLA"[i]));
                    QCOMPARE(buttons[i]->isEnabled(), can);
                    QCOMPARE(buttons[i]->isChecked(), i == checked);
                    // Both placeholders are filled by one arg call, so a percent sign in the
                    // temporary path cannot be taken for the second one.
                    QCOMPARE(buttons[i]->toolTip(),
                             can ? QString() : QStringLiteral("No player in \"%1%2/\".").arg(composer, folders[i]));
                    if (!can)
                        missing << buttons[i]->text();
                }
                QCOMPARE(form.lbl5->text(), missing.isEmpty() ? QString()
                                                              : QStringLiteral("Not in this installation: %1.")
                                                                    .arg(missing.join(QStringLiteral(", "))));
                // The reason is read whole, also when every choice is missing.
                QVERIFY(form.lbl5->heightForWidth(form.lbl5->width()) <= form.lbl5->height());
            }();
            return int(QDialog::Accepted);
        };
        QVERIFY(ExecutePackageExportForm(nullptr, parameter));
        // The substitute has to reach the caller as well, not just the screen.
        QCOMPARE(parameter.Platform, checked);
    }

    void progressForm()
    {
        // Three windows for three cases: the owner, an unrelated window that has to be blocked
        // too, and one that was disabled beforehand.
        QMainWindow owner;
        owner.show();
        QWidget other;
        other.show();
        QWidget alreadyDisabled;
        alreadyDisabled.setEnabled(false);
        alreadyDisabled.show();

        ShowProgressForm(&owner, true);
        TProgressForm* form = ProgressForm();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Processing..."));
        QVERIFY(form->width() >= 422 && form->height() >= 48);
        QCOMPARE(form->btn1->text(), QStringLiteral("Cancel"));
        // The progress window belongs to the owner that has just been disabled, yet it and its
        // button must stay usable, or nobody could cancel.
        QVERIFY(form->isVisible() && form->isEnabled() && form->btn1->isEnabled());
        QVERIFY(!owner.isEnabled() && !other.isEnabled());
        // Shows are not counted: after two of them, the single hide further down is enough to
        // remove the window and enable the others.
        ShowProgressForm(&owner, true); // a second show keeps the one window
        QCOMPARE(ProgressForm(), form);

        UpdateProgress(QStringLiteral("Step one"), 40);
        QCOMPARE(form->lbl1->text(), QStringLiteral("Step one"));
        QCOMPARE(form->pgs1->value(), 40);
        // Esc means Cancel; the window stays until it is hidden.
        QTest::keyClick(form, Qt::Key_Escape);
        // Esc merely sets the flag. The work is stopped by the next UpdateProgress, which throws,
        // so a cancel takes effect between two steps.
        QVERIFY(form->Canceled());
        QVERIFY(form->isVisible());
        try {
            UpdateProgress(QStringLiteral("Step two"), 80);
            QFAIL("no cancel");
        } catch (const CanceledException& error) {
            QCOMPARE(error.Message(), QStringLiteral("Canceled by user!"));
            QCOMPARE(error.ClassName(), QStringLiteral("CanceledException"));
        }
        // The cancel is noticed before the new text is set, so the label still names the step that
        // was last begun.
        QCOMPARE(form->lbl1->text(), QStringLiteral("Step one"));

        HideProgressForm();
        QVERIFY(!ProgressForm());
        QVERIFY(owner.isEnabled() && other.isEnabled());
        // Hiding gives back the earlier state and does not simply enable everything.
        QVERIFY(!alreadyDisabled.isEnabled());
        // A second hide finds no window and must do nothing, so that cleanup code may call it
        // without asking first.
        HideProgressForm();
        UpdateProgress(QStringLiteral("no window"), 10); // nothing to update, no error
    }

    void progressFormWithoutCancel()
    {
        // Without an owner and without the right to cancel: the button is grey, and Esc must not
        // be a way round it.
        ShowProgressForm(nullptr, false);
        QVERIFY(!ProgressForm()->btn1->isEnabled());
        QTest::keyClick(ProgressForm(), Qt::Key_Escape);
        QVERIFY(!ProgressForm()->Canceled());
        // Would throw if Esc had been taken as a cancel after all.
        UpdateProgress(QStringLiteral("goes on"), 50);
        HideProgressForm();
    }

    void exportLinuxPackage()
    {
        MakeSystemFiles();
        // The list holds one picture twice, one without extension and one with capitals, so that
        // numbering, naming and copying are all exercised in one package.
        SetItems({{QStringLiteral("One & only"), Picture(QStringLiteral("one.jpg"))},
                  {QStringLiteral("Twice"), Picture(QStringLiteral("one.jpg"))},
                  {QStringLiteral("No ext"), Picture(QStringLiteral("raw"))},
                  {QStringLiteral("Upper"), Picture(QStringLiteral("Beach.JPG"))}});
        const QString package = PathOf(QStringLiteral("package"));
        AnswerExport(package, ppLinux, true, false);
        QMainWindow owner;
        owner.show();
        QStringList seen;
        QTimer watcher;
        // With interval 0 the function runs each time the export processes events, so it sees the
        // progress window in the middle of the work. A step is noted when text or value differ
        // from the last note.
        connect(&watcher, &QTimer::timeout, this, [&]() {
            if (TProgressForm* form = ProgressForm()) {
                const QString step = form->lbl1->text() + QStringLiteral(" @") + QString::number(form->pgs1->value());
                if (!form->lbl1->text().isEmpty() && (seen.isEmpty() || seen.last() != step))
                    seen << step;
                if (!form->lbl1->text().isEmpty() && owner.isEnabled())
                    seen << QStringLiteral("owner enabled during the export");
            }
        });
        watcher.start(0);
        try {
            // Called directly and not through Export(), because the owner must be passed for the
            // check that it is disabled meanwhile.
            FManager->ExportPackage(&owner);
        } catch (const Exception& error) {
            QFAIL(qPrintable(error.Message()));
        }
        watcher.stop();
        QVERIFY(!ProgressForm());
        QVERIFY(owner.isEnabled());
        // Copying the system files counts as 0. With four pictures, picture i shows (i + 1) * 100
        // / 4, hence 25, 50, 75 and 100. The value tells the two steps for one.jpg apart.
        QCOMPARE(seen, (QStringList{QStringLiteral("Copying system file... @0"), QStringLiteral("Copying file one.jpg... @25"),
                                    QStringLiteral("Copying file one.jpg... @50"), QStringLiteral("Copying file raw... @75"),
                                    QStringLiteral("Copying file Beach.JPG... @100")}));

        const QString p = package + QLatin1Char('/');
        QCOMPARE(ReadAll(p + QStringLiteral("kelvora")), QByteArray("#!/bin/sh\nexit 0\n"));
        // Had the copy taken the bytes alone, the package would look complete and its player could
        // not be started.
        QVERIFY(QFileInfo(p + QStringLiteral("kelvora")).isExecutable());
        QCOMPARE(ReadAll(p + QStringLiteral(".hidden")), QByteArray("hidden"));
        QCOMPARE(ReadAll(p + QStringLiteral("lib/libkel.so")), QByteArray("library for linux"));
        QCOMPARE(ReadAll(p + QStringLiteral("lib/plugins/p.so")), QByteArray("plugin"));
        // Listed by name, which here is also the list order. Files that belong to no item would
        // show up as extra names.
        QCOMPARE(QDir(p + QStringLiteral("image")).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("image_0.jpg"), QStringLiteral("image_1.jpg"), QStringLiteral("image_2"),
                              QStringLiteral("image_3.JPG")}));
        QCOMPARE(ReadAll(p + QStringLiteral("image/image_0.jpg")), QByteArray("picture one.jpg"));
        QCOMPARE(ReadAll(p + QStringLiteral("image/image_1.jpg")), QByteArray("picture one.jpg"));
        QCOMPARE(ReadAll(p + QStringLiteral("image/image_2")), QByteArray("picture raw"));
        QCOMPARE(ReadAll(p + QStringLiteral("image/image_3.JPG")), QByteArray("picture Beach.JPG"));
        QCOMPARE(ReadAll(p + QStringLiteral("default.xml")),
                 Lines(ExportHead("true", "false")
                       + QStringList{QStringLiteral("    <item caption=\"One &amp; only\" filename=\"image/image_0.jpg\"/>"),
                                     QStringLiteral("    <item caption=\"Twice\" filename=\"image/image_1.jpg\"/>"),
                                     QStringLiteral("    <item caption=\"No ext\" filename=\"image/image_2\"/>"),
                                     QStringLiteral("    <item caption=\"Upper\" filename=\"image/image_3.JPG\"/>")}
                       + KTail));
    }

    // An ARM package holds the ARM player's folder, not the x86-64 one, and
    // names its pictures the Linux way.
    void exportLinuxArm64Package()
    {
        // Both Linux players are present, so taking the wrong one would still give a complete
        // package; the text in libkel.so tells them apart.
        MakeSystemFiles();
        MakeSystemFiles(QStringLiteral("linux-arm64"));
        SetItems({{QStringLiteral("a"), Picture(QStringLiteral("a.png"))}, {QStringLiteral("b"), Picture(QStringLiteral("B.JPG"))}});
        const QString package = PathOf(QStringLiteral("pi package"));
        AnswerExport(package, ppLinuxArm64, false, true);
        QCOMPARE(Export(), QString());
        const QString p = package + QLatin1Char('/');
        QCOMPARE(ReadAll(p + QStringLiteral("lib/libkel.so")), QByteArray("library for linux-arm64"));
        QVERIFY(QFileInfo(p + QStringLiteral("kelvora")).isExecutable());
        QCOMPARE(ReadAll(p + QStringLiteral("default.xml")),
                 Lines(ExportHead("false", "true")
                       + QStringList{QStringLiteral("    <item caption=\"a\" filename=\"image/image_0.png\"/>"),
                                     QStringLiteral("    <item caption=\"b\" filename=\"image/image_1.JPG\"/>")}
                       + KTail));
        QCOMPARE(ReadAll(p + QStringLiteral("image/image_1.JPG")), QByteArray("picture B.JPG"));
    }

    void exportWindowsPackageWithoutSystemFiles()
    {
        MakeSystemFiles(); // only "linux/": the Windows folder is missing
        SetItems({{QStringLiteral("a"), Picture(QStringLiteral("a.png"))}});
        const QString package = PathOf(QStringLiteral("win package"));
        AnswerExport(QDir::toNativeSeparators(package), ppWindows);
        // A missing player folder is no error: the package is made with the pictures and the
        // configuration alone.
        QCOMPARE(Export(), QString());
        // kelvora-files.txt is the list of what the export wrote. A later export into the same
        // folder uses it to tell its own files from others.
        QCOMPARE(QDir(package).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{QStringLiteral("default.xml"), QStringLiteral("image"), QStringLiteral("kelvora-files.txt")}));
        // The backslash is used inside the XML only; on disk the picture lies in a real "image"
        // folder.
        QVERIFY(ReadAll(package + QStringLiteral("/default.xml")).contains("filename=\"image\\image_0.png\""));
        QCOMPARE(ReadAll(package + QStringLiteral("/image/image_0.png")), QByteArray("picture a.png"));
    }

    void exportEmptyList()
    {
        const QString package = PathOf(QStringLiteral("empty"));
        AnswerExport(package, ppLinux);
        QCOMPARE(Export(), QString());
        // The image folder is created even when nothing goes into it.
        QVERIFY(QFileInfo(package + QStringLiteral("/image")).isDir());
        QVERIFY(QDir(package + QStringLiteral("/image")).isEmpty());
        QCOMPARE(ReadAll(package + QStringLiteral("/default.xml")), Lines(ExportHead("false", "false") + KTail));
    }

    void exportCanceledAtTheDialog()
    {
        SetItems({{QStringLiteral("a"), Picture(QStringLiteral("a.png"))}});
        FDialogs->FormAnswer = [&](QDialog& dialog) {
            auto& form = dynamic_cast<TPackageExportForm&>(dialog);
            [&] {
                // Every export starts from the defaults.
                QCOMPARE(form.edt1->text(), DefaultPackageExportParameter().Folder);
                // Windows is the default, and it stays selected although no player is present
                // here, as in the "none" row of exportFormGreysMissingPlayers.
                QVERIFY(form.rdo1->isChecked());
                QVERIFY(!form.chk1->isChecked() && !form.chk2->isChecked());
            }();
            form.edt1->setText(PathOf(QStringLiteral("never")));
            return int(QDialog::Rejected);
        };
        // Leaving the form with Cancel ends the export quietly; the cancel of a running export is
        // the one that raises an error.
        QCOMPARE(Export(), QString());
        QVERIFY(!QFileInfo::exists(PathOf(QStringLiteral("never"))));
    }

    void exportIntoUncreatableFolder()
    {
        // Root may write anywhere, but nobody can make a folder inside a file.
        QVERIFY(WriteAll(PathOf(QStringLiteral("plainfile")), "x"));
        SetItems({{QStringLiteral("a"), Picture(QStringLiteral("a.png"))}});
        const QString package = PathOf(QStringLiteral("plainfile/package"));
        AnswerExport(package, ppLinux);
        // The message names the folder with the slash that was added to it and gives the system's
        // reason on a second line.
        QCOMPARE(Export(), QStringLiteral("Error when create folder \"%1/\".\nNot a directory").arg(package));
        QVERIFY(!ProgressForm());
    }

    void exportIntoEmptyFolderName()
    {
        SetItems({{QStringLiteral("a"), Picture(QStringLiteral("a.png"))}});
        AnswerExport(QString(), ppLinux);
        // For an empty name there is no slash added and no second line with a system reason.
        QCOMPARE(Export(), QStringLiteral("Error when create folder \"\"."));
    }

    void exportWhenImageFolderIsAFile()
    {
        const QString package = PathOf(QStringLiteral("pkg"));
        QVERIFY(QDir().mkpath(package));
        QVERIFY(WriteAll(package + QStringLiteral("/image"), "not a folder"));
        SetItems({{QStringLiteral("a"), Picture(QStringLiteral("a.png"))}});
        AnswerExport(package, ppLinux);
        QCOMPARE(Export(), QStringLiteral("Error when create folder \"%1/image/\".\nNot a directory").arg(package));
        // The file that stands in the way belongs to the user and must survive the refusal
        // unchanged.
        QCOMPARE(ReadAll(package + QStringLiteral("/image")), QByteArray("not a folder"));
    }

    // The package's live folder is made with it (the exported wall takes
    // pictures from its first start); only a folder inside the package is.
    void exportMakesTheLiveFolder_data()
    {
        QTest::addColumn<QString>("watchFolder");
        QTest::addColumn<QString>("made"); // relative to the test's folder, "" for none
        QTest::addColumn<QString>("error");
        // A relative live folder is taken from the package, next to its default.xml.
        QTest::newRow("beside the package file") << "incoming" << "pkg/incoming" << QString();
        // The final check looks at the package's direct subfolders. For "pkg/live/booth"
        // section(1, 1) gives "live", the one that appears there beside "image".
        QTest::newRow("nested") << "live/booth" << "pkg/live/booth" << QString();
        // A path that leaves the package is accepted without an error but not created, and the
        // export goes on.
        QTest::newRow("leading out of the package") << "../outside" << QString() << QString();
        QTest::newRow("the package itself") << "." << QString() << QString();
        // The live folder's name is already that of the first exported picture. The error gives
        // the path in the finished package, and "%1" is filled with it in the test.
        QTest::newRow("a file in its way") << "image/image_0.png" << QString()
                                           << "Error when create folder \"%1/image/image_0.png/\".\nFile exists";
    }

    void exportMakesTheLiveFolder()
    {
        QFETCH(QString, watchFolder);
        QFETCH(QString, made);
        QFETCH(QString, error);
        SetItems({{QStringLiteral("a"), Picture(QStringLiteral("a.png"))}});
        const QString package = PathOf(QStringLiteral("pkg"));
        // AnswerExport does not touch the live folder field, so this test needs an answer of its
        // own.
        FDialogs->FormAnswer = [=](QDialog& dialog) {
            auto& form = dynamic_cast<TPackageExportForm&>(dialog);
            form.edt1->setText(package);
            form.PlatformButton(ppLinux)->setChecked(true);
            form.edt3->setText(watchFolder);
            return int(QDialog::Accepted);
        };
        QCOMPARE(Export(), error.isEmpty() ? QString() : error.arg(package));
        if (!made.isEmpty())
            QVERIFY(QFileInfo(PathOf(made)).isDir());
        // Holds for each row, not just for the one that names this folder.
        QVERIFY(!QFileInfo::exists(PathOf(QStringLiteral("outside"))));
        // A refused export leaves no package at all.
        if (!error.isEmpty())
            QVERIFY(!QFileInfo::exists(package));
        else
            QCOMPARE(QDir(package).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                     made.isEmpty() ? QStringList{QStringLiteral("image")}
                                    : (QStringList{QStringLiteral("image"), made.section(QLatin1Char('/'), 1, 1)}));
    }

    void exportWithBadPicture_data()
    {
        QTest::addColumn<QString>("badFileName");
        QTest::addColumn<QString>("expected");
        // The bad entry is the third in the list, index 2, hence image_2 in the message. Two good
        // pictures come before it, so the failure hits an export that has already copied
        // something.
        QTest::newRow("missing file") << QStringLiteral("missing.jpg")
                                      << QStringLiteral("Error when copy file image_2.jpg.\nNo such file or directory");
        QTest::newRow("empty file name") << QString()
                                         << QStringLiteral("Error when copy file image_2.\nNo such file or directory");
        QTest::newRow("a folder") << QStringLiteral("afolder.d")
                                  << QStringLiteral("Error when copy file image_2.d.\nNot a regular file");
        // Opening a pipe that nobody writes to would block for ever, so the kind of file has to be
        // looked at before it is opened.
        QTest::newRow("a pipe") << QStringLiteral("fifo.jpg")
                                << QStringLiteral("Error when copy file image_2.jpg.\nNot a regular file");
    }

    void exportWithBadPicture()
    {
        QFETCH(QString, badFileName);
        QFETCH(QString, expected);
        QVERIFY(QDir().mkpath(PathOf(QStringLiteral("pictures/afolder.d"))));
        // mkfifo wants the name in the file system's encoding and returns 0 on success.
        QCOMPARE(mkfifo(QFile::encodeName(PathOf(QStringLiteral("pictures/fifo.jpg"))).constData(), 0600), 0);
        // An empty name is left empty. Prefixing it would name the pictures folder and test the "a
        // folder" case a second time.
        const QString bad = badFileName.isEmpty() ? QString() : PathOf(QStringLiteral("pictures/") + badFileName);
        SetItems({{QStringLiteral("a"), Picture(QStringLiteral("a.jpg"))},
                  {QStringLiteral("b"), Picture(QStringLiteral("b.jpg"))},
                  {QStringLiteral("bad"), bad},
                  {QStringLiteral("d"), Picture(QStringLiteral("d.jpg"))}});
        const QString package = PathOf(QStringLiteral("pkg"));
        AnswerExport(package, ppLinux);
        QCOMPARE(Export(), expected);
        QVERIFY(!ProgressForm());
        // Nothing half-made: no package, and nothing of the one begun.
        QVERIFY(!QFileInfo::exists(package));
        // The package is built under a hidden name next to its target, so the listing includes
        // hidden entries; a partial folder left behind would be a fourth name.
        QCOMPARE(QDir(PathOf(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{QStringLiteral("appdata"), QStringLiteral("composer"), QStringLiteral("pictures")}));
    }

    void exportCanceled_data()
    {
        QTest::addColumn<QString>("cancelAt"); // the step text at which Cancel is pressed
        QTest::addColumn<int>("items");
        // Names a file that must already lie in the unfinished package before the click. This
        // places the cancel after the copying has started, not at the moment the step text
        // appears.
        QTest::addColumn<QString>("copiedBefore"); // a system file of the package begun the click waits for, or ""
        QTest::newRow("during the system files") << QStringLiteral("Copying system file...") << 4 << QString();
        QTest::newRow("during the pictures") << QStringLiteral("Copying file p1.jpg...") << 4 << QString();
        // The click arrives while the system files are copied, and the list
        // holds one picture: the export still stops.
        QTest::newRow("while the system files are copied, one picture")
            << QStringLiteral("Copying system file...") << 1 << QStringLiteral("kelvora");
    }

    void exportCanceled()
    {
        QFETCH(QString, cancelAt);
        QFETCH(int, items);
        QFETCH(QString, copiedBefore);
        MakeSystemFiles();
        TItems list;
        for (int i = 0; i < items; ++i)
            list << TItem{QString::number(i), Picture(QStringLiteral("p%1.jpg").arg(i))};
        SetItems(list);
        const QString package = PathOf(QStringLiteral("pkg"));
        AnswerExport(package, ppLinux);
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&]() {
            TProgressForm* form = ProgressForm();
            // The unfinished package is found under the target's name with a leading dot and the
            // ending ".kelvora-partial". Until the awaited file is there, the timer just tries
            // again.
            if (!copiedBefore.isEmpty() && !QFileInfo::exists(PathOf(QStringLiteral(".pkg.kelvora-partial/")) + copiedBefore))
                return;
            // The check of Canceled() limits this to one click, although the timer keeps firing
            // until the export has ended.
            if (form && form->lbl1->text() == cancelAt && form->btn1->isEnabled() && !form->Canceled())
                QTest::mouseClick(form->btn1, Qt::LeftButton);
        });
        user.start(0);
        QCOMPARE(Export(), QStringLiteral("Canceled by user!"));
        user.stop();
        QVERIFY(!ProgressForm());
        // A cancelled export leaves nothing: what it had copied goes with it.
        QVERIFY(!QFileInfo::exists(package));
        QVERIFY(!QFileInfo::exists(PathOf(QStringLiteral(".pkg.kelvora-partial"))));
    }

    // The window manager's close of the main window while an export runs
    // (the export lets window events run) is the export's Cancel: the list
    // stays, the window stays, the export ends with "Canceled by user!".
    void closingTheMainWindowDuringAnExportCancelsIt()
    {
        MakeSystemFiles();
        TItems list;
        // Six pictures leave further steps after the first "Copying file" text, where the request
        // can arrive and the cancel can be noticed.
        for (int i = 0; i < 6; ++i)
            list << TItem{QString::number(i), Picture(QStringLiteral("p%1.jpg").arg(i))};
        SetItems(list);
        // With unsaved changes the close at the end would bring up the question whether to save,
        // and the window would stay open.
        FManager->FileUtility()->SetModified(false);
        TMainForm form(FManager.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The items were put into the manager directly, so the window's table has to be told to
        // read them.
        form.RefreshItemList();
        TCloseWatch closes;
        form.installEventFilter(&closes);

        const QString package = PathOf(QStringLiteral("pkg"));
        AnswerExport(package, ppLinux);
        QTimer user;
        bool sent = false;
        connect(&user, &QTimer::timeout, this, [&]() {
            TProgressForm* progress = ProgressForm();
            // Sends one request only, and not before the pictures are being copied.
            if (sent || !progress || !progress->lbl1->text().startsWith(QLatin1String("Copying file")))
                return;
            sent = true;
            SendWindowManagerClose(form.winId());
            // The request is taken where the export lets events run.
            QElapsedTimer waited;
            waited.start();
            // The request travels through the X server on another connection and arrives some time
            // later. Waiting here keeps the export from finishing first; after ten seconds the
            // test goes on and fails at the count.
            while (closes.Seen == 0 && waited.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        });
        user.start(0);
        QStringList shown;
        // Queued before the trigger, because the error box opens and blocks inside it.
        AnswerModal("TMessageForm", [&](QWidget* window) {
            auto* box = static_cast<TMessageForm*>(window);
            shown << box->lbl1->text();
            box->btnClose->click();
        });
        form.Act_ExportPackage->trigger();
        user.stop();
        // If no box appeared, the answer is still waiting. It is dropped so that it cannot act on
        // a later window; "shown" then stays empty and fails below.
        CancelPendingAnswers();

        // The event did reach the window, so the window staying open is its own decision and no
        // lost message.
        QCOMPARE(closes.Seen, 1);
        QCOMPARE(shown, QStringList{QStringLiteral("Canceled by user!")});
        QVERIFY(form.isVisible());
        QCOMPARE(FManager->MediaList()->Count(), 6);
        QCOMPARE(form.lsv1->rowCount(), 6);
        // The configuration file is the sign of a package that could be played, so it must not
        // exist after the cancel.
        QVERIFY(!QFileInfo::exists(package + QStringLiteral("/default.xml")));
        QVERIFY(!ProgressForm());
        // Without an export the same request closes the window.
        SendWindowManagerClose(form.winId());
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 10000);
    }

    void exportCanceledWithEmptyListCompletes()
    {
        const QString package = PathOf(QStringLiteral("pkg"));
        AnswerExport(package, ppLinux);
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&]() {
            TProgressForm* form = ProgressForm();
            if (form && form->lbl1->text() == QLatin1String("Copying system file...") && !form->Canceled())
                QTest::mouseClick(form->btn1, Qt::LeftButton);
        });
        user.start(0);
        // Compare the one-picture row of exportCanceled: there the click stops the export at the
        // picture step. An empty list has no such step, so the export runs to its end without an
        // error.
        QCOMPARE(Export(), QString());
        QVERIFY(QFileInfo(package + QStringLiteral("/default.xml")).isFile());
    }

    // A second export into the package replaces it whole: the pictures of
    // the older, longer list go with it (the package's own list of files
    // says which), after the user agreed.
    void exportTwiceRemovesTheEarlierPictures()
    {
        TItems longer;
        for (int i = 0; i < 5; ++i)
            longer << TItem{QString::number(i), Picture(QStringLiteral("old%1.jpg").arg(i))};
        SetItems(longer);
        const QString package = PathOf(QStringLiteral("pkg"));
        AnswerExport(package, ppLinux);
        QCOMPARE(Export(), QString());
        SetItems({{QStringLiteral("n0"), Picture(QStringLiteral("new0.jpg"))},
                  {QStringLiteral("n1"), Picture(QStringLiteral("new1.jpg"))}});
        // Answers the question about the existing package. The first export went into a folder
        // that did not exist and needed no answer.
        FDialogs->YesNoAnswers << true;
        QCOMPARE(Export(), QString());
        // The question is the last recorded call but one, so exactly one more follows it. Forms
        // are not recorded among the calls.
        QCOMPARE(FDialogs->Calls.at(FDialogs->Calls.size() - 2).Kind, QStringLiteral("yn"));
        const QString images = package + QStringLiteral("/image/");
        // Five pictures before and two now: image_2 to image_4 have to be gone, or the package
        // would carry pictures that no entry names.
        QCOMPARE(QDir(images).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("image_0.jpg"), QStringLiteral("image_1.jpg")}));
        QCOMPARE(ReadAll(images + QStringLiteral("image_0.jpg")), QByteArray("picture new0.jpg"));
        QCOMPARE(ReadAll(images + QStringLiteral("image_1.jpg")), QByteArray("picture new1.jpg"));
        const QByteArray config = ReadAll(package + QStringLiteral("/default.xml"));
        QCOMPARE(config.count("<item "), 2);
    }

    // Re-exporting a package's own pictures into it: every copy must get the
    // picture the list means, even when an earlier copy overwrites a later
    // source, and a copy onto itself must keep the file whole.
    void reexportIntoTheSamePackage_data()
    {
        QTest::addColumn<QList<int>>("order"); // the old indexes in the new list's order
        // Source and target are the same file for each item; opening the target for writing first
        // would empty the source.
        QTest::newRow("same order: every copy onto itself") << QList<int>{0, 1, 2, 3};
        // Copying one by one would put old 3 into image_0 and later fill image_3 from image_0,
        // which by then holds old 3 as well; old 0 would be lost.
        QTest::newRow("reversed") << QList<int>{3, 2, 1, 0};
        // Images 1 to 3 become 0 to 2. The old image_3 has no new counterpart, but the list still
        // points to it, so it stays.
        QTest::newRow("first removed: each shifts down") << QList<int>{1, 2, 3};
        // Five entries from four files: old 1 is needed for image_0 and again for the new image_4,
        // after image_1 has been given old 2.
        QTest::newRow("rotated, with a repeat") << QList<int>{1, 2, 3, 0, 1};
    }

    void reexportIntoTheSamePackage()
    {
        QFETCH(QList<int>, order);
        TItems first;
        for (int i = 0; i < 4; ++i)
            first << TItem{QString::number(i), Picture(QStringLiteral("p%1.jpg").arg(i))};
        SetItems(first);
        const QString package = PathOf(QStringLiteral("pkg"));
        AnswerExport(package, ppLinux);
        QCOMPARE(Export(), QString());
        const QString images = package + QStringLiteral("/image/");

        TItems second;
        // The new list points into the package itself, at the files that the second export is
        // about to replace.
        for (int old : order)
            second << TItem{QString::number(old), images + QStringLiteral("image_%1.jpg").arg(old)};
        SetItems(second);
        FDialogs->YesNoAnswers << true;
        QCOMPARE(Export(), QString());
        // The bytes and not the names decide. In the rotated row, for example, image_4 must hold
        // "picture p1.jpg".
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(ReadAll(images + QStringLiteral("image_%1.jpg").arg(i)),
                     QByteArray("picture p") + QByteArray::number(order[i]) + ".jpg");
        // Nothing set aside is left in the package; an earlier picture that
        // the list still shows stays where the list finds it.
        for (const TItem& item : second)
            QVERIFY2(QFileInfo(item.FileName).isFile(), qPrintable(item.FileName));
        // Four files were there and stay, since the list still names them or they are rewritten.
        // The row with five entries adds image_4, so the count is the larger of 4 and the length
        // of the list.
        QCOMPARE(QDir(images).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                 qMax(4, order.size()));
    }

    // A link in the package is replaced, never written through.
    void exportReplacesLinksInsteadOfFollowingThem()
    {
        const QString original = Picture(QStringLiteral("precious.jpg"));
        const QString images = PathOf(QStringLiteral("pkg/image/"));
        QVERIFY(QDir().mkpath(images));
        // The link has the very name of the first exported picture. Writing to it in the usual way
        // would overwrite the user's file behind it.
        QVERIFY(QFile::link(original, images + QStringLiteral("image_0.jpg")));
        SetItems({{QStringLiteral("a"), Picture(QStringLiteral("a.jpg"))}});
        AnswerExport(PathOf(QStringLiteral("pkg")), ppLinux);
        FDialogs->YesNoAnswers << true; // the folder holds the link, which no export wrote
        QCOMPARE(Export(), QString());
        QCOMPARE(ReadAll(original), QByteArray("picture precious.jpg"));
        // The target has to be a file of its own now; equal content alone would also be true of a
        // link that was written through.
        QVERIFY(!QFileInfo(images + QStringLiteral("image_0.jpg")).isSymLink());
        QCOMPARE(ReadAll(images + QStringLiteral("image_0.jpg")), QByteArray("picture a.jpg"));
    }

    void copyFolderTree()
    {
        const QString source = PathOf(QStringLiteral("src/"));
        QVERIFY(QDir().mkpath(source + QStringLiteral("sub/deeper")));
        QVERIFY(WriteAll(source + QStringLiteral("a.txt"), "new a"));
        QVERIFY(WriteAll(source + QStringLiteral("sub/b.txt"), "b"));
        QVERIFY(WriteAll(source + QStringLiteral("sub/deeper/c.txt"), "c"));
        // A link back up must not make the copy endless.
        QVERIFY(QFile::link(source, source + QStringLiteral("sub/loop")));
        const QString target = PathOf(QStringLiteral("dst/"));
        QVERIFY(QDir().mkpath(target));
        // The old text is longer than the new one, so a copy that overwrites without cutting the
        // file would leave a tail.
        QVERIFY(WriteAll(target + QStringLiteral("a.txt"), "old a, longer than the new one"));
        // Not present in the source. The copy adds to the target folder and does not clear it.
        QVERIFY(WriteAll(target + QStringLiteral("kept.txt"), "kept"));
        // That this call comes back at all is the check for the link that leads up to the source.
        TMediaFileManager::CopyFolderTree(source, target);
        QCOMPARE(ReadAll(target + QStringLiteral("a.txt")), QByteArray("new a"));
        QCOMPARE(ReadAll(target + QStringLiteral("kept.txt")), QByteArray("kept"));
        QCOMPARE(ReadAll(target + QStringLiteral("sub/b.txt")), QByteArray("b"));
        QCOMPARE(ReadAll(target + QStringLiteral("sub/deeper/c.txt")), QByteArray("c"));
    }

    void copyFolderTreeCopiesSubfoldersFirst()
    {
        const QString source = PathOf(QStringLiteral("src/"));
        // The folder sorts after "apipe", so copying in plain name order would meet the pipe first
        // and never reach the folder.
        QVERIFY(QDir().mkpath(source + QStringLiteral("zsub")));
        QVERIFY(WriteAll(source + QStringLiteral("zsub/inner.txt"), "inner"));
        // A pipe cannot be copied and makes the call fail at a known place.
        QCOMPARE(mkfifo(QFile::encodeName(source + QStringLiteral("apipe")).constData(), 0600), 0);
        const QString target = PathOf(QStringLiteral("dst/"));
        try {
            TMediaFileManager::CopyFolderTree(source, target);
            QFAIL("no error");
        } catch (const Exception& error) {
            // The message names the source file with its full path, unlike the export of pictures,
            // which names the file in the package.
            QCOMPARE(error.Message(), QStringLiteral("Error when copy file \"%1apipe\".\nNot a regular file").arg(source));
        }
        // The folder listed after the failing file was copied before it.
        QCOMPARE(ReadAll(target + QStringLiteral("zsub/inner.txt")), QByteArray("inner"));
    }

    void copyFolderTreeIntoItself()
    {
        const QString source = PathOf(QStringLiteral("linux/"));
        QVERIFY(QDir().mkpath(source));
        QVERIFY(WriteAll(source + QStringLiteral("kelvora"), "player"));
        // The target lies inside the source and appears while the copy runs. If it were copied
        // along, pkg/pkg would come into being.
        TMediaFileManager::CopyFolderTree(source, source + QStringLiteral("pkg/"));
        QCOMPARE(ReadAll(source + QStringLiteral("pkg/kelvora")), QByteArray("player"));
        QVERIFY(!QFileInfo::exists(source + QStringLiteral("pkg/pkg")));
        // And onto itself: nothing is lost.
        TMediaFileManager::CopyFolderTree(source, source);
        QCOMPARE(ReadAll(source + QStringLiteral("kelvora")), QByteArray("player"));
    }

    void copyFolderTreeFromMissingSource()
    {
        const QString target = PathOf(QStringLiteral("dst/"));
        TMediaFileManager::CopyFolderTree(PathOf(QStringLiteral("nothing/")), target);
        // A missing source is no error and leaves an empty target folder, which is created even
        // though there is nothing to copy.
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(QDir(target).isEmpty());
    }

    // The preview writes the unsaved list and starts the player with an
    // argument list in the player's folder, without waiting for it.
    void previewStartsThePlayer()
    {
        const QString linuxFolder = PathOf(QStringLiteral("composer/linux/"));
        QVERIFY(QDir().mkpath(linuxFolder));
        const QString record = PathOf(QStringLiteral("record.txt"));
        // Stands in for the player: writes its working folder and then each argument in brackets,
        // so that a path split at a blank would give two pairs. The record is written under
        // another name and then renamed, so the waiting test cannot read it half finished.
        QVERIFY(WriteAll(linuxFolder + QStringLiteral("kelvora"),
                         "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$KEL_RECORD.part\"\n"
                         "mv \"$KEL_RECORD.part\" \"$KEL_RECORD\"\n"));
        QVERIFY(QFile::setPermissions(linuxFolder + QStringLiteral("kelvora"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The started player inherits the environment and learns from it where to write its
        // record.
        qputenv("KEL_RECORD", QFile::encodeName(record));

        // The caption would run a command if the text ever passed through a shell; the last check
        // looks for the file this would create in the player's folder.
        SetItems({{QStringLiteral("Unsaved \"one\" & $(touch x)"), QStringLiteral("/pics/a b.jpg")}});
        const qint64 pid = PreviewMediaList(*FManager);
        QVERIFY(pid > 0);
        // The preview returns before the player has done its work, so the record has to be waited
        // for.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 30000);
        const QString config = PathOf(QStringLiteral("appdata/default.xml"));
        // The shell may print the folder with links resolved, for instance when the temporary
        // folder is reached through one, so the expected path is resolved as well.
        QCOMPARE(QString::fromUtf8(ReadAll(record)),
                 QDir(linuxFolder).canonicalPath() + QStringLiteral("\n[-filename]\n[") + config + QStringLiteral("]\n"));
        QCOMPARE(ReadAll(config),
                 Lines(Head("false", "false")
                       + QStringList{QStringLiteral("    <item caption=\"Unsaved &quot;one&quot; &amp; $(touch x)\" "
                                                    "filename=\"/pics/a b.jpg\"/>")}
                       + KTail));
        QVERIFY(!QFileInfo::exists(linuxFolder + QStringLiteral("x")));
    }

    void previewWithoutPlayer_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("expected");
        // The expected text is taken from the system's error number, so the comparison holds in
        // whatever language the system reports it.
        QTest::newRow("missing") << false << qt_error_string(ENOENT);
        QTest::newRow("not executable") << true << qt_error_string(EACCES);
    }

    void previewWithoutPlayer()
    {
        QFETCH(bool, present);
        QFETCH(QString, expected);
        if (present) {
            QVERIFY(QDir().mkpath(PathOf(QStringLiteral("composer/linux"))));
            QVERIFY(WriteAll(PathOf(QStringLiteral("composer/linux/kelvora")), "#!/bin/sh\n"));
            // No execute bit is set for anybody. In this state not even root can start the file.
            QVERIFY(QFile::setPermissions(PathOf(QStringLiteral("composer/linux/kelvora")),
                                          QFile::ReadOwner | QFile::WriteOwner));
        }
        SetItems({{QStringLiteral("a"), QStringLiteral("/a.jpg")}});
        // The failed start has to surface as an exception carrying the plain system reason, not as
        // a process id without meaning.
        try {
            PreviewMediaList(*FManager);
            QFAIL("no error");
        } catch (const Exception& error) {
            QCOMPARE(error.Message(), expected);
        }
        // The file was written all the same: the next preview rewrites it.
        QVERIFY(ReadAll(PathOf(QStringLiteral("appdata/default.xml"))).contains("filename=\"/a.jpg\""));
    }

    void imageNames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lower") << 0 << QStringLiteral("/a/b.jpg") << QStringLiteral("image_0.jpg");
        QTest::newRow("upper kept") << 4 << QStringLiteral("/a/Beach.JPG") << QStringLiteral("image_4.JPG");
        QTest::newRow("no extension") << 2 << QStringLiteral("/a/raw") << QStringLiteral("image_2");
        QTest::newRow("dot only in the folder") << 3 << QStringLiteral("/a.b/raw") << QStringLiteral("image_3");
        // A backslash ends a folder name on Linux too, since a project may hold Windows paths.
        // Otherwise the extension would become ".b\raw".
        QTest::newRow("Windows folder with dot") << 5 << QStringLiteral("C:\\a.b\\raw") << QStringLiteral("image_5");
        QTest::newRow("last dot counts") << 11 << QStringLiteral("x.tar.gz") << QStringLiteral("image_11.gz");
        // The extension starts at the last dot, even with nothing after it, so the dot is kept.
        QTest::newRow("trailing dot") << 6 << QStringLiteral("/a/b.") << QStringLiteral("image_6.");
        QTest::newRow("empty") << 7 << QString() << QStringLiteral("image_7");
    }

    void imageNames()
    {
        QFETCH(int, index);
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        QCOMPARE(PackageImageName(index, fileName), expected);
    }
};

QTEST_MAIN(tst_PackageExport)
#include "test_packageexport.moc"

// Xlib last: its macros would clash with the names above.
#include <X11/Xlib.h>

void SendWindowManagerClose(unsigned long window)
{
    // Opens a connection of its own to the display named in the environment, so the tests need a
    // running X server. The request reaches the window from outside, as one from a window manager
    // does.
    Display* display = XOpenDisplay(nullptr);
    QVERIFY(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // With format 32 the data is read as longs: the first names the protocol, the second is the
    // time.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, here the composer under test.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Xlib collects requests in a buffer; this hands the event to the server right away.
    XFlush(display);
    XCloseDisplay(display);
}
