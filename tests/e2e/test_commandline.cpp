/*
 * Starts the built programs as separate processes and judges them from outside. RunHeadless gives
 * a program a throwaway home, takes the display settings away and returns exit code, output and
 * new files in a Run. One table holds requests that must be answered at once, the other
 * look-alikes that must not be taken for requests.
 */
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Help and version of both programs, run as a user would from a terminal
// without any display: they answer on standard output with exit code 0 and
// leave nothing behind (no log file, no data folder, no lock, no window).
namespace {

QString PlayerPath()
{
    return QStringLiteral(KEL_BINARY_DIR) + "/bin/linux/kelvora";
}

QString ComposerPath()
{
    return QStringLiteral(KEL_BINARY_DIR) + "/bin/composer";
}

struct Run
{
    // Stays -100 if the program did not start or finish in time; -101 stands for a crash. Neither
    // can be mistaken for the 0 of a good run.
    int code = -100;
    QString out;
    QString err;
    QStringList leftBehind; // files and folders made under HOME by the run
};

// Lists a folder's contents with the folder's own path cut off: /tmp/h/.local becomes /.local.
QStringList Tree(const QString& folder)
{
    QStringList entries;
    // Hidden is needed because the data, config and cache folders used here begin with a dot.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next().mid(folder.size());
    entries.sort();
    return entries;
}

// The program in a fresh HOME, with no display of any kind to talk to.
Run RunHeadless(const QString& program, const QStringList& arguments)
{
    Run run;
    // Deleted when the function returns, so what was left behind has to be listed before that.
    QTemporaryDir home;
    const QString runtime = home.filePath("runtime");
    QDir().mkpath(runtime);
    // Qt warns about a runtime folder that others can enter, and a warning would spoil the check
    // for an empty standard error.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Taken after the runtime folder is made, so that folder is not counted as left behind.
    const QStringList before = Tree(home.path());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a value such as offscreen would let a program start without a
    // display.
    for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XAUTHORITY"})
        env.remove(name);
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", runtime);
    // Set outright, because inherited XDG values take precedence over HOME and files would land
    // where Tree does not look.
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_CACHE_HOME", home.filePath(".cache"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    process.start(program, arguments);
    // A program that waits for something instead of answering is killed after a minute, and its
    // code stays -100.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(10000);
        return run;
    }
    // After a crash exitCode() has no meaning, so the exit status is asked first.
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -101;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    for (const QString& entry : Tree(home.path()))
        if (!before.contains(entry))
            run.leftBehind << entry;
    return run;
}

} // namespace

class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(PlayerPath()).isExecutable(), "build the kelvora target first");
        QVERIFY2(QFileInfo(ComposerPath()).isExecutable(), "build the composer target first");
    }

    void infoRequest_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        // Empty for version requests, which infoRequest() also takes as the sign that one line is
        // expected.
        QTest::addColumn<QStringList>("expected"); // lines standard output must hold
        QTest::addColumn<QString>("firstLine");

        const QStringList playerHelp{"-filename FILE", "-path FOLDER", "-nofullscreen",
                                     "-screen N",      "--help",       "--version"};
        const QStringList composerHelp{"--help", "--version"};
        const QString playerVersion = QStringLiteral("kelvora " KEL_VERSION_TEXT);
        const QString composerVersion = QStringLiteral("composer " KEL_VERSION_TEXT);

        QTest::newRow("player --help") << PlayerPath() << QStringList{"--help"} << playerHelp << "Usage: kelvora";
        QTest::newRow("player --version") << PlayerPath() << QStringList{"--version"} << QStringList{} << playerVersion;
        // The request is found behind other options, and /nowhere need not exist, as the folder is
        // not used.
        QTest::newRow("player --help among options")
            << PlayerPath() << QStringList{"-nofullscreen", "-path", "/nowhere", "--help"} << playerHelp
            << "Usage: kelvora";
        QTest::newRow("player first request wins")
            << PlayerPath() << QStringList{"--version", "--help"} << QStringList{} << playerVersion;
        QTest::newRow("composer --help") << ComposerPath() << QStringList{"--help"} << composerHelp
                                         << "Usage: composer";
        QTest::newRow("composer --version")
            << ComposerPath() << QStringList{"--version"} << QStringList{} << composerVersion;
    }

    // Exit 0 without a display: the toolkit never started. Nothing on
    // standard error, nothing made in HOME.
    void infoRequest()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        QFETCH(QString, firstLine);

        const Run run = RunHeadless(program, arguments);
        // The two outputs go into one arg() call, so a percent sign and digit in the first is not
        // taken for a place to fill.
        QVERIFY2(run.code == 0, qPrintable(QString("exit %1\n%2%3").arg(run.code).arg(run.out, run.err)));
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        QVERIFY2(run.out.startsWith(firstLine), qPrintable(run.out));
        QVERIFY(run.out.endsWith('\n'));
        for (const QString& text : expected)
            QVERIFY2(run.out.contains(text), qPrintable(text + " missing in:\n" + run.out));
        QVERIFY2(run.leftBehind.isEmpty(), qPrintable(run.leftBehind.join('\n')));
        // Together with the final line break checked above, a count of one means a single line and
        // nothing after it.
        if (expected.isEmpty())
            QCOMPARE(run.out.count('\n'), 1);
    }

    // Letter case and single dashes matter: these are not requests, so the
    // player goes on to start and, without a display, cannot.
    void notARequest_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--HELP") << QStringList{"--HELP"};
        QTest::newRow("-help") << QStringList{"-help"};
        QTest::newRow("-version") << QStringList{"-version"};
        // The option takes the next argument as its value, so --help is a file name here.
        QTest::newRow("value of -filename") << QStringList{"-filename", "--help"};
        QTest::newRow("value of -path") << QStringList{"-path", "--version"};
    }

    void notARequest()
    {
        QFETCH(QStringList, arguments);
        const Run run = RunHeadless(PlayerPath(), arguments);
        // Failing to start is the wanted result; the two checks below make sure that neither help
        // nor version was printed on the way.
        QVERIFY2(run.code != 0, qPrintable(run.out + run.err));
        QVERIFY2(!run.out.contains("Usage:"), qPrintable(run.out));
        QVERIFY2(!run.out.contains("kelvora " KEL_VERSION_TEXT), qPrintable(run.out));
    }
};

// The test itself needs no display either, just the event and process support of a core
// application.
QTEST_GUILESS_MAIN(tst_CommandLine)
#include "test_commandline.moc"
