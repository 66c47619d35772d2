// Projects named from outside the window (the command line, or a second start
// handing its file to the running composer), and paths as the user of each
// platform reads them. Real windows, real files in a temporary folder, the
// real activation socket.

#include "mainformfixture.h"
#include "scripteddialogs.h"

#include "ComposerPlatform.h"
#include "InstanceGuard.h"
#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"

#include <QAction>
#include <QDir>
#include <QLocalSocket>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <future>

Q_DECLARE_METATYPE(TDialogService::TAnswer)

class TestOpenDocument : public QObject, protected TMainFormFixture
{
    Q_OBJECT

private:
    // The window on the project "open.kmf" (items a, b), changed or not.
    void OpenFirstProject(bool modified)
    {
        WriteProject(Path("docs/open.kmf"), {"a", "b"});
        QVERIFY(FManager->OpenNamedFile(Path("docs/open.kmf")));
        FForm->RefreshItemList();
        if (modified)
            FForm->AddMediaFiles({Path("pics/added.jpg")});
        QCOMPARE(FManager->Modified(), modified);
    }

private slots:
    void init()
    {
        CreateWindow();
        ShowWindow();
    }

    void cleanup()
    {
        TComposerPlatform::SetCurrentForTest(nullptr);
        SetDialogService(nullptr);
        DestroyWindow();
    }

    // The usual questions for a changed project come first; a name that is
    // no file leaves the open project untouched.
    void namedProjectOpens_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("named");                   // relative to the test folder
        QTest::addColumn<QList<TDialogService::TAnswer>>("answers"); // to "save the changes?"
        QTest::addColumn<QString>("title");                   // file name the title ends with
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<bool>("error");

        using A = QList<TDialogService::TAnswer>;
        QTest::newRow("unchanged") << false << "docs/other.kmf" << A{} << "other.kmf" << QStringList{"x", "y", "z"}
                                   << false;
        QTest::newRow("changed, not saved") << true << "docs/other.kmf" << A{TDialogService::daNo} << "other.kmf"
                                            << QStringList{"x", "y", "z"} << false;
        QTest::newRow("changed, cancelled") << true << "docs/other.kmf" << A{TDialogService::daCancel}
                                            << "open.kmf *" << QStringList{"a", "b", "added"} << false;
        QTest::newRow("the open project, unchanged")
            << false << "docs/open.kmf" << A{} << "open.kmf" << QStringList{"a", "b"} << false;
        QTest::newRow("no such file") << true << "docs/missing.kmf" << A{} << "open.kmf *"
                                      << QStringList{"a", "b", "added"} << true;
    }
    void namedProjectOpens()
    {
        QFETCH(bool, modified);
        QFETCH(QString, named);
        QFETCH(QList<TDialogService::TAnswer>, answers);
        QFETCH(QString, title);
        QFETCH(QStringList, captions);
        QFETCH(bool, error);

        WriteProject(Path("docs/other.kmf"), {"x", "y", "z"});
        OpenFirstProject(modified);
        TScriptedDialogs dialogs;
        dialogs.YesNoCancelAnswers = answers;
        FForm->OpenDocument(Path(named));

        QVERIFY2(dialogs.Unexpected.isEmpty(), qPrintable(dialogs.Unexpected.join('\n')));
        QVERIFY(dialogs.AllAnswersUsed());
        QVERIFY2(FForm->windowTitle().endsWith("/" + title), qPrintable(FForm->windowTitle()));
        QCOMPARE(RowCaptions(), captions);
        QCOMPARE(dialogs.Errors().size(), error ? 1 : 0);
        if (error)
            QVERIFY2(dialogs.Errors().first().contains(Path(named)), qPrintable(dialogs.Errors().first()));
    }

    // A second start writes the path of its project to the activation
    // socket; the window opens it.
    void handedOverProjectOpens()
    {
        SingleInstanceChannel = Path("activation.socket");
        QDir().mkpath(Path("other"));
        TMediaFileManager otherManager(Path("other/"), Path("other/composer.ini"));
        TMainForm running(&otherManager);
        SingleInstanceChannel.clear();
        running.show();
        QVERIFY(QTest::qWaitForWindowExposed(&running));
        QVERIFY(otherManager.NewFile());
        const QString project = Path("docs/handed over ü.kmf");
        WriteProject(project, {"one", "two"});

        // The second start is another process; here another thread, so that this one's event
        // loop answers as the running composer's does.
        const QString channel = Path("activation.socket");
        std::future<bool> handed = std::async(std::launch::async, [channel, project]() {
            return TInstanceGuard::HandOver(channel, project, 10000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
        QVERIFY(handed.get());
        QTRY_COMPARE(otherManager.FileName(), project);
        QCOMPARE(running.lsv1->rowCount(), 2);
        QVERIFY(running.windowTitle().endsWith(QString::fromUtf8("handed over ü.kmf")));
    }

    void handOverWithoutARunningComposerFails()
    {
        QVERIFY(!TInstanceGuard::HandOver(Path("nobody.socket"), Path("x.kmf"), 2000));
    }

    // Title, list, recent files and messages show a Windows user
    // backslashes; the project and the remembered files keep the path as given.
    void pathsAreShownInTheSystemsForm_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::newRow("linux") << false;
        QTest::newRow("windows") << true;
    }
    void pathsAreShownInTheSystemsForm()
    {
        QFETCH(bool, windows);
        TComposerPlatform::SetCurrentForTest(windows ? &TComposerPlatform::Windows() : &TComposerPlatform::Linux());
        const QChar shown = windows ? '\\' : '/';
        const QChar other = windows ? '/' : '\\';
        const auto shownForm = [windows](QString path) { return windows ? path.replace('/', '\\') : path; };

        OpenFirstProject(false);
        FForm->AddMediaFiles({Path("pics/new.jpg")});
        const QString title = FForm->windowTitle().mid(QString("Kelvora - 0.03 - ").size());
        QVERIFY2(title.endsWith(QString("%1open.kmf *").arg(shown)) && !title.contains(other), qPrintable(title));
        QCOMPARE(FForm->lsv1->item(2, 1)->text(), shownForm(Path("pics/new.jpg")));
        QCOMPARE(FForm->lsv1->item(0, 1)->text(), shownForm(Path("pics/a.jpg")));
        QVERIFY(!FForm->lsv1->item(2, 1)->text().contains(other));
        const QString recent = FForm->Act_RecentFile[1]->text();
        QVERIFY2(recent.endsWith(QString("%1open.kmf").arg(shown)) && !recent.contains(other), qPrintable(recent));

        TScriptedDialogs dialogs;
        dialogs.YesNoCancelAnswers = {TDialogService::daCancel};
        FForm->OpenDocument(Path("docs/missing.kmf"));
        FManager->NewFile();
        QCOMPARE(dialogs.Errors().size(), 1);
        QVERIFY2(dialogs.Errors().first().contains(shownForm(Path("docs/missing.kmf"))), qPrintable(dialogs.Errors().first()));
        QCOMPARE(dialogs.Kinds(), QStringList({"message", "ync"}));
        QVERIFY2(dialogs.Calls.last().Text.contains(shownForm(Path("docs/open.kmf"))), qPrintable(dialogs.Calls.last().Text));

        // Stored as given.
        QCOMPARE(FManager->MediaList()->Items(2)->FileName(), Path("pics/new.jpg"));
        QCOMPARE(FManager->RecentFiles()->Items(0), Path("docs/open.kmf"));
    }
};

QTEST_MAIN(TestOpenDocument)
#include "test_opendocument.moc"
