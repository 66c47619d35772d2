// The main window driven as a user drives it: real dialogs answered, real
// in-place editing, real files in a temporary folder.

#include "mainformfixture.h"
#include "modalanswer.h"
#include "projectcaptions.h"
#include "scripteddialogs.h"

#include "ComposerError.h"
#include "DialogService.h"
#include "InstanceGuard.h"
#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "MediaFileMgrPackage.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "MediaListPictures.h"
#include "MediaListView.h"
#include "MessageFrm.h"
#include "TLMController.h"
#include "TLMIniFilter.h"
#include "keltestheif.h"
#include "keltestmetadata.h"
#include "keltestpictures.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QMenu>
#include <QSettings>
#include <QTableWidget>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QLayout>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cerrno>

// Each test works on a window of its own, which init creates and cleanup destroys. A test triggers
// actions on FForm and then compares two sides: what the table, title and menus show, and what
// FManager holds. Answers to modal dialogs have to be armed before the action is triggered,
// because trigger() does not return while such a dialog is open.
class TestMainForm : public QObject, protected TMainFormFixture
{
    Q_OBJECT

private:
    // A small JPEG picture at path, carrying fields as its metadata.
    static void TitledPicture(const QString& path, const kelTestMetadata::Fields& fields)
    {
        // The parent folder is made first because opening a file for writing does not create
        // missing folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The picture is written before its metadata, as the metadata goes into an existing file.
        // A failed QVERIFY in a helper returns from the helper alone: the test is marked as
        // failed, but the caller runs on.
        QVERIFY(kelTestPictures::WriteFile(path, kelTestPictures::Jpeg(kelTestPictures::Quadrants(QSize(32, 24)))));
        QString error;
        QVERIFY2(kelTestMetadata::Write(path, fields, &error), qPrintable(error));
    }

    // The pictures of addedPicturesTakeTheirTitles, in folder, and the
    // captions they should get.
    QMap<QString, QString> TitledFolder(const QString& folder)
    {
        kelTestMetadata::Fields xmp;
        // "x-default" is the entry XMP uses for a title's default language.
        xmp.xmpTitles = {{"x-default", "Sunrise over the bay"}};
        TitledPicture(Path(folder + "/sunrise.jpg"), xmp);
        kelTestMetadata::Fields xp;
        xp.xpTitle = QString::fromUtf8("東京タワー");
        xp.hasXpTitle = true;
        TitledPicture(Path(folder + "/tower.2019.jpg"), xp);
        kelTestMetadata::Fields iptc;
        // \xe9 is é as a single Latin-1 byte, while the caption expected below is built from
        // UTF-8, so the row only matches if the reader converts the text. The space after the
        // escape matters too: a hex digit there would be taken as part of it.
        iptc.iptcCaption = "Caf\xe9 du Port";
        TitledPicture(Path(folder + "/cafe.jpg"), iptc);
        // Fields without a title exercise the fallback: plain.jpg has to be captioned "plain".
        TitledPicture(Path(folder + "/plain.jpg"), kelTestMetadata::Fields());
        const QByteArray jpeg = kelTestPictures::Jpeg(kelTestPictures::Quadrants(QSize(32, 24)));
        // Damaged metadata must not cost the picture its row. The file is expected in the list
        // under its file name, "broken".
        kelTestPictures::WriteFile(Path(folder + "/broken.jpg"),
                                   kelTestMetadata::BrokenJpeg(jpeg, kelTestMetadata::Broken::ExifHeader));
        // The keys are the bare file names, which the test also hands to the file dialog. The
        // values are the final captions, and the size is the number of rows expected, so a picture
        // added to the folder needs an entry here.
        QMap<QString, QString> captions{{"sunrise.jpg", "Sunrise over the bay"},
                                        {"tower.2019.jpg", QString::fromUtf8("東京タワー")},
                                        {"cafe.jpg", QString::fromUtf8("Café du Port")},
                                        {"plain.jpg", "plain"},
                                        {"broken.jpg", "broken"}};
#ifdef KEL_HAVE_LIBHEIF
        // A phone's HEIC, whose title only the HEIF library reaches.
        QByteArray xmpPacket, exifBlock;
        QString error;
        kelTestMetadata::Blocks(kelTestMetadata::XmpTitle("Harbour from the ferry"), &xmpPacket, &exifBlock, &error);
        const QByteArray heic =
            kelTestHeif::Heic(kelTestPictures::Quadrants(QSize(32, 24)), xmpPacket, exifBlock, &error);
        // QVERIFY expands to a bare return, which does not compile in a function that returns a
        // map. Calling qVerify directly records the failure and lets the function go on to its
        // return value.
        QTest::qVerify(!heic.isEmpty() && kelTestPictures::WriteFile(Path(folder + "/IMG_0042.HEIC"), heic),
                       "the HEIC is written", qPrintable(error), __FILE__, __LINE__);
        captions.insert("IMG_0042.HEIC", "Harbour from the ferry");
#endif
        return captions;
    }

    static void Touch(const QString& path)
    {
        // Creates an empty file, or empties an existing one. There is no picture data in it, so a
        // row made from it can only be captioned by its name: pics/a.jpg becomes "a".
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    QList<int> SelectedRows() const
    {
        // Walks the table from the top, so the result is in ascending order whatever the order of
        // selection. A row counts only when the whole row is selected, not a single cell of it.
        QList<int> rows;
        for (int row = 0; row < FForm->lsv1->rowCount(); ++row)
            if (FForm->lsv1->selectionModel()->isRowSelected(row, QModelIndex()))
                rows << row;
        return rows;
    }

    static QStringList VisibleTexts(const QMenu* menu)
    {
        // Separators and hidden actions are left out, and access-key marks stay in the text, so
        // expected lists are written as "&Sort" and not "Sort".
        QStringList texts;
        for (const QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator())
                texts << action->text();
        return texts;
    }

    QString LangPath() const { return Path("lang/"); }

    void WriteLanguage(const QString& extension, const QByteArray& content)
    {
        QDir().mkpath(LangPath());
        // The name is the running program's base name plus the extension. The tests build the same
        // path when they look a language up in LanguageFiles(), so the two must stay alike.
        QFile f(LangPath() + TtlmIniFilter::ExecutableBaseName() + "." + extension);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    void CopyShippedLanguages()
    {
        // The shipped files are called composer.*, but the copies take the test program's base
        // name through WriteLanguage. They are read and written as bytes, so their encoding and
        // line ends stay untouched.
        for (const char* extension : {"ENU", "DEU", "CHS"}) {
            QFile f(QStringLiteral(KEL_SOURCE_DIR) + "/composer/lang/composer." + extension);
            QVERIFY(f.open(QIODevice::ReadOnly));
            WriteLanguage(QString::fromLatin1(extension), f.readAll());
        }
    }

    // The listed names in the order the file system lists the files.
    QStringList ListingOrder(const QMap<QString, QString>& nameOfExtension) const
    {
        QStringList names;
        // Unsorted is deliberate: the menu is compared with this very order, and sorting here
        // would fail on file systems that list in another one. Files whose extension is not in the
        // map are skipped, which is how NOG stays out of the expected list.
        for (const QFileInfo& fi : QDir(LangPath()).entryInfoList(QDir::Files, QDir::Unsorted))
            if (nameOfExtension.contains(fi.suffix()))
                names << nameOfExtension.value(fi.suffix());
        return names;
    }

    // Reads one value from an ini-like UTF-8 file, remembering the latest section header while it
    // goes through the lines. The first match wins. An unreadable file, a missing section, a
    // missing key and an empty value all give an empty string, so callers that need the key to
    // exist check for that.
    static QString KeyValue(const QString& file, const QString& section, const QString& key)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        QString current;
        for (QString line : QString::fromUtf8(f.readAll()).split('\n')) {
            // Trimming also removes the \r that splitting at \n leaves on files with Windows line
            // ends; without it no value would compare equal.
            line = line.trimmed();
            // For "[Info_0]" the bracket is found at 7, so mid(1, 6) gives "Info_0". The key is
            // matched together with its "=", which keeps Menu_1 from matching a line that starts
            // with Menu_10.
            if (line.startsWith('['))
                current = line.mid(1, line.indexOf(']') - 1);
            else if (current == section && line.startsWith(key + "="))
                return line.mid(key.size() + 1);
        }
        return QString();
    }

private slots:
    // QtTest calls this before each test function and again before each data row, so rows do not
    // inherit documents or selections from one another.
    void init()
    {
        // No choice remembered by an earlier test picks a language.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Norvane", "LanguageChoice").clear();
        CreateWindow();
        ShowWindow();
    }

    void cleanup()
    {
        // QtTest runs cleanup after a failed test as well. Pending answers go first: a test may
        // arm one for a dialog that rightly never appears, as the unmodified row of closeQuery
        // does, and it must not answer a dialog of the next test. The composer folder and the
        // dialog service are reset because single tests replace them.
        CancelPendingAnswers();
        SetComposerFolder(QString());
        SetDialogService(nullptr);
        DestroyWindow();
    }

    void startsWithTheLayoutAndMenus()
    {
        QCOMPARE(FForm->windowTitle(), QString("Kelvora - 0.03 - New Media"));
        QCOMPARE(FForm->lsv1->horizontalHeaderItem(0)->text(), QString("Caption"));
        QCOMPARE(FForm->lsv1->horizontalHeaderItem(1)->text(), QString("FileName"));
        // The caption keeps its 150 pixels beside the row's picture.
        QCOMPARE(FForm->lsv1->columnWidth(0), 150 + TMediaListPictures::IconBox().width() + 6);
        QCOMPARE(FForm->lsv1->columnWidth(1), 500);
        QCOMPARE(FForm->btn1->defaultAction(), FForm->Act_AddFiles);
        QCOMPARE(FForm->SpeedButton1->defaultAction(), FForm->Act_ExportPackage);
        // These tags pair the menus with the Menu_n keys of the language files:
        // switchingLanguageTranslatesOpenWindows expects mnuFile to show Menu_1 and mnuLanguage to
        // show Menu_0. Changing a number here means changing the language files with it.
        QCOMPARE(FForm->mnuFile->menuAction()->property("Tag").toInt(), 1);
        QCOMPARE(FForm->mnuRecentFiles->menuAction()->property("Tag").toInt(), 2);
        QCOMPARE(FForm->mnuControl->menuAction()->property("Tag").toInt(), 3);
        QCOMPARE(FForm->mnuHelp->menuAction()->property("Tag").toInt(), 4);
        QCOMPARE(FForm->mnuLanguage->menuAction()->property("Tag").toInt(), 0);
        QCOMPARE(VisibleTexts(FForm->mnuControl),
                 QStringList({"&Add Files...", "A&dd Folder...", "&Modify Item", "Remove Items", "&Undo", "&Redo",
                              "Move &Up", "Move Do&wn", "Move to &Top", "Move to &Bottom", "&Sort", "Picture Pa&ne",
                              "&Preview", "&Export Package...", "&Language"}));
        // No language filter has been set on the window yet, so there is nothing to list.
        QVERIFY(VisibleTexts(FForm->mnuLanguage).isEmpty());
    }

    void addFiles()
    {
        Touch(Path("pics/a.jpg"));
        Touch(Path("pics/b.b.png"));
        // The flag is shared with the armed answer, so it stays valid even if that answer is still
        // waiting when this function has returned.
        auto answered = std::make_shared<bool>(false);
        AnswerModal("QFileDialog", [&](QWidget* w) { AcceptFileDialog(w, Path("pics"), {"a.jpg", "b.b.png"}); },
                    answered);
        FForm->Act_AddFiles->trigger();
        // Without this check a dialog that never opened would go unnoticed until the row
        // comparison, with a less telling message.
        QVERIFY(*answered);
        const QStringList captions = RowCaptions();
        // Compared as sets, since the order in which the dialog hands over several files is not
        // what is tested. "b.b.png" becomes "b.b": only the last extension is cut off.
        QCOMPARE(QSet<QString>(captions.begin(), captions.end()), QSet<QString>({"a", "b.b"}));
        VerifyRowsMatchItems();
        // Newly added rows end up selected, and the earlier selection is dropped: after the second
        // round below only row 2 is.
        QCOMPARE(SelectedRows(), QList<int>({0, 1}));
        QVERIFY(FForm->windowTitle().endsWith(" *"));

        // The same picture again is a second row and a second item.
        AnswerModal("QFileDialog", [&](QWidget* w) { AcceptFileDialog(w, Path("pics"), {"a.jpg"}); });
        FForm->Act_AddFiles->trigger();
        QCOMPARE(FForm->lsv1->rowCount(), 3);
        QCOMPARE(FManager->MediaList()->Items(2)->FileName(), Path("pics/a.jpg"));
        QCOMPARE(SelectedRows(), QList<int>({2}));
        VerifyRowsMatchItems();
    }

    // The chooser offers every type the player shows (the list the player's
    // folder scan reads), in one filter.
    // A new row's caption is the title the picture carries, else its file
    // name without the extension; through Add Files and Add Folder alike.
    void addedPicturesTakeTheirTitles_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("Add Files") << false;
        QTest::newRow("Add Folder") << true;
    }
    void addedPicturesTakeTheirTitles()
    {
        QFETCH(bool, folder);
        const QMap<QString, QString> expected = TitledFolder("titled");
        // For the folder the dialog stands in the parent and picks "titled"; for files it stands
        // inside "titled" and picks every name. Both ways lead to the same rows, so all checks
        // below are shared.
        if (folder)
            AnswerModal("QFileDialog", [&](QWidget* w) { AcceptFileDialog(w, Path(""), {Path("titled")}); });
        else
            AnswerModal("QFileDialog", [&](QWidget* w) { AcceptFileDialog(w, Path("titled"), expected.keys()); });
        (folder ? FForm->Act_AddFolder : FForm->Act_AddFiles)->trigger();
        QCOMPARE(FForm->lsv1->rowCount(), expected.size());
        // The rows come with the file names; the titles are read off the
        // window's thread and fill in.
        for (int row = 0; row < FForm->lsv1->rowCount(); ++row) {
            // The row order is not assumed: the file name in column 1 decides which caption the
            // row should get.
            const QString name = QFileInfo(FForm->lsv1->item(row, 1)->text()).fileName();
            // The comparison is retried while events are processed, which lets titles read on
            // another thread arrive. A plain QCOMPARE could still see the file name.
            QTRY_COMPARE(FForm->lsv1->item(row, 0)->text(), expected.value(name));
        }
        VerifyRowsMatchItems();
        QVERIFY(FForm->windowTitle().endsWith(" *"));

        // The title is where the caption starts: the user's edit replaces it.
        FForm->lsv1->item(0, 0)->setText("Mine");
        // The edit has to reach the document's item, not just the table cell.
        QCOMPARE(FManager->MediaList()->Items(0)->Caption(), QString("Mine"));
    }

    void addFilesOffersEveryPictureType()
    {
        QStringList filters;
        auto answered = std::make_shared<bool>(false);
        AnswerModal(
            "QFileDialog",
            [&](QWidget* w) {
                // The filters are read inside the answer because the dialog exists only while it
                // is open. Rejecting it then lets trigger() return with nothing added.
                filters = qobject_cast<QFileDialog*>(w)->nameFilters();
                RejectDialog(w);
            },
            answered);
        FForm->Act_AddFiles->trigger();
        QVERIFY(*answered);
        // The adjacent literals join into one string, so the list expected here has a single
        // entry. A new picture or film type has to be added here in its place, as the comparison
        // is exact.
        QCOMPARE(filters,
                 QStringList{"All (*.jpg *.jpeg *.png *.bmp *.gif *.webp *.tif *.tiff *.heic *.heif *.avif *.jxl "
                             "*.avi *.mpg *.mpeg *.wmv *.rm *.rmvb *.vob *.mp4 *.m4v *.mov *.mkv *.webm)"});
    }

    void addFilesCancelled()
    {
        AnswerModal("QFileDialog", RejectDialog);
        FForm->Act_AddFiles->trigger();
        QCOMPARE(FForm->lsv1->rowCount(), 0);
        // Opening the dialog alone must not mark the document as changed, or closing would ask
        // about saving nothing.
        QVERIFY(!FManager->Modified());
    }

    void addEmptyFolderAddsNothing()
    {
        QDir().mkpath(Path("empty"));
        AnswerModal("QFileDialog", [&](QWidget* w) { AcceptFileDialog(w, Path(""), {Path("empty")}); });
        FForm->Act_AddFolder->trigger();
        QCOMPARE(FForm->lsv1->rowCount(), 0);
        // Choosing a folder with nothing to add counts like cancelling: no rows and no change
        // mark.
        QVERIFY(!FManager->Modified());
    }

    // The caption editor opens from the menu entry, from F2 (which the
    // entry names) and from a double-click on the caption.
    void editCaptionInPlace_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("modified");
        // Confirming the editor with the old text is no change. The "B" row shows that the
        // comparison behind this respects letter case: "b" to "B" does modify the document.
        QTest::newRow("same text") << "menu" << "b" << false;
        QTest::newRow("new text") << "menu" << "beach" << true;
        QTest::newRow("letter case only") << "menu" << "B" << true;
        QTest::newRow("F2") << "F2" << "beach" << true;
        QTest::newRow("double-click") << "double-click" << "beach" << true;
    }
    void editCaptionInPlace()
    {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(bool, modified);
        OpenDocument({"a", "b", "c"});
        QCOMPARE(FForm->Act_ModifyItem->shortcut(), QKeySequence(Qt::Key_F2));
        FForm->lsv1->selectRow(1);
        // The rectangle is in viewport coordinates, which is why the mouse position below is
        // mapped from the viewport and not from the table, whose header would shift it.
        const QRect cell = FForm->lsv1->visualRect(FForm->lsv1->model()->index(1, 0));
        if (how == "F2") {
            FForm->lsv1->setFocus();
            QTest::keyClick(FForm->lsv1, Qt::Key_F2);
        } else if (how == "double-click") {
            // The real mouse, through the X server.
            FForm->lsv1->clearSelection();
            FForm->raise();
            FForm->activateWindow();
            const QPoint at = FForm->lsv1->viewport()->mapToGlobal(cell.center());
            // Two clicks 80 ms apart form a double-click. execute() gives the program's exit code,
            // or a negative number when it cannot be started, so a machine without xdotool fails
            // here and not later at the missing editor.
            QCOMPARE(QProcess::execute("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()),
                                                   "click", "--repeat", "2", "--delay", "80", "1"}),
                     0);
        } else {
            FForm->Act_ModifyItem->trigger();
        }
        QLineEdit* editor = nullptr;
        // The editor is a child of the viewport and comes into being only when editing starts.
        // Real mouse events arrive some time after xdotool ends, hence the retry.
        QTRY_VERIFY((editor = FForm->lsv1->viewport()->findChild<QLineEdit*>()) && editor->isVisible());
        QCOMPARE(editor->text(), QString("b"));
        if (how == "double-click") {
            // The mouse made the window active: the keys go the same way.
            QTRY_VERIFY(editor->hasFocus());
            // Keys sent through the X server go to whichever window has the focus, so they are
            // sent only once the editor has it. Ctrl+A makes the typed text replace the "b".
            QCOMPARE(QProcess::execute("xdotool", {"key", "ctrl+a", "type", typed}), 0);
            QTRY_COMPARE(editor->text(), typed);
            QCOMPARE(QProcess::execute("xdotool", {"key", "Return"}), 0);
        } else {
            editor->selectAll();
            QTest::keyClicks(editor, typed);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        // The document's item is checked, not the cell, so the row passes only when the edit was
        // committed and passed on to the manager.
        QTRY_COMPARE(FManager->MediaList()->Items(1)->Caption(), typed);
        QCOMPARE(FManager->Modified(), modified);
        QCOMPARE(FForm->windowTitle().endsWith(" *"), modified);
        QCOMPARE(FManager->MediaList()->Items(0)->Caption(), QString("a"));
        VerifyRowsMatchItems();
    }

    void modifyItemWithoutSelectionEditsNothing()
    {
        OpenDocument({"a"});
        FForm->lsv1->clearSelection();
        FForm->Act_ModifyItem->trigger();
        // Gives an editor that would open through a posted event the chance to appear before its
        // absence is checked.
        QApplication::processEvents();
        // Either no editor at all or a hidden one is accepted.
        const QLineEdit* editor = FForm->lsv1->viewport()->findChild<QLineEdit*>();
        QVERIFY(!editor || !editor->isVisible());
    }

    void removeRows_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("none selected") << QList<int>() << QStringList({"a", "b", "c", "d"});
        QTest::newRow("first and third") << QList<int>({0, 2}) << QStringList({"b", "d"});
        QTest::newRow("last") << QList<int>({3}) << QStringList({"a", "b", "c"});
        QTest::newRow("all") << QList<int>({0, 1, 2, 3}) << QStringList();
    }
    void removeRows()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, left);
        OpenDocument({"a", "b", "c", "d"});
        const QString title = FForm->windowTitle();
        FForm->lsv1->clearSelection();
        // Select without Clear adds each row to the selection; selecting them in the usual way
        // could leave just the last one.
        for (int row : selected)
            FForm->lsv1->selectionModel()->select(FForm->lsv1->model()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        FForm->Act_RemoveItems->trigger();
        // "first and third" catches shifting indexes: if row 0 went first and row 2 were then
        // removed from b, c, d, the result would be b, c and not b, d.
        QCOMPARE(RowCaptions(), left);
        VerifyRowsMatchItems();
        // Removing rows leaves the change mark unset and the title as it was; the close below
        // relies on that.
        QVERIFY(!FManager->Modified());
        QCOMPARE(FForm->windowTitle(), title);

        // Unmodified, so closing asks nothing.
        auto prompted = std::make_shared<bool>(false);
        // Cancel is the telling answer: if the prompt did appear, the window would stay open and
        // close() would return false. The short wait of 500 ms is enough because no prompt is
        // expected.
        AnswerModal("QMessageBox", [](QWidget* w) { ClickMessageBox(w, QMessageBox::Cancel); }, prompted, 500);
        QVERIFY(FForm->close());
        QVERIFY(!*prompted);
    }

    void recentFilesMenu_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("three") << 3;
        QTest::newRow("six keeps five") << 6;
    }
    void recentFilesMenu()
    {
        QFETCH(int, count);
        // Paths are prepended because the menu lists the newest first.
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            // The second path is a long Windows one, to have something to shorten. It appears with
            // three files and, at the last place, with six.
            const QString path = i == 1 ? "C:\\Documents and Settings\\user\\My Documents\\pictures\\show.kmf"
                                        : Path(QString("docs/file%1.kmf").arg(i));
            paths.prepend(path);
            FManager->RecentFiles()->Add(path);
        }
        const QStringList texts = VisibleTexts(FForm->mnuRecentFiles);
        if (count == 0) {
            QCOMPARE(texts, QStringList({"<EMPTY>"}));
            return;
        }
        QStringList expected;
        // With six files, numbered 0 to 5, the entries for 5, 4, 3, 2 and 1 remain and file0.kmf,
        // the oldest, drops out.
        for (const QString& path : paths.mid(0, 5))
            expected << ShortenPath(path);
        QCOMPARE(texts, expected);
        if (count == 3)
            QVERIFY(texts.contains("C:\\Documents and Settings\\user\\My Documents\\...\\show.kmf"));
        // Action 0 is the "<EMPTY>" placeholder, shown only while the list is empty. Paths fill
        // the actions from 1 on.
        QVERIFY(!FForm->Act_RecentFile[0]->isVisible());
    }

    void recentFileOpensThroughTheMenu()
    {
        OpenDocument({"x", "y"});
        QVERIFY(FForm->windowTitle().startsWith("Kelvora - 0.03 - "));
        // The title ends with the file name and no " *", so a document just opened counts as
        // unmodified.
        QVERIFY(FForm->windowTitle().endsWith("show.kmf"));
        QCOMPARE(RowCaptions(), QStringList({"x", "y"}));
        VerifyRowsMatchItems();
    }

    void languageMenuListsAtMostFive()
    {
        QMap<QString, QString> names;
        for (const char* extension : {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF"}) {
            const QString ext = QString::fromLatin1(extension);
            names[ext] = "Language " + ext;
            WriteLanguage(ext, "[General]\r\nLanguage=Language " + ext.toLatin1() + "\r\n");
        }
        // A file without a [General] section is not offered as a language, so NOG gets no entry in
        // names. NOL has the section but no Language key and is listed as "<Unknown Language>".
        WriteLanguage("NOG", "[TMainForm]\r\nself.Caption=Without general\r\n");
        WriteLanguage("NOL", "[General]\r\nCharset=0\r\n");
        names["NOL"] = "<Unknown Language>";
        TtlmIniFilter filter;
        // Lower case on purpose: "ccc" has to find the file with the extension CCC.
        filter.SetUserLanguageAbbreviation("ccc");
        filter.SetLanguagePath(LangPath());
        filter.SetActive(true);
        FForm->SetLanguageFilter(&filter);

        const QStringList listed = ListingOrder(names);
        // Six named languages and NOL make seven, two more than the menu has room for.
        QCOMPARE(listed.size(), 7);
        QCOMPARE(VisibleTexts(FForm->mnuLanguage), listed.mid(0, 5));
        // The file system may list CCC sixth or seventh. It then has no menu entry, and the
        // comparison rightly expects all five to be unchecked.
        for (int k = 0; k < 5; ++k)
            QCOMPARE(FForm->Act_Language[k]->isChecked(), listed[k] == "Language CCC");

        // A language that names none of the window's texts leaves them as they are.
        FForm->Act_Language[0]->trigger();
        QCOMPARE(filter.ActiveIndex(), 0);
        QVERIFY(FForm->Act_Language[0]->isChecked());
        QCOMPARE(FForm->mnuFile->title(), QString("&File"));
        QCOMPARE(FForm->mnuLanguage->title(), QString("&Language"));
        QCOMPARE(FForm->Act_NewFile->text(), QString("&New File"));
        QCOMPARE(FForm->windowTitle(), QString("Kelvora - 0.03 - New Media"));
    }

    void switchingLanguageTranslatesOpenWindows()
    {
        CopyShippedLanguages();
        TtlmIniFilter filter;
        // An empty abbreviation matches none of the files, so the filter starts without an active
        // language, which the -1 below confirms.
        filter.SetUserLanguageAbbreviation(QString());
        filter.SetLanguagePath(LangPath());
        filter.SetActive(true);
        FForm->SetLanguageFilter(&filter);
        QCOMPARE(filter.ActiveIndex(), -1);
        QCOMPARE(VisibleTexts(FForm->mnuLanguage).size(), 3);
        // No language is active: the built-in texts are English, and the
        // menu marks the English file as the language in use.
        const int english = filter.LanguageFiles().indexOf(LangPath() + TtlmIniFilter::ExecutableBaseName() + ".ENU");
        QVERIFY(english >= 0);
        for (int k = 0; k < 5; ++k)
            QCOMPARE(FForm->Act_Language[k]->isChecked(), k == english);

        // Shown before the first switch and kept open through all of them, so its texts must be
        // changed in place.
        TMessageForm box(FForm);
        box.show();
        QCOMPARE(box.btnClose->text(), QString("&Close"));

        const QStringList files = filter.LanguageFiles();
        // The order goes from one translation straight to another and ends in English, so a text
        // left over from the language before shows up.
        for (const char* ext : {"DEU", "CHS", "ENU"}) {
            const QString extension = QString::fromLatin1(ext);
            const QString file = LangPath() + TtlmIniFilter::ExecutableBaseName() + "." + extension;
            const int index = files.indexOf(file);
            QVERIFY(index >= 0);
            FForm->Act_Language[index]->trigger();
            QCOMPARE(filter.ActiveIndex(), index);
            QVERIFY(FForm->Act_Language[index]->isChecked());

            // Every text the file names for the main window is shown.
            const QString section = "TMainForm";
            // Language actions carry the languages' own names and recent-file actions carry paths,
            // so neither has a caption in the file. Act_RecentFile0 is the exception: its
            // placeholder text is translated.
            for (QAction* action : FForm->findChildren<QAction*>()) {
                const QString name = action->objectName();
                if (!name.startsWith("Act_") || name.startsWith("Act_Language") ||
                    (name.startsWith("Act_RecentFile") && name != "Act_RecentFile0"))
                    continue;
                const QString value = KeyValue(file, section, name + ".Caption");
                // An action without a key in the file would give an empty value; the message then
                // names the language and the action that lack it.
                QVERIFY2(!value.isEmpty(), qPrintable(extension + " lacks " + name));
                QCOMPARE(action->text(), value);
            }
            QCOMPARE(FForm->mnuFile->title(), KeyValue(file, section, "Menu_1"));
            QCOMPARE(FForm->mnuRecentFiles->title(), KeyValue(file, section, "Menu_2"));
            QCOMPARE(FForm->mnuControl->title(), KeyValue(file, section, "Menu_3"));
            QCOMPARE(FForm->mnuHelp->title(), KeyValue(file, section, "Menu_4"));
            QCOMPARE(FForm->mnuLanguage->title(), KeyValue(file, section, "Menu_0"));
            QCOMPARE(FForm->pnlInfo->text(), KeyValue(file, section, "pnlInfo.Caption"));
            // Only the first part of the title is translated; the version and the document's name
            // are joined to it unchanged.
            QCOMPARE(FForm->windowTitle(),
                     KeyValue(file, section, "self.Caption") + " - 0.03 - " + FManager->FileName());
            QCOMPARE(ApplicationTitle(), KeyValue(file, section, "self.Caption"));
            // The other open window follows.
            QCOMPARE(box.windowTitle(), KeyValue(file, "TMessageForm", "self.Caption"));
            QCOMPARE(box.btnClose->text(), KeyValue(file, "TMessageForm", "btnClose.Caption"));
            QCOMPARE(box.btnOk->text(), KeyValue(file, "TMessageForm", "btnOk.Caption"));
            QCOMPARE(box.btnCancel->text(), KeyValue(file, "TMessageForm", "btnCancel.Caption"));
            // The document's own name is not a text of the language.
            QCOMPARE(FManager->FileName(), QString("New Media"));
        }
        // Filled recent entries keep their paths through a switch.
        FManager->RecentFiles()->Add(Path("docs/kept.kmf"));
        FForm->Act_Language[0]->trigger();
        // The first path goes into action 1, as action 0 is the placeholder. A switch that rewrote
        // all captions would lose this path.
        QCOMPARE(FForm->Act_RecentFile[1]->text(), ShortenPath(Path("docs/kept.kmf")));
    }

    // Every tool button shows its action's whole caption, dots included and
    // without the access-key mark, in the built-in texts and in every
    // shipped language, inside the window at its default size.
    void toolBarShowsWholeCaptions_data()
    {
        QTest::addColumn<QString>("language"); // extension of a shipped file, "" for the built-in texts
        QTest::newRow("built-in") << "";
        QTest::newRow("English") << "ENU";
        QTest::newRow("German") << "DEU";
        QTest::newRow("Chinese") << "CHS";
    }
    void toolBarShowsWholeCaptions()
    {
        QFETCH(QString, language);
        TtlmIniFilter filter;
        if (!language.isEmpty()) {
            CopyShippedLanguages();
            filter.SetUserLanguageAbbreviation(QString());
            filter.SetLanguagePath(LangPath());
            filter.SetActive(true);
            FForm->SetLanguageFilter(&filter);
            const int index = filter.LanguageFiles().indexOf(LangPath() + TtlmIniFilter::ExecutableBaseName() + "." + language);
            QVERIFY(index >= 0);
            FForm->Act_Language[index]->trigger();
        } else {
            // The action's text is "&Add Files..."; the button shows it without the mark.
            QCOMPARE(FForm->btn1->text(), QString("Add Files..."));
            QCOMPARE(FForm->btn3->text(), QString("Remove Items"));
            QCOMPARE(FForm->SpeedButton1->text(), QString("Export Package..."));
        }
        // What a button does not show of its caption, or "" when all is shown;
        // a longer caption may widen the window once the layouts settled.
        const auto cut = [this]() {
            // Reports the first button with a fault, as a text that says which one and why. An
            // empty string means that all five are in order.
            for (QToolButton* button : {FForm->btn1, FForm->btn2, FForm->btn3, FForm->btn4, FForm->SpeedButton1}) {
                QString caption = button->defaultAction()->text();
                // Drops each mark and keeps the character after it: "A&dd Folder..." becomes "Add
                // Folder...", and a doubled "&&" becomes a single "&".
                caption.replace(QRegularExpression("&(.)"), "\\1");
                const QString shown = button->objectName() + ": " + button->text();
                if (button->text() != caption)
                    return shown + " instead of " + caption;
                // The size hint alone is not trusted: the caption's own width plus the icon's must
                // also be smaller than the button. A caption of 90 pixels with an icon of 16 needs
                // a button of at least 107.
                if (button->width() < button->sizeHint().width()
                    || button->fontMetrics().horizontalAdvance(caption) + button->iconSize().width() >= button->width())
                    return shown + " cut at " + QString::number(button->width());
                // The button's right edge is mapped into window coordinates, so a button of full
                // width that is pushed past the window's edge is found as well.
                if (button->mapTo(FForm, QPoint(button->width(), 0)).x() > FForm->width())
                    return shown + " beyond the window";
            }
            return QString();
        };
        // cut() is evaluated again on each retry, for up to ten seconds, while the layouts settle.
        // If it still fails, the output carries the text of the last complaint.
        QTRY_COMPARE_WITH_TIMEOUT(cut(), QString(), 10000);
        // Only the English captions must fit the default width. For the other languages the window
        // may have grown.
        if (language.isEmpty() || language == "ENU")
            QCOMPARE(FForm->width(), 680);
    }

    void closeQuery_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer"); // QMessageBox button, 0: no prompt expected
        QTest::addColumn<bool>("saveAs"); // the Save As dialog is answered with a name
        QTest::addColumn<bool>("closed");
        QTest::newRow("unmodified") << false << 0 << false << true;
        QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("no") << true << int(QMessageBox::No) << false << true;
        QTest::newRow("yes, saved") << true << int(QMessageBox::Yes) << true << true;
        QTest::newRow("yes, save cancelled") << true << int(QMessageBox::Yes) << false << false;
    }
    void closeQuery()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, saveAs);
        QFETCH(bool, closed);
        if (modified) {
            Touch(Path("pics/a.jpg"));
            // Files are added directly, without the dialog, since only the change mark matters
            // here.
            FForm->AddMediaFiles({Path("pics/a.jpg")});
        }
        auto prompted = std::make_shared<bool>(false);
        // The box is awaited for up to 20 seconds when the row expects one, but for only 500 ms
        // when it does not.
        AnswerModal("QMessageBox", [answer](QWidget* w) { ClickMessageBox(w, QMessageBox::StandardButton(answer)); },
                    prompted, answer ? 20000 : 500);
        // The Save As dialog opens within the same Act_Exit trigger as the prompt, so its answer
        // must be armed beforehand as well. Rejecting it has to stop the close, just as Cancel in
        // the prompt does.
        if (answer == QMessageBox::Yes) {
            QDir().mkpath(Path("docs"));
            if (saveAs)
                AnswerModal("QFileDialog", [&](QWidget* w) { AcceptFileDialog(w, Path("docs"), {"saved.kmf"}); });
            else
                AnswerModal("QFileDialog", RejectDialog);
        }
        FForm->Act_Exit->trigger();
        QCOMPARE(*prompted, answer != 0);
        QCOMPARE(FForm->isVisible(), !closed);
        if (closed) {
            // Closing the window also closes the document: the name in the title is empty, not
            // "New Media", and the list is cleared on both sides.
            QCOMPARE(FForm->windowTitle(), QString("Kelvora - 0.03 - "));
            QCOMPARE(FForm->lsv1->rowCount(), 0);
            QCOMPARE(FManager->MediaList()->Count(), 0);
        } else {
            QCOMPARE(FForm->lsv1->rowCount(), 1);
            QVERIFY(FManager->Modified());
        }
        QCOMPARE(QFile::exists(Path("docs/saved.kmf")), saveAs);
        // Existence alone would accept an empty file. The first item's section must hold the
        // caption "a", taken from a.jpg.
        if (saveAs)
            QCOMPARE(KeyValue(Path("docs/saved.kmf"), "Info_0", "Caption"), QString("a"));
    }

    void errorDuringTheCloseQueryKeepsTheWindow()
    {
        // The save prompt cannot be shown: the changes must not go unasked.
        class TFailingPrompt : public TScriptedDialogs
        {
        public:
            TAnswer AskYesNoCancel(const QString&, const QString&) override
            {
                // Throwing takes the place of an answer, so the close query ends with neither yes,
                // no nor cancel.
                throw Exception("The question cannot be asked.");
            }
        } prompt;
        Touch(Path("pics/a.jpg"));
        FForm->AddMediaFiles({Path("pics/a.jpg")});
        QString shown;
        AnswerModal("TMessageForm", [&](QWidget* w) {
            auto* box = static_cast<TMessageForm*>(w);
            // The text is copied while the box is open and compared after trigger() has returned.
            // Clicking btnClose is what lets it return.
            shown = box->lbl1->text();
            box->btnClose->click();
        });
        FForm->Act_Exit->trigger();
        QCOMPARE(shown, QString("The question cannot be asked."));
        // An error counts as "do not close": the window, its row, the item and the change mark
        // must all still be there.
        QVERIFY(FForm->isVisible());
        QCOMPARE(FForm->lsv1->rowCount(), 1);
        QCOMPARE(FManager->MediaList()->Count(), 1);
        QVERIFY(FManager->Modified());
    }

    void commandErrorsReachTheErrorBox()
    {
        // A composer folder without a player: the preview raises the system's
        // description of the missing file.
        SetComposerFolder(Path("no-player"));
        QString shown;
        AnswerModal("TMessageForm", [&](QWidget* w) {
            auto* box = static_cast<TMessageForm*>(w);
            shown = box->lbl1->text();
            QVERIFY(box->imgError->isVisible());
            box->btnClose->click();
        });
        FForm->Act_Preview->trigger();
        // The system's own text for ENOENT is used because its wording depends on the platform and
        // its language.
        QCOMPARE(shown, qt_error_string(ENOENT));
        // The window goes on.
        QVERIFY(FForm->isVisible());
        // x.jpg does not exist on disk, yet its row is added; the list accepts the path as given.
        FForm->AddMediaFiles({Path("x.jpg")});
        QCOMPARE(FForm->lsv1->rowCount(), 1);
    }

    void helpAndAboutShowNothing()
    {
        // The count of top-level windows catches a window that is not modal, while the armed
        // answer catches a modal one.
        const int windows = QApplication::topLevelWidgets().size();
        // A modal window would block the trigger until this answer closes it.
        auto shown = std::make_shared<bool>(false);
        AnswerModal("QDialog", RejectDialog, shown, 2000);
        FForm->Act_Help->trigger();
        FForm->Act_About->trigger();
        // A window opened through a posted event would appear only now, so the checks wait for
        // this.
        QApplication::processEvents();
        QVERIFY(!*shown);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    void activationRequestBringsTheWindowBack()
    {
        // The channel is set just for the construction of the second window and cleared straight
        // after, so windows created by later tests do not use it.
        SingleInstanceChannel = Path("activation.socket");
        QDir().mkpath(Path("other"));
        // A manager with a folder and ini file of its own keeps the second window away from the
        // fixture's document. It is declared before the window and therefore outlives it.
        TMediaFileManager otherManager(Path("other/"), Path("other/composer.ini"));
        TMainForm second(&otherManager);
        SingleInstanceChannel.clear();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        second.setWindowState(Qt::WindowMinimized);
        QVERIFY(second.isMinimized());

        QLocalSocket socket;
        socket.connectToServer(Path("activation.socket"));
        QVERIFY(socket.waitForConnected(10000));
        // The window asked is in this same process, so the wait has to keep the event loop
        // running. A closed connection ends the wait too, as the other side may hang up right
        // after its reply; bytes already received can still be read.
        QTRY_VERIFY_WITH_TIMEOUT(socket.bytesAvailable() > 0 || socket.state() != QLocalSocket::ConnectedState, 10000);
        QCOMPARE(socket.readAll(), QByteArray("1"));
        // The window system restores a window in its own time, hence the retry.
        QTRY_VERIFY(!second.isMinimized());
    }
};

QTEST_MAIN(TestMainForm)
#include "test_mainform.moc"
