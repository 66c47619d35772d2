// Where an export writes: it asks before it writes among files, removes on a
// later export exactly what the earlier one wrote (the package's list of its
// files) and nothing of the user's, never writes through a link, and an
// export that is killed midway leaves the older package whole or nothing
// that looks like a package. A composer process of its own is killed for it.

#include "exportdialogs.h"
#include "keltestfiles.h"
#include "modalanswer.h"

#include "ComposerPlatform.h"
#include "MediaFileMgr.h"
#include "MediaFileMgrPackage.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "PackageExportFrm.h"
#include "ProgressFrm.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <csignal>
#include <cstdio>

using kelTestFiles::ReadAll;
using kelTestFiles::Tree;
using kelTestFiles::Write;

namespace {

// What a composer process of its own is told to export, and where it is
// killed: KEL_EXPORT_CHILD holds the lines of Lines().
struct TChildExport
{
    QString ComposerFolder;
    QString Target;
    QString Pictures; // folder of p0.jpg ...
    int Count = 0;
    QString KillAt; // the progress step at which the process kills itself

    QByteArray Lines() const
    {
        return QStringList{ComposerFolder, Target, Pictures, QString::number(Count), KillAt}.join(QLatin1Char('\n')).toUtf8();
    }
    static TChildExport From(const QByteArray& lines)
    {
        const QStringList parts = QString::fromUtf8(lines).split(QLatin1Char('\n'));
        TChildExport child;
        if (parts.size() == 5)
            child = TChildExport{parts[0], parts[1], parts[2], parts[3].toInt(), parts[4]};
        return child;
    }
};

void SetPictures(TMediaInfoList& list, const QString& folder, int count, const QString& captionTag)
{
    list.Clear();
    for (int i = 0; i < count; ++i) {
        TMediaInfo* item = list.Add();
        item->SetCaption(QStringLiteral("%1 %2").arg(captionTag).arg(i));
        item->SetFileName(folder + QStringLiteral("/p%1.jpg").arg(i));
    }
}

// The composer of the interrupted export: it exports as told and is killed
// (SIGKILL, as by a power cut's kin: no clean-up runs) at the given step.
int RunExportChild()
{
    const TChildExport job = TChildExport::From(qgetenv("KEL_EXPORT_CHILD"));
    QTemporaryDir data;
    TExportDialogs dialogs;
    dialogs.Folder = job.Target;
    dialogs.YesNoAnswers << true;
    SetComposerFolder(job.ComposerFolder);
    TMediaFileManager manager(data.path() + QStringLiteral("/"), data.filePath(QStringLiteral("settings.ini")));
    SetPictures(*manager.MediaList(), job.Pictures, job.Count, QStringLiteral("new"));
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&]() {
        if (ProgressForm() && ProgressForm()->lbl1->text() == job.KillAt)
            std::raise(SIGKILL);
    });
    killer.start(0);
    std::fputs("exporting\n", stdout);
    std::fflush(stdout);
    manager.ExportPackage(nullptr);
    std::fputs("finished\n", stdout);
    return 0;
}

} // namespace

class tst_PackageTarget : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TMediaFileManager> FManager;
    std::unique_ptr<TExportDialogs> FDialogs;

    QString PathOf(const QString& name) const { return FDir->filePath(name); }
    QString Package() const { return PathOf(QStringLiteral("pkg")); }

    QString Picture(const QString& name)
    {
        const QString path = PathOf(QStringLiteral("pictures/") + name);
        Write(path, "picture " + name.toUtf8());
        return path;
    }

    void SetItems(int count, const QString& tag = QStringLiteral("caption"))
    {
        for (int i = 0; i < count; ++i)
            Picture(QStringLiteral("p%1.jpg").arg(i));
        SetPictures(*FManager->MediaList(), PathOf(QStringLiteral("pictures")), count, tag);
    }

    QString Export()
    {
        try {
            FManager->ExportPackage(nullptr);
        } catch (const Exception& error) {
            return error.Message();
        }
        return QString();
    }

    QStringList Questions() const
    {
        QStringList questions;
        for (const auto& call : FDialogs->Calls)
            if (call.Kind == QLatin1String("yn"))
                questions << call.Text;
        return questions;
    }

    // The package holds the player's folder, the pictures and a package file
    // that names count items.
    void VerifyPackage(int count, const QString& tag = QStringLiteral("caption"))
    {
        QCOMPARE(ReadAll(Package() + QStringLiteral("/kelvora")), QByteArray("#!/bin/sh\nexit 0\n"));
        QCOMPARE(ReadAll(Package() + QStringLiteral("/lib/libkel.so")), QByteArray("library"));
        const QByteArray config = ReadAll(Package() + QStringLiteral("/default.xml"));
        QCOMPARE(config.count("<item "), count);
        for (int i = 0; i < count; ++i) {
            QVERIFY(config.contains(QStringLiteral("caption=\"%1 %2\"").arg(tag).arg(i).toUtf8()));
            QCOMPARE(ReadAll(Package() + QStringLiteral("/image/image_%1.jpg").arg(i)),
                     QByteArray("picture p") + QByteArray::number(i) + ".jpg");
        }
    }

private slots:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        const QString player = PathOf(QStringLiteral("composer/linux/"));
        QVERIFY(Write(player + QStringLiteral("kelvora"), "#!/bin/sh\nexit 0\n"));
        QVERIFY(Write(player + QStringLiteral("lib/libkel.so"), "library"));
        SetComposerFolder(PathOf(QStringLiteral("composer")));
        FManager = std::make_unique<TMediaFileManager>(PathOf(QStringLiteral("appdata/")),
                                                      PathOf(QStringLiteral("settings.ini")));
        QVERIFY(QDir().mkpath(PathOf(QStringLiteral("appdata"))));
        FDialogs = std::make_unique<TExportDialogs>();
        FDialogs->Folder = Package();
    }

    void cleanup()
    {
        QVERIFY2(FDialogs->Unexpected.isEmpty(), qPrintable(FDialogs->Unexpected.join(QStringLiteral("; "))));
        FDialogs.reset();
        FManager.reset();
        SetComposerFolder(QString());
        FDir.reset();
    }

    void askBeforeWritingAmongFiles_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("question"); // "" for none; %1 the folder
        QTest::addColumn<bool>("answer");
        const QString notEmpty = QStringLiteral("The folder \"%1\" is not empty. Put the package among its files?\n\n");
        QTest::newRow("a folder that is not there") << "none" << "" << true;
        QTest::newRow("an empty folder") << "empty" << "" << true;
        QTest::newRow("the user's files, Yes") << "own" << notEmpty + "Its files stay." << true;
        QTest::newRow("the user's files, No") << "own" << notEmpty + "Its files stay." << false;
        QTest::newRow("a package exported earlier")
            << "package" << "The folder \"%1\" holds a package exported earlier. Replace it?" << true;
        QTest::newRow("a package and the user's files")
            << "package+own" << notEmpty + "The package exported there earlier is replaced; the other files stay." << true;
        QTest::newRow("the user's files of the same name")
            << "same names" << notEmpty + "Files of the same name are replaced (2): default.xml, kelvora. The other files stay."
            << true;
        QTest::newRow("the pictures' own folder")
            << "pictures" << notEmpty + "Its files stay.\n\nThe pictures of this list are in this folder." << true;
    }

    // Nothing is written among files before the user agreed; on No the
    // folder stays as it was, on Yes the user's files stay beside the package.
    void askBeforeWritingAmongFiles()
    {
        QFETCH(QString, setup);
        QFETCH(QString, question);
        QFETCH(bool, answer);
        SetItems(2);
        QString target = Package();
        if (setup == QLatin1String("empty"))
            QVERIFY(QDir().mkpath(target));
        if (setup.contains(QLatin1String("package"))) {
            QCOMPARE(Export(), QString());
            FDialogs->ClearCalls();
        }
        if (setup.contains(QLatin1String("own"))) {
            QVERIFY(Write(target + QStringLiteral("/notes.txt"), "my notes"));
            QVERIFY(Write(target + QStringLiteral("/holiday/beach.jpg"), "my beach"));
        }
        if (setup == QLatin1String("same names")) {
            QVERIFY(Write(target + QStringLiteral("/default.xml"), "another program's settings"));
            QVERIFY(Write(target + QStringLiteral("/kelvora"), "my own kelvora"));
        }
        if (setup == QLatin1String("pictures")) {
            target = PathOf(QStringLiteral("pictures"));
            FDialogs->Folder = target;
        }
        const QMap<QString, QByteArray> before = Tree(target);
        if (!question.isEmpty())
            FDialogs->YesNoAnswers << answer;
        QCOMPARE(Export(), QString());
        QCOMPARE(Questions(), question.isEmpty() ? QStringList() : QStringList{question.arg(target)});
        const QMap<QString, QByteArray> after = Tree(target);
        if (!answer) {
            QCOMPARE(after, before);
            return;
        }
        FDialogs->Folder = Package();
        for (auto it = before.begin(); it != before.end(); ++it) {
            const bool replaced = setup == QLatin1String("same names") || setup.contains(QLatin1String("package"));
            if (!replaced || it.key().startsWith(QLatin1String("holiday")) || it.key() == QLatin1String("notes.txt"))
                QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        }
        QCOMPARE(ReadAll(target + QStringLiteral("/default.xml")).count("<item "), 2);
        QVERIFY(QFileInfo(target + QStringLiteral("/kelvora-files.txt")).isFile());
    }

    // The earlier export's pictures that the new list lacks go, and so does a
    // player file the new player folder no longer has; the user's files in
    // the package's folders stay, and so do folders that still hold them.
    void reexportRemovesExactlyWhatTheEarlierExportWrote()
    {
        QVERIFY(Write(PathOf(QStringLiteral("composer/linux/lib/old-plugin.so")), "old plugin"));
        SetItems(5);
        QCOMPARE(Export(), QString());
        VerifyPackage(5);
        QVERIFY(Write(Package() + QStringLiteral("/notes.txt"), "my notes"));
        QVERIFY(Write(Package() + QStringLiteral("/image/mine.jpg"), "my picture"));
        QVERIFY(Write(Package() + QStringLiteral("/lib/extra.txt"), "my extra"));
        QVERIFY(QFile::remove(PathOf(QStringLiteral("composer/linux/lib/old-plugin.so"))));

        SetItems(2, QStringLiteral("second"));
        FDialogs->YesNoAnswers << true;
        QCOMPARE(Export(), QString());
        VerifyPackage(2, QStringLiteral("second"));
        QCOMPARE(QDir(Package() + QStringLiteral("/image")).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("image_0.jpg"), QStringLiteral("image_1.jpg"), QStringLiteral("mine.jpg")}));
        QVERIFY(!QFileInfo::exists(Package() + QStringLiteral("/lib/old-plugin.so")));
        QCOMPARE(ReadAll(Package() + QStringLiteral("/notes.txt")), QByteArray("my notes"));
        QCOMPARE(ReadAll(Package() + QStringLiteral("/image/mine.jpg")), QByteArray("my picture"));
        QCOMPARE(ReadAll(Package() + QStringLiteral("/lib/extra.txt")), QByteArray("my extra"));
        QCOMPARE(ReadAll(Package() + QStringLiteral("/kelvora-files.txt")),
                 QByteArray("# The files and folders of this Kelvora package, as the composer exported them.\n"
                            "# A new export into this folder removes these, and nothing else.\n"
                            "default.xml\nimage/\nimage/image_0.jpg\nimage/image_1.jpg\nkelvora\nlib/\nlib/libkel.so\n"));
        // An empty list: the pictures go, the folder stays for the user's one.
        FManager->MediaList()->Clear();
        FDialogs->YesNoAnswers << true;
        QCOMPARE(Export(), QString());
        QCOMPARE(QDir(Package() + QStringLiteral("/image")).entryList(QDir::Files), QStringList{QStringLiteral("mine.jpg")});
    }

    // On Windows "image_0.JPG" of the earlier export and "image_0.jpg" of the
    // new one are one file: the earlier name is no surplus to remove (that
    // would remove the new picture).
    void namesDifferingInLetterCaseAreOneFileOnWindows()
    {
        TComposerPlatform::SetCurrentForTest(&TComposerPlatform::Windows());
        Write(PathOf(QStringLiteral("pictures/P0.JPG")), "old picture");
        TMediaInfo* item = FManager->MediaList()->Add();
        item->SetCaption(QStringLiteral("a"));
        item->SetFileName(PathOf(QStringLiteral("pictures/P0.JPG")));
        QCOMPARE(Export(), QString());
        Write(PathOf(QStringLiteral("pictures/p0.jpg")), "new picture");
        item->SetFileName(PathOf(QStringLiteral("pictures/p0.jpg")));
        FDialogs->YesNoAnswers << true;
        const QString error = Export();
        TComposerPlatform::SetCurrentForTest(nullptr);
        QCOMPARE(error, QString());
        QCOMPARE(ReadAll(Package() + QStringLiteral("/image/image_0.jpg")), QByteArray("new picture"));
        QVERIFY(QFileInfo::exists(Package() + QStringLiteral("/image/image_0.JPG")));
    }

    // A list of files that names places outside the package (a damaged or
    // hostile package) removes nothing there.
    void earlierListReachesNothingOutside()
    {
        SetItems(1);
        QCOMPARE(Export(), QString());
        QVERIFY(Write(PathOf(QStringLiteral("outside.txt")), "outside"));
        QVERIFY(Write(PathOf(QStringLiteral("linked/inside-link.txt")), "behind a link"));
        QVERIFY(QFile::link(PathOf(QStringLiteral("linked")), Package() + QStringLiteral("/elsewhere")));
        QFile manifest(Package() + QStringLiteral("/kelvora-files.txt"));
        QVERIFY(manifest.open(QIODevice::Append));
        manifest.write(QFile::encodeName(QStringLiteral("../outside.txt\n") + PathOf(QStringLiteral("outside.txt"))
                                         + QStringLiteral("\nlib/../../outside.txt\nelsewhere/inside-link.txt\n"
                                                          "image\\..\\..\\outside.txt\n")));
        manifest.close();
        FDialogs->YesNoAnswers << true;
        QCOMPARE(Export(), QString());
        VerifyPackage(1);
        QCOMPARE(ReadAll(PathOf(QStringLiteral("outside.txt"))), QByteArray("outside"));
        QCOMPARE(ReadAll(PathOf(QStringLiteral("linked/inside-link.txt"))), QByteArray("behind a link"));
    }

    // Where the package needs a folder, a link to the user's folder stands:
    // nothing is written through it.
    void linkWhereAFolderGoesIsRefused()
    {
        SetItems(1);
        QVERIFY(Write(PathOf(QStringLiteral("mine/keep.jpg")), "keep"));
        QVERIFY(QDir().mkpath(Package()));
        QVERIFY(QFile::link(PathOf(QStringLiteral("mine")), Package() + QStringLiteral("/image")));
        QCOMPARE(Export(), QStringLiteral("Error when create folder \"%1/image/\".\nFile exists").arg(Package()));
        QCOMPARE(Tree(PathOf(QStringLiteral("mine"))), (QMap<QString, QByteArray>{{QStringLiteral("keep.jpg"), "keep"}}));
        QVERIFY(!QFileInfo::exists(Package() + QStringLiteral("/default.xml")));
    }

    // A cancel over an earlier package leaves that package as it was.
    void cancelOverAnEarlierPackageKeepsIt()
    {
        SetItems(4);
        QCOMPARE(Export(), QString());
        const QMap<QString, QByteArray> before = Tree(Package());
        SetItems(4, QStringLiteral("new"));
        FDialogs->YesNoAnswers << true;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&]() {
            TProgressForm* form = ProgressForm();
            if (form && form->lbl1->text() == QLatin1String("Copying file p2.jpg...") && !form->Canceled())
                form->RequestCancel();
        });
        user.start(0);
        QCOMPARE(Export(), QStringLiteral("Canceled by user!"));
        user.stop();
        QCOMPARE(Tree(Package()), before);
    }

    void interruptedExport_data()
    {
        QTest::addColumn<bool>("overEarlier");
        QTest::newRow("a new package") << false;
        QTest::newRow("over an earlier package") << true;
    }

    // A composer killed while it copies the 51st of 150 pictures: a new
    // package is not there at all, an earlier one is whole (its own package
    // file and pictures, none of the new ones); the next export puts the
    // package in place and removes what the killed one left.
    void interruptedExport()
    {
        QFETCH(bool, overEarlier);
        const int count = 150;
        for (int i = 0; i < count; ++i)
            Picture(QStringLiteral("p%1.jpg").arg(i));
        QMap<QString, QByteArray> before;
        if (overEarlier) {
            SetPictures(*FManager->MediaList(), PathOf(QStringLiteral("pictures")), count, QStringLiteral("old"));
            QCOMPARE(Export(), QString());
            before = Tree(Package());
            // The new export's pictures differ from the old ones.
            for (int i = 0; i < count; ++i)
                QVERIFY(Write(PathOf(QStringLiteral("pictures/p%1.jpg").arg(i)), "new picture " + QByteArray::number(i)));
        }

        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KEL_EXPORT_CHILD"),
                           QString::fromUtf8(TChildExport{PathOf(QStringLiteral("composer")), Package(),
                                                          PathOf(QStringLiteral("pictures")), count,
                                                          QStringLiteral("Copying file p50.jpg...")}
                                                 .Lines()));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(child.waitForFinished(120000));
        const QByteArray said = child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(said.contains("exporting") && !said.contains("finished"), said.constData());

        if (overEarlier) {
            QMap<QString, QByteArray> after = Tree(Package());
            // What the killed export had built lies hidden in the package's
            // folder, away from the package.
            QVERIFY(after.contains(QStringLiteral(".kelvora-partial/image/image_49.jpg")));
            for (auto it = after.begin(); it != after.end();)
                it = it.key().startsWith(QLatin1String(".kelvora-partial/")) ? after.erase(it) : std::next(it);
            QCOMPARE(after, before);
        } else {
            QVERIFY(!QFileInfo::exists(Package()));
            QVERIFY(QFileInfo(PathOf(QStringLiteral(".pkg.kelvora-partial/image/image_49.jpg"))).isFile());
        }

        SetPictures(*FManager->MediaList(), PathOf(QStringLiteral("pictures")), count, QStringLiteral("new"));
        if (overEarlier)
            FDialogs->YesNoAnswers << true;
        QCOMPARE(Export(), QString());
        // Only the package was asked about: what the killed export left is no user's file.
        QCOMPARE(Questions(), overEarlier ? QStringList{QStringLiteral("The folder \"%1\" holds a package exported "
                                                                       "earlier. Replace it?").arg(Package())}
                                          : QStringList());
        QVERIFY(!QFileInfo::exists(PathOf(QStringLiteral(".pkg.kelvora-partial"))));
        QVERIFY(!QFileInfo::exists(Package() + QStringLiteral("/.kelvora-partial")));
        const QByteArray config = ReadAll(Package() + QStringLiteral("/default.xml"));
        QCOMPARE(config.count("<item "), count);
        QVERIFY(config.contains("caption=\"new 149\""));
        QCOMPARE(ReadAll(Package() + QStringLiteral("/image/image_149.jpg")),
                 overEarlier ? QByteArray("new picture 149") : QByteArray("picture p149.jpg"));
    }
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet("KEL_EXPORT_CHILD")) {
        QApplication app(argc, argv);
        return RunExportChild();
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_PackageTarget test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_packagetarget.moc"
