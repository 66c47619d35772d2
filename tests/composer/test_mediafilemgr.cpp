/*
 * Runs a TMediaFileManager against real files in a temporary folder that is new for each case,
 * while scripted dialogs stand in for the user. The main test is table driven: a row names a
 * starting state that Prepare builds, one operation that Run carries out, the answers to give and
 * the outcome expected. stateMachine then compares the return value, the dialogs shown, the
 * manager's state, the last notice and the files on disk. Shorter tests cover the modified mark, a
 * failed save, recent entries, list clearing, status and filter conversion. The folder must exist
 * before the manager is made and must outlive it, since the manager's own data and settings paths
 * lie inside it.
 */
#include <QtTest>

#include "keltestfiles.h"
#include "MediaFileMgr.h"
#include "scripteddialogs.h"
#include "projectcaptions.h"
#include "kelimmutablefile.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

using kelTestFiles::WriteAll;

// The document state machine as the main window drives it: new, open, save,
// save as and close with every answer of every prompt, on real files.
class tst_MediaFileManager : public QObject
{
    Q_OBJECT

    struct TNotice
    {
        // Arguments of one OnFileNameChange call; FNotices keeps them in order of arrival.
        QString FileName;
        bool Modified;
    };

    // Declared before FManager, so even plain member destruction, which runs in reverse order,
    // ends the manager before its folder disappears.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TMediaFileManager> FManager;
    QList<TNotice> FNotices;
    int FClears = 0;

    // Turns a short name from the table into a path in the case folder. The empty name (nothing
    // open) and "New Media" (a document without a file) pass through unchanged, because the
    // manager reports them as they are and a joined path would never match.
    QString PathOf(const QString& name) const
    {
        return name.isEmpty() || name == QLatin1String("New Media") ? name : FDir->filePath(name);
    }

    static QStringList Captions(const QString& path) { return SavedCaptions(path); }

    // The leading :: is needed: this member hides the free function of the same name. It gives the
    // captions in memory, while Captions takes the path of a saved file.
    QStringList ListCaptions() const { return ::ListCaptions(*FManager->MediaList()); }

    // Replaces any earlier manager with one whose paths point into FDir, so cases share no
    // settings. Handlers belong to the manager, so a test that installs its own must do so after
    // this call or after Prepare, which calls it.
    void MakeManager()
    {
        FManager = std::make_unique<TMediaFileManager>(FDir->filePath(QStringLiteral("appdata")),
                                                      FDir->filePath(QStringLiteral("settings.ini")));
        FNotices.clear();
        FClears = 0;
        FManager->OnFileNameChange = [this](TMediaFileManager*, const QString& name, bool modified) {
            FNotices << TNotice{name, modified};
        };
        FManager->OnClearList = [this](TMediaFileManager*) { ++FClears; };
    }

    // The item is in the list from Add onwards, so both setters act on a listed item. "Fresh" gets
    // /pictures/Fresh.jpg, a path that no test creates.
    void AddItem(const QString& caption)
    {
        TMediaInfo* item = FManager->MediaList()->Add();
        item->SetCaption(caption);
        item->SetFileName(QStringLiteral("/pictures/") + caption + QStringLiteral(".jpg"));
    }

    // a.kmf holds Alpha and Beta, b.kmf holds Gamma.
    void Prepare(const QString& start)
    {
        // InfoCount must agree with the number of Info_ sections, which count from 0; the rows
        // expect the captions in this order.
        WriteAll(PathOf(QStringLiteral("a.kmf")),
                 "[General]\r\nInfoCount=2\r\n[Info_0]\r\nCaption=Alpha\r\nFileName=/pictures/Alpha.jpg\r\n"
                 "[Info_1]\r\nCaption=Beta\r\nFileName=/pictures/Beta.jpg\r\n");
        WriteAll(PathOf(QStringLiteral("b.kmf")),
                 "[General]\r\nInfoCount=1\r\n[Info_0]\r\nCaption=Gamma\r\nFileName=/pictures/Gamma.jpg\r\n");
        // A folder with a project's extension: opening it or saving onto it has to fail.
        QVERIFY(QDir().mkpath(PathOf(QStringLiteral("folder.kmf"))));
        // A regular file, so that plain/x.kmf names a place where nothing can be written.
        WriteAll(PathOf(QStringLiteral("plain")), "a file where a folder should be\n");
        // Readable text without any section; opening it is expected to succeed with an empty list.
        WriteAll(PathOf(QStringLiteral("letter.kmf")), "Dear user,\nthis is no project.\n");
        MakeManager();
        const QString a = PathOf(QStringLiteral("a.kmf"));
        // Matching by prefix lets the variants of a state share their setup. "initial" matches
        // neither branch and leaves the manager as constructed, with neither NewFile nor OpenFile
        // called.
        if (start.startsWith(QLatin1String("new"))) {
            QVERIFY(FManager->NewFile());
            if (start == QLatin1String("new-modified"))
                AddItem(QStringLiteral("Fresh"));
        } else if (start.startsWith(QLatin1String("file"))) {
            // With false as second argument OpenFile asks nothing, so setup needs no scripted
            // answer.
            QVERIFY(FManager->FileUtility()->OpenFile(a, false));
            // A changed caption marks the document as modified, whereas the removal below does
            // not; the rows starting from "file-removed" rely on that difference.
            if (start == QLatin1String("file-modified") || start == QLatin1String("file-deleted-modified"))
                FManager->MediaList()->Items(0)->SetCaption(QStringLiteral("Changed"));
            if (start == QLatin1String("file-removed"))
                QVERIFY(FManager->MediaList()->Delete(0));
            // Deleted only after it was opened, so the manager still holds the name of a file that
            // is gone.
            if (start == QLatin1String("file-deleted-modified"))
                QVERIFY(QFile::remove(a));
        }
        // Drops the notices caused by setup, so those checked later come from the operation under
        // test.
        FNotices.clear();
    }

    // Carries out one operation by its table name. Whatever follows the first colon is the
    // argument: "open:a.kmf" gives "a.kmf", and a plain "new" gives an empty one.
    bool Run(const QString& operation)
    {
        const QString argument = operation.section(QLatin1Char(':'), 1);
        if (operation == QLatin1String("new"))
            return FManager->NewFile();
        if (operation == QLatin1String("close"))
            return FManager->CloseFile();
        if (operation == QLatin1String("save"))
            return FManager->SaveFile();
        if (operation == QLatin1String("saveas"))
            return FManager->SaveFileAs();
        if (operation == QLatin1String("opendialog"))
            return FManager->OpenFileWithDialog();
        if (operation.startsWith(QLatin1String("open:"))) {
            // This calls the utility directly instead of a manager method, so the notice is raised
            // here by hand. The last notice in an "open:" or "openquiet:" row is therefore the one
            // from the next line.
            const bool result = FManager->FileUtility()->OpenFile(PathOf(argument), true);
            FManager->OnFileNameChange(FManager.get(), FManager->FileName(), FManager->Modified());
            return result;
        }
        if (operation.startsWith(QLatin1String("openquiet:"))) {
            // Differs from "open:" only in the false, which suppresses both the already-open
            // question and the save prompt.
            const bool result = FManager->FileUtility()->OpenFile(PathOf(argument), false);
            FManager->OnFileNameChange(FManager.get(), FManager->FileName(), FManager->Modified());
            return result;
        }
        if (operation.startsWith(QLatin1String("recent:")))
            return FManager->OpenRecentFile(argument.toInt());
        // Ends the whole run, so a misspelt operation in a row cannot pass for an operation that
        // returned false.
        qFatal("unknown operation %s", qPrintable(operation));
        return false;
    }

private slots:
    void initTestCase()
    {
        // The prompts are expected to carry this title as their caption; stateMachine compares
        // against the same text.
        SetApplicationTitle(QStringLiteral("Kelvora - COMPOSER"));
    }

    // Qt Test calls this before each test function and each data row, so no row sees files left by
    // another. The X letters are replaced to make the folder name unique.
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>(QDir::current().filePath(QStringLiteral("case-XXXXXX")));
        QVERIFY(FDir->isValid());
    }

    void cleanup()
    {
        // The manager goes first, while its folder still exists; destroying the QTemporaryDir then
        // deletes the folder with its contents.
        FManager.reset();
        FDir.reset();
    }

    // Values in a row follow the order of the columns below, and each row must fill all of them. A
    // new start or operation name also needs a branch in Prepare or Run.
    void stateMachine_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("answers"); // "ync=Yes|No|Cancel", "yn=Yes|No", "open=<name>", "save=<name>" (empty name cancels)
        QTest::addColumn<QStringList>("asked");   // kinds of dialogs shown, in order ("error" for an error box)
        QTest::addColumn<bool>("result");
        // Passed through PathOf before comparing, so "" means nothing is open and "New Media" an
        // unnamed document.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QStringList>("list");
        // A name ending in "!" instead states that the file must not exist, as in "c.kmf!".
        QTest::addColumn<QStringList>("files"); // "<name>=<captions separated by commas>"

        const QStringList none;
        const QStringList ab{"Alpha", "Beta"};
        const QStringList changed{"Changed", "Beta"};
        // What Prepare wrote: expecting this after an operation proves that the file was left
        // alone. The next value is the same file after the changed caption was saved.
        const QString aOnDisk("a.kmf=Alpha,Beta");
        const QString aChanged("a.kmf=Changed,Beta");

        // New
        QTest::newRow("new at start") << "initial" << "new" << none << none << true << "New Media" << true << false << none << none;
        QTest::newRow("new on a clean file") << "file-clean" << "new" << none << none << true << "New Media" << true << false << none << QStringList{aOnDisk};
        // Yes saves into a.kmf before the list is emptied, hence the changed caption on disk and
        // nothing in memory.
        QTest::newRow("new, save prompt Yes") << "file-modified" << "new" << QStringList{"ync=Yes"} << QStringList{"ync"} << true << "New Media" << true << false << none << QStringList{aChanged};
        QTest::newRow("new, save prompt No") << "file-modified" << "new" << QStringList{"ync=No"} << QStringList{"ync"} << true << "New Media" << true << false << none << QStringList{aOnDisk};
        QTest::newRow("new, save prompt Cancel") << "file-modified" << "new" << QStringList{"ync=Cancel"} << QStringList{"ync"} << false << "a.kmf" << false << true << changed << QStringList{aOnDisk};
        // A new document has no file yet, so Yes leads on to the save dialog. The result is
        // another "New Media", not c.kmf.
        QTest::newRow("new on a new document, Yes then Save As") << "new-modified" << "new" << QStringList{"ync=Yes", "save=c.kmf"} << QStringList{"ync", "save"} << true << "New Media" << true << false << none << QStringList{"c.kmf=Fresh"};
        // Cancelling the inner save dialog cancels the whole operation: the item stays, the mark
        // stays and no file appears.
        QTest::newRow("new, Yes then Save As cancelled") << "new-modified" << "new" << QStringList{"ync=Yes", "save="} << QStringList{"ync", "save"} << false << "New Media" << true << true << QStringList{"Fresh"} << QStringList{"c.kmf!"};

        // Open
        QTest::newRow("open another file") << "file-clean" << "opendialog" << QStringList{"open=b.kmf"} << QStringList{"open"} << true << "b.kmf" << false << false << QStringList{"Gamma"} << none;
        // The file is chosen before the save prompt, so cancelling the choice never brings up the
        // prompt, even with unsaved changes.
        QTest::newRow("open dialog cancelled") << "file-modified" << "opendialog" << QStringList{"open="} << QStringList{"open"} << false << "a.kmf" << false << true << changed << none;
        QTest::newRow("open another, save prompt Cancel") << "file-modified" << "opendialog" << QStringList{"open=b.kmf", "ync=Cancel"} << QStringList{"open", "ync"} << false << "a.kmf" << false << true << changed << QStringList{aOnDisk};
        QTest::newRow("open another, save prompt No") << "file-modified" << "opendialog" << QStringList{"open=b.kmf", "ync=No"} << QStringList{"open", "ync"} << true << "b.kmf" << false << false << QStringList{"Gamma"} << QStringList{aOnDisk};
        QTest::newRow("open another, save prompt Yes") << "file-modified" << "opendialog" << QStringList{"open=b.kmf", "ync=Yes"} << QStringList{"open", "ync"} << true << "b.kmf" << false << false << QStringList{"Gamma"} << QStringList{aChanged};
        QTest::newRow("already open, No") << "file-clean" << "opendialog" << QStringList{"open=a.kmf", "yn=No"} << QStringList{"open", "yn"} << false << "a.kmf" << false << false << ab << none;
        // Alpha was removed in memory only. Reading the file again brings it back, and there is no
        // save prompt because a removal does not count as a change.
        QTest::newRow("already open, Yes re-reads") << "file-removed" << "opendialog" << QStringList{"open=a.kmf", "yn=Yes"} << QStringList{"open", "yn"} << true << "a.kmf" << false << false << ab << none;
#ifdef Q_OS_WIN
        // Here A.KMF and a.kmf are one file, so the already-open question appears.
        QTest::newRow("already open in other letter case, No") << "file-modified" << "open:A.KMF" << QStringList{"yn=No"} << QStringList{"yn"} << false << "a.kmf" << false << true << changed << none;
#else
        // Letter case tells files apart here: A.KMF is another (missing) file.
        QTest::newRow("other letter case is another file") << "file-modified" << "open:A.KMF" << QStringList{"ync=No"} << QStringList{"ync"} << true << "A.KMF" << false << false << none << QStringList{aOnDisk, "A.KMF!"};
#endif
        // Two questions in a fixed order: first whether to open again, then what to do with the
        // changes. Cancelling the second keeps them.
        QTest::newRow("already open, Yes, save prompt Cancel") << "file-modified" << "open:a.kmf" << QStringList{"yn=Yes", "ync=Cancel"} << QStringList{"yn", "ync"} << false << "a.kmf" << false << true << changed << QStringList{aOnDisk};
        QTest::newRow("already open, Yes, save prompt No") << "file-modified" << "open:a.kmf" << QStringList{"yn=Yes", "ync=No"} << QStringList{"yn", "ync"} << true << "a.kmf" << false << false << ab << QStringList{aOnDisk};
        // The changes are written first and then read back, so the list still shows Changed
        // although the file was reopened.
        QTest::newRow("already open, Yes, save prompt Yes") << "file-modified" << "open:a.kmf" << QStringList{"yn=Yes", "ync=Yes"} << QStringList{"yn", "ync"} << true << "a.kmf" << false << false << changed << QStringList{aChanged};
        QTest::newRow("already open, not asked: changes dropped") << "file-modified" << "openquiet:a.kmf" << none << none << true << "a.kmf" << false << false << ab << QStringList{aOnDisk};
        QTest::newRow("new document is never already open") << "new-clean" << "open:b.kmf" << none << none << true << "b.kmf" << false << false << QStringList{"Gamma"} << none;
        // A missing file is no error: the call returns true with an empty list under the requested
        // name, and nothing is created on disk.
        QTest::newRow("open a missing file: empty under its name") << "file-clean" << "open:gone.kmf" << none << none << true << "gone.kmf" << false << false << none << QStringList{"gone.kmf!"};
        QTest::newRow("open a file that is no project") << "file-clean" << "open:letter.kmf" << none << none << true << "letter.kmf" << false << false << none << none;
        // By the time reading fails the old document is already gone, so the result is an empty
        // new document and not a.kmf. Compare the failed saves below, which keep everything.
        QTest::newRow("open a folder fails into a new document") << "file-clean" << "opendialog" << QStringList{"open=folder.kmf"} << QStringList{"open", "error"} << false << "New Media" << true << false << none << none;

        // Save and Save As
        QTest::newRow("save a file") << "file-modified" << "save" << none << none << true << "a.kmf" << false << false << changed << QStringList{aChanged};
        QTest::newRow("save a new document asks for a name") << "new-modified" << "save" << QStringList{"save=c.kmf"} << QStringList{"save"} << true << "c.kmf" << false << false << QStringList{"Fresh"} << QStringList{"c.kmf=Fresh"};
        // With a.kmf gone, save asks for a name and does not recreate the old file.
        QTest::newRow("save a file deleted on disk is Save As") << "file-deleted-modified" << "save" << QStringList{"save=d.kmf"} << QStringList{"save"} << true << "d.kmf" << false << false << changed << QStringList{"d.kmf=Changed,Beta", "a.kmf!"};
        QTest::newRow("save as another file") << "file-modified" << "saveas" << QStringList{"save=d.kmf"} << QStringList{"save"} << true << "d.kmf" << false << false << changed << QStringList{"d.kmf=Changed,Beta", aOnDisk};
        QTest::newRow("save as cancelled") << "file-modified" << "saveas" << QStringList{"save="} << QStringList{"save"} << false << "a.kmf" << false << true << changed << QStringList{aOnDisk};
        // A failed save must not adopt the chosen name or clear the mark; otherwise the changes
        // could be lost on the next close.
        QTest::newRow("save as under a regular file fails") << "file-modified" << "saveas" << QStringList{"save=plain/x.kmf"} << QStringList{"save", "error"} << false << "a.kmf" << false << true << changed << QStringList{aOnDisk};
        QTest::newRow("save as onto a folder fails") << "new-modified" << "saveas" << QStringList{"save=folder.kmf"} << QStringList{"save", "error"} << false << "New Media" << true << true << QStringList{"Fresh"} << none;

        // Close
        QTest::newRow("close a clean file") << "file-clean" << "close" << none << none << true << "" << false << false << none << none;
        // The removed item is not saved away: a.kmf still holds both captions.
        QTest::newRow("close after removing items: no prompt") << "file-removed" << "close" << none << none << true << "" << false << false << none << QStringList{aOnDisk};
        QTest::newRow("close, Yes") << "file-modified" << "close" << QStringList{"ync=Yes"} << QStringList{"ync"} << true << "" << false << false << none << QStringList{aChanged};
        QTest::newRow("close, No") << "file-modified" << "close" << QStringList{"ync=No"} << QStringList{"ync"} << true << "" << false << false << none << QStringList{aOnDisk};
        QTest::newRow("close, Cancel") << "file-modified" << "close" << QStringList{"ync=Cancel"} << QStringList{"ync"} << false << "a.kmf" << false << true << changed << QStringList{aOnDisk};
        QTest::newRow("close, Yes on a new document, Save As cancelled") << "new-modified" << "close" << QStringList{"ync=Yes", "save="} << QStringList{"ync", "save"} << false << "New Media" << true << true << QStringList{"Fresh"} << none;
    }

    // Order matters: script the dialogs, build the state, queue the answers, run, then compare.
    // Both the dialogs shown and the answers used must match exactly.
    void stateMachine()
    {
        QFETCH(QString, start);
        QFETCH(QString, operation);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, asked);
        QFETCH(bool, result);
        QFETCH(QString, fileName);
        QFETCH(bool, isNew);
        QFETCH(bool, modified);
        QFETCH(QStringList, list);
        QFETCH(QStringList, files);

        // Created ahead of Prepare so that a dialog raised during setup is recorded and fails the
        // check below, before any answer is queued.
        TScriptedDialogs dialogs;
        Prepare(start);
        QVERIFY2(dialogs.Calls.isEmpty(), qPrintable(dialogs.Kinds().join(',')));
        // Taken now because the operation may change the name, while the prompts must quote the
        // one that was current when they appeared.
        const QString nameBefore = FManager->FileName();
        // Each kind has its own list of answers, so only the order within a kind counts here; the
        // order across kinds is checked through asked. "open=b.kmf", "ync=Cancel" puts the full
        // path of b.kmf into OpenAnswers and daCancel into YesNoCancelAnswers. A "ync" value other
        // than Yes or No counts as Cancel.
        for (const QString& answer : answers) {
            const QString kind = answer.section(QLatin1Char('='), 0, 0);
            const QString value = answer.section(QLatin1Char('='), 1);
            if (kind == QLatin1String("ync"))
                dialogs.YesNoCancelAnswers << (value == QLatin1String("Yes") ? TDialogService::daYes
                                               : value == QLatin1String("No") ? TDialogService::daNo
                                                                             : TDialogService::daCancel);
            else if (kind == QLatin1String("yn"))
                dialogs.YesNoAnswers << (value == QLatin1String("Yes"));
            else if (kind == QLatin1String("open"))
                dialogs.OpenAnswers << (value.isEmpty() ? value : PathOf(value));
            else if (kind == QLatin1String("save"))
                dialogs.SaveAnswers << (value.isEmpty() ? value : PathOf(value));
        }

        QCOMPARE(Run(operation), result);

        QStringList kinds = dialogs.Kinds();
        // The table says "error" where the dialogs record "message"; that it really was an error
        // box is checked by MessageKind further down.
        kinds.replaceInStrings(QStringLiteral("message"), QStringLiteral("error"));
        QCOMPARE(kinds, asked);
        // This catches a dialog nobody scripted, and the next line an answer nobody asked for.
        QVERIFY2(dialogs.Unexpected.isEmpty(), qPrintable(dialogs.Unexpected.join(',')));
        QVERIFY(dialogs.AllAnswersUsed());
        for (const auto& call : dialogs.Calls) {
            if (call.Kind == QLatin1String("ync")) {
                QCOMPARE(call.Caption, QStringLiteral("Kelvora - COMPOSER"));
                QCOMPARE(call.Text, QStringLiteral("File '%1' had been modified, do you want to save it?").arg(nameBefore));
            } else if (call.Kind == QLatin1String("yn")) {
                QCOMPARE(call.Caption, QStringLiteral("Kelvora - COMPOSER"));
                QCOMPARE(call.Text, QStringLiteral("This file already opened, do you want to open it anyway?"));
            } else if (call.Kind == QLatin1String("save") || call.Kind == QLatin1String("open")) {
                QCOMPARE(call.Options.Filter, QStringLiteral("Kelvora Media File (*.kmf)|*.kmf|All Files (*.*)|*.*||"));
                QCOMPARE(call.Options.DefaultExt, QStringLiteral("kmf"));
                // The save dialog must propose the current name: the full path for a file, "New
                // Media" for a new document.
                if (call.Kind == QLatin1String("save"))
                    QCOMPARE(call.Options.FileName, nameBefore);
            } else {
                QCOMPARE(call.MessageKind, mkError);
                QVERIFY2(call.Text.contains(FDir->path()), qPrintable(call.Text)); // names the file
                // Covers "save" and "saveas" alike. Judging by the operation works because no row
                // has a save failing inside new, open or close; such a row would need a finer
                // test.
                const bool saving = operation.startsWith(QLatin1String("save"));
                QVERIFY2(call.Text.startsWith(saving ? QLatin1String("Error when write file") : QLatin1String("Error when read file")),
                         qPrintable(call.Text));
            }
        }

        QCOMPARE(FManager->FileName(), PathOf(fileName));
        QCOMPARE(FManager->FileUtility()->IsNew(), isNew);
        QCOMPARE(FManager->Modified(), modified);
        QCOMPARE(ListCaptions(), list);
        // The window hears of the outcome after every operation, failed or not.
        QVERIFY(!FNotices.isEmpty());
        QCOMPARE(FNotices.last().FileName, FManager->FileName());
        QCOMPARE(FNotices.last().Modified, FManager->Modified());

        for (const QString& check : files) {
            // "gone.kmf!" loses its last character and the file must be absent; there are no
            // captions to compare then.
            if (check.endsWith(QLatin1Char('!'))) {
                QVERIFY2(!QFileInfo::exists(PathOf(check.chopped(1))), qPrintable(check));
                continue;
            }
            const QString name = check.section(QLatin1Char('='), 0, 0);
            const QString captions = check.section(QLatin1Char('='), 1);
            // Splitting an empty text would yield a list with one empty caption, so that case is
            // turned into an empty list first.
            QCOMPARE(Captions(PathOf(name)), captions.isEmpty() ? QStringList() : captions.split(QLatin1Char(',')));
        }
    }

    // The first change marks the document and tells the window once; later
    // changes and removals tell nothing.
    void modifiedMark()
    {
        MakeManager();
        QVERIFY(FManager->NewFile());
        // NewFile may report its own name change; only the notices from the additions are to be
        // counted.
        FNotices.clear();
        AddItem(QStringLiteral("One"));
        AddItem(QStringLiteral("Two"));
        // Two items mean two additions and four setter calls, yet just one notice.
        QCOMPARE(FNotices.size(), 1);
        QCOMPARE(FNotices[0].FileName, QStringLiteral("New Media"));
        QVERIFY(FNotices[0].Modified);
        QVERIFY(FManager->Modified());
    }

    // Makes a.kmf unwritable, saves, and checks that name, mark, list and the bytes on disk are
    // all as before.
    void failedSaveKeepsState()
    {
        TScriptedDialogs dialogs;
        Prepare(QStringLiteral("file-modified"));
        const QString a = PathOf(QStringLiteral("a.kmf"));
        kelImmutableFile immutable(a);
        // Without the immutable flag the save would simply succeed, so there is nothing to test
        // and the case is skipped.
        if (!immutable.IsImmutable())
            QSKIP("chattr +i is not possible here (file system or capability)");
        // Raw bytes rather than captions, so that even a partly rewritten or truncated file is
        // noticed.
        const QByteArray before = [&] {
            QFile file(a);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const bool saved = FManager->SaveFile();
        // The flag comes off before the result is checked: a failing check returns at once, and an
        // immutable file would keep the case folder from being deleted.
        QVERIFY(immutable.Release());
        QVERIFY(!saved);
        QCOMPARE(dialogs.Errors().size(), 1);
        QVERIFY2(dialogs.Errors()[0].contains(a), qPrintable(dialogs.Errors()[0]));
        QCOMPARE(FManager->FileName(), a);
        QVERIFY(FManager->Modified());
        QCOMPARE(ListCaptions(), (QStringList{"Changed", "Beta"}));
        QFile file(a);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    // Every successful open and save puts the file at the head of the
    // remembered list; a recent entry whose file is gone opens empty.
    void recentEntries()
    {
        TScriptedDialogs dialogs;
        Prepare(QStringLiteral("initial"));
        QStringList heard;
        // Set after Prepare, which replaces the manager. heard holds the list from the latest call
        // only.
        FManager->OnRecentFilesChange = [&](TMediaFileManager*, const QStringList& paths) { heard = paths; };
        QVERIFY(FManager->FileUtility()->OpenFile(PathOf(QStringLiteral("a.kmf")), true));
        QVERIFY(FManager->FileUtility()->OpenFile(PathOf(QStringLiteral("b.kmf")), true));
        dialogs.SaveAnswers << PathOf(QStringLiteral("c.kmf"));
        QVERIFY(FManager->SaveFileAs());
        // Newest first: a, b and c were used in that order, so c leads and a is last.
        QCOMPARE(heard, (QStringList{PathOf("c.kmf"), PathOf("b.kmf"), PathOf("a.kmf")}));
        QVERIFY(QFile::remove(PathOf(QStringLiteral("a.kmf"))));
        // Indexes start at 0, so 2 is a.kmf, deleted just above. Opening it moves it back to the
        // head of the list.
        QVERIFY(FManager->OpenRecentFile(2));
        QCOMPARE(FManager->FileName(), PathOf(QStringLiteral("a.kmf")));
        QCOMPARE(FManager->MediaList()->Count(), 0);
        QCOMPARE(heard.first(), PathOf(QStringLiteral("a.kmf")));
        // Three files were used, so 7 lies past the end. The call returns false, and the count
        // below shows that it brings up no message either: the only dialog is the one for Save As.
        QVERIFY(!FManager->OpenRecentFile(7));
        QVERIFY(dialogs.Calls.size() == 1 && dialogs.Unexpected.isEmpty());
    }

    void clearListBeforeEmptying()
    {
        Prepare(QStringLiteral("file-clean"));
        // Stays at -1 if the handler is not called, which fails the comparison as well.
        int countWhenCleared = -1;
        FManager->OnClearList = [&](TMediaFileManager*) { countWhenCleared = FManager->MediaList()->Count(); };
        QVERIFY(FManager->CloseFile());
        // OnClearList must come while Alpha and Beta are still in the list, so that a listener can
        // let go of the items before they vanish.
        QCOMPARE(countWhenCleared, 2);
    }

    void statusWhileInitializing()
    {
        MakeManager();
        QString text;
        int progress = 0;
        // Overwrites the values on each call, so the checks below see the last status reported.
        // The cast is there because QCOMPARE needs both sides to have the same type.
        FManager->OnStatus = [&](TCustomManager* sender, const QString& t, int p) {
            QCOMPARE(sender, static_cast<TCustomManager*>(FManager.get()));
            text = t;
            progress = p;
        };
        FManager->Initialize();
        QCOMPARE(text, QStringLiteral("Loading media file manager..."));
        QCOMPARE(progress, 100);
        // The sections used for translated texts are checked after Initialize.
        QCOMPARE(FManager->Translator.Section(), QStringLiteral("TMediaFileManager"));
        QCOMPARE(FManager->FileUtility()->Translator.Section(), QStringLiteral("TFileOpenUtility"));
    }

    void nameFilters()
    {
        // The input holds pairs of label and patterns separated by bars. The closing "||" adds no
        // entry, and *.* becomes a plain *, which also matches names without a dot.
        QCOMPARE(DialogNameFilters(QStringLiteral("Kelvora Media File (*.kmf)|*.kmf|All Files (*.*)|*.*||")),
                 (QStringList{"Kelvora Media File (*.kmf)", "All Files (*)"}));
        // Semicolons between patterns become spaces, the form Qt's file dialogs expect.
        QCOMPARE(DialogNameFilters(QStringLiteral("All (*.jpg;*.jpeg;*.png;*.bmp)|*.jpg;*.jpeg;*.png;*.bmp")),
                 (QStringList{"All (*.jpg *.jpeg *.png *.bmp)"}));
        // A label without patterns in brackets gets them appended from the second half of the
        // pair.
        QCOMPARE(DialogNameFilters(QStringLiteral("Pictures|*.png")), (QStringList{"Pictures (*.png)"}));
    }
};

// Creates a QCoreApplication only, so the tests run without a display. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_MediaFileManager)
#include "test_mediafilemgr.moc"
