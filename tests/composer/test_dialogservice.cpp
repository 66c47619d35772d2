/*
 * Runs the blocking dialog calls of Dialogs() against real Qt widgets and checks both directions:
 * what the widget was given and what the caller got back. A test first arms WhenShown() and then
 * makes the call; the armed timer fires inside the dialog's own event loop, copies the dialog's
 * properties into the test's locals and answers it. Arming has to come first, because the call
 * does not return until the dialog is closed. The tests share one temporary folder, so files made
 * by one test or data row are still there for the next. They also share one watchdog timer that
 * runs around each of them.
 */
#include <QtTest>

#include "DialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

// The Qt side of the dialog seam: the real boxes and file dialogs get what
// the composer asks for, and the user's answers come back. A timer plays the
// user on the modal dialog once it shows.
class tst_DialogService : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir{QDir::current().filePath(QStringLiteral("dialogs-XXXXXX"))};
    // Single-shot. init() starts it and cleanup() stops it, so it fires only when a test or data
    // row is still running after the full interval.
    QTimer FWatchdog;

    // Polls for an active modal widget of type TDialog and hands it to act once. The type matters
    // when dialogs nest: a wait for QMessageBox passes over the QFileDialog beneath it. act may
    // capture the test's locals by reference, since it runs while the test is still blocked in the
    // dialog call.
    template <typename TDialog> static void WhenShown(std::function<void(TDialog*)> act)
    {
        // On the heap and without a parent, because the timer has to outlive this function, which
        // returns before the dialog exists.
        auto* timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before act runs: act may open another modal dialog, whose event loop would
            // otherwise fire this timer again and answer twice. deleteLater() is used because a
            // timer must not be destroyed inside its own timeout handler.
            timer->stop();
            timer->deleteLater();
            act(dialog);
        });
        timer->start();
    }

    // As the user types a name into the dialog's name field.
    static void Type(QFileDialog* dialog, const QString& name)
    {
        // The object name belongs to Qt's own widget-based file dialog; a native dialog would have
        // no such child.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // On failure this returns from Type() only. The test is marked as failed, but the caller's
        // lambda goes on.
        QVERIFY(edit);
        edit->setText(name);
    }

    static void Touch(const QString& path)
    {
        // WriteOnly creates the file or empties an existing one; the destructor closes it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    static TDialogService::TFileDialogOptions KmfOptions(const QString& proposed)
    {
        // The filter text is a run of description|pattern pairs closed by a double bar.
        // saveDialog() shows the translation: the first pair becomes "Kelvora Media File (*.kmf)",
        // and "All Files (*.*)|*.*" becomes "All Files (*)".
        return {QStringLiteral("Save As"), QStringLiteral("Kelvora Media File (*.kmf)|*.kmf|All Files (*.*)|*.*||"),
                QStringLiteral("kmf"), proposed};
    }

private slots:
    // A dialog that nobody answers fails its test instead of hanging it.
    void initTestCase()
    {
        FWatchdog.setSingleShot(true);
        FWatchdog.setInterval(60000);
        connect(&FWatchdog, &QTimer::timeout, [] {
            // Goes over the top-level widgets rather than just the active one, so a question on
            // top of a file dialog is closed together with it. reject() ends the dialog's exec(),
            // and the blocked call returns as if cancelled.
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                    dialog->reject();
        });
    }

    // QtTest calls init() and cleanup() around every data row as well, so the 60 seconds count
    // anew for each row.
    void init() { FWatchdog.start(); }
    void cleanup() { FWatchdog.stop(); }

    void yesNoCancel_data()
    {
        // 0 is QMessageBox::NoButton, so it cannot be mistaken for a real button.
        QTest::addColumn<int>("button"); // 0: Escape
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << int(TDialogService::daYes);
        QTest::newRow("No") << int(QMessageBox::No) << int(TDialogService::daNo);
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << int(TDialogService::daCancel);
        QTest::newRow("Escape") << 0 << int(TDialogService::daCancel);
    }

    void yesNoCancel()
    {
        QFETCH(int, button);
        QFETCH(int, answer);
        QString title, text;
        // Starts at a value the test does not expect, so the comparison below fails if the box was
        // never seen.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            if (button)
                box->button(QMessageBox::StandardButton(button))->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(int(Dialogs().AskYesNoCancel(QStringLiteral("Kelvora - COMPOSER"), QStringLiteral("Save it?"))), answer);
        QCOMPARE(title, QStringLiteral("Kelvora - COMPOSER"));
        QCOMPARE(text, QStringLiteral("Save it?"));
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }

    void yesNo_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("answer");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("No") << int(QMessageBox::No) << false;
        // This box has no Cancel button; Escape has to count as No.
        QTest::newRow("Escape") << 0 << false;
    }

    void yesNo()
    {
        QFETCH(int, button);
        QFETCH(bool, answer);
        QMessageBox::StandardButtons buttons;
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            buttons = box->standardButtons();
            if (button)
                box->button(QMessageBox::StandardButton(button))->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(Dialogs().AskYesNo(QStringLiteral("Kelvora - COMPOSER"), QStringLiteral("Again?")), answer);
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    }

    // Filter, default extension and proposed name reach the dialog; a name
    // typed without extension gets it.
    void saveDialog()
    {
        QStringList filters;
        QString selectedFilter, suffix, folder;
        QStringList proposed;
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            filters = dialog->nameFilters();
            selectedFilter = dialog->selectedNameFilter();
            suffix = dialog->defaultSuffix();
            folder = dialog->directory().absolutePath();
            // Read before Type() overwrites the field.
            proposed = QStringList{dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text()};
            Type(dialog, QStringLiteral("show"));
            // QFileDialog::accept() is protected, so the call goes through the public QDialog one.
            // It is virtual, so the file dialog's own checks still run.
            static_cast<QDialog*>(dialog)->accept(); // as the OK button does
        });
        QString chosen;
        // The proposed path is expected to split in two: its folder becomes the dialog's directory
        // and "New Media" the text of the name field. The typed "show" then comes back as
        // "show.kmf" in that folder.
        QVERIFY(Dialogs().SaveFileName(KmfOptions(FDir.filePath(QStringLiteral("New Media"))), chosen));
        QCOMPARE(filters, (QStringList{"Kelvora Media File (*.kmf)", "All Files (*)"}));
        QCOMPARE(selectedFilter, filters.first());
        QCOMPARE(suffix, QStringLiteral("kmf"));
        QCOMPARE(folder, FDir.path());
        QCOMPARE(proposed, QStringList{"New Media"});
        QCOMPARE(chosen, FDir.filePath(QStringLiteral("show.kmf")));
    }

    void saveDialogAsksBeforeOverwriting_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("replace") << true;
        QTest::newRow("keep") << false;
    }

    void saveDialogAsksBeforeOverwriting()
    {
        QFETCH(bool, replace);
        const QString existing = FDir.filePath(QStringLiteral("old.kmf"));
        Touch(existing);
        bool asked = false;
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            // Armed before accept(), because accept() itself blocks on the overwrite question
            // until that is answered.
            WhenShown<QMessageBox>([&](QMessageBox* box) {
                asked = true;
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            Type(dialog, QStringLiteral("old.kmf"));
            static_cast<QDialog*>(dialog)->accept(); // as the OK button does
            // After No the file dialog stays open for another name and must be rejected, or
            // SaveFileName() would not return. After Yes it has already closed.
            if (dialog->isVisible())
                dialog->reject();
        });
        QString chosen;
        QCOMPARE(Dialogs().SaveFileName(KmfOptions(FDir.filePath(QStringLiteral("x.kmf"))), chosen), replace);
        QVERIFY(asked);
        QCOMPARE(chosen, replace ? existing : QString());
    }

    // The open dialog takes the name of a missing file (it opens empty).
    void openDialogTakesMissingFile()
    {
        QFileDialog::AcceptMode mode = QFileDialog::AcceptSave;
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            mode = dialog->acceptMode();
            // No name is proposed here, so the test chooses the directory against which the typed
            // name is resolved.
            dialog->setDirectory(FDir.path());
            Type(dialog, QStringLiteral("missing.kmf"));
            static_cast<QDialog*>(dialog)->accept(); // as the OK button does
        });
        QString chosen;
        QVERIFY(Dialogs().OpenFileName(KmfOptions(QString()), chosen));
        QCOMPARE(mode, QFileDialog::AcceptOpen);
        QCOMPARE(chosen, FDir.filePath(QStringLiteral("missing.kmf")));
    }

    void cancelledDialogsLeaveTheName()
    {
        WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        // Not empty, so that a cancelled call which cleared the name would show.
        QString chosen = QStringLiteral("untouched");
        QVERIFY(!Dialogs().OpenFileName(KmfOptions(QString()), chosen));
        QCOMPARE(chosen, QStringLiteral("untouched"));
    }

    void pictureDialog()
    {
        // Two pictures exist, so the result also shows that just the named one is returned.
        Touch(FDir.filePath(QStringLiteral("a.jpg")));
        Touch(FDir.filePath(QStringLiteral("b.png")));
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        QStringList filters;
        QString opened;
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            mode = dialog->fileMode();
            filters = dialog->nameFilters();
            opened = dialog->directory().absolutePath();
            Type(dialog, QStringLiteral("b.png"));
            static_cast<QDialog*>(dialog)->accept(); // as the OK button does
        });
        QStringList chosen;
        // A single pair without closing bars. The semicolons inside the brackets turn into the
        // spaces Qt wants between patterns.
        QVERIFY(Dialogs().OpenPictureFiles(QStringLiteral("All (*.jpg;*.jpeg;*.png;*.bmp)|*.jpg;*.jpeg;*.png;*.bmp"),
                                           FDir.path(), chosen));
        QCOMPARE(opened, FDir.path());
        QCOMPARE(mode, QFileDialog::ExistingFiles);
        QCOMPARE(filters, QStringList{"All (*.jpg *.jpeg *.png *.bmp)"});
        QCOMPARE(chosen, QStringList{FDir.filePath(QStringLiteral("b.png"))});
    }

    void folderBrowser_data()
    {
        QTest::addColumn<bool>("preselectedExists");
        QTest::newRow("preselected folder") << true;
        QTest::newRow("missing folder falls back to the root") << false;
    }

    void folderBrowser()
    {
        QFETCH(bool, preselectedExists);
        const QString root = FDir.filePath(QStringLiteral("root"));
        const QString inner = FDir.filePath(QStringLiteral("root/inner"));
        QVERIFY(QDir().mkpath(root));
        // The first row leaves the inner folder behind in the shared temporary folder, so the
        // second row has to remove it.
        if (preselectedExists)
            QVERIFY(QDir().mkpath(inner));
        else
            QDir(inner).removeRecursively();
        QString title, shown;
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            shown = dialog->directory().absolutePath();
            static_cast<QDialog*>(dialog)->accept(); // as the OK button does
        });
        // Goes in as the folder to preselect and comes back as the folder chosen.
        QString folder = inner;
        QVERIFY(Dialogs().BrowseForFolder(QStringLiteral("Kelvora - COMPOSER"), root, folder));
        QCOMPARE(title, QStringLiteral("Kelvora - COMPOSER"));
        QCOMPARE(shown, preselectedExists ? inner : root);
        QCOMPARE(folder, shown);
    }
};

int main(int argc, char** argv)
{
    // Real dialogs, drawn off screen: no display needed, no native helpers.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is picked while QApplication is constructed, so the variable has to be
    // set before this line.
    QApplication application(argc, argv);
    tst_DialogService test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_dialogservice.moc"
