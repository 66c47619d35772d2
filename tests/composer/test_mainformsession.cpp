// The main window as a new user meets it beyond the list's order: Add Folder
// on a folder tree, the item count in the information strip, the window's
// size, place and state kept between runs in the settings file, and the
// folders the file choosers open in. Real windows, real dialogs answered, real
// files in the temporary HOME.

#include "mainformfixture.h"
#include "modalanswer.h"
#include "projectcaptions.h"

#include "ChooserFolders.h"
#include "DialogService.h"
#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "ProfileIni.h"
#include "TLMIniFilter.h"
#include "WindowPlacement.h"
#include "keltestpictures.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QUndoStack>
#include <QtTest>

class TestMainFormSession : public QObject, protected TMainFormFixture
{
    Q_OBJECT

private:
    // A file of size bytes at the relative path (folders made as needed).
    void File(const QString& relative, int size = 0)
    {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        file.write(QByteArray(size, 'x'));
    }

    // The rows' file names relative to the temporary folder, with slashes.
    QStringList RowFiles() const
    {
        QStringList files;
        for (int row = 0; row < FForm->lsv1->rowCount(); ++row)
            files << QDir(FDir->path()).relativeFilePath(QDir::fromNativeSeparators(FForm->lsv1->item(row, 1)->text()));
        return files;
    }

    // Add Folder on folder, through the real folder chooser.
    void AddFolder(const QString& folder)
    {
        auto answered = std::make_shared<bool>(false);
        AnswerModal("QFileDialog", [&](QWidget* w) { AcceptFileDialog(w, QFileInfo(folder).absolutePath(), {folder}); },
                    answered);
        FForm->Act_AddFolder->trigger();
        QVERIFY(*answered);
    }

    // A second window on the same settings file, as the next run of the composer.
    void Restart()
    {
        delete FForm;
        TChooserFolders::Reset();
        FForm = new TMainForm(FManager);
    }

    QString Pictures() const { return QDir::homePath() + "/Pictures"; }

private slots:
    void init()
    {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Norvane", "LanguageChoice").clear();
        TChooserFolders::Reset();
        CreateWindow();
        ShowWindow();
    }

    void cleanup()
    {
        CancelPendingAnswers();
        SetDialogService(nullptr);
        DestroyWindow();
        QDir(Pictures()).removeRecursively();
        TChooserFolders::Reset();
    }

    // Add Folder takes the sub-folders as the player's -path does (a
    // folder's own files first, then each sub-folder, depth first), only
    // pictures and films, hidden entries left out, in the order a person
    // reads names; and says what it took and what it left.
    void addFolderTakesTheTree_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("links"); // "name>target" pairs, relative to the folder
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("report");

        QTest::newRow("trip with day sub-folders")
            << QStringList{"IMG_10.jpg", "IMG_2.jpg", "img_3.JPG", "readme.txt", ".hidden.jpg", "day 2/b.png",
                           "day 1/a.jpg", "day 1/notes.txt", "day 10/film.mp4", "day 10/z.HEIC", ".cache/x.jpg"}
            << QStringList()
            << QStringList{"IMG_2.jpg", "img_3.JPG", "IMG_10.jpg", "day 1/a.jpg", "day 2/b.png", "day 10/film.mp4",
                           "day 10/z.HEIC"}
            << "7 added, 2 skipped (neither picture nor film); folders searched: 4.";
        QTest::newRow("numbers with leading zeros and letters")
            << QStringList{"p10.png", "P9.png", "p010b.png", "p1.png", "Beach.jpg", "alps.jpg"} << QStringList()
            << QStringList{"alps.jpg", "Beach.jpg", "p1.png", "P9.png", "p10.png", "p010b.png"}
            << "6 added, 0 skipped (neither picture nor film); folders searched: 1.";
        QTest::newRow("nothing but other files")
            << QStringList{"readme.txt", "list.csv"} << QStringList() << QStringList()
            << "0 added, 2 skipped (neither picture nor film); folders searched: 1.";
        QTest::newRow("a link back up ends")
            << QStringList{"a.jpg", "sub/b.jpg"} << QStringList{"sub/loop>.."} << QStringList{"a.jpg", "sub/b.jpg"}
            << "2 added, 0 skipped (neither picture nor film); folders searched: 2.";
    }
    void addFolderTakesTheTree()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, links);
        QFETCH(QStringList, rows);
        QFETCH(QString, report);
        for (const QString& file : files)
            File("trip/" + file);
        QDir().mkpath(Path("trip"));
        for (const QString& link : links) {
            const QStringList parts = link.split('>');
            const QString at = Path("trip/" + parts[0]);
            QVERIFY(QFile::link(QFileInfo(at).absoluteDir().filePath(parts[1]), at));
        }
        AddFolder(Path("trip"));

        QStringList expected;
        for (const QString& row : rows)
            expected << "trip/" + row;
        QCOMPARE(RowFiles(), expected);
        QCOMPARE(FForm->pnlInfo->text(), report);
        VerifyRowsMatchItems();
        QCOMPARE(FManager->Modified(), !rows.isEmpty());
        // One step: undone, the list is as before.
        if (!rows.isEmpty()) {
            FForm->UndoStack()->undo();
            QCOMPARE(FForm->lsv1->rowCount(), 0);
        }
    }

    // The report is in the language of the window.
    void addFolderReportsInTheLanguage()
    {
        QDir().mkpath(Path("lang"));
        QVERIFY(QFile::copy(QStringLiteral(KEL_SOURCE_DIR) + "/composer/lang/composer.DEU",
                            Path("lang/") + TtlmIniFilter::ExecutableBaseName() + ".DEU"));
        TtlmIniFilter filter;
        filter.SetUserLanguageAbbreviation("DEU");
        filter.SetLanguagePath(Path("lang"));
        filter.SetActive(true);
        FForm->SetLanguageFilter(&filter);
        File("trip/a.jpg");
        File("trip/b.txt");
        AddFolder(Path("trip"));
        QCOMPARE(FForm->pnlInfo->text(),
                 QString::fromUtf8("1 hinzugefügt, 1 übersprungen (weder Bild noch Video); durchsuchte Ordner: 1."));
    }

    // The count of the list and the size of its files, after every change.
    void itemCountFollowsTheList()
    {
        QCOMPARE(FForm->lblCount->text(), QString("No files"));
        File("pics/a.jpg", 1000);
        File("pics/b.png", 2048);
        File("pics/c.mp4", 3 * 1024 * 1024);
        FForm->AddMediaFiles({Path("pics/a.jpg")});
        QCOMPARE(FForm->lblCount->text(), QString("1 file (%1)").arg(QLocale::system().formattedDataSize(1000)));
        FForm->AddMediaFiles({Path("pics/b.png"), Path("pics/c.mp4"), Path("pics/a.jpg")});
        QCOMPARE(FForm->lblCount->text(), QString("4 files (3.0 MB)"));
        FForm->UndoStack()->undo();
        QCOMPARE(FForm->lblCount->text(), QString("1 file (%1)").arg(QLocale::system().formattedDataSize(1000)));
        FForm->UndoStack()->redo();
        FForm->lsv1->selectRow(2);
        FForm->Act_RemoveItems->trigger();
        QCOMPARE(FForm->lsv1->rowCount(), 3);
        QCOMPARE(FForm->lblCount->text(), QString("3 files (4.0 kB)"));
        // A missing file counts, without a size.
        FForm->AddMediaFiles({Path("pics/gone.jpg")});
        QCOMPARE(FForm->lblCount->text(), QString("4 files (4.0 kB)"));
        AnswerModal("QMessageBox", [](QWidget* w) { ClickMessageBox(w, QMessageBox::No); });
        QVERIFY(FManager->NewFile());
        QCOMPARE(FForm->lblCount->text(), QString("No files"));
        // Shown whole beside the information text.
        QVERIFY(FForm->lblCount->isVisible());
        QVERIFY(FForm->lblCount->width() >= FForm->lblCount->sizeHint().width());
    }

    // A language's numbers and units; a document opened is counted anew.
    void itemCountInTheLanguage_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("text");
        QTest::newRow("German") << "DEU" << QString::fromUtf8("2 Dateien (1,5 kB)");
        QTest::newRow("Chinese") << "CHS" << QString::fromUtf8("2 个文件（1.5 kB）");
        QTest::newRow("English") << "ENU" << QString::fromUtf8("2 files (1.5 kB)");
    }
    void itemCountInTheLanguage()
    {
        QFETCH(QString, extension);
        QFETCH(QString, text);
        QDir().mkpath(Path("lang"));
        QVERIFY(QFile::copy(QStringLiteral(KEL_SOURCE_DIR) + "/composer/lang/composer." + extension,
                            Path("lang/") + TtlmIniFilter::ExecutableBaseName() + "." + extension));
        TtlmIniFilter filter;
        filter.SetUserLanguageAbbreviation(QString());
        filter.SetLanguagePath(Path("lang"));
        filter.SetActive(true);
        FForm->SetLanguageFilter(&filter);
        File("pics/a.jpg", 1024);
        File("pics/b.jpg", 512);
        WriteProject(Path("docs/two.kmf"), {"a", "b"}, {Path("pics/a.jpg"), Path("pics/b.jpg")});
        FManager->RecentFiles()->Add(Path("docs/two.kmf"));
        FForm->Act_RecentFile[1]->trigger();
        QCOMPARE(FForm->lsv1->rowCount(), 2);
        FForm->Act_Language[0]->trigger();
        QCOMPARE(FForm->lblCount->text(), text);
    }

    // Size, place and the maximised state are kept in the settings file
    // when the window closes and taken by the next window.
    void windowPlaceKept_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    void windowPlaceKept()
    {
        QFETCH(bool, maximized);
        const QRect area(QPoint(150, 120), QSize(900, 560));
        FForm->setGeometry(area);
        QTRY_COMPARE(FForm->geometry(), area);
        if (maximized)
            FForm->showMaximized();
        QVERIFY(FForm->close());

        TProfileIni ini;
        ini.LoadFromFile(Path("data/composer.ini"));
        QCOMPARE(ini.ReadInteger("MainForm", "Width", 0), 900);
        QCOMPARE(ini.ReadInteger("MainForm", "Height", 0), 560);
        QCOMPARE(ini.ReadInteger("MainForm", "Maximized", -1), maximized ? 1 : 0);

        Restart();
        QCOMPARE(FForm->isMaximized(), maximized);
        QCOMPARE(maximized ? FForm->normalGeometry() : FForm->geometry(), area);
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm));
        if (!maximized)
            QTRY_COMPARE(FForm->geometry(), area);
        QCOMPARE(FForm->isMaximized(), maximized);
    }

    // What the settings file says is fitted onto the screens there are: a
    // place on a screen that is gone, a size beyond the screen, numbers
    // that are no numbers.
    void windowPlaceFitted_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<bool>("centred");
        QTest::newRow("on a screen that is gone") << QByteArray("Left=5000\r\nTop=3000\r\nWidth=700\r\nHeight=400\r\n")
                                                  << true;
        QTest::newRow("larger than the screen")
            << QByteArray("Left=-100\r\nTop=-50\r\nWidth=90000\r\nHeight=90000\r\n") << false;
        QTest::newRow("half off the right edge") << QByteArray("Left=1700\r\nTop=100\r\nWidth=700\r\nHeight=400\r\n")
                                                 << false;
        QTest::newRow("not numbers") << QByteArray("Left=x\r\nTop=\r\nWidth=wide\r\nHeight=-3\r\n") << true;
    }
    void windowPlaceFitted()
    {
        QFETCH(QByteArray, section);
        QFETCH(bool, centred);
        QFile file(Path("data/composer.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[MainForm]\r\n" + section);
        file.close();
        Restart();
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(FForm->geometry()), qPrintable(QString("%1,%2 %3x%4")
                                                                     .arg(FForm->geometry().x())
                                                                     .arg(FForm->geometry().y())
                                                                     .arg(FForm->width())
                                                                     .arg(FForm->height())));
        if (centred)
            QVERIFY((FForm->geometry().center() - screen.center()).manhattanLength() < 4);
        QVERIFY(!FForm->isMaximized());
    }

    // The choosers open in the user's Pictures folder, then where the last
    // pictures came from, also in the next run.
    void choosersOpenInPicturesThenTheLastFolder_data()
    {
        QTest::addColumn<bool>("folderCommand"); // Add Folder, else Add Files
        QTest::newRow("Add Files") << false;
        QTest::newRow("Add Folder") << true;
    }
    void choosersOpenInPicturesThenTheLastFolder()
    {
        QFETCH(bool, folderCommand);
        QVERIFY(QDir().mkpath(Pictures()));
        File("trips/summer/a.jpg");
        QAction* command = folderCommand ? FForm->Act_AddFolder : FForm->Act_AddFiles;
        QString opened;
        const auto pick = [&](QWidget* w) {
            opened = qobject_cast<QFileDialog*>(w)->directory().absolutePath();
            if (folderCommand)
                AcceptFileDialog(w, Path("trips"), {Path("trips/summer")});
            else
                AcceptFileDialog(w, Path("trips/summer"), {"a.jpg"});
        };
        AnswerModal("QFileDialog", pick);
        command->trigger();
        QCOMPARE(opened, Pictures());
        QCOMPARE(FForm->lsv1->rowCount(), 1);

        // Add Folder opens beside the folder it took, Add Files in the pictures' folder.
        const QString next = folderCommand ? Path("trips") : Path("trips/summer");
        AnswerModal("QFileDialog", [&](QWidget* w) {
            opened = qobject_cast<QFileDialog*>(w)->directory().absolutePath();
            RejectDialog(w);
        });
        command->trigger();
        QCOMPARE(opened, next);

        // Closing asks about the changed document: not saved.
        AnswerModal("QMessageBox", [](QWidget* w) { ClickMessageBox(w, QMessageBox::No); });
        QVERIFY(FForm->close());
        Restart();
        FForm->show();
        command = folderCommand ? FForm->Act_AddFolder : FForm->Act_AddFiles;
        AnswerModal("QFileDialog", [&](QWidget* w) {
            opened = qobject_cast<QFileDialog*>(w)->directory().absolutePath();
            RejectDialog(w);
        });
        command->trigger();
        QCOMPARE(opened, next);

        // A remembered folder that is gone gives way to Pictures again.
        QVERIFY(QDir(Path("trips")).removeRecursively());
        AnswerModal("QFileDialog", [&](QWidget* w) {
            opened = qobject_cast<QFileDialog*>(w)->directory().absolutePath();
            RejectDialog(w);
        });
        command->trigger();
        QCOMPARE(opened, Pictures());
    }
};

QTEST_MAIN(TestMainFormSession)
#include "test_mainformsession.moc"
