#include <QElapsedTimer>
#include <QtTest>

#include "kelwine.h"

// composer.exe under Wine: its first start makes the default document in the roaming
// application-data folder, and a second start meets the first through the named mutex, brings
// it forward and ends.
namespace {

const QString KTitle = QStringLiteral("Kelvora - 0.03 - ");

QStringList Windows(const QString& text, qint64 pid = 0)
{
    QStringList args{"search", "--all", "--onlyvisible"};
    if (pid)
        args << "--pid" << QString::number(pid);
    args << "--name" << QRegularExpression::escape(text);
    return kelWine::Run("xdotool", args).split('\n', Qt::SkipEmptyParts);
}

bool WaitForWindow(qint64 pid, int timeoutMs = 180000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (!Windows(KTitle, pid).isEmpty())
            return true;
        QTest::qWait(200);
    }
    return false;
}

} // namespace

class tst_WinComposer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KEL_REQUIRE_WINE();
        kelWine::EndAll();
        QDir(kelWine::AppData() + "/Norvane").removeRecursively();
    }

    void cleanup() { kelWine::EndAll(); }

    void firstStartAndSecondInstance()
    {
        QProcess first;
        first.start("wine", {kelWine::Composer()});
        QVERIFY(first.waitForStarted(20000));
        QVERIFY2(WaitForWindow(first.processId()), "the first composer shows no window");
        QVERIFY(QFile::exists(kelWine::AppData() + "/Norvane/Kelvora/media/default.kmf"));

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
};

QTEST_GUILESS_MAIN(tst_WinComposer)
#include "test_win_composer.moc"
