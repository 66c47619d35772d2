// What the system refuses a plain user: a read-only folder to export, save or
// keep the settings in, an unreadable picture or project. Every message names
// what failed and says the system's reason beneath it or in it, and so does
// the log. The composer runs as the plain user "kelvora-test" (made here when
// missing): as root every permission check would pass.

#include "kelplainuser.h"
#include "kelqtlog.h"
#include "exportdialogs.h"
#include "keltestfiles.h"
#include "modalanswer.h"

#include "ComposerError.h"
#include "FileOpenUtil.h"
#include "ItemReadThread.h"
#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "MediaFileMgrPackage.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "MessageFrm.h"
#include "PackageExportFrm.h"
#include "PicturePreviewPane.h"
#include "kelthumbnailcache.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using kelTestFiles::Tree;
using kelTestFiles::Write;

namespace {

// The system's text for EACCES in an English locale. The expected messages below are put together
// with it.
const QString KDenied = QStringLiteral("Permission denied");

// Sets mode 0555. On a folder this still allows entering and listing it, but not creating,
// renaming or removing entries; the files inside keep their own modes.
bool ReadOnly(const QString& path)
{
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                           | QFile::ReadOther | QFile::ExeOther);
}

} // namespace

// The tests do their work in an inner block while a kelPlainUser::Scope is alive, and compare the
// results after it. What they compare is therefore declared outside the block.
class tst_FilePermissions : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FArea; // the plain user's
    // Takes the place of the user's dialogs: answers are queued in it beforehand, and errors and
    // calls are read from it afterwards.
    std::unique_ptr<TExportDialogs> FDialogs;
    // Made by the tests themselves inside the plain user's scope, not in init().
    std::unique_ptr<TMediaFileManager> FManager;

    QString PathOf(const QString& name) const { return FArea->filePath(name); }

    // Replaces the list with count items and writes a small file for each: SetPictures(2) gives
    // p0.jpg and p1.jpg with the captions "0" and "1". In a package the second one is named
    // image_1.jpg, which the expected messages rely on.
    void SetPictures(int count)
    {
        FManager->MediaList()->Clear();
        for (int i = 0; i < count; ++i) {
            const QString path = PathOf(QStringLiteral("pictures/p%1.jpg").arg(i));
            Write(path, "picture " + QByteArray::number(i));
            TMediaInfo* item = FManager->MediaList()->Add();
            item->SetCaption(QString::number(i));
            item->SetFileName(path);
        }
    }

    // Gives the message of the exception thrown by the export, or an empty string if none was
    // thrown. A message that was only shown in a dialog does not come back this way; it is found
    // in FDialogs. Both FDialogs and FManager must be set.
    QString Export(const QString& folder)
    {
        FDialogs->Folder = folder;
        try {
            FManager->ExportPackage(nullptr);
        } catch (const Exception& error) {
            return error.Message();
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(kelPlainUser::Ensure(&why), qPrintable(why));
    }

    void init()
    {
        // Outside root's private home, which the plain user may not enter.
        FArea = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/kelvora-plain-XXXXXX"));
        QVERIFY(FArea->isValid());
        // QTemporaryDir makes its folder for the owner alone. This opens it to others for reading
        // and entering, but not for writing.
        QVERIFY(QFile::setPermissions(FArea->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(Write(PathOf(QStringLiteral("composer/linux/kelvora")), "#!/bin/sh\n"));
        QVERIFY(Write(PathOf(QStringLiteral("composer/linux/lib/libkel.so")), "library"));
        QVERIFY(QDir().mkpath(PathOf(QStringLiteral("appdata"))));
        // After the folders above are made, because the plain user later writes to appdata and to
        // composer/linux/lib.
        QVERIFY(kelPlainUser::Give(FArea->path()));
        SetComposerFolder(PathOf(QStringLiteral("composer")));
        FDialogs = std::make_unique<TExportDialogs>();
    }

    void cleanup()
    {
        // The manager goes first: it writes the remembered files when it is destroyed, which needs
        // the folder to be there still.
        FManager.reset();
        FDialogs.reset();
        SetComposerFolder(QString());
        CancelPendingAnswers();
        FArea.reset();
    }

    // The first word of an operation selects the call to make and the rest selects the
    // preparation. With an area of /tmp/kelvora-plain-abc, the row "export ro/new" expects the
    // folder "/tmp/kelvora-plain-abc/ro/new/" in its message, with a closing slash that the target
    // passed in does not have.
    void failedOperationSaysWhy_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message"); // %1: the plain user's folder
        QTest::newRow("export into a read-only folder")
            << "export ro" << "Error when create folder \"%1/ro/\".\n" + KDenied;
        QTest::newRow("export into a new folder of a read-only one")
            << "export ro/new" << "Error when create folder \"%1/ro/new/\".\n" + KDenied;
        QTest::newRow("export of an unreadable picture")
            << "export unreadable" << "Error when copy file image_1.jpg.\n" + KDenied;
        QTest::newRow("export over a package with a read-only folder")
            << "export over" << "Cannot create file \"%1/pkg/lib/libkel.so\".\n" + KDenied;
        QTest::newRow("save into a read-only folder")
            << "save" << "Error when write file \"%1/ro/show.kmf\" (" + KDenied + ").";
        QTest::newRow("open an unreadable project")
            << "open" << "Error when read file \"%1/secret.kmf\" (" + KDenied + ").";
        QTest::newRow("remembered files in a read-only folder")
            << "settings" << "Error when write file \"%1/ro/composer.ini\" (" + KDenied + ").";
    }

    // The message names what failed and says why; the log says why too; and
    // nothing the user had is changed.
    void failedOperationSaysWhy()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        QString shown;
        // Made before the operation, so that the warnings it causes are caught.
        kelQtLog log;
        QMap<QString, QByteArray> before;
        QMap<QString, QByteArray> after;
        {
            const kelPlainUser::Scope plain;
            // Without the change of user the operations would succeed as root and the row would
            // prove nothing.
            QVERIFY(plain.Active());
            // Still writable at this point: the "settings" row puts its composer.ini here before
            // the folder is locked further down.
            QVERIFY(QDir().mkpath(PathOf(QStringLiteral("ro"))));
            const QString settings = operation == QLatin1String("settings") ? PathOf(QStringLiteral("ro/composer.ini"))
                                                                            : PathOf(QStringLiteral("appdata/composer.ini"));
            QVERIFY(Write(settings, "[RecentFile_default]\r\nFile0=/old.kmf\r\n"));
            FManager = std::make_unique<TMediaFileManager>(PathOf(QStringLiteral("appdata/")), settings);
            SetPictures(2);
            // Needs a package to export over, so a first export has to succeed. Only its lib
            // folder is then locked, and the queued Yes answers the question that the second
            // export asks.
            if (operation == QLatin1String("export over")) {
                QCOMPARE(Export(PathOf(QStringLiteral("pkg"))), QString());
                QVERIFY(ReadOnly(PathOf(QStringLiteral("pkg/lib"))));
                FDialogs->YesNoAnswers << true;
            }
            // No permissions at all, not even for the owner; p1.jpg still exists and is still in
            // the list.
            if (operation == QLatin1String("export unreadable"))
                QVERIFY(QFile::setPermissions(PathOf(QStringLiteral("pictures/p1.jpg")), QFile::Permissions()));
            // Writable but not readable for its owner, so the file exists and opening it for
            // reading is what fails.
            if (operation == QLatin1String("open"))
                QVERIFY(Write(PathOf(QStringLiteral("secret.kmf")), "[General]\r\nInfoCount=0\r\n")
                        && QFile::setPermissions(PathOf(QStringLiteral("secret.kmf")), QFile::WriteOwner));
            QVERIFY(ReadOnly(PathOf(QStringLiteral("ro"))));
            // Taken after the last step of the preparation, so that a difference from the later
            // snapshot can come only from the operation itself.
            before = Tree(FArea->path());

            if (operation.startsWith(QLatin1String("export"))) {
                // "export unreadable" and "export over" both go to pkg; only in the second does a
                // package already lie there.
                const QString target = operation == QLatin1String("export ro") ? QStringLiteral("ro")
                                     : operation == QLatin1String("export ro/new") ? QStringLiteral("ro/new")
                                                                                   : QStringLiteral("pkg");
                shown = Export(PathOf(target));
            } else if (operation == QLatin1String("save")) {
                FDialogs->SaveAnswers << PathOf(QStringLiteral("ro/show.kmf"));
                QVERIFY(!FManager->SaveFileAs());
            } else if (operation == QLatin1String("open")) {
                // Filling the list may count as a change. The project is marked as unmodified, as
                // no answer to a question about saving is queued here.
                FManager->FileUtility()->SetModified(false);
                FDialogs->OpenAnswers << PathOf(QStringLiteral("secret.kmf"));
                QVERIFY(!FManager->OpenFileWithDialog());
            } else {
                // The manager has to be destroyed inside this scope: after it, the file would be
                // written as root and nothing would fail.
                FManager->RecentFiles()->Add(PathOf(QStringLiteral("new.kmf")));
                FManager.reset(); // the end of the program writes the remembered files
            }
            after = Tree(FArea->path());
        }
        // Failures arrive in two ways: exports throw, and Export() has put the text into shown,
        // while the other operations report through the dialogs. The first error shown counts.
        if (shown.isEmpty() && !FDialogs->Errors().isEmpty())
            shown = FDialogs->Errors().constFirst();
        QCOMPARE(shown, message.arg(FArea->path()));
        QVERIFY2(log.Contains(KDenied, QtWarningMsg), qPrintable(log.Lines().join(QLatin1Char('\n'))));
        // In the "export unreadable" row there was no package before, so this also demands that
        // the failed export leaves no files of one behind.
        QCOMPARE(after, before);
    }

    // A file of the earlier package that may not be removed: the new package
    // is whole all the same, the notice names the file and why, and the
    // package's list keeps it for the next export, which removes it once it
    // may.
    void earlierFileThatMayNotBeRemoved()
    {
        QString notice;
        QByteArray manifest;
        {
            const kelPlainUser::Scope plain;
            QVERIFY(plain.Active());
            // Part of the player during the first export only, which copies it to pkg/lib/old.
            // Removed from the composer afterwards, it belongs to the earlier package alone when
            // the second export runs.
            QVERIFY(Write(PathOf(QStringLiteral("composer/linux/lib/old/plugin.so")), "old plugin"));
            FManager = std::make_unique<TMediaFileManager>(PathOf(QStringLiteral("appdata/")),
                                                          PathOf(QStringLiteral("appdata/composer.ini")));
            SetPictures(2);
            QCOMPARE(Export(PathOf(QStringLiteral("pkg"))), QString());
            QVERIFY(QFile::remove(PathOf(QStringLiteral("composer/linux/lib/old/plugin.so"))));
            QVERIFY(QDir().rmdir(PathOf(QStringLiteral("composer/linux/lib/old"))));
            // Removing a file takes write permission on its folder, not on the file, so locking
            // the folder is enough to keep plugin.so in place.
            QVERIFY(ReadOnly(PathOf(QStringLiteral("pkg/lib/old"))));
            FDialogs->ClearCalls();
            FDialogs->YesNoAnswers << true;
            QCOMPARE(Export(PathOf(QStringLiteral("pkg"))), QString());
            // The notice is the last dialog call of the second export.
            notice = FDialogs->Calls.constLast().Text;
            // Read now, because the third export writes the list again.
            QFile list(PathOf(QStringLiteral("pkg/kelvora-files.txt")));
            QVERIFY(list.open(QIODevice::ReadOnly));
            manifest = list.readAll();
            // Gives the write permission back, so that the third export can remove what the second
            // had to leave.
            QVERIFY(QFile::setPermissions(PathOf(QStringLiteral("pkg/lib/old")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            FDialogs->YesNoAnswers << true;
            QCOMPARE(Export(PathOf(QStringLiteral("pkg"))), QString());
        }
        QVERIFY2(notice.endsWith(QStringLiteral("\n\nFiles of the earlier package that could not be removed (1): "
                                                "lib/old/plugin.so\n") + KDenied),
                 qPrintable(notice));
        // The line breaks on both sides make this match a whole line of the list, not a part of a
        // longer path.
        QVERIFY(manifest.contains("\nlib/old/plugin.so\n"));
        QVERIFY(manifest.contains("\nimage/image_1.jpg\n"));
        // After the third export the emptied folder is gone too, not just the file in it.
        QVERIFY(!QFileInfo::exists(PathOf(QStringLiteral("pkg/lib/old"))));
        QFile config(PathOf(QStringLiteral("pkg/default.xml")));
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(config.readAll().count("<item "), 2);
    }

    // Export Package from the real window into a read-only folder: the
    // error box shows the message and the reason beneath, all of it.
    void readOnlyFolderInTheWindow()
    {
        QString shown;
        bool fits = false;
        {
            const kelPlainUser::Scope plain;
            QVERIFY(plain.Active());
            QVERIFY(QDir().mkpath(PathOf(QStringLiteral("ro"))) && ReadOnly(PathOf(QStringLiteral("ro"))));
            FDialogs.reset(); // the real dialogs
            FManager = std::make_unique<TMediaFileManager>(PathOf(QStringLiteral("appdata/")),
                                                          PathOf(QStringLiteral("appdata/composer.ini")));
            SetPictures(1);
            // Declared inside the block, so the window is destroyed before the plain user's scope
            // ends.
            TMainForm form(FManager.get());
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // Armed before the trigger, because the form and then the error box are modal.
            AnswerModal("TPackageExportForm", [this](QWidget* window) {
                auto* export_ = static_cast<TPackageExportForm*>(window);
                export_->edt1->setText(PathOf(QStringLiteral("ro")));
                export_->PlatformButton(ppLinux)->setChecked(true);
                export_->btnOk->click();
            });
            AnswerModal("TMessageForm", [&](QWidget* window) {
                auto* box = static_cast<TMessageForm*>(window);
                shown = box->lbl1->text();
                // The text is cut off if it needs more height at the label's width than the label
                // has. Measured before the click closes the box.
                fits = box->isVisible() && box->imgError->isVisible()
                    && box->lbl1->heightForWidth(box->lbl1->width()) <= box->lbl1->height();
                box->btnClose->click();
            });
            form.Act_ExportPackage->trigger();
            // Waits inside the block: the answer writes to the locals above, and the window must
            // still exist when it comes.
            QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20000);
        }
        FDialogs = std::make_unique<TExportDialogs>();
        QCOMPARE(shown, QStringLiteral("Error when create folder \"%1/ro/\".\n").arg(FArea->path()) + KDenied);
        QVERIFY(fits);
    }

    // An unreadable picture says why in the list's thumbnail and in the
    // picture pane, not "File not found".
    void unreadablePictureSaysWhy()
    {
        const QString picture = PathOf(QStringLiteral("locked.png"));
        // A real picture that would decode if it could be read, which leaves the permission as the
        // only cause of failure.
        QImage(8, 8, QImage::Format_RGB32).save(picture);
        QVERIFY(QFile::setPermissions(picture, QFile::WriteOwner));
        // init() handed over the area before this file existed, so the file needs a call of its
        // own. The plain user then owns it, and the owner's missing read permission is what
        // applies.
        QVERIFY(kelPlainUser::Give(picture));
        TItemReadResult result;
        QString paneText;
        {
            const kelPlainUser::Scope plain;
            QVERIFY(plain.Active());
            kelThumbnailCache cache(PathOf(QStringLiteral("cache")));
            // Called directly rather than through a running thread, so result is filled when the
            // call returns.
            TItemReadThread::ReadThumbnail(picture, QSize(64, 48), cache, result);
            TPicturePreviewPane pane;
            pane.ShowPicture(picture, QStringLiteral("locked"));
            // Picks the pane's label by a word of the message. If no label contains it, paneText
            // stays empty and the comparison below fails.
            for (const QLabel* label : pane.findChildren<QLabel*>())
                if (label->text().contains(QLatin1String("decode")))
                    paneText = label->text();
        }
        QCOMPARE(result.ThumbnailProblem, QStringLiteral("The picture does not decode (%1)").arg(KDenied));
        QCOMPARE(paneText, QStringLiteral("The picture does not decode (%1)").arg(KDenied));
    }
};

QTEST_MAIN(tst_FilePermissions)
#include "test_filepermissions.moc"
