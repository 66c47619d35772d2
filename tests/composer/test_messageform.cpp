// The composer's message box and folder chooser, answered through their real
// windows.

#include "modalanswer.h"

#include "ComposerError.h"
#include "CustomAppLdr.h"
#include "MessageFrm.h"
#include "TLMIniFilter.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Answers the message box and the folder chooser from inside their own event loops. A test first
// queues a function with AnswerModal and only then makes the blocking call; the function reads the
// open window, copies what it saw into the test's locals and closes it, and the comparisons follow
// once the call has returned. Queued later, the answer would find the call already blocking. The
// two layout tests build a TMessageForm directly and need no answer.
class TestMessageForm : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each data row, also after a failed one. An answer whose window did
    // not appear would otherwise stay queued and act on the window of a later test.
    void cleanup() { CancelPendingAnswers(); }

    void kinds_data()
    {
        // The kind travels as an int, so the enum needs no metatype declaration; kinds() casts it
        // back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("button"); // the one the user presses, or "Esc" / "Enter"
        QTest::addColumn<bool>("confirmed");

        QTest::newRow("information, close") << int(mkInformation) << "imgInformation" << "btnClose" << false;
        QTest::newRow("warning, close") << int(mkWarning) << "imgWarning" << "btnClose" << false;
        QTest::newRow("error, close") << int(mkError) << "imgError" << "btnClose" << false;
        QTest::newRow("error, Esc") << int(mkError) << "imgError" << "Esc" << false;
        QTest::newRow("question, OK") << int(mkQuestion) << "imgQuestion" << "btnOk" << true;
        QTest::newRow("question, Cancel") << int(mkQuestion) << "imgQuestion" << "btnCancel" << false;
        QTest::newRow("question, Esc") << int(mkQuestion) << "imgQuestion" << "Esc" << false;
        // Enter and Esc are sent to the form and not to a button, so these rows hold as long as
        // the form itself turns Enter into OK and Esc into Cancel or Close.
        QTest::newRow("question, Enter") << int(mkQuestion) << "imgQuestion" << "Enter" << true;
    }
    void kinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, picture);
        QFETCH(QString, button);
        QFETCH(bool, confirmed);

        QStringList shownPictures;
        QStringList shownButtons;
        QString text;
        QString caption;
        auto answered = std::make_shared<bool>(false);
        // Visibility has to be read in here: isVisible() is false for every child once the form is
        // closed, so the same loops after ShowMessageForm would find no picture and no button.
        AnswerModal("TMessageForm", [&](QWidget* w) {
            auto* form = static_cast<TMessageForm*>(w);
            for (QLabel* image : {form->imgInformation, form->imgQuestion, form->imgWarning, form->imgError})
                if (image->isVisible())
                    shownPictures << image->objectName();
            for (QPushButton* b : {form->btnOk, form->btnCancel, form->btnClose})
                if (b->isVisible())
                    shownButtons << b->objectName();
            text = form->lbl1->text();
            caption = form->windowTitle();
            if (button == "Esc")
                QTest::keyClick(form, Qt::Key_Escape);
            else if (button == "Enter")
                QTest::keyClick(form, Qt::Key_Return);
            else
                form->findChild<QPushButton*>(button)->click();
        }, answered);
        const bool result = ShowMessageForm("Tom & Jerry <b>not bold</b>", TMessageKind(kind));
        // Checked before the rest. Had no box been answered, the locals would still be empty, and
        // the comparisons below would point at the pictures or the text instead of at the missing
        // window.
        QVERIFY(*answered);
        QCOMPARE(result, confirmed);
        // Comparing the whole list also catches a second picture that shows at the same time, not
        // just a wrong one.
        QCOMPARE(shownPictures, QStringList({picture}));
        if (kind == mkQuestion)
            QCOMPARE(shownButtons, QStringList({"btnOk", "btnCancel"}));
        else
            QCOMPARE(shownButtons, QStringList({"btnClose"}));
        // text() gives back what was set, so this shows that the form neither escapes nor strips
        // the message. That the tags are drawn as plain characters rests on the textFormat check
        // in formLayout.
        QCOMPARE(text, QString("Tom & Jerry <b>not bold</b>"));
        QCOMPARE(caption, QString("Message..."));
    }

    void formLayout()
    {
        // The form is not shown here: its sizes, texts and font must be in place as soon as it is
        // constructed.
        TMessageForm form;
        // The classic sizes at least; larger as the text and the font need.
        QVERIFY(form.width() >= 474 && form.height() >= 189);
        QVERIFY(form.lbl1->width() >= 401 && form.lbl1->height() >= 129);
        QCOMPARE(form.lbl1->font().pointSize(), 18);
        QVERIFY(form.lbl1->wordWrap());
        QCOMPARE(form.lbl1->textFormat(), Qt::PlainText);
        // Cancel and Close may share one place because no kind shows both, as the button lists in
        // kinds() confirm.
        QCOMPARE(form.btnCancel->geometry(), form.btnClose->geometry());
        QCOMPARE(form.btnOk->text(), QString("&OK"));
        QCOMPARE(form.btnCancel->text(), QString("&Cancel"));
        QCOMPARE(form.btnClose->text(), QString("&Close"));
    }

    void textFitsTheBox_data()
    {
        // "grows" tells whether the box has to leave its classic 474 by 189 pixels. The comparison
        // works both ways: the short text must keep exactly that size.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("grows");
        QTest::newRow("short") << QStringLiteral("Error when copy file image_2.jpg.\nNo space left on device") << false;
        // The quoted path holds no space, so textFitsTheBox treats it as a single word and
        // requires a label at least that wide.
        QTest::newRow("a long path") << QStringLiteral("Error when create folder \"/media/usb-stick/"
                                                       "presentations-for-the-entrance-hall/2024-summer/\".\n"
                                                       "Permission denied")
                                     << true;
        // Short words but seven lines: here the height has to grow, not the width.
        QTest::newRow("many lines") << QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven") << true;
    }

    // A message that does not fit the box as it is makes the box larger, so
    // that the reason beneath it is never cut off; buttons move below it.
    void textFitsTheBox()
    {
        QFETCH(QString, text);
        QFETCH(bool, grows);
        TMessageForm form;
        form.SetKind(mkInformation);
        form.SetAction(QStringLiteral("&Open Folder"));
        form.SetText(text);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.size() != QSize(474, 189), grows);
        // Word wrap cannot help a word wider than the label, so the widths are measured word by
        // word with the label's own font.
        const QFontMetrics metrics(form.lbl1->font());
        for (const QString& line : text.split(QLatin1Char('\n')))
            for (const QString& word : line.split(QLatin1Char(' ')))
                QVERIFY2(metrics.horizontalAdvance(word) <= form.lbl1->width(), qPrintable(word));
        // heightForWidth gives the height of the wrapped text at the width the label really got; a
        // larger value than the label's height would mean cut lines.
        QVERIFY(form.lbl1->heightForWidth(form.lbl1->width()) <= form.lbl1->height());
        const QRect label = form.lbl1->geometry();
        // Buttons may sit in a child widget of the form: compare in the form's pixels.
        const auto inForm = [&form](const QWidget* button) {
            return QRect(button->mapTo(&form, QPoint(0, 0)), button->size());
        };
        for (QPushButton* button : {form.btnAction, form.btnClose}) {
            QVERIFY(button->isVisible());
            QVERIFY(form.rect().contains(inForm(button)));
            QVERIFY(inForm(button).top() > label.bottom());
        }
        QVERIFY(!inForm(form.btnAction).intersects(inForm(form.btnClose)));
        // The picture of the whole box shows the text's last line: the
        // label's bottom rows hold ink when the text reaches them.
        const QImage shot = form.grab().toImage();
        bool ink = false;
        // The reference colour comes from a point four pixels below the label, which must be bare
        // background for the comparison to mean anything.
        const QColor background = shot.pixelColor(label.left() + 2, label.bottom() + 4);
        // The text's own height (the label may be kept taller than its text).
        const int textHeight =
            metrics.boundingRect(QRect(0, 0, label.width(), 100000), Qt::TextWordWrap, text).height();
        // This takes the text to start at the label's top. With a text 203 pixels high and a font
        // height of 29, the scan covers the rows from 174 to 202 below that top.
        const int lastLine = label.top() + textHeight - metrics.height();
        for (int y = lastLine; y < label.top() + textHeight && !ink; ++y)
            for (int x = label.left(); x < label.right() && !ink; ++x)
                ink = shot.pixelColor(x, y) != background;
        QVERIFY(ink);
    }

    // A second message while one is open is dropped, also an error that
    // reaches the application-wide handler.
    void boxesNeverNest()
    {
        int nestedResults = 0;
        bool nestedShown = false;
        // Runs while the first box is open, so both calls in here are attempts to open a box on
        // top of it. No answer is queued for a second box; one that did open would have nobody to
        // close it.
        AnswerModal("TMessageForm", [&](QWidget* w) {
            auto* first = static_cast<TMessageForm*>(w);
            // A dropped question has to count as not confirmed. A 1 would mean that the caller was
            // told yes without the user having seen the question.
            nestedResults += ShowMessageForm("second", mkQuestion) ? 1 : 0;
            HandleApplicationException(nullptr, Exception("third"));
            nestedShown = QApplication::activeModalWidget() != first;
            first->btnOk->click();
        });
        QVERIFY(ShowMessageForm("first", mkQuestion));
        QCOMPARE(nestedResults, 0);
        QVERIFY(!nestedShown);

        // Once closed, the next one shows again.
        auto answered = std::make_shared<bool>(false);
        AnswerModal("TMessageForm", [](QWidget* w) { static_cast<TMessageForm*>(w)->btnClose->click(); }, answered);
        ShowMessageForm("again", mkInformation);
        QVERIFY(*answered);
    }

    void translatedWhenALanguageIsActive()
    {
        QTemporaryDir dir;
        QFile f(dir.path() + "/" + TtlmIniFilter::ExecutableBaseName() + ".DEU");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A hex escape takes in every hex digit that follows, so the literal is split before "en";
        // unsplit, the "e" would become part of the escape.
        f.write("[General]\r\nLanguage=Deutsch\r\n[TMessageForm]\r\nself.Caption=Meldung...\r\n"
                "btnClose.Caption=&Schlie\xC3\x9f" "en\r\n");
        f.close();
        // A language choice left in the user's settings by an earlier run must not decide this
        // test, so that store is emptied before the filter is built.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Norvane", "LanguageChoice").clear();
        TtlmIniFilter filter;
        filter.SetUserLanguageAbbreviation("DEU");
        filter.SetLanguagePath(dir.path());
        // Switched on last, when the abbreviation and the folder that lead to the language file
        // are both known.
        filter.SetActive(true);
        QString caption, close, ok;
        AnswerModal("TMessageForm", [&](QWidget* w) {
            auto* form = static_cast<TMessageForm*>(w);
            caption = form->windowTitle();
            close = form->btnClose->text();
            ok = form->btnOk->text();
            form->btnClose->click();
        });
        ShowMessageForm("Fehler", mkError);
        QCOMPARE(caption, QString("Meldung..."));
        QCOMPARE(close, QString::fromUtf8("&Schlie\xC3\x9f" "en"));
        // The language file has no entry for this button, so it keeps its built-in text.
        QCOMPARE(ok, QString("&OK"));
    }

    void browseForFolder_data()
    {
        QTest::addColumn<QString>("given");   // relative to the sandbox, "" for none
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("startsIn"); // where the dialog opens
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("result");   // folder afterwards

        QTest::newRow("existing preselected, OK") << "pics" << "" << "pics" << true << "pics";
        // A folder that does not exist is cleared before the dialog opens: the dialog starts in
        // the root, and the result is empty although the user cancelled.
        QTest::newRow("missing cleared, root given") << "gone" << "base" << "base" << false << "";
        QTest::newRow("existing kept on cancel") << "pics" << "" << "pics" << false << "pics";
        QTest::newRow("none, root given, OK") << "" << "base" << "base" << true << "base";
    }
    void browseForFolder()
    {
        QFETCH(QString, given);
        QFETCH(QString, root);
        QFETCH(QString, startsIn);
        QFETCH(bool, accept);
        QFETCH(QString, result);
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + "/pics");
        QDir().mkpath(dir.path() + "/base");
        // An empty name stays empty instead of becoming the sandbox folder itself, so that "none
        // given" really reaches BrowseForFolder.
        auto abs = [&](const QString& name) { return name.isEmpty() ? QString() : dir.path() + "/" + name; };

        QString folder = abs(given);
        QString title;
        QString opened;
        AnswerModal("QFileDialog", [&](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            title = dialog->windowTitle();
            opened = QDir(dialog->directory()).absolutePath();
            if (accept)
                AcceptFileDialog(w, opened, {opened});
            else
                dialog->reject();
        });
        // "folder" goes in as the preselection and comes out as the result, so its value after the
        // call is what the last comparison looks at.
        const bool chosen = BrowseForFolder("Choose", abs(root), folder);
        QCOMPARE(chosen, accept);
        QCOMPARE(title, QString("Choose"));
        QCOMPARE(opened, abs(startsIn));
        // The folder may come back with the platform's separators; both sides are compared with
        // slashes.
        QCOMPARE(QDir::fromNativeSeparators(folder), abs(result));
    }
};

// The class with Q_OBJECT lives in this source file, so the moc output has to be included here,
// after the class it belongs to.
QTEST_MAIN(TestMessageForm)
#include "test_messageform.moc"
