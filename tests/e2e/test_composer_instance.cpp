// The composer as a user starts it: one per user logon. A second start while
// one runs ends at once without a window; the first goes on undisturbed.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

const QString KTitle = QStringLiteral("Kelvora - 0.03 - ");

QString ComposerPath()
{
    return QStringLiteral(KEL_BINARY_DIR) + "/bin/composer";
}

// Windows whose name contains text (optionally of one process), as xdotool sees them.
QStringList Windows(const QString& text, qint64 pid = 0)
{
    QStringList args{"search", "--all", "--onlyvisible"};
    if (pid)
        args << "--pid" << QString::number(pid);
    args << "--name" << QRegularExpression::escape(text);
    QProcess xdotool;
    xdotool.start("xdotool", args);
    if (!xdotool.waitForFinished(20000))
        return {};
    return QString::fromLatin1(xdotool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

bool WaitForWindow(qint64 pid, int timeoutMs = 60000)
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

void Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(20000);
    }
}

} // namespace

class TestComposerInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(ComposerPath()), "build the composer target first");
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
        QVERIFY(!qgetenv("DISPLAY").isEmpty());
    }

    void secondComposerEndsSilently()
    {
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(ComposerPath(), QStringList());
        QVERIFY(first.waitForStarted(20000));
        QVERIFY2(WaitForWindow(first.processId()), "the first composer shows no window");

        // First start: the data folder with an empty default document.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Norvane/Kelvora/";
        QVERIFY(QFile::exists(data + "media/default.kmf"));
        QVERIFY(Windows(KTitle).size() == 1);

        QProcess second;
        second.start(ComposerPath(), QStringList());
        QVERIFY(second.waitForStarted(20000));
        const qint64 secondPid = second.processId();
        QVERIFY2(second.waitForFinished(30000), "the second composer keeps running");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(Windows(KTitle, secondPid).isEmpty());
        QCOMPARE(second.readAllStandardError().contains("Language"), false);

        // The first is undisturbed: running, one window.
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(Windows(KTitle).size(), 1);
        QCOMPARE(Windows(KTitle, first.processId()).size(), 1);

        Stop(first);
    }

    // A composer that did not end cleanly leaves its lock behind; the next
    // start sees that its owner is gone and runs.
    void lockOfAnEndedComposerDoesNotKeepTheNextOut()
    {
        QProcess crashed;
        crashed.start(ComposerPath(), QStringList());
        QVERIFY(crashed.waitForStarted(20000));
        QVERIFY(WaitForWindow(crashed.processId()));
        crashed.kill();
        QVERIFY(crashed.waitForFinished(20000));

        QProcess next;
        next.start(ComposerPath(), QStringList());
        QVERIFY(next.waitForStarted(20000));
        QVERIFY2(WaitForWindow(next.processId()), "the composer after a crash shows no window");
        Stop(next);
    }
};

QTEST_GUILESS_MAIN(TestComposerInstance)
#include "test_composer_instance.moc"
