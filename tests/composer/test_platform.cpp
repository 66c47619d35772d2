// The composer's platform differences as named values: each variant, the
// running build's and the other one, gives its behaviour to the units that
// ask, so the Windows rules are checked here too.

#include "ComposerPlatform.h"
#include "FileOpenUtil.h"
#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "MediaFileMgrPackage.h"
#include "PackageExportFrm.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Each row picks a variant for the whole process, so a build on either system checks both sets of
// rules.
class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row, even when a comparison has left the test early, so
    // one row's variant does not carry over to the next.
    void cleanup() { TComposerPlatform::SetCurrentForTest(nullptr); }

    void buildUsesItsOwnVariant()
    {
#ifdef Q_OS_WIN
        QCOMPARE(TComposerPlatform::Current().Name, TComposerPlatform::Windows().Name);
#else
        QCOMPARE(TComposerPlatform::Current().Name, TComposerPlatform::Linux().Name);
#endif
    }

    void variantsReachTheirUnits_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("exportFolder");
        QTest::addColumn<QString>("player");
        QTest::addColumn<bool>("caseBlind");
        QTest::addColumn<QString>("windowFont"); // empty: the toolkit's

        QTest::newRow("linux") << false << QDir::homePath() << "linux/kelvora" << false << "";
        QTest::newRow("windows") << true << "C:\\"
                                 << "win32/kelvora.exe" << true << "MS Sans Serif";
    }
    void variantsReachTheirUnits()
    {
        QFETCH(bool, windows);
        QFETCH(QString, exportFolder);
        QFETCH(QString, player);
        QFETCH(bool, caseBlind);
        QFETCH(QString, windowFont);
        // This comes first because the functions below take no variant argument and can only ask
        // for the current one.
        TComposerPlatform::SetCurrentForTest(windows ? &TComposerPlatform::Windows() : &TComposerPlatform::Linux());

        QCOMPARE(DefaultPackageExportParameter().Folder, exportFolder);
        QCOMPARE(PreviewPlayerProgram(), ComposerFolder() + player);
        QCOMPARE(SameFileName("a.kmf", "A.KMF"), caseBlind);
        QVERIFY(SameFileName("a.kmf", "a.kmf"));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Declared before the form, which holds its address, and therefore destroyed after it.
        TMediaFileManager manager(dir.path() + "/", dir.path() + "/composer.ini");
        // Read before the form exists, so the comparison is with the toolkit's font as it was
        // beforehand.
        const QFont toolkit = QApplication::font();
        TMainForm form(&manager);
        if (windowFont.isEmpty()) {
            QCOMPARE(form.font(), toolkit);
        } else {
            QCOMPARE(form.font().family(), windowFont);
            QCOMPARE(form.font().pointSize(), 8);
        }
    }
};

// The form is a real window, so this main has to create a GUI application, unlike a guiless one.
QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
