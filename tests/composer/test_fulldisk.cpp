// A full disk under every writer of the composer: the project, the
// remembered files at the end, the package file and the export's copies. Each
// keeps the old file (or the old package) as it was, says the system's reason
// in the box and in the log, and never reports success. The disk is a small
// tmpfs of the test's own, filled up.

#include "keltestmain.h"
#include "kelqtlog.h"
#include "kelsmalldisk.h"
#include "exportdialogs.h"
#include "keltestfiles.h"
#include "modalanswer.h"

#include "AppDataUtil.h"
#include "ComposerAppLdr.h"
#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "MediaFileMgrPackage.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "MessageFrm.h"
#include "PackageExportFrm.h"
#include "ProgressFrm.h"
#include "RecentFileUtil.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using kelTestFiles::ReadAll;
using kelTestFiles::Write;

namespace {

const QString KNoSpace = QStringLiteral("No space left on device");

// What the disk holds, without the filler that fills it.
QMap<QString, QByteArray> DiskTree(const QString& folder)
{
    QMap<QString, QByteArray> tree = kelTestFiles::Tree(folder);
    tree.remove(QStringLiteral(".filler"));
    return tree;
}

enum TWriter { wrProject, wrRememberedFiles, wrPreviewFile, wrPackageFile };

} // namespace

Q_DECLARE_METATYPE(TWriter)

class tst_FullDisk : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<kelSmallDisk> FDisk;

    QString PathOf(const QString& name) const { return FDir->filePath(name); }
    QString OnDisk(const QString& name) const { return FDisk->Folder() + QLatin1Char('/') + name; }

    void MakeDisk(qint64 bytes)
    {
        FDisk = std::make_unique<kelSmallDisk>(PathOf(QStringLiteral("disk")), bytes);
        QVERIFY2(FDisk->IsMounted(), qPrintable(FDisk->Error()));
    }

    static void Fill(TMediaInfoList& list, int count, const QString& tag)
    {
        list.Clear();
        for (int i = 0; i < count; ++i) {
            TMediaInfo* item = list.Add();
            item->SetCaption(QStringLiteral("%1 %2").arg(tag).arg(i));
            item->SetFileName(QStringLiteral("/home/user/Pictures/trip/%1_%2.jpg").arg(tag).arg(i));
        }
    }

    // Runs one writer into the small disk; the error it raised, or "".
    QString RunWriter(TWriter writer, TMediaFileManager& manager, int items, const QString& tag)
    {
        try {
            switch (writer) {
            case wrProject:
                Fill(*manager.MediaList(), items, tag);
                manager.MediaList()->SaveToFile(OnDisk(QStringLiteral("show.kmf")));
                break;
            case wrRememberedFiles: {
                TRecentFileUtility recent(OnDisk(QStringLiteral("composer.ini")));
                for (int i = 0; i < items; ++i)
                    recent.Add(QStringLiteral("/home/user/%1-%2.kmf").arg(tag).arg(i));
                recent.SaveToIni(QStringLiteral("default"));
                break;
            }
            case wrPreviewFile:
            case wrPackageFile: {
                Fill(*manager.MediaList(), items, tag);
                TPackageExportParameter parameter;
                parameter.Folder = FDisk->Folder();
                manager.WritePackageConfig(parameter, writer == wrPackageFile);
                break;
            }
            }
        } catch (const Exception& error) {
            return error.Message();
        }
        return QString();
    }

    // A Linux player folder of about so many bytes, and pictures of theirs.
    void MakeSystemFiles(qint64 bytes)
    {
        const QString folder = PathOf(QStringLiteral("composer/linux/"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("lib")));
        QVERIFY(Write(folder + QStringLiteral("kelvora"), "#!/bin/sh\n"));
        QVERIFY(Write(folder + QStringLiteral("lib/libbig.so"), QByteArray(int(bytes), 'L')));
        SetComposerFolder(PathOf(QStringLiteral("composer")));
    }

    QString Picture(int index, int bytes)
    {
        const QString path = PathOf(QStringLiteral("pictures/p%1.jpg").arg(index));
        QDir().mkpath(QFileInfo(path).absolutePath());
        Write(path, QByteArray("picture ") + QByteArray::number(index) + QByteArray(bytes, 'p'));
        return path;
    }

private slots:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
    }

    void cleanup()
    {
        CancelPendingAnswers();
        SetComposerFolder(QString());
        FDisk.reset();
        FDir.reset();
    }

    void writerOnAFullDisk_data()
    {
        QTest::addColumn<TWriter>("writer");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("items");
        QTest::addColumn<qint64>("leave"); // the bytes left free
        QTest::newRow("project under 16 KB") << wrProject << "show.kmf" << 3 << qint64(0);
        QTest::newRow("project of 2,000 items") << wrProject << "show.kmf" << 2000 << qint64(0);
        QTest::newRow("project of 2,000 items, the disk nearly full")
            << wrProject << "show.kmf" << 2000 << qint64(64 * 1024);
        QTest::newRow("remembered files") << wrRememberedFiles << "composer.ini" << 5 << qint64(0);
        QTest::newRow("preview's package file") << wrPreviewFile << "default.xml" << 3 << qint64(0);
        QTest::newRow("export's package file") << wrPackageFile << "default.xml" << 3 << qint64(0);
    }

    // The write fails with the system's reason, the old file stays byte for
    // byte, nothing of the attempt is left, and once there is room the same
    // writer works again.
    void writerOnAFullDisk()
    {
        QFETCH(TWriter, writer);
        QFETCH(QString, file);
        QFETCH(int, items);
        QFETCH(qint64, leave);
        MakeDisk(1024 * 1024);
        TScriptedDialogs dialogs;
        TMediaFileManager manager(PathOf(QStringLiteral("appdata/")), PathOf(QStringLiteral("settings.ini")));
        QCOMPARE(RunWriter(writer, manager, items, QStringLiteral("old")), QString());
        const QMap<QString, QByteArray> before = DiskTree(FDisk->Folder());
        const QByteArray old = ReadAll(OnDisk(file));
        QVERIFY(old.size() > 0);

        QVERIFY(FDisk->Fill(leave));
        kelQtLog log;
        const QString error = RunWriter(writer, manager, items, QStringLiteral("new"));
        QVERIFY2(error.contains(KNoSpace), qPrintable(error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(OnDisk(file))), qPrintable(error));
        QVERIFY2(log.Contains(KNoSpace, QtWarningMsg), qPrintable(log.Lines().join(QLatin1Char('\n'))));
        QVERIFY(!log.Contains(QStringLiteral("Wrote")));
        QCOMPARE(ReadAll(OnDisk(file)), old);
        QCOMPARE(DiskTree(FDisk->Folder()), before);

        FDisk->Unfill();
        QCOMPARE(RunWriter(writer, manager, items, QStringLiteral("new")), QString());
        QVERIFY(ReadAll(OnDisk(file)) != old);
    }

    // Ctrl+S in the real window on a full disk: the error box says why, the
    // project keeps its bytes, and the document stays marked as changed.
    void saveFromTheWindowSaysWhy()
    {
        MakeDisk(256 * 1024);
        const QString project = OnDisk(QStringLiteral("show.kmf"));
        {
            TMediaInfoList list;
            Fill(list, 3, QStringLiteral("trip"));
            list.SaveToFile(project);
        }
        const QByteArray old = ReadAll(project);
        TMediaFileManager manager(PathOf(QStringLiteral("appdata/")), PathOf(QStringLiteral("appdata/composer.ini")));
        QVERIFY(QDir().mkpath(PathOf(QStringLiteral("appdata"))));
        TMainForm form(&manager);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The X input focus (there is no window manager to give it), so that
        // the window takes the real key press.
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(form.winId())}),
                 0);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        manager.RecentFiles()->Add(project);
        form.Act_RecentFile[1]->trigger();
        QCOMPARE(manager.MediaList()->Count(), 3);
        manager.MediaList()->Items(1)->SetCaption(QStringLiteral("Edited"));
        QVERIFY(manager.Modified());
        QVERIFY(FDisk->Fill());

        QString shown;
        bool fits = false;
        bool visible = false;
        AnswerModal("TMessageForm", [&](QWidget* window) {
            auto* box = static_cast<TMessageForm*>(window);
            shown = box->lbl1->text();
            visible = box->isVisible() && box->lbl1->isVisible();
            fits = box->lbl1->heightForWidth(box->lbl1->width()) <= box->lbl1->height();
            box->btnClose->click();
        });
        kelQtLog log;
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+s")}),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20000);
        QCOMPARE(shown, QStringLiteral("Error when write file \"%1\" (%2).").arg(project, KNoSpace));
        QVERIFY(visible);
        QVERIFY(fits);
        QVERIFY(log.Contains(KNoSpace, QtWarningMsg));
        QCOMPARE(ReadAll(project), old);
        QVERIFY(manager.Modified());
        QVERIFY(form.windowTitle().endsWith(QLatin1String(" *")));
        FDisk->Unfill();
    }

    // The composer ends on a full disk: the remembered files of the settings
    // file stay as the last run left them, and a box says why they were not
    // saved.
    void closingOnAFullDiskKeepsTheRememberedFiles()
    {
        MakeDisk(512 * 1024);
        qputenv("XDG_DATA_HOME", QFile::encodeName(FDisk->Folder()));
        const QString settings = AppDataUtility().SettingsFileName();
        QVERIFY2(settings.startsWith(FDisk->Folder()), qPrintable(settings));
        {
            TComposerAppLoader loader;
            QVERIFY(loader.Start());
            MediaFileManager->RecentFiles()->Add(QStringLiteral("/home/user/first.kmf"));
        }
        const QByteArray old = ReadAll(settings);
        QVERIFY(old.contains("first.kmf"));

        QString shown;
        {
            TComposerAppLoader loader;
            QVERIFY(loader.Start());
            MediaFileManager->RecentFiles()->Add(QStringLiteral("/home/user/second.kmf"));
            QVERIFY(FDisk->Fill());
            AnswerModal("TMessageForm", [&](QWidget* window) {
                auto* box = static_cast<TMessageForm*>(window);
                shown = box->lbl1->text();
                box->btnClose->click();
            });
        }
        QCOMPARE(shown, QStringLiteral("Error when write file \"%1\" (%2).").arg(settings, KNoSpace));
        QCOMPARE(ReadAll(settings), old);
        FDisk->Unfill();
    }

    void exportOnAFullDisk_data()
    {
        QTest::addColumn<QString>("fillAt");  // the progress step at which another program fills the disk
        QTest::addColumn<qint64>("leave");    // the bytes it leaves free then
        QTest::addColumn<QString>("message"); // the box's text; %1 the package folder
        QTest::newRow("too small from the start")
            << QString() << qint64(0)
            << QStringLiteral("There is not enough free space for the package in \"%1\".\nIt needs ");
        QTest::newRow("full while the pictures are copied")
            << QStringLiteral("Copying file p2.jpg...") << qint64(0)
            << QStringLiteral("Error when copy file image_2.jpg.\n") + KNoSpace;
        // Room for the last picture, none for the package file after it.
        QTest::newRow("full at the package file")
            << QStringLiteral("Copying file p5.jpg...") << qint64(3 * 4096)
            << QStringLiteral("Cannot create file \"%1/default.xml\".\n") + KNoSpace;
    }

    // An export over an older package on a disk that fills: the older package
    // stays whole, nothing of the new one is left, the box says why.
    void exportOnAFullDisk()
    {
        QFETCH(QString, fillAt);
        QFETCH(qint64, leave);
        QFETCH(QString, message);
        MakeDisk(600 * 1024);
        MakeSystemFiles(120 * 1024);
        TExportDialogs dialogs;
        dialogs.Folder = OnDisk(QStringLiteral("pkg"));
        TMediaFileManager manager(PathOf(QStringLiteral("appdata/")), PathOf(QStringLiteral("settings.ini")));
        QVERIFY(QDir().mkpath(PathOf(QStringLiteral("appdata"))));
        auto setItems = [&](int count, int bytes) {
            manager.MediaList()->Clear();
            for (int i = 0; i < count; ++i) {
                TMediaInfo* item = manager.MediaList()->Add();
                item->SetCaption(QStringLiteral("caption %1").arg(i));
                item->SetFileName(Picture(i, bytes));
            }
        };
        setItems(3, 20 * 1024);
        manager.ExportPackage(nullptr);
        const QMap<QString, QByteArray> before = DiskTree(FDisk->Folder());
        QVERIFY(before.contains(QStringLiteral("pkg/kelvora-files.txt")));

        // The new list: six pictures, the first two larger than the room
        // the disk has left when the test begins filling it.
        setItems(6, fillAt.isEmpty() ? 200 * 1024 : 10 * 1024);
        dialogs.YesNoAnswers << true;
        dialogs.ClearCalls();
        if (fillAt.isEmpty())
            QVERIFY(FDisk->Fill(300 * 1024));
        QTimer otherProgram;
        connect(&otherProgram, &QTimer::timeout, this, [&]() {
            if (ProgressForm() && ProgressForm()->lbl1->text() == fillAt && FDisk->Free() > leave)
                FDisk->Fill(leave);
        });
        otherProgram.start(0);
        kelQtLog log;
        QString error;
        try {
            manager.ExportPackage(nullptr);
        } catch (const Exception& raised) {
            error = raised.Message();
        }
        otherProgram.stop();
        const QString expected = message.contains(QLatin1String("%1")) ? message.arg(OnDisk(QStringLiteral("pkg"))) : message;
        QVERIFY2(error.startsWith(expected), qPrintable(error + QStringLiteral(" / ") + expected));
        QVERIFY(!ProgressForm());
        QVERIFY(!log.Contains(QStringLiteral("Exported the package")));
        QVERIFY(log.Lines(QtWarningMsg).size() > 0);
        QCOMPARE(DiskTree(FDisk->Folder()), before);
        FDisk->Unfill();
    }
};

KEL_TEST_PRIVATE_MOUNTS_MAIN(tst_FullDisk)
#include "test_fulldisk.moc"
