// Every form of the composer shown in each language it ships (and its
// built-in texts), filled as a user meets it, with no text cut off: each
// label, check box, radio button, push button and group box is at least as
// large as its text needs (a wrapped label as tall as its lines), lies
// inside its parent and its window, and the window fits on the screen.
// CTest runs this program at 100 %, at 150 % of the toolkit's scaling
// (QT_SCALE_FACTOR) and at 150 % font resolution (QT_FONT_DPI=144, the
// Windows way of 150 %).

#include "mainformfixture.h"

#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "MediaFileMgrPackage.h"
#include "MessageFrm.h"
#include "PackageExportFrm.h"
#include "PicturePreviewPane.h"
#include "ProgressFrm.h"
#include "TLMIniFilter.h"
#include "keltestpictures.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QWindow>
#include <QtTest>

namespace {

// Why widget's text is cut off, or empty when it is not.
QString CutOff(const QWidget* widget)
{
    const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                        : widget->objectName();
    const auto says = [&](const QString& text, const QSize& needs) {
        return QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
            .arg(name, text.left(60))
            .arg(needs.width())
            .arg(needs.height())
            .arg(widget->width())
            .arg(widget->height());
    };
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty() || label->pixmap())
            return QString();
        if (label->wordWrap()) {
            // As wide as its longest word, as tall as its lines at its width.
            const QSize needs(label->minimumSizeHint().width(), label->heightForWidth(label->width()));
            if (needs.width() > label->width() || needs.height() > label->height())
                return says(label->text(), needs);
            return QString();
        }
        const QSize needs = label->sizeHint();
        return needs.width() > label->width() || needs.height() > label->height() ? says(label->text(), needs)
                                                                                    : QString();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (button->text().isEmpty())
            return QString();
        const QSize needs = button->sizeHint();
        return needs.width() > button->width() || needs.height() > button->height() ? says(button->text(), needs)
                                                                                      : QString();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
        const QSize needs = box->minimumSizeHint();
        return needs.width() > box->width() ? says(box->title(), needs) : QString();
    }
    return QString();
}

// Every text of window that is cut off, clipped by its parent or its
// window, and the window itself when it does not fit on its screen. With
// KEL_FORM_SHOTS naming a folder, the window's picture is kept there too,
// for a person to look at.
QStringList CutTexts(QWidget* window)
{
    const QString shots = qEnvironmentVariable("KEL_FORM_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        window->grab().save(shots + "/" + name + "_" + window->objectName() + ".png");
    }
    QStringList cut;
    const QRect screen = window->screen()->availableGeometry();
    if (!screen.contains(window->frameGeometry().adjusted(1, 1, -1, -1)) && !screen.contains(window->geometry()))
        cut << QStringLiteral("%1 does not fit on the screen").arg(window->objectName());
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->window() != window)
            continue;
        const bool hasText = (qobject_cast<QLabel*>(widget) && !static_cast<QLabel*>(widget)->text().isEmpty()) ||
                             (qobject_cast<QAbstractButton*>(widget) &&
                              !static_cast<QAbstractButton*>(widget)->text().isEmpty()) ||
                             qobject_cast<QGroupBox*>(widget);
        if (!hasText)
            continue;
        // Widgets inside a scrolled view (the list's cells) are the view's to show.
        if (widget->parentWidget() && widget->parentWidget()->objectName() == QLatin1String("qt_scrollarea_viewport"))
            continue;
        const QString why = CutOff(widget);
        if (!why.isEmpty())
            cut << window->objectName() + ": " + why;
        const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (!window->rect().contains(inWindow) || !widget->parentWidget()->rect().contains(widget->geometry()))
            cut << QStringLiteral("%1: %2 lies outside its parent").arg(window->objectName(), widget->objectName());
    }
    return cut;
}

} // namespace

class TestFormLayout : public QObject, protected TMainFormFixture
{
    Q_OBJECT

    TtlmIniFilter* FFilter = nullptr;

    // The shipped language of the extension active; "" for the built-in texts.
    void UseLanguage(const QString& extension)
    {
        QDir().mkpath(Path("lang"));
        for (const char* ext : {"ENU", "DEU", "CHS"})
            QFile::copy(QStringLiteral(KEL_SOURCE_DIR) + "/composer/lang/composer." + ext,
                        Path("lang/") + TtlmIniFilter::ExecutableBaseName() + "." + ext);
        FFilter = new TtlmIniFilter;
        FFilter->SetUserLanguageAbbreviation(extension);
        FFilter->SetLanguagePath(Path("lang"));
        FFilter->SetActive(true);
        if (!extension.isEmpty())
            QVERIFY(FFilter->ActiveIndex() >= 0);
    }

    void Show(QWidget* window)
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        // A scaling asked for must have taken, or this run proves nothing more than the plain one.
        const int dpi = qEnvironmentVariableIntValue("QT_FONT_DPI");
        if (dpi > 0)
            QCOMPARE(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()), dpi);
        const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
        if (!scale.isEmpty())
            QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), scale.toDouble());
        qInfo("Screen %dx%d, %.0f dpi, device pixel ratio %.2f",
              QGuiApplication::primaryScreen()->availableGeometry().width(),
              QGuiApplication::primaryScreen()->availableGeometry().height(),
              QGuiApplication::primaryScreen()->logicalDotsPerInch(),
              QGuiApplication::primaryScreen()->devicePixelRatio());
    }

    void init()
    {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Norvane", "LanguageChoice").clear();
        FDir = new QTemporaryDir();
        QVERIFY(FDir->isValid());
    }

    void cleanup()
    {
        HideProgressForm();
        DestroyWindow();
        delete FFilter;
        FFilter = nullptr;
    }

    void forms_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("form");
        for (const char* language : {"", "ENU", "DEU", "CHS"})
            for (const char* form : {"main window", "export", "message", "progress"})
                QTest::newRow(qPrintable(QString("%1 %2").arg(*language ? language : "built-in", form)))
                    << QString::fromLatin1(language) << QString::fromLatin1(form);
    }
    void forms()
    {
        QFETCH(QString, language);
        QFETCH(QString, form);
        UseLanguage(language);
        if (form == "main window") {
            QDir().mkpath(Path("data"));
            FManager = new TMediaFileManager(Path("data/"), Path("data/composer.ini"));
            FForm = new TMainForm(FManager);
            FForm->SetLanguageFilter(FFilter);
            Show(FForm);
            QVERIFY(FManager->NewFile());
            // A picture, a file that is none, a folder with both: the pane's
            // reason, the strip's report and count.
            QDir().mkpath(Path("trip/day 1"));
            QVERIFY(kelTestPictures::WriteFile(Path("trip/a.jpg"),
                                               kelTestPictures::Jpeg(kelTestPictures::Quadrants(QSize(64, 48)))));
            QVERIFY(kelTestPictures::WriteFile(Path("trip/day 1/broken picture with a long name.jpg"),
                                               QByteArray(5000, 'z')));
            QVERIFY(kelTestPictures::WriteFile(Path("trip/notes.txt"), "notes"));
            FForm->AddDroppedPaths({Path("trip")}, 0);
            QCOMPARE(FForm->lsv1->rowCount(), 2);
            FForm->lsv1->selectRow(1);
            QTRY_VERIFY(!FForm->pnlPreview->PictureLabel()->text().isEmpty());
            QApplication::processEvents();
            const QStringList cut = CutTexts(FForm);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
        } else if (form == "export") {
            TPackageExportForm dialog;
            dialog.ShowAvailablePlatforms();
            QVERIFY(!dialog.lbl5->text().isEmpty());
            Show(&dialog);
            const QStringList cut = CutTexts(&dialog);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
        } else if (form == "message") {
            TMessageForm box;
            box.SetKind(mkError);
            box.SetText("Error when copy file \"" + Path("export/package/lib/x86_64-linux-gnu/libGLU.so.1") +
                        "\".\nNo space left on device");
            Show(&box);
            const QStringList cut = CutTexts(&box);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
            box.SetKind(mkQuestion);
            box.SetText("File 'Sommerfest am See mit allen Bildern der Familie.kmf' had been modified, do you want "
                        "to save it?");
            QApplication::processEvents();
            const QStringList cutQuestion = CutTexts(&box);
            QVERIFY2(cutQuestion.isEmpty(), qPrintable(cutQuestion.join("\n")));
        } else {
            ShowProgressForm(nullptr, true);
            UpdateProgress("Copying file IMG_20230714_194205_HDR_Hafen_am_Abend_mit_Fähre_und_Möwen.jpg...", 40);
            QApplication::processEvents();
            const QStringList cut = CutTexts(ProgressForm());
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
        }
    }
};

QTEST_MAIN(TestFormLayout)
#include "test_formlayout.moc"
