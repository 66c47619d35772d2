// The composer finds its language files and player folders beside itself (a build folder, an
// unpacked copy) and in "<prefix>/share/kelvora/" when installed as "<prefix>/bin/composer".
#include "InstallLayout.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Asks ComposerFilesFolderFor where the program's files lie, given the folder of the program
// itself. Qt runs filesFolder once per row of filesFolder_data: it builds the row's folders under
// a fresh temporary prefix and compares the answer. A folder beside the program wins over the
// installed one, and with neither present the answer is still bin/.
class TestInstallLayout : public QObject
{
    Q_OBJECT

private slots:
    void filesFolder_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("expected");
        QTest::newRow("build folder") << QStringList{"bin/lang", "bin/linux"} << "bin/";
        QTest::newRow("copy with the players only") << QStringList{"bin/linux"} << "bin/";
        QTest::newRow("copy with Windows only") << QStringList{"bin/win32"} << "bin/";
        QTest::newRow("installed") << QStringList{"bin", "share/kelvora/lang", "share/kelvora/linux"}
                                   << "share/kelvora/";
        QTest::newRow("beside wins over installed") << QStringList{"bin/lang", "share/kelvora/lang"} << "bin/";
        QTest::newRow("nothing anywhere") << QStringList{"bin"} << "bin/";
        QTest::newRow("a file named lang is no folder") << QStringList{"bin", "share/kelvora/lang"} << "share/kelvora/";
    }

    void filesFolder()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, expected);
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        for (const QString& folder : folders)
            QVERIFY(QDir(prefix.path()).mkpath(folder));
        // This row needs a plain file where the lang folder would be; bin/lang must then not count
        // as found.
        if (QString(QTest::currentDataTag()).startsWith("a file")) {
            QFile file(prefix.filePath("bin/lang"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Symbolic links in the temporary path are resolved first, as the paths are compared as
        // plain strings.
        const QString root = QDir(prefix.path()).canonicalPath() + QLatin1Char('/');
        QCOMPARE(ComposerFilesFolderFor(root + "bin"), root + expected);
        QCOMPARE(ComposerFilesFolderFor(root + "bin/"), root + expected);
    }
};

QTEST_MAIN(TestInstallLayout)
#include "test_installlayout.moc"
