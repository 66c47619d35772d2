// The player folder's rules for the machines it is copied to: the folder check (what the folder
// ships against what the host provides, and the C library versions its files ask for) fails on the
// faults that stopped packages elsewhere, and passes the built folder; the launcher names every
// missing piece with its package before the loader could, and uses the folder's copy of the C++
// runtime only where the host's is older.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Written without a closing slash, unlike KSystemLib below, so every path built from it starts
// with "/". A name appended directly would point beside the folder.
const QString KFolder = QStringLiteral(KEL_BINARY_DIR "/bin/linux");
const QString KCheck = QStringLiteral(KEL_SOURCE_DIR "/cmake/KelCheckFolder.cmake");
const QString KSystemLib = QStringLiteral("/usr/lib/x86_64-linux-gnu/");
// The exit code the launcher rows expect when a piece the player needs is missing. It differs from
// 0 and from the -1 that Run keeps for a program that did not end normally, so the three outcomes
// stay apart.
const int KLauncherMissing = 69;

// What a finished program left behind. A code of -1 with both texts empty means that it could not
// be started, crashed or ran out of time.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Runs a program to its end and blocks meanwhile. Callers that pass no environment hand on the
// test's own; the launcher tests pass a changed copy.
Run Execute(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment =
                                                                      QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run run;
    // waitForFinished is also false when the program never started, and the exit code means
    // nothing after a crash. All these cases return the untouched Run, so a comparison with an
    // expected code fails instead of passing by chance.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The folder check on a folder, writing what the host must provide to output.
Run Check(const QString& folder, const QString& machine, const QString& output)
{
    // CMake takes its arguments in order: the -D definitions have to stand before -P, or the
    // script would run without them.
    return Execute(QStandardPaths::findExecutable(QStringLiteral("cmake")),
                   {QStringLiteral("-DFOLDER=") + folder, QStringLiteral("-DMACHINE=") + machine,
                    QStringLiteral("-DOUTPUT=") + output, QStringLiteral("-P"), KCheck});
}

// PulseAudio's private library, named after the version of this machine's PulseAudio.
QString PulseCommon()
{
    // The version in the file name is not known here, so the first match is taken. The result is
    // empty when the folder or the file does not exist, and folderCheck_data tests for that.
    QDirIterator it(KSystemLib + QStringLiteral("pulseaudio"), {QStringLiteral("libpulsecommon-*.so")});
    return it.hasNext() ? it.next() : QString();
}

bool CopyInto(const QString& folder, const QString& relative, const QString& source)
{
    // Puts a system file into the folder under the name the row gives. The source is usually a
    // link such as libstdc++.so.6, which is resolved to the real file first. QFile::copy does not
    // overwrite, so a target that is already there makes this return false; each row therefore
    // needs a folder of its own.
    const QString target = folder + QLatin1Char('/') + relative;
    return QDir().mkpath(QFileInfo(target).path()) && QFile::copy(QFileInfo(source).canonicalFilePath(), target);
}

QString Read(const QString& path)
{
    // A file that cannot be opened reads as empty text, the same as an empty file. Callers that
    // must tell the two apart need a further check.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool HasDebugSections(const QString& path)
{
    // With --wide each section stays on one line with its name in full, so a plain text search is
    // enough.
    const Run run = Execute(QStringLiteral("readelf"), {QStringLiteral("--wide"), QStringLiteral("-S"), path});
    return run.out.contains(QLatin1String(".debug_info"));
}

bool IsElf(const QString& path)
{
    QFile file(path);
    // The literal is split because a hex escape takes every hex digit that follows: "\x7fELF"
    // would read 7fE as one number. A file shorter than four bytes gives a shorter array and
    // compares unequal.
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\x7f" "ELF");
}

} // namespace

// Two subjects are tested here. The folderCheck rows build small folders from system libraries and
// need no bundled player; builtFolder and the launcher tests work on the real folder or copies of
// it, and skip when it is not bundled. Everything written goes below mDir, which is removed with
// the object.
class tst_PlayerFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    QString mCopy; // a copy of the built folder whose host list the launcher rows change
    // One counter serves folderCheck, launcherOddNames and launcher, and is raised before use. In
    // a full run the eight check rows take 1 to 8, the two odd names 9 and 10, and the launcher
    // rows go on from 11.
    int mRow = 0;  // names each row's files (data tags are sentences)

    // The presence of qt.conf stands for the whole set of libraries and plugins beside the player.
    bool Bundled() const { return QFileInfo::exists(KFolder + QStringLiteral("/qt.conf")); }

private slots:
    void initTestCase()
    {
        // A failure here keeps all the tests from running, so the later ones can use the folder
        // and both tools without asking again.
        QVERIFY(mDir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty(), "cmake is needed");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty(), "readelf is needed");
    }

    // Folders made of this machine's own libraries, each with one kind of fault (or none).
    void folderCheck_data()
    {
        QTest::addColumn<QStringList>("files"); // "<path in the folder>=<system file>", or "...-><link target>"
        QTest::addColumn<QString>("machine");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected"); // a regular expression the check's output matches

        const QString pulse = PulseCommon();
        QVERIFY2(!pulse.isEmpty(), "PulseAudio's private library is missing (libpulse0)");
        // The private library carries a version in its name, so the pattern accepts any digits and
        // dots there instead of one machine's file name.
        QTest::newRow("PulseAudio's GLib glue without the private library it drags behind it")
            << QStringList{QStringLiteral("lib/libpulse-mainloop-glib.so.0=") + KSystemLib +
                           QStringLiteral("libpulse-mainloop-glib.so.0")}
            << "x86_64" << 1
            << "lib/libpulse-mainloop-glib.so.0: needs libpulsecommon-[0-9.]+\\.so, which is neither shipped nor "
               "provided by the host";
        QTest::newRow("a library the host provides, shipped")
            << QStringList{QStringLiteral("lib/libxcb-render.so.0=") + KSystemLib + QStringLiteral("libxcb-render.so.0")}
            << "x86_64" << 1 << "lib/libxcb-render.so.0: shipped, but the host provides it \\(libxcb-render0\\)";
        // The plus signs are escaped because "c++" in a pattern is a repeated c and would not
        // match the signs themselves. The same holds for the brackets around the package name.
        QTest::newRow("the compiler's runtime on the search path")
            << QStringList{QStringLiteral("lib/libstdc++.so.6=") + KSystemLib + QStringLiteral("libstdc++.so.6")}
            << "x86_64" << 1 << "lib/libstdc\\+\\+.so.6: shipped, but the host provides it \\(libstdc\\+\\+6\\)";
        // This row depends on the system's libevent_core asking for GLIBC_2.36, one version above
        // the floor of 2.35. On a system whose copy asks for less, the expected fault would not
        // appear.
        QTest::newRow("a C library version above the floor")
            << QStringList{QStringLiteral("lib/libevent_core-2.1.so.7=") + KSystemLib +
                           QStringLiteral("libevent_core-2.1.so.7")}
            << "x86_64" << 1 << "lib/libevent_core-2.1.so.7: needs GLIBC_2.36, above the floor GLIBC_2.35";
        QTest::newRow("the C library's private ABI")
            << QStringList{QStringLiteral("lib/libnss_hesiod.so.2=") + KSystemLib + QStringLiteral("libnss_hesiod.so.2")}
            << "x86_64" << 1 << "lib/libnss_hesiod.so.2: needs the private ABI of the C library";
        // The same file as in the row of the shipped host library, now checked for aarch64. The
        // pattern only has to match somewhere in the output, so other faults may be reported
        // beside this one.
        QTest::newRow("built for another machine")
            << QStringList{QStringLiteral("lib/libxcb-render.so.0=") + KSystemLib + QStringLiteral("libxcb-render.so.0")}
            << "aarch64" << 1 << "built for Advanced Micro Devices X86-64, not AArch64";
        // The two runtime files are the set that passes in the next row, which leaves the dangling
        // link as the only fault. Its entry uses "->" and so takes the link branch in folderCheck.
        QTest::newRow("a library link that leads nowhere")
            << QStringList{QStringLiteral("lib/cxx/libstdc++.so.6=") + KSystemLib + QStringLiteral("libstdc++.so.6"),
                           QStringLiteral("lib/cxx/libgcc_s.so.1=/lib/x86_64-linux-gnu/libgcc_s.so.1"),
                           QStringLiteral("lib/libkelgone.so.1->libkelgone.so.1.2.3")}
            << "x86_64" << 1 << "lib/libkelgone.so.1: a link to libkelgone.so.1.2.3, which is not there";
        // The libstdc++ that is refused in lib is accepted in lib/cxx. This is the one row that
        // passes, and the count shows that both files were really looked at.
        QTest::newRow("the compiler's runtime in its side folder")
            << QStringList{QStringLiteral("lib/cxx/libstdc++.so.6=") + KSystemLib + QStringLiteral("libstdc++.so.6"),
                           QStringLiteral("lib/cxx/libgcc_s.so.1=/lib/x86_64-linux-gnu/libgcc_s.so.1")}
            << "x86_64" << 0 << "2 ELF files for x86_64";
    }

    void folderCheck()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, machine);
        QFETCH(int, code);
        QFETCH(QString, expected);
        const QString folder = mDir.filePath(QStringLiteral("check-%1").arg(++mRow));
        for (const QString& file : files) {
            // The link form is looked for first. "lib/libkelgone.so.1->libkelgone.so.1.2.3" splits
            // into the link's path on the left and, two characters after the arrow's start, its
            // target.
            const int link = file.indexOf(QStringLiteral("->"));
            if (link >= 0) {
                const QString path = folder + QLatin1Char('/') + file.left(link);
                QVERIFY(QDir().mkpath(QFileInfo(path).path()));
                // The target is stored as written and need not exist. Being relative, it is
                // resolved from the link's own folder, here lib.
                QVERIFY2(QFile::link(file.mid(link + 2), path), qPrintable(file));
                continue;
            }
            const int at = file.indexOf(QLatin1Char('='));
            QVERIFY2(CopyInto(folder, file.left(at), file.mid(at + 1)), qPrintable(file));
        }
        // The list goes beside the folder, as "check-1.host" next to "check-1", so it does not
        // become part of what is checked.
        const QString output = folder + QStringLiteral(".host");
        const Run run = Check(folder, machine, output);
        // CMake writes status messages to standard output and errors to standard error; joined,
        // one pattern serves passing and failing rows alike.
        const QString said = run.out + run.err;
        QCOMPARE(run.code, code);
        QVERIFY2(said.contains(QRegularExpression(expected)), qPrintable(said));
        // A failed check leaves no list for the launcher; a passed one writes it.
        QCOMPARE(QFileInfo::exists(output), code == 0);
    }

    // The folder as built passes, takes from the host only what the host list names, ships the
    // PulseAudio client libraries all together, and carries no debug sections.
    void builtFolder()
    {
        if (!Bundled())
            QSKIP("The player's libraries are not beside it (configured with -DKEL_BUNDLE_RUNTIME=OFF).");
        const QString output = mDir.filePath(QStringLiteral("built.host"));
        const Run run = Check(KFolder, QStringLiteral("x86_64"), output);
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        const QString host = Read(output);
        // The list made now must equal the one the folder carries, or the launcher would be
        // testing hosts against outdated needs. Two unreadable files would also be equal, as empty
        // texts; the version match below rules that out.
        QCOMPARE(host, Read(KFolder + QStringLiteral("/lib/host-libraries")));
        // With the multiline option ^ and $ match at each line, so the version line may stand
        // anywhere in the list. "glibc 2.34" captures 34, which is within the limit of 35.
        const QRegularExpression glibc(QStringLiteral("^glibc 2\\.([0-9]+)$"), QRegularExpression::MultilineOption);
        const QRegularExpressionMatch version = glibc.match(host);
        QVERIFY2(version.hasMatch() && version.captured(1).toInt() <= 35, qPrintable(host));
        QVERIFY(host.contains(QStringLiteral("lib libGL.so.1 libgl1 required\n")));
        // The PulseAudio client libraries depend on a private library of their exact version, so
        // none of the set may come from the host; the next checks look for all three in the
        // folder.
        QVERIFY2(!host.contains(QStringLiteral("libpulse")), qPrintable(host));
        for (const char* name : {"libpulse.so.0", "libpulse-mainloop-glib.so.0"})
            QVERIFY2(QFileInfo::exists(KFolder + QStringLiteral("/lib/") + QLatin1String(name)), name);
        QVERIFY(QFileInfo::exists(KFolder + QStringLiteral("/lib/") + QFileInfo(PulseCommon()).fileName()));

        // Counted so that the loop cannot pass by finding nothing to check.
        int elves = 0;
        QDirIterator files(KFolder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            // Links are passed over, so a library with several names is read only once, and
            // scripts and data files are left out by their first bytes.
            if (QFileInfo(file).isSymLink() || !IsElf(file))
                continue;
            ++elves;
            QVERIFY2(!HasDebugSections(file), qPrintable(file));
        }
        QVERIFY(elves > 20);
    }

    // The launcher of a copy of the folder, its host list changed by each row.
    void launcher_data()
    {
        QTest::addColumn<QString>("replace"); // a line of the host list to replace ("" for none): "<kind> ..."
        QTest::addColumn<QStringList>("append");
        QTest::addColumn<int>("code");
        // "%1" in a line stands for the version of this machine's C library, which launcher()
        // fills in.
        QTest::addColumn<QStringList>("said"); // the launcher's lines, in order
        QTest::addColumn<bool>("sideRuntime"); // the player took the folder's C++ runtime

        QTest::newRow("as built") << QString() << QStringList() << 0 << QStringList() << false;
        QTest::newRow("a library the host lacks")
            << QString() << QStringList{QStringLiteral("lib libkelabsent.so.7 kel-absent7 required")} << KLauncherMissing
            << QStringList{QStringLiteral("libkelabsent.so.7 is missing (Debian/Ubuntu package kel-absent7)")} << false;
        // A "|" in the list separates alternative package names, which the message joins with
        // "or". The messages are expected in the order of the list's lines.
        QTest::newRow("two libraries the host lacks, one of two names")
            << QString()
            << QStringList{QStringLiteral("lib libkelabsent.so.7 kel-absent7 required"),
                           QStringLiteral("lib libkelgone.so.2 libkelgone2t64|libkelgone2 required")}
            << KLauncherMissing
            << QStringList{QStringLiteral("libkelabsent.so.7 is missing (Debian/Ubuntu package kel-absent7)"),
                           QStringLiteral("libkelgone.so.2 is missing (Debian/Ubuntu package libkelgone2t64 or "
                                          "libkelgone2)")}
            << false;
        // The same absent library as above, but marked "sound" instead of "required": the player
        // starts, and the launcher prints nothing about it.
        QTest::newRow("a sound library the host lacks")
            << QString() << QStringList{QStringLiteral("lib libkelabsent.so.7 kel-absent7 sound")} << 0 << QStringList()
            << false;
        // No real C library reaches 99.1, so the row fails on every host. The made-up versions in
        // the next two rows work the same way.
        QTest::newRow("a C library older than the folder's files ask")
            << QStringLiteral("glibc 99.1") << QStringList() << KLauncherMissing
            << QStringList{QStringLiteral("the C library is glibc %1; this player needs glibc 99.1 or newer (Debian 12, "
                                          "Ubuntu 22.04, Fedora 36 or later)")}
            << false;
        QTest::newRow("a C++ runtime older than the player's")
            << QStringLiteral("cxx GLIBCXX_3.4.99") << QStringList() << 0 << QStringList() << true;
        // Here the host's C++ runtime is too old, and the folder's copy cannot help because it
        // asks for glibc 99.2. The cxx line is appended because only one line kind can be replaced
        // per row. Only the C++ runtime is reported, not the C library.
        QTest::newRow("a C++ runtime older, and a C library older than the folder's copy of it asks")
            << QStringLiteral("cxxglibc 99.2") << QStringList{QStringLiteral("cxx GLIBCXX_3.4.99")} << KLauncherMissing
            << QStringList{QStringLiteral("the C++ runtime lacks GLIBCXX_3.4.99 (Debian/Ubuntu package libstdc++6 of GCC "
                                          "12 or newer)")}
            << false;
    }

    // The launcher of a folder whose own name ends in a line break, and under
    // a search path with a pattern character in it: the folder is found, and
    // the path is taken as written (the host library sits in a folder named
    // "[ab]", beside one named "a" that the pattern would stand for).
    void launcherOddNames_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("patternPath");
        QTest::newRow("a folder name ending in a line break") << QStringLiteral("\n") << false;
        QTest::newRow("a search path with a pattern in it") << QString() << true;
    }
    void launcherOddNames()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, patternPath);
        if (!Bundled())
            QSKIP("The player's libraries are not beside it (configured with -DKEL_BUNDLE_RUNTIME=OFF).");
        const QString row = QString::number(++mRow);
        const QString copy = mDir.filePath(QStringLiteral("odd-") + row + suffix);
        // The target does not exist yet, so cp makes it the copy itself instead of placing the
        // folder inside it. With -a, links stay links and the launcher stays executable.
        QVERIFY(Execute(QStringLiteral("cp"), {QStringLiteral("-a"), KFolder, copy}).code == 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), mDir.filePath(QStringLiteral("home-") + row));
        // Removed so that a search path set for the test run cannot supply libraries; the pattern
        // row sets its own below.
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        if (patternPath) {
            const QString libraries = mDir.filePath(QStringLiteral("libs-") + row);
            QVERIFY(QDir().mkpath(libraries + QStringLiteral("/[ab]")));
            QVERIFY(QDir().mkpath(libraries + QStringLiteral("/a")));
            // The made-up name exists in no other folder, so only a search in "[ab]" itself can
            // find it. Read as a pattern, the path would lead to the empty "a", and the required
            // library would count as missing.
            QVERIFY(QFile::copy(KSystemLib + QStringLiteral("libxcb-render.so.0"),
                                libraries + QStringLiteral("/[ab]/libkelhere.so.3")));
            QFile list(copy + QStringLiteral("/lib/host-libraries"));
            QVERIFY(list.open(QIODevice::Append));
            list.write("lib libkelhere.so.3 kel-here3 required\n");
            // Closing writes out the buffered line before the launcher reads the list.
            list.close();
            environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries + QStringLiteral("/[ab]"));
        }
        const Run run = Execute(copy + QStringLiteral("/kelvora.sh"), {QStringLiteral("--version")}, environment);
        QVERIFY2(run.code == 0, qPrintable(QString::number(run.code) + QLatin1Char(' ') + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("kelvora")), qPrintable(run.out));
        // Nothing at all may be printed to standard error, so a start that works but complains
        // fails too.
        QCOMPARE(run.err, QString());
    }

    void launcher()
    {
        QFETCH(QString, replace);
        QFETCH(QStringList, append);
        QFETCH(int, code);
        QFETCH(QStringList, said);
        QFETCH(bool, sideRuntime);
        if (!Bundled())
            QSKIP("The player's libraries are not beside it (configured with -DKEL_BUNDLE_RUNTIME=OFF).");
        // The copy is made by the first row that gets here and shared by the later ones. They
        // change only its host list.
        if (mCopy.isEmpty()) {
            mCopy = mDir.filePath(QStringLiteral("folder"));
            QVERIFY(Execute(QStringLiteral("cp"), {QStringLiteral("-a"), KFolder, mCopy}).code == 0);
        }
        const QString list = mCopy + QStringLiteral("/lib/host-libraries");
        // Each row starts from the built folder's list, not from the copy's, so no change carries
        // over from the row before.
        QStringList lines = Read(KFolder + QStringLiteral("/lib/host-libraries")).split(QLatin1Char('\n'));
        if (!replace.isEmpty()) {
            // The space belongs to the prefix: "cxx " matches the line "cxx GLIBCXX_..." but not
            // "cxxglibc ...". If the list has no line of the kind, nothing is replaced.
            const QString kind = replace.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ');
            for (QString& line : lines) {
                if (line.startsWith(kind))
                    line = replace;
            }
        }
        // Splitting a text that ends in a line break leaves an empty last piece. It is dropped
        // here so that appended lines follow directly, and one line break is added again at the
        // end.
        lines.removeAll(QString());
        lines << append;
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        file.close();

        const QString row = QString::number(++mRow);
        const QString home = mDir.filePath(QStringLiteral("home-") + row);
        QVERIFY(QDir().mkpath(home));
        const QString trace = mDir.filePath(QStringLiteral("trace-") + row);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        // The loader's own account of every library it loads, one file per process.
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        // The loader adds a dot and the process number to this name. Sending its report to files
        // also keeps it out of standard error, which is compared word for word below.
        environment.insert(QStringLiteral("LD_DEBUG_OUTPUT"), trace);
        const Run run = Execute(mCopy + QStringLiteral("/kelvora.sh"), {QStringLiteral("--version")}, environment);
        QCOMPARE(run.code, code);

        // getconf prints for example "glibc 2.36"; the part after the first space, "2.36", is what
        // the launcher's message names.
        QString glibc = Execute(QStringLiteral("getconf"), {QStringLiteral("GNU_LIBC_VERSION")}).out.trimmed();
        glibc = glibc.section(QLatin1Char(' '), 1);
        QStringList expected;
        for (QString line : said) {
            line.replace(QStringLiteral("%1"), glibc);
            expected << QStringLiteral("kelvora: cannot start: ") + line;
        }
        // Without expected lines the text must be fully empty, not a lone line break.
        const QString text = expected.isEmpty() ? QString() : expected.join(QLatin1Char('\n')) + QLatin1Char('\n');
        QCOMPARE(run.err, text);
        // Each row has a fresh home, so any log found there comes from this run. A refused start
        // leaves exactly one, with the same text as standard error; a successful one leaves none.
        const QStringList logs =
            QDir(home + QStringLiteral("/.Kelvora/logs")).entryList({QStringLiteral("*.log")}, QDir::Files);
        if (expected.isEmpty()) {
            QVERIFY2(run.out.contains(QStringLiteral("kelvora")), qPrintable(run.out));
            QVERIFY(logs.isEmpty());
        } else {
            QVERIFY(run.out.isEmpty());
            QCOMPARE(logs.size(), 1);
            QCOMPARE(Read(home + QStringLiteral("/.Kelvora/logs/") + logs.first()), text);
        }

        bool tookSide = false;
        // The loader also reports files it merely tries. "calling init" appears only for a library
        // it has really loaded, and the full path tells the folder's copy from the system's.
        const QString side = QStringLiteral("calling init: ") + mCopy + QStringLiteral("/lib/cxx/libstdc++.so.6");
        // The launcher may start several processes, each with its own trace, and one that took the
        // side copy is enough. The dot after the number keeps row 1 from picking up the traces of
        // row 11.
        QDirIterator traces(mDir.path(), {QStringLiteral("trace-") + row + QStringLiteral(".*")}, QDir::Files);
        while (traces.hasNext()) {
            if (Read(traces.next()).contains(side))
                tookSide = true;
        }
        QCOMPARE(tookSide, sideRuntime);
    }
};

// The test process opens no window and runs the player only with --version, so it needs no display
// of its own.
QTEST_GUILESS_MAIN(tst_PlayerFolder)
#include "test_playerfolder.moc"
