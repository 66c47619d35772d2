// The item list as a user arranges it: rows dragged with the real mouse
// (xdotool), the move and sort commands by their keys and menus, files and
// folders dropped from another window, undo and redo, the pictures of the
// rows and the picture pane. Real files in the temporary HOME, made here.

#include "mainformfixture.h"
#include "modalanswer.h"
#include "projectcaptions.h"

#include "ComposerPlatform.h"
#include "DialogService.h"
#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "MediaListPictures.h"
#include "MediaListView.h"
#include "PicturePreviewPane.h"
#include "keltestmetadata.h"
#include "keltestpictures.h"
#include "keltestvideos.h"
#include "kelthumbnailcache.h"

#include <QAction>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QUrl>
#include <QtTest>

namespace {

// A window that starts a drag of files when the mouse is pressed on it, as a
// file manager does.
class TFileSource : public QLabel
{
public:
    QList<QUrl> Urls;

protected:
    // exec turns its own event loop until the drag ends, so this handler returns only after the
    // drop. The drag owns the data, and Qt disposes of the drag itself; nothing here deletes
    // either.
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        data->setUrls(Urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }
};

// Counts the key releases the application receives.
class TReleaseCounter : public QObject
{
public:
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each release is delivered to the window and then to the focus widget: counted once.
        if (event->type() == QEvent::KeyRelease && watched->isWindowType())
            ++Count;
        // False passes the event on, so the counter watches without swallowing keys.
        return false;
    }
};

} // namespace

class TestListOrder : public QObject, protected TMainFormFixture
{
    Q_OBJECT

private:
    TReleaseCounter FReleases;

    // Writes JPEG bytes whatever extension the path has, so drop/y.png holds a JPEG too. With
    // orientation 6 a picture stored as 48 by 32 must be shown as 32 by 48. A failed QVERIFY
    // leaves only this helper, and the test that called it goes on, already marked failed.
    static void Picture(const QString& path, const QSize& size = QSize(32, 24), int orientation = 0)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(kelTestPictures::WriteFile(
            path, kelTestPictures::Jpeg(kelTestPictures::Quadrants(size), 90, orientation)));
    }

    // Rows are added one by one to an emptied selection. The first one given then becomes the
    // current row, with NoUpdate so that this step does not alter the selection just made. An
    // empty list clears the selection and leaves the current row alone.
    void Select(const QList<int>& rows)
    {
        FForm->lsv1->clearSelection();
        for (int row : rows)
            FForm->lsv1->selectionModel()->select(FForm->lsv1->model()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!rows.isEmpty())
            FForm->lsv1->selectionModel()->setCurrentIndex(FForm->lsv1->model()->index(rows.first(), 0),
                                                           QItemSelectionModel::NoUpdate);
    }

    QStringList SelectedCaptions() const
    {
        QStringList captions;
        for (int row : FForm->lsv1->SelectedRows())
            captions << FForm->lsv1->item(row, 0)->text();
        return captions;
    }

    // A real key press through the X server, waited for until the window
    // has seen its release.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        FForm->lsv1->setFocus();
        const QMap<int, QString> names{{Qt::Key_Up, "Up"},     {Qt::Key_Down, "Down"}, {Qt::Key_Home, "Home"},
                                       {Qt::Key_End, "End"},   {Qt::Key_Delete, "Delete"}, {Qt::Key_S, "s"},
                                       {Qt::Key_Z, "z"},       {Qt::Key_Y, "y"}};
        QVERIFY(names.contains(key));
        const QString combination = QString(modifiers & Qt::ControlModifier ? "ctrl+" : "") +
                                    (modifiers & Qt::ShiftModifier ? "shift+" : "") + names.value(key);
        const int before = FReleases.Count;
        QCOMPARE(QProcess::execute("xdotool", {"key", "--clearmodifiers", combination}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(FReleases.Count > before, 10000);
        QApplication::processEvents();
    }

    // The real mouse, through the X server: press at from, move there in
    // steps, release. Runs on its own while the drag's event loop turns.
    static void StartXDrag(const QPoint& from, const QPoint& to)
    {
        // The pauses total about 2.2 seconds: 0.3 after placing the pointer, 0.3 after the press,
        // 12 times 0.1 on the way and 0.4 before the release. They give the window time to see the
        // press, a move long enough to begin a drag, and the place under the pointer before the
        // drop.
        QStringList arguments{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3",
                              "mousedown", "1", "sleep", "0.3"};
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            // Multiplied before dividing, so the last step, 12 of 12, lands exactly on the target.
            const QPoint at = from + (to - from) * i / steps;
            arguments << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep" << "0.1";
        }
        arguments << "sleep" << "0.4" << "mouseup" << "1";
        // Detached, because waiting here would stop this thread's event loop, which the drag
        // needs. The caller waits for the outcome with a QTRY check.
        QVERIFY(QProcess::startDetached("xdotool", arguments));
    }

    // A screen position, as xdotool needs, 40 pixels into column 1 of the row. The fraction says
    // how far down the row it lies: 0.25 is in the upper half, where a drop goes before the row,
    // and 0.75 in the lower half, where it goes after.
    QPoint RowPoint(int row, double fraction = 0.5) const
    {
        const QRect rect = FForm->lsv1->visualRect(FForm->lsv1->model()->index(row, 1));
        return FForm->lsv1->viewport()->mapToGlobal(
            QPoint(rect.left() + 40, rect.top() + int(rect.height() * fraction)));
    }

    // The colour at a fraction of an icon's box, from its largest pixmap.
    static QColor IconColour(const QIcon& icon, double x, double y)
    {
        const QImage image = icon.pixmap(TMediaListPictures::IconBox()).toImage();
        // Both fractions have to stay below 1, as at 1 the pixel would lie just past the edge. On
        // an image 100 pixels wide, 0.2 reads column 20.
        return image.pixelColor(int(image.width() * x), int(image.height() * y));
    }

    static bool Near(const QColor& a, const QColor& b)
    {
        // JPEG compression and scaling shift colours a little, so each channel may be off by up to
        // 39.
        return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
    }

    // The film mark on a picture of a film's frame: the middle of its square
    // (where its play triangle lies) is brighter than the frame.
    static void VerifyMark(const QImage& picture, const QColor& frame)
    {
        const int side = picture.width() / 4;
        const QColor mark = picture.pixelColor(side / 2, picture.height() - side / 2);
        QVERIFY2(mark.red() > frame.red() + 60 && mark.green() > frame.green() + 60,
                 qPrintable(QString("%1 at the mark, the frame %2").arg(mark.name(), frame.name())));
    }

    // Rows of missing or unreadable files count too: they need an icon as well, or a wait on this
    // would run out. An empty list gives true.
    bool AllRowsHavePictures() const
    {
        for (int row = 0; row < FForm->lsv1->rowCount(); ++row)
            if (FForm->lsv1->item(row, 0)->icon().isNull())
                return false;
        return true;
    }

    static QString CacheFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/thumbnails/large";
    }

    // One step of an undo sequence: "add", "remove:1", "caption:0=x",
    // "up:2", "down:0", "top:3", "bottom:0", "sort", "save", "undo", "redo".
    void Step(const QString& step)
    {
        // The step is cut at the first colon and the rest at the first equals sign: caption:0=x
        // gives the kind caption, row 0 and the text x. Steps without an argument get row 0, which
        // they do not use.
        const QString kind = step.section(':', 0, 0);
        const QString argument = step.section(':', 1);
        const int row = argument.section('=', 0, 0).toInt();
        if (kind == "add") {
            Picture(Path("pics/new.jpg"));
            FForm->AddMediaFiles({Path("pics/new.jpg")});
        } else if (kind == "remove") {
            Select({row});
            Key(Qt::Key_Delete, Qt::NoModifier);
        } else if (kind == "caption") {
            // A text set from code must make an undo step just as a command does.
            FForm->lsv1->item(row, 0)->setText(argument.section('=', 1));
        } else if (kind == "up" || kind == "down" || kind == "top" || kind == "bottom") {
            Select({row});
            const QMap<QString, int> keys{
                {"up", Qt::Key_Up}, {"down", Qt::Key_Down}, {"top", Qt::Key_Home}, {"bottom", Qt::Key_End}};
            Key(keys.value(kind));
        } else if (kind == "sort") {
            FForm->Act_SortCaptionDesc->trigger();
        } else if (kind == "save") {
            Key(Qt::Key_S);
        } else if (kind == "undo") {
            Key(Qt::Key_Z);
        } else if (kind == "redo") {
            Key(Qt::Key_Y);
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }

private slots:
    // Installed once on the application, where a filter sees the events of all its objects. The
    // count runs on through all tests, which is why Key compares it with an earlier value and not
    // with 0.
    void initTestCase() { qApp->installEventFilter(&FReleases); }

    void init()
    {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Norvane", "LanguageChoice").clear();
        // An emptied cache makes the pictures be read afresh and lets a test count the entries its
        // own pictures leave.
        QDir(CacheFolder()).removeRecursively();
        CreateWindow();
        // A fixed place and size keep the rows on the screen for the real mouse and leave a known
        // edge, beside which the drop test puts its source window.
        FForm->move(0, 0);
        FForm->resize(900, 600);
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm));
        // The X input focus (there is no window manager to give it): the
        // menus' keys answer in the active window.
        QCOMPARE(QProcess::execute("xdotool", {"windowfocus", "--sync", QString::number(FForm->winId())}), 0);
        QVERIFY(QTest::qWaitForWindowActive(FForm));
        QVERIFY(FManager->NewFile());
    }

    void cleanup()
    {
        // An answer still waiting for a dialog that never came is cancelled first, so it cannot
        // act on a dialog of the next test.
        CancelPendingAnswers();
        SetDialogService(nullptr);
        DestroyWindow();
    }

    // Selected rows keep their order among themselves: Ctrl+Home on c and e gives c, e, a, b, d. A
    // row already at the edge stays, and so do selected rows pressed against it: with a, b and d
    // selected, Ctrl+Up moves only d.
    void moveCommands_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("key"); // with Ctrl
        QTest::addColumn<QStringList>("order");
        QTest::newRow("up") << QList<int>{2} << int(Qt::Key_Up) << QStringList{"a", "c", "b", "d", "e"};
        QTest::newRow("up, two apart") << QList<int>{1, 3} << int(Qt::Key_Up)
                                        << QStringList{"b", "a", "d", "c", "e"};
        QTest::newRow("up, block at the top stays") << QList<int>{0, 1, 3} << int(Qt::Key_Up)
                                                    << QStringList{"a", "b", "d", "c", "e"};
        QTest::newRow("down") << QList<int>{0} << int(Qt::Key_Down) << QStringList{"b", "a", "c", "d", "e"};
        QTest::newRow("down, last stays") << QList<int>{4} << int(Qt::Key_Down) << QStringList();
        QTest::newRow("to top") << QList<int>{2, 4} << int(Qt::Key_Home) << QStringList{"c", "e", "a", "b", "d"};
        QTest::newRow("to bottom") << QList<int>{0, 2} << int(Qt::Key_End) << QStringList{"b", "d", "e", "a", "c"};
        QTest::newRow("nothing selected") << QList<int>() << int(Qt::Key_Home) << QStringList();
    }
    void moveCommands()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, key);
        QFETCH(QStringList, order); // empty: nothing moves
        const QStringList start{"a", "b", "c", "d", "e"};
        OpenDocument(start);
        Select(selected);
        // The captions are noted before the key, because the row numbers mean other rows
        // afterwards.
        QStringList moved;
        for (int row : selected)
            moved << start[row];
        Key(key);
        const bool moves = !order.isEmpty();
        QCOMPARE(RowCaptions(), moves ? order : start);
        VerifyRowsMatchItems();
        // A command that moves nothing must not mark the document as changed; the star in the
        // title goes with the flag.
        QCOMPARE(FManager->Modified(), moves);
        QCOMPARE(FForm->windowTitle().endsWith(" *"), moves);
        // The selection follows the moved rows, not their old positions.
        QCOMPARE(SelectedCaptions().size(), moved.size());
        for (const QString& caption : moved)
            QVERIFY(SelectedCaptions().contains(caption));
        // Saved in the new order.
        Key(Qt::Key_S);
        QVERIFY(!FManager->Modified());
        QCOMPARE(SavedCaptions(Path("docs/show.kmf")), moves ? order : start);
    }

    // The menu must hold the very action objects the keys trigger; the sort submenu is found
    // through its menuAction.
    void moveCommandsAreInTheControlMenu()
    {
        const QList<QAction*> actions = FForm->mnuControl->actions();
        for (QAction* action : {FForm->Act_MoveUp, FForm->Act_MoveDown, FForm->Act_MoveToTop, FForm->Act_MoveToBottom,
                                FForm->Act_Undo, FForm->Act_Redo, FForm->mnuSort->menuAction()})
            QVERIFY2(actions.contains(action), qPrintable(action->objectName()));
    }

    // Actions are looked up by object name, so renaming one in the window breaks its row here.
    void shortcuts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("new") << "Act_NewFile" << QKeySequence("Ctrl+N");
        QTest::newRow("open") << "Act_OpenFile" << QKeySequence("Ctrl+O");
        QTest::newRow("save") << "Act_SaveFile" << QKeySequence("Ctrl+S");
        QTest::newRow("save as") << "Act_SaveAs" << QKeySequence("Ctrl+Shift+S");
        QTest::newRow("remove") << "Act_RemoveItems" << QKeySequence(Qt::Key_Delete);
        QTest::newRow("preview") << "Act_Preview" << QKeySequence(Qt::Key_F5);
        QTest::newRow("undo") << "Act_Undo" << QKeySequence("Ctrl+Z");
        QTest::newRow("redo") << "Act_Redo" << QKeySequence("Ctrl+Y");
        QTest::newRow("up") << "Act_MoveUp" << QKeySequence("Ctrl+Up");
        QTest::newRow("down") << "Act_MoveDown" << QKeySequence("Ctrl+Down");
        QTest::newRow("top") << "Act_MoveToTop" << QKeySequence("Ctrl+Home");
        QTest::newRow("bottom") << "Act_MoveToBottom" << QKeySequence("Ctrl+End");
    }
    void shortcuts()
    {
        QFETCH(QString, action);
        QFETCH(QKeySequence, key);
        auto* found = FForm->findChild<QAction*>(action);
        QVERIFY(found);
        // Shown in the menu beside the caption.
        QCOMPARE(found->shortcut(), key);
    }

    // Several rows dragged with the mouse to a place further down keep their
    // order and their selection.
    void dragReordersRows()
    {
        OpenDocument({"a", "b", "c", "d", "e"});
        Select({0, 1});
        QApplication::processEvents();
        // Between d and e: the upper half of e's row.
        StartXDrag(RowPoint(0), RowPoint(4, 0.25));
        // QTRY keeps the event loop turning while it waits, which the drag and the drop need.
        QTRY_COMPARE_WITH_TIMEOUT(RowCaptions(), QStringList({"c", "d", "a", "b", "e"}), 20000);
        VerifyRowsMatchItems();
        QCOMPARE(SelectedCaptions(), QStringList({"a", "b"}));
        QVERIFY(FManager->Modified());
        // One Ctrl+Z takes both rows back, so the whole drag is a single step.
        Key(Qt::Key_Z);
        QCOMPARE(RowCaptions(), QStringList({"a", "b", "c", "d", "e"}));
        VerifyRowsMatchItems();
    }

    // Home and End go to the first and the last row (a table by itself goes
    // to the first and the last column); with Shift they extend the
    // selection. Nothing moves.
    void homeAndEnd_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("Home") << int(Qt::Key_Home) << false << 0 << QList<int>{0};
        QTest::newRow("End") << int(Qt::Key_End) << false << 4 << QList<int>{4};
        QTest::newRow("Shift+Home") << int(Qt::Key_Home) << true << 0 << QList<int>{0, 1, 2};
        QTest::newRow("Shift+End") << int(Qt::Key_End) << true << 4 << QList<int>{2, 3, 4};
    }
    void homeAndEnd()
    {
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(int, current);
        QFETCH(QList<int>, selected);
        OpenDocument({"a", "b", "c", "d", "e"});
        QTest::mouseClick(FForm->lsv1->viewport(), Qt::LeftButton, Qt::NoModifier,
                          FForm->lsv1->visualRect(FForm->lsv1->model()->index(2, 1)).center());
        QCOMPARE(FForm->lsv1->SelectedRows(), QList<int>{2});
        Key(key, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(FForm->lsv1->currentIndex().row(), current);
        QCOMPARE(FForm->lsv1->SelectedRows(), selected);
        QCOMPARE(RowCaptions(), QStringList({"a", "b", "c", "d", "e"}));
        QVERIFY(!FManager->Modified());
    }

    // Files and a folder dropped from another program's window are added
    // where they are dropped, selected; a folder as Add Folder adds it.
    void dropFilesAndFolder()
    {
        Picture(Path("drop/x.jpg"));
        Picture(Path("drop/y.png"));
        Picture(Path("folder/f10.jpg"));
        Picture(Path("folder/f2.jpg"));
        Picture(Path("folder/sub/f1.jpg"));
        QFile(Path("drop/notes.txt")).open(QIODevice::WriteOnly);
        OpenDocument({"a", "b", "c"});
        TFileSource source;
        source.Urls = {QUrl::fromLocalFile(Path("drop/x.jpg")), QUrl::fromLocalFile(Path("folder")),
                       QUrl::fromLocalFile(Path("drop/notes.txt")), QUrl::fromLocalFile(Path("drop/y.png"))};
        source.setText("files");
        source.resize(200, 100);
        source.move(FForm->frameGeometry().right() + 50, 100);
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source));
        // Onto the lower half of a's row: before b.
        StartXDrag(source.mapToGlobal(QPoint(100, 50)), RowPoint(0, 0.75));
        QTRY_COMPARE_WITH_TIMEOUT(FForm->lsv1->rowCount(), 8, 20000);
        // The folder as Add Folder takes it: natural order, its sub-folder after its own files.
        const QStringList folderFiles{"f2", "f10", "f1"};
        QCOMPARE(RowCaptions(), QStringList({"a", "x"}) + folderFiles + QStringList({"y", "b", "c"}));
        QCOMPARE(FForm->pnlInfo->text(), QString("5 added, 1 skipped (neither picture nor film); folders searched: 2."));
        QCOMPARE(FManager->MediaList()->Items(1)->FileName(), QDir::toNativeSeparators(Path("drop/x.jpg")));
        QCOMPARE(SelectedCaptions(), QStringList({"x"}) + folderFiles + QStringList({"y"}));
        VerifyRowsMatchItems();
        QVERIFY(FManager->Modified());
    }

    // The last column is the Modified flag before the final save. An undo does not clear it: a
    // move taken back still counts as a change. The steps outlive a save, and an undo after one
    // sets the flag again.
    void undoRedoSequences_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<bool>("modified");
        const QStringList start{"a", "b", "c", "d"};
        QTest::newRow("move, undo") << QStringList{"up:2", "undo"} << start << true;
        QTest::newRow("move, undo, redo") << QStringList{"top:3", "undo", "redo"}
                                          << QStringList{"d", "a", "b", "c"} << true;
        QTest::newRow("remove, undo") << QStringList{"remove:1", "undo"} << start << false;
        QTest::newRow("remove, undo, redo") << QStringList{"remove:1", "undo", "redo"}
                                            << QStringList{"a", "c", "d"} << false;
        QTest::newRow("add, undo") << QStringList{"add", "undo"} << start << true;
        QTest::newRow("add, undo, redo") << QStringList{"add", "undo", "redo"}
                                         << QStringList{"a", "b", "c", "d", "new"} << true;
        QTest::newRow("caption, undo") << QStringList{"caption:0=x", "undo"} << start << true;
        QTest::newRow("caption, move, undo twice") << QStringList{"caption:0=x", "bottom:0", "undo", "undo"} << start
                                                   << true;
        QTest::newRow("sort, undo, redo") << QStringList{"sort", "undo", "redo"} << QStringList{"d", "c", "b", "a"}
                                          << true;
        // After the undo, the new step down:2 drops what could be redone, so the redo changes
        // nothing and the order stays a, b, d, c.
        QTest::newRow("a new step drops the redo") << QStringList{"up:1", "undo", "down:2", "redo"}
                                                   << QStringList{"a", "b", "d", "c"} << true;
        QTest::newRow("save keeps the steps") << QStringList{"down:0", "save", "undo"} << start << true;
        QTest::newRow("remove, move, undo all") << QStringList{"remove:0", "bottom:0", "undo", "undo"} << start
                                                << true;
    }
    void undoRedoSequences()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, order);
        QFETCH(bool, modified);
        OpenDocument({"a", "b", "c", "d"});
        // The rows are checked after each step, so a failure shows at the step that caused it.
        for (const QString& step : steps) {
            Step(step);
            VerifyRowsMatchItems();
        }
        QCOMPARE(RowCaptions(), order);
        QCOMPARE(FManager->Modified(), modified);
        Key(Qt::Key_S);
        QCOMPARE(SavedCaptions(Path("docs/show.kmf")), order);
    }

    void keepsAHundredSteps()
    {
        OpenDocument({"a", "b", "c"});
        // Even i moves a below b and odd i moves it back, so 120 steps end where they began. The
        // 100 undos take back i = 119 down to 20, fifty pairs, and the order is a, b, c again. The
        // next undo takes back i = 19, an up, which leaves b, a, c; the history therefore has to
        // hold more than 100 steps.
        for (int i = 0; i < 120; ++i)
            Step(i % 2 ? "up:1" : "down:0");
        QCOMPARE(RowCaptions(), QStringList({"a", "b", "c"}));
        for (int i = 0; i < 100; ++i)
            Step("undo");
        QCOMPARE(RowCaptions(), QStringList({"a", "b", "c"}));
        Step("undo"); // the 101st: a down step
        QCOMPARE(RowCaptions(), QStringList({"b", "a", "c"}));
        VerifyRowsMatchItems();
    }

    // A new document starts without steps to undo.
    void newDocumentDropsTheSteps()
    {
        OpenDocument({"a", "b"});
        Step("down:0");
        QVERIFY(FForm->UndoStack()->canUndo());
        // Prepared before the trigger, because the question about the changed document blocks
        // inside it. Answering No goes on without saving.
        AnswerModal("QMessageBox", [](QWidget* w) { ClickMessageBox(w, QMessageBox::No); });
        FForm->Act_NewFile->trigger();
        QCOMPARE(FForm->lsv1->rowCount(), 0);
        QVERIFY(!FForm->UndoStack()->canUndo());
        QVERIFY(!FForm->Act_Undo->isEnabled());
    }

    void sortKeys_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("order"); // captions
        // The captions belong to missing.jpg, p1, p2, p3 and p10 in this order. Digits compare as
        // numbers, so p10 comes after p3 and not after p1.
        QTest::newRow("file name, ascending") << "Act_SortNameAsc"
                                              << QStringList{"echo", "delta", "alpha", "Charlie", "bravo"};
        QTest::newRow("file name, descending") << "Act_SortNameDesc"
                                               << QStringList{"bravo", "Charlie", "alpha", "delta", "echo"};
        QTest::newRow("date taken, ascending") << "Act_SortDateAsc"
                                               << QStringList{"bravo", "alpha", "delta", "Charlie", "echo"};
        // Only the dated rows turn round: echo, whose file is missing and has no date, is last in
        // both directions.
        QTest::newRow("date taken, descending") << "Act_SortDateDesc"
                                                << QStringList{"Charlie", "delta", "alpha", "bravo", "echo"};
        // Letter case is ignored; by character code Charlie would come before alpha.
        QTest::newRow("caption, ascending") << "Act_SortCaptionAsc"
                                            << QStringList{"alpha", "bravo", "Charlie", "delta", "echo"};
        QTest::newRow("caption, descending") << "Act_SortCaptionDesc"
                                             << QStringList{"echo", "delta", "Charlie", "bravo", "alpha"};
    }
    void sortKeys()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, order);
        // p1: EXIF date 2020; p2: XMP date 2019 (with a zone); p3: no date,
        // its file's time 2021; p10: EXIF date 2018; missing.jpg is not there.
        kelTestMetadata::Fields exif2020;
        exif2020.exifDateTaken = "2020:05:01 10:00:00";
        kelTestMetadata::Fields xmp2019;
        xmp2019.xmpDateTaken = "2019-01-01T08:00:00+02:00";
        kelTestMetadata::Fields exif2018;
        exif2018.exifDateTaken = "2018:12:31 23:59:59";
        const QList<QPair<QString, kelTestMetadata::Fields>> dated{
            {"p1.jpg", exif2020}, {"p2.jpg", xmp2019}, {"p10.jpg", exif2018}};
        for (const auto& picture : dated) {
            Picture(Path("pics/" + picture.first));
            QString error;
            QVERIFY2(kelTestMetadata::Write(Path("pics/" + picture.first), picture.second, &error),
                     qPrintable(error));
        }
        Picture(Path("pics/p3.jpg"));
        {
            QFile file(Path("pics/p3.jpg"));
            // setFileTime works only on an open file, and ReadWrite opens it without emptying it.
            // The block closes the file before the document is opened.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime(QDate(2021, 1, 1), QTime(12, 0)),
                                     QFileDevice::FileModificationTime));
        }
        // Stored in an order none of the keys gives.
        OpenDocument({"delta", "Charlie", "echo", "alpha", "bravo"},
                     {Path("pics/p1.jpg"), Path("pics/p3.jpg"), Path("pics/missing.jpg"), Path("pics/p2.jpg"),
                      Path("pics/p10.jpg")});
        // Row 1 is Charlie, which sorting by descending date takes to row 0, for one.
        Select({1});
        FForm->findChild<QAction*>(action)->trigger();
        QCOMPARE(RowCaptions(), order);
        VerifyRowsMatchItems();
        QVERIFY(FManager->Modified());
        // The selected row stays selected where it went.
        QCOMPARE(SelectedCaptions(), QStringList({"Charlie"}));
        // Once: a caption changed afterwards does not move its row.
        FForm->lsv1->item(0, 0)->setText("zulu");
        QCOMPARE(FForm->lsv1->item(0, 0)->text(), QString("zulu"));
        // The edit reaches the item now at place 0, so rows and items were reordered together.
        QCOMPARE(FManager->MediaList()->Items(0)->Caption(), QString("zulu"));
    }

    // Rows come at once, with their file names; the pictures and titles
    // fill in from the reader thread, and the window's thread reads none.
    void picturesAndTitlesFillIn()
    {
        kelTestMetadata::Fields xmp;
        xmp.xmpTitles = {{"x-default", "Sunrise over the bay"}};
        QStringList paths;
        for (int i = 0; i < 40; ++i) {
            const QString path = Path(QString("many/pic%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            Picture(path, QSize(64, 48));
            QString error;
            QVERIFY2(kelTestMetadata::Write(path, xmp, &error), qPrintable(error));
            paths << path;
        }
        FForm->AddMediaFiles(paths);
        // Nothing has been waited for yet: the rows must be there with their file names while
        // pictures are still outstanding.
        QCOMPARE(FForm->lsv1->rowCount(), 40);
        QVERIFY(FForm->Pictures()->Pending() > 0);
        QCOMPARE(FForm->lsv1->item(39, 0)->text(), QString("pic039"));
        QTRY_VERIFY_WITH_TIMEOUT(AllRowsHavePictures(), 60000);
        // A caption that is still the file name gives way to the picture's title; the last of the
        // 40 rows stands for the rest.
        QTRY_COMPARE_WITH_TIMEOUT(FForm->lsv1->item(39, 0)->text(), QString("Sunrise over the bay"), 20000);
        VerifyRowsMatchItems();
    }

    // A title read after the user wrote a caption does not replace it.
    void titleDoesNotReplaceTheUsersCaption()
    {
        kelTestMetadata::Fields xmp;
        xmp.xmpTitles = {{"x-default", "Read later"}};
        Picture(Path("t/one.jpg"));
        QString error;
        QVERIFY2(kelTestMetadata::Write(Path("t/one.jpg"), xmp, &error), qPrintable(error));
        FForm->AddMediaFiles({Path("t/one.jpg")});
        // Written straight after adding, ahead of the title that the reader thread brings.
        FForm->lsv1->item(0, 0)->setText("Mine");
        QTRY_COMPARE_WITH_TIMEOUT(FForm->Pictures()->Pending(), 0, 20000);
        // Delivers results that are read but still queued; without this the check could pass
        // before the title arrives.
        QApplication::processEvents();
        QCOMPARE(FManager->MediaList()->Items(0)->Caption(), QString("Mine"));
    }

    // A project of 500 pictures: its rows show at once, every picture fills
    // in, and the second opening takes them from the shared cache.
    void fiveHundredRowsFromTheSharedCache()
    {
        QStringList captions, files;
        for (int i = 0; i < 500; ++i) {
            const QString name = QString("p%1").arg(i, 3, 10, QLatin1Char('0'));
            // Every other picture stored turned, as cameras store them.
            Picture(Path("big/" + name + ".jpg"), QSize(48, 32), i % 2 ? 6 : 0);
            captions << name;
            files << Path("big/" + name + ".jpg");
        }
        // These become rows 500 and 501: a path with no file, and a file whose bytes are no
        // picture.
        captions << "missing" << "broken";
        files << Path("big/missing.jpg") << Path("big/broken.jpg");
        QVERIFY(kelTestPictures::WriteFile(Path("big/broken.jpg"), kelTestPictures::NoPictureBytes()));
        OpenDocument(captions, files);
        QVERIFY(FForm->Pictures()->Pending() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(AllRowsHavePictures(), 120000);
        // Rows without a picture say why in the tooltip, while a good row's tooltip has no second
        // line.
        QVERIFY(FForm->lsv1->item(500, 0)->toolTip().contains("The file is missing"));
        QVERIFY(FForm->lsv1->item(501, 0)->toolTip().contains("does not decode"));
        QVERIFY(!FForm->lsv1->item(0, 0)->toolTip().contains("\n"));
        // Upright: the stored top-left quadrant, or for the turned one the
        // stored bottom-left.
        QVERIFY(Near(IconColour(FForm->lsv1->item(0, 0)->icon(), 0.2, 0.2), kelTestPictures::QuadrantColour(0)));
        QVERIFY(Near(IconColour(FForm->lsv1->item(1, 0)->icon(), 0.2, 0.2), kelTestPictures::QuadrantColour(2)));
        // Stored as 48 by 32 and turned, so the size reported is that of the upright picture.
        QCOMPARE(FForm->Pictures()->PictureSize(files[1]), QSize(32, 48));
        // One entry for each readable picture; the missing and the broken file leave none.
        QCOMPARE(QDir(CacheFolder()).entryList(QDir::Files).size(), 500);

        // The cache's entry is what the second opening shows: one is painted
        // over, keeping its keys.
        const QString entry = CacheFolder() + "/" +
                              QCryptographicHash::hash(QUrl::fromLocalFile(files[0]).toEncoded(),
                                                       QCryptographicHash::Md5)
                                  .toHex() +
                              ".png";
        // The entry's name is the MD5 of the file's encoded URL, as the desktop thumbnail standard
        // has it. A null image would mean that it was stored under another name or not at all.
        QImage image(entry);
        QVERIFY(!image.isNull());
        // The text keys tie an entry to its picture file. They are copied because an entry without
        // them need not be accepted.
        const QStringList keys = image.textKeys();
        QImage painted(image.size(), QImage::Format_RGB32);
        painted.fill(QColor(255, 0, 255));
        for (const QString& key : keys)
            painted.setText(key, image.text(key));
        QVERIFY(QImageWriter(entry, "png").write(painted));

        // Opened again by another composer session.
        delete FForm;
        FForm = nullptr;
        // The manager goes after the window that was built on it.
        delete FManager;
        QDir().mkpath(Path("again"));
        // The new manager has a folder and settings file of its own, so the project is put on its
        // recent files by hand and opened from there.
        FManager = new TMediaFileManager(Path("again/"), Path("again/composer.ini"));
        FForm = new TMainForm(FManager);
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm));
        FManager->RecentFiles()->Add(Path("docs/show.kmf"));
        FForm->Act_RecentFile[1]->trigger();
        QCOMPARE(FForm->lsv1->rowCount(), 502);
        QTRY_VERIFY_WITH_TIMEOUT(AllRowsHavePictures(), 120000);
        // The magenta was written to the cache entry alone, so it can only have come from there; a
        // picture read afresh would show its quadrants.
        QVERIFY(Near(IconColour(FForm->lsv1->item(0, 0)->icon(), 0.5, 0.5), QColor(255, 0, 255)));
    }

    // The pane shows the selected picture upright and fitted, with its
    // caption and size; it can be hidden.
    void pictureShowsInThePane()
    {
        // Stored as 64 by 32 and turned, so the pane has to report 32 by 64, both as its size and
        // in the line of text.
        Picture(Path("pics/turned.jpg"), QSize(64, 32), 6);
        OpenDocument({"turned"});
        Select({0});
        QCOMPARE(FForm->pnlPreview->PictureSize(), QSize(32, 64));
        QVERIFY(FForm->pnlPreview->InfoLabel()->text().contains("turned"));
        QVERIFY(FForm->pnlPreview->InfoLabel()->text().contains("32 x 64"));
        // The label holds the fitted copy, whose exact size is not known here, so its shape is
        // checked and then the point a quarter in from the left and top, inside the first
        // quadrant.
        const QImage shown = FForm->pnlPreview->PictureLabel()->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(shown.height() > shown.width());
        QVERIFY(Near(shown.pixelColor(shown.width() / 4, shown.height() / 4), kelTestPictures::QuadrantColour(2)));
        QVERIFY(FForm->pnlPreview->isVisible());
        FForm->Act_ShowPicture->trigger();
        QVERIFY(!FForm->pnlPreview->isVisible());
    }

    // A picture added as the file chooser names it (with forward slashes, on Windows too) gets its
    // thumbnail on either system, although Windows shows its path with backslashes.
    void addedPictureShowsOnEachSystem_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::newRow("linux") << false;
        QTest::newRow("windows") << true;
    }
    void addedPictureShowsOnEachSystem()
    {
        QFETCH(bool, windows);
        struct Restore
        {
            ~Restore() { TComposerPlatform::SetCurrentForTest(nullptr); }
        } restore;
        TComposerPlatform::SetCurrentForTest(windows ? &TComposerPlatform::Windows() : &TComposerPlatform::Linux());
        Picture(Path("pics/added.jpg"));
        FForm->AddMediaFiles({Path("pics/added.jpg")});
        QCOMPARE(FForm->lsv1->rowCount(), 1);
        QCOMPARE(FForm->lsv1->item(0, 1)->text().contains('\\'), windows);
        QTRY_VERIFY_WITH_TIMEOUT(AllRowsHavePictures(), 20000);
        QVERIFY(Near(IconColour(FForm->lsv1->item(0, 0)->icon(), 0.2, 0.2), kelTestPictures::QuadrantColour(0)));
        QVERIFY(!FForm->lsv1->item(0, 0)->toolTip().contains("\n"));
    }

    // A film shows the frame the player shows for it (the first one at a
    // tenth of its length that is not almost black: blue here, after a black
    // opening) with the film mark in its lower left corner, in the list and
    // in the pane; the shared cache keeps the frame alone.
    void filmShowsItsFrameWithTheMark()
    {
        QDir().mkpath(Path("films"));
        kelTestVideos::Options options;
        options.size = QSize(320, 180);
        QString error;
        QVERIFY2(kelTestVideos::Colours(Path("films/clip.mp4"), {{"black", 0.5}, {"0x2060E0", 4.5}}, options, &error),
                 qPrintable(error));
        const QColor frame(0x20, 0x60, 0xE0);
        OpenDocument({"clip"}, {Path("films/clip.mp4")});
        QTRY_VERIFY_WITH_TIMEOUT(AllRowsHavePictures(), 60000);
        QVERIFY2(!FForm->lsv1->item(0, 0)->toolTip().contains("\n"), qPrintable(FForm->lsv1->item(0, 0)->toolTip()));
        const QIcon icon = FForm->lsv1->item(0, 0)->icon();
        QVERIFY(Near(IconColour(icon, 0.75, 0.3), frame));
        QCOMPARE(FForm->Pictures()->PictureSize(Path("films/clip.mp4")), QSize(320, 180));
        // The mark's play triangle, at the middle of its square (a quarter of
        // the picture's width on a side): brighter than the frame.
        const QImage row = icon.pixmap(TMediaListPictures::IconBox()).toImage();
        VerifyMark(row, frame);
        const kelThumbnailCache::Source source = kelThumbnailCache::Describe(Path("films/clip.mp4"));
        QImage entry;
        QSize size;
        QVERIFY(kelThumbnailCache().Read(source, entry, size));
        const int side = entry.width() / 4;
        QVERIFY(Near(entry.pixelColor(side / 2, entry.height() - side / 2), frame));

        Select({0});
        QVERIFY(FForm->pnlPreview->IsFilm());
        QCOMPARE(FForm->pnlPreview->PictureSize(), QSize(320, 180));
        QVERIFY2(FForm->pnlPreview->InfoLabel()->text().contains("Film, 320 x 180 pixels"),
                 qPrintable(FForm->pnlPreview->InfoLabel()->text()));
        const QImage shown = FForm->pnlPreview->PictureLabel()->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(Near(shown.pixelColor(shown.width() * 3 / 4, shown.height() / 3), frame));
        VerifyMark(shown, frame);
    }

    // A film that cannot be read says why in the pane, in lines that fit.
    void paneSaysWhyAFilmShowsNothing()
    {
        QDir().mkpath(Path("films"));
        QFile text(Path("films/notes.mp4"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("These are notes, not a film.\n");
        text.close();
        OpenDocument({"notes"}, {Path("films/notes.mp4")});
        Select({0});
        QLabel* label = FForm->pnlPreview->PictureLabel();
        QVERIFY(FForm->pnlPreview->Picture().isNull());
        QVERIFY2(label->text().startsWith("The film cannot be read ("), qPrintable(label->text()));
        const QRect room = label->contentsRect();
        const QRect needed =
            label->fontMetrics().boundingRect(room, Qt::TextWordWrap | int(label->alignment()), label->text());
        QVERIFY2(room.contains(needed), qPrintable(QString("%1 x %2 in %3 x %4")
                                                      .arg(needed.width())
                                                      .arg(needed.height())
                                                      .arg(room.width())
                                                      .arg(room.height())));
    }

    void paneSaysWhyThereIsNoPicture()
    {
        // No picture is written for this row, so its file does not exist and the pane must say so
        // in place of the picture.
        OpenDocument({"gone"});
        Select({0});
        QVERIFY(FForm->pnlPreview->Picture().isNull());
        QVERIFY(FForm->pnlPreview->PictureLabel()->text().contains("missing"));
    }
};

QTEST_MAIN(TestListOrder)
#include "test_listorder.moc"
