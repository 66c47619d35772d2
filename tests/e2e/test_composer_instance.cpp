// The composer as a user starts it: one per user logon. A second start while
// one runs ends at once without a window; the first goes on undisturbed, or
// opens the project the second was started with.

#include "MediaInfo.h"
#include "MediaInfoList.h"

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

bool WaitForWindow(qint64 pid, int timeoutMs = 60000, const QString& title = KTitle)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (!Windows(title, pid).isEmpty())
            return true;
        QTest::qWait(200);
    }
    return false;
}

// The command a file manager runs to open file with the composer: the
// desktop entry's Exec line, its field code replaced by the file.
QStringList DesktopCommand(const QString& file)
{
    QFile entry(QStringLiteral(KEL_SOURCE_DIR) + "/desktop/kelvora-composer.desktop");
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(entry.readAll()).split('\n')) {
        if (!line.startsWith("Exec="))
            continue;
        QStringList command = line.mid(5).split(' ', Qt::SkipEmptyParts);
        for (QString& word : command)
            word.replace("%f", file);
        if (!command.isEmpty() && command.first() == "composer")
            command.first() = ComposerPath();
        return command;
    }
    return {};
}

void WriteProject(const QString& path, const QStringList& captions)
{
    TMediaInfoList list;
    for (const QString& caption : captions) {
        TMediaInfo* item = list.Add();
        item->SetCaption(caption);
        item->SetFileName(QFileInfo(path).absolutePath() + "/" + caption + ".jpg");
    }
    list.SaveToFile(path);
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

    // A project opened from the file manager starts the composer on it; a
    // second project opened while it runs is handed to it and opens there.
    void projectsOpenFromTheFileManager()
    {
        QDir().mkpath("projects");
        const QString firstProject = QFileInfo("projects/first.kmf").absoluteFilePath();
        WriteProject(firstProject, {"a", "b"});
        WriteProject("projects/second.kmf", {"c"});

        const QStringList command = DesktopCommand(firstProject);
        QCOMPARE(command, QStringList({ComposerPath(), firstProject}));
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(command.first(), command.mid(1));
        QVERIFY(first.waitForStarted(20000));
        QVERIFY2(WaitForWindow(first.processId(), 60000, "first.kmf"), "the composer does not show first.kmf");

        // Relative to the second start's own folder.
        QProcess second;
        second.start(ComposerPath(), {"projects/second.kmf"});
        QVERIFY(second.waitForStarted(20000));
        const qint64 secondPid = second.processId();
        QVERIFY2(second.waitForFinished(30000), "the second composer keeps running");
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(Windows(KTitle, secondPid).isEmpty());

        QVERIFY2(WaitForWindow(first.processId(), 30000, "second.kmf"), "the running composer does not open second.kmf");
        QCOMPARE(Windows(KTitle).size(), 1);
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
