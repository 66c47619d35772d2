#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "kelplayerprocess.h"
#include "kelwine.h"

// kelvora.exe under Wine on the test's X server, as a Windows user meets it: the wall of a
// package in its colours, Escape, a bad package's box and exit code, the log file in
// %USERPROFILE%\.Kelvora\logs, and the screen saver switched off while the wall runs.
class tst_WinPlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    QString mPackage;

    static QColor ItemColour(int i)
    {
        static const QColor colours[] = {
            QColor(220, 40, 40),  QColor(40, 200, 40),  QColor(40, 80, 230),  QColor(230, 210, 40),
            QColor(200, 40, 200), QColor(40, 210, 210), QColor(240, 140, 30), QColor(130, 60, 220),
            QColor(150, 230, 120),
        };
        return colours[i % 9];
    }

    static bool Near(const QColor& a, const QColor& b, int tolerance = 6)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }

    // Centre of wall-A item i (3 rows) at 1920 x 1080, camera at (2.0, 1.7), as on Linux.
    static QPoint WallAItem(int i)
    {
        const double f = 1.0 / std::tan(25 * M_PI / 180), aspect = 1920.0 / 1080;
        const double x = 2.1 * (i / 3) - 2.0, y = -1.7 * (i % 3) + 1.7;
        return QPoint(int((x * f / aspect / 10 + 1) / 2 * 1920), int((1 - y * f / 10) / 2 * 1080));
    }

    // A Unix path as the Windows program sees it (Wine's drive Z: is the root folder).
    static QString WinPath(const QString& path) { return "Z:" + path; }

    static bool Start(kelPlayerProcess& player, const QStringList& arguments)
    {
        return player.Start("wine", QStringList{kelWine::Player()} + arguments);
    }

    static QStringList LogFiles()
    {
        return QDir(kelWine::UserProfile() + "/.Kelvora/logs").entryList({"*.log"}, QDir::Files, QDir::Name);
    }

    static QString ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    bool WaitForColour(const kelPlayerProcess::Window& window, const QPoint& p, const QColor& colour)
    {
        for (int i = 0; i < 600; ++i) {
            if (Near(kelPlayerProcess::Grab(window).pixelColor(p), colour))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        KEL_REQUIRE_WINE();
        kelWine::EndAll();
        QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n"
                      "<parameter thumbnailrowcount=\"3\"/>\r\n<media>\r\n";
        for (int i = 0; i < 9; ++i) {
            const QString name = mDir.filePath(QString("picture_%1.png").arg(i));
            QImage picture(640, 480, QImage::Format_RGB32);
            picture.fill(ItemColour(i));
            QVERIFY(picture.save(name));
            xml += QString("<item caption=\"Picture %1\" filename=\"%2\"/>\r\n").arg(i).arg(WinPath(name));
        }
        xml += "</media>\r\n<music/>\r\n</config>\r\n";
        mPackage = mDir.filePath("default.xml");
        QFile file(mPackage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(xml.toUtf8());
        QDir(kelWine::UserProfile() + "/.Kelvora/logs").removeRecursively();
    }

    void cleanup() { kelWine::EndAll(); }

    // The wall in the package's colours at their places; the screen saver is off while it runs
    // and on again after Escape, which ends the player with 0; the run's log file.
    void wallOfAPackage()
    {
        const QStringList logsBefore = LogFiles();
        kelPlayerProcess player(mDir.filePath("home"));
        QVERIFY(Start(player, {"-filename", WinPath(mPackage)}));
        QVERIFY2(player.WaitForOutput("OpenGL Vendor: ", 180000), qPrintable(player.Output() + player.Errors()));
        kelPlayerProcess::Window window;
        QVERIFY(player.WaitForWindow("kelvora", window));
        QTRY_VERIFY_WITH_TIMEOUT((player.WaitForWindow("kelvora", window, 1000),
                                  window.geometry == QRect(0, 0, 1920, 1080)),
                                 60000);

        QVERIFY(WaitForColour(window, WallAItem(4), ItemColour(4)));
        QTest::qWait(3000);
        const QImage frame = kelPlayerProcess::Grab(window);
        for (int i = 0; i < 9; ++i)
            QVERIFY2(Near(frame.pixelColor(WallAItem(i)), ItemColour(i)), qPrintable(QString("item %1").arg(i)));
        QCOMPARE(kelWine::ScreenSaveActive(), QString("0"));

        QVERIFY(player.PressUntilGone(window, "Escape"));
        int code = 1;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, 0);
        QCOMPARE(kelWine::ScreenSaveActive(), QString("1"));

        const QStringList logs = LogFiles();
        QCOMPARE(logs.size(), logsBefore.size() + 1);
        const QString log = ReadAll(kelWine::UserProfile() + "/.Kelvora/logs/" + logs.last());
        QVERIFY2(log.contains("INFO  kelApplication - Application initialize."), qPrintable(log));
        QVERIFY(log.contains("OpenGL Vendor: "));
    }

    // A package that is not there: the box, its answer, -2, and the error on standard error.
    void badPackage()
    {
        kelPlayerProcess player(mDir.filePath("home"));
        QVERIFY(Start(player, {"-filename", WinPath(mDir.filePath("missing.xml"))}));
        QVERIFY2(player.AnswerMessageBox(180000), qPrintable(player.Output() + player.Errors()));
        int code = 0;
        QVERIFY(player.WaitForExit(code));
        QCOMPARE(code, -2);
        QVERIFY2(player.Errors().contains("Error when initialize application."), qPrintable(player.Errors()));
        QVERIFY(player.Output().contains("ERROR kelMediaLoader - Error when open xml file."));
    }
};

QTEST_MAIN(tst_WinPlayer)
#include "test_win_player.moc"
