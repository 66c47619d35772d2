// The language layer: which files are listed, which language starts active,
// lookups, switching and how a window is translated.

#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "ProfileIni.h"
#include "QtTranslations.h"
#include "TLMController.h"
#include "TLMIniFilter.h"
#include "TLMObject.h"
#include "TextEncoding.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTextCodec>
#include <QTemporaryDir>
#include <QtTest>

// A window of the shape the composer's windows have: named parts, a
// controller created last.
class TSampleForm : public QWidget
{
    Q_OBJECT
public:
    // The order of the steps counts. The parts get their names and texts first, the controller is
    // made over them, the spy listens to the controller, and only then does FormCreated() run.
    TSampleForm()
    {
        setObjectName("SampleForm");
        setWindowTitle("Sample");
        btnGo = new QPushButton("&Go", this);
        // The language texts name a part by this name, as in btnGo.Caption=&Los, so member, object
        // name and key must stay the same word.
        btnGo->setObjectName("btnGo");
        btnGo->setToolTip("Go now");
        lblInfo = new QLabel("Info", this);
        lblInfo->setObjectName("lblInfo");
        cbxKind = new QComboBox(this);
        cbxKind->setObjectName("cbxKind");
        cbxKind->addItems({"One", "Two", "Three"});
        // A font unlike the one in the German test file. The switch test expects exactly this
        // family and size back once a language names no usable font.
        QFont font("DejaVu Sans", 9);
        setFont(font);
        tlmController1 = new TtlmController(this);
        // The spy must be in place before FormCreated(): a translation made there already sends
        // the signal, and the tests count it. With a language active a new window therefore starts
        // at 1, without one at 0.
        spy = new QSignalSpy(tlmController1, &TtlmController::OnAfterLanguageChange);
        tlmController1->FormCreated();
    }
    // The spy has no parent, so it is deleted by hand. The parts and the controller are children
    // of the window and go with it afterwards.
    ~TSampleForm() override { delete spy; }

    QPushButton* btnGo;
    QLabel* lblInfo;
    QComboBox* cbxKind;
    TtlmController* tlmController1;
    QSignalSpy* spy;
};

// What a menu paints for one of its entries: its text and, after a tab, the
// shortcut as the menu names it.
class TMenuProbe : public QMenu
{
public:
    // Nothing is painted. The menu fills in the style option it would hand to the style, and the
    // entry is read from there, for example "Move &Up\tCtrl+Up" with a real tab character between
    // the two halves.
    static QString Painted(QMenu* menu, QAction* action)
    {
        QStyleOptionMenuItem option;
        static_cast<TMenuProbe*>(menu)->initStyleOption(&option, action);
        return option.text;
    }
};

// A typical test writes language files into its own folder, then sets up a filter in a fixed
// order: the user's abbreviation, the path, and last SetActive(true). Neither TtlmObject nor
// TSampleForm is handed the filter, yet both follow it, so a filter acts on the whole process as
// long as it lives. That is why the filters are locals, and why some tests put them in a block of
// their own.
class TestLanguage : public QObject
{
    Q_OBJECT

private:
    // Made in init() and deleted in cleanup(). QtTest calls both around each data row too, so a
    // row never meets the files of another.
    QTemporaryDir* FDir = nullptr;

    // The closing slash is part of the value: the tests append file names directly and look the
    // result up in LanguageFiles(), where the path must match letter for letter.
    QString LangPath() const { return FDir->path() + "/lang/"; }
    // The running program here is the test, not the composer, so a shipped composer.DEU has to be
    // copied under this name before the filter will list it.
    static QString Base() { return TtlmIniFilter::ExecutableBaseName(); }

    void WriteFile(const QString& name, const QByteArray& content)
    {
        // The folder comes into being with the first file written. A second call for the same
        // folder does no harm.
        QDir().mkpath(LangPath());
        QFile f(LangPath() + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is not opened in text mode, so line ends, byte order marks and code page bytes
        // reach the disk exactly as the test gives them.
        f.write(content);
    }
    // Whatever is passed in more continues the [General] section until it opens another one.
    // "Charset=134\r\n" alone is thus a general setting, while a text for a window needs its
    // heading first. The file gets no byte order mark.
    void WriteLanguage(const QString& extension, const QString& name, const QByteArray& more = QByteArray())
    {
        WriteFile(Base() + "." + extension, "[General]\r\nLanguage=" + name.toUtf8() + "\r\n" + more);
    }
    // The order the filter must keep: the listing order of the file system.
    QStringList ListedExtensions() const
    {
        QStringList out;
        // QDir::Files leaves out folders, and the dot in the test below leaves out names that
        // merely begin like the program's. QDir::Unsorted matters: a sorted list could differ from
        // the filter's order.
        for (const QFileInfo& fi : QDir(LangPath()).entryInfoList(QDir::Files, QDir::Unsorted))
            if (fi.fileName().startsWith(Base() + "."))
                out << fi.suffix();
        return out;
    }

private slots:
    // Every shipped language says everything the English one says, and says
    // the export form's slideshow, video and kiosk fields in its own words.
    void shippedLanguagesAreComplete()
    {
        // The check runs one way, from English to the others. A key that only a translation has
        // goes unnoticed here; shippedFilesAgree() compares the key lists in both directions.
        const QString folder = QStringLiteral(KEL_SOURCE_DIR "/composer/lang/");
        TProfileIni english;
        english.LoadFromFile(folder + QStringLiteral("composer.ENU"));
        for (const QString& code : {QStringLiteral("DEU"), QStringLiteral("CHS")}) {
            TProfileIni language;
            language.LoadFromFile(folder + QStringLiteral("composer.") + code);
            for (const QString& section : english.SectionNames())
                for (const auto& [key, text] : english.SectionValues(section)) {
                    QString translated;
                    QVERIFY2(language.ReadValue(section, key, &translated),
                             qPrintable(code + QStringLiteral(": ") + section + QStringLiteral("/") + key));
                    // A translation may equal the English text elsewhere, as a name or a short
                    // word can. For the fields listed here an equal or empty text fails.
                    if (section == QLatin1String("TPackageExportForm") &&
                        (key == QLatin1String("lbl3.Caption") || key == QLatin1String("chk3.Caption") ||
                         key == QLatin1String("lbl4.Caption") || key == QLatin1String("chk4.Caption") ||
                         key == QLatin1String("lbl6.Caption") || key == QLatin1String("lbl7.Caption") ||
                         key == QLatin1String("lbl8.Caption") || key == QLatin1String("lbl9.Caption") ||
                         key == QLatin1String("BadSchedule")))
                        QVERIFY2(translated != text && !translated.isEmpty(), qPrintable(code + QStringLiteral(": ") + key));
                }
            // The kiosk's fields are there to be translated.
            for (const char* key : {"lbl7.Caption", "lbl8.Caption", "lbl9.Caption", "BadSchedule"}) {
                QString text;
                // The loop above walks the English keys, so a key missing from the English file
                // would be passed over without a word. Looking these up by name closes that gap.
                QVERIFY2(english.ReadValue(QStringLiteral("TPackageExportForm"), QLatin1String(key), &text), key);
            }
        }
    }

    void init()
    {
        FDir = new QTemporaryDir();
        QVERIFY(FDir->isValid());
        // The remembered choice is per user; every test starts without one.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Norvane", "LanguageChoice").clear();
    }
    void cleanup()
    {
        // Deleting the object also removes the folder and the files written into it.
        delete FDir;
        FDir = nullptr;
    }

    // The toolkit's own texts follow the language, from the files the build
    // puts beside the composer: the menus name the shortcut keys in German
    // and Chinese; English, and no language at all, keep the toolkit's
    // English. Read back from the real main window's menu.
    void toolkitTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("extension"); // "" for none active
        // What the menu shows after the tab.
        QTest::addColumn<QString>("shortcut");
        // The name of the toolkit's translation file in use, empty where its built-in English
        // applies.
        QTest::addColumn<QString>("file");
        QTest::newRow("German") << "DEU" << "Strg+Hoch" << "qtbase_de.qm";
        QTest::newRow("Chinese") << "CHS" << QString::fromUtf8("Ctrl+上方向") << "qtbase_zh_CN.qm";
        QTest::newRow("English") << "ENU" << "Ctrl+Up" << "";
        QTest::newRow("none active") << "" << "Ctrl+Up" << "";
    }
    void toolkitTextsFollowTheLanguage()
    {
        QFETCH(QString, extension);
        QFETCH(QString, shortcut);
        QFETCH(QString, file);
        for (const char* ext : {"ENU", "DEU", "CHS"}) {
            QFile shipped(QStringLiteral(KEL_SOURCE_DIR) + "/composer/lang/composer." + ext);
            QVERIFY(shipped.open(QIODevice::ReadOnly));
            WriteFile(Base() + "." + ext, shipped.readAll());
        }
        TtlmIniFilter filter;
        // With no user language and the remembered choice cleared by init(), no language is active
        // at first. The first look at the menu depends on that.
        filter.SetUserLanguageAbbreviation(QString());
        filter.SetLanguagePath(LangPath());
        filter.SetActive(true);
        const QString folder = QStringLiteral(KEL_BINARY_DIR) + "/bin/translations";
        // Declared after the filter it was given, so it is destroyed before it.
        TQtTranslations toolkit(&filter, {folder});
        QDir().mkpath(FDir->path() + "/data");
        TMediaFileManager manager(FDir->path() + "/data/", FDir->path() + "/data/composer.ini");
        TMainForm form(&manager);
        form.SetLanguageFilter(&filter);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The starting point, read before any language is chosen: both the entry's words and the
        // key names are the built-in ones.
        QCOMPARE(TMenuProbe::Painted(form.mnuControl, form.Act_MoveUp), QString("Move &Up\tCtrl+Up"));

        const QStringList files = filter.LanguageFiles();
        // The entries of Act_Language stand in the order of LanguageFiles(), so the position of a
        // file is also the number of its menu entry. The row without an extension triggers nothing
        // and checks the state after start-up.
        if (!extension.isEmpty())
            form.Act_Language[files.indexOf(LangPath() + Base() + "." + extension)]->trigger();
        const QString painted = TMenuProbe::Painted(form.mnuControl, form.Act_MoveUp);
        // The words before the tab come from the composer's language file and change as well, so
        // only the part behind the tab is compared. Without a tab indexOf() gives -1, mid(0)
        // returns the whole entry and the comparison fails, as it should.
        QCOMPARE(painted.mid(painted.indexOf('\t') + 1), shortcut);
        QCOMPARE(QFileInfo(toolkit.LoadedFile()).fileName(), file);
        if (!file.isEmpty())
            QCOMPARE(QFileInfo(toolkit.LoadedFile()).absolutePath(), folder);

        // Back to English: the toolkit's own texts again.
        form.Act_Language[files.indexOf(LangPath() + Base() + ".ENU")]->trigger();
        // The whole entry can be compared here, since the English file gives it the same words as
        // the built-in text.
        QCOMPARE(TMenuProbe::Painted(form.mnuControl, form.Act_MoveUp), QString("Move &Up\tCtrl+Up"));
        QVERIFY(toolkit.LoadedFile().isEmpty());
    }

    void listsOnlyFilesNamedLikeTheExecutable()
    {
        WriteLanguage("ENU", "English");
        WriteLanguage("DEU", "Deutsch");
        // The extension need not be a known language abbreviation for the file to be listed.
        WriteLanguage("xyz", "Odd extension");
        WriteFile("other.FRA", "[General]\r\nLanguage=Other\r\n");
        // Begins with the program's name, but an x follows where the dot must be.
        WriteFile(Base() + "x.FRA", "[General]\r\nLanguage=Near miss\r\n");
        // No [General] section at all: the file is left out of the list, although its name fits.
        WriteFile(Base() + ".NOG", "[TMainForm]\r\nself.Caption=No general\r\n");
        WriteFile(Base() + ".NOL", "[general]\r\nFontName=Tahoma\r\n");
        // A folder whose name fits must not be taken for a language file.
        QDir().mkpath(LangPath() + Base() + ".DIR");

        TtlmIniFilter filter;
        filter.SetUserLanguageAbbreviation(QString());
        filter.SetLanguagePath(LangPath());
        filter.SetActive(true);

        // Built in the order the file system lists the files, so the test does not rely on a
        // sorted result. NOG turns up in that listing and deliberately adds nothing.
        QStringList expected;
        for (const QString& ext : ListedExtensions()) {
            if (ext == "ENU")
                expected << "English";
            else if (ext == "DEU")
                expected << "Deutsch";
            else if (ext == "xyz")
                expected << "Odd extension";
            else if (ext == "NOL")
                expected << "<Unknown Language>";
        }
        QCOMPARE(filter.LanguageNames(), expected);
        QCOMPARE(filter.ActiveIndex(), -1);
    }

    void missingFolderLeavesBuiltInTexts()
    {
        TtlmIniFilter filter;
        filter.SetLanguagePath(FDir->path() + "/nothing-here/");
        filter.SetActive(true);
        QVERIFY(filter.LanguageNames().isEmpty());
        QCOMPARE(filter.ActiveIndex(), -1);
        // Without an active language the second argument, the built-in text, comes back.
        QCOMPARE(TtlmObject("TMediaFileManager").Text("NewMedia", "New Media"), QString("New Media"));
        TSampleForm form;
        QCOMPARE(form.windowTitle(), QString("Sample"));
        // No language means no translation, so the controller sends no signal even though
        // FormCreated() ran.
        QCOMPARE(form.spy->count(), 0);
    }

    void initialLanguage_data()
    {
        QTest::addColumn<QString>("abbreviation");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("expected"); // display name, empty: none

        QTest::newRow("user language") << "DEU" << "" << "Deutsch";
        QTest::newRow("letter case ignored") << "enu" << "" << "English";
        QTest::newRow("no file for it") << "FRA" << "" << "";
        QTest::newRow("no user language") << "" << "" << "";
        // The remembered choice is stronger than the user's language: DEU with CHS remembered
        // starts in Chinese.
        QTest::newRow("remembered wins") << "DEU" << "CHS" << "Chinese";
        // A remembered file that has since been deleted counts for nothing, and the user's
        // language decides after all.
        QTest::newRow("remembered file gone") << "DEU" << "JPN" << "Deutsch";
    }
    void initialLanguage()
    {
        QFETCH(QString, abbreviation);
        QFETCH(QString, remembered);
        QFETCH(QString, expected);
        WriteLanguage("ENU", "English");
        WriteLanguage("DEU", "Deutsch");
        WriteLanguage("CHS", "Chinese");
        if (!remembered.isEmpty()) {
            // CHS has been written above. JPN has not, and must exist for a moment so that it can
            // be chosen.
            if (!QFile::exists(LangPath() + Base() + "." + remembered))
                WriteLanguage(remembered, "Remembered");
            // Stands for an earlier run of the program: switching the language is what stores the
            // choice. The block ends this filter before the next one is made.
            TtlmIniFilter first;
            first.SetLanguagePath(LangPath());
            first.SetActive(true);
            QVERIFY(first.SwitchLanguage(first.LanguageFiles().indexOf(LangPath() + Base() + "." + remembered)));
            // Removed only after the switch, so the stored choice now points to a file that is
            // gone.
            if (remembered == "JPN")
                QVERIFY(QFile::remove(LangPath() + Base() + ".JPN"));
        }

        TtlmIniFilter filter;
        filter.SetUserLanguageAbbreviation(abbreviation);
        filter.SetLanguagePath(LangPath());
        filter.SetActive(true);
        if (expected.isEmpty())
            QCOMPARE(filter.ActiveIndex(), -1);
        else
            QCOMPARE(filter.LanguageNames().value(filter.ActiveIndex()), expected);
    }

    void lookupIgnoresLetterCase()
    {
        WriteLanguage("DEU", "Deutsch",
                      "[TMediaFileManager]\r\nNewMedia=Neue Medien\r\n[TFileOpenUtility]\r\n"
                      "FileModified=Datei '%s' ge\xC3\xA4ndert\r\n");
        TtlmIniFilter filter;
        filter.SetUserLanguageAbbreviation("DEU");
        filter.SetLanguagePath(LangPath());
        filter.SetActive(true);
        // Section and key are both written in another letter case than in the file.
        QCOMPARE(filter.Text("tmediafilemanager", "NEWMEDIA", "x"), QString("Neue Medien"));
        // The section is in the file but the key is not, so the built-in text is returned.
        QCOMPARE(TtlmObject("TMediaFileManager").Text("FileTypes", "built in"), QString("built in"));
        // The text is taken from the file, not from the "x", and its %s is replaced by the
        // argument.
        QCOMPARE(TtlmObject("TFileOpenUtility").Format("FileModified", "x", "a.kmf"),
                 QString::fromUtf8("Datei 'a.kmf' ge\xC3\xA4ndert"));
    }

    void format_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one argument") << "File '%s' had been modified" << "File 'a.kmf' had been modified";
        QTest::newRow("no directive") << "Plain" << "Plain";
        // A doubled percent sign becomes one, as in printf: "100%% of %s" gives "100% of a.kmf".
        QTest::newRow("percent sign") << "100%% of %s" << "100% of a.kmf";
        // Format() is given a single argument here, so a text asking for two is returned untouched
        // rather than half filled.
        QTest::newRow("two arguments") << "%s and %s" << "%s and %s";
        QTest::newRow("other directive") << "%d files" << "%d files";
        // The %s alone would be fine, but the stray percent sign spoils the text as a whole: it
        // comes back unchanged, with the %s still in it.
        QTest::newRow("lone percent at end") << "file %s 5%" << "file %s 5%";
    }
    void format()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        WriteLanguage("ENU", "English", "[TFileOpenUtility]\r\nKey=" + text.toUtf8() + "\r\n");
        TtlmIniFilter filter;
        filter.SetUserLanguageAbbreviation("ENU");
        filter.SetLanguagePath(LangPath());
        filter.SetActive(true);
        // Should the key not be found, "unused" would appear in the result and the row would fail.
        QCOMPARE(TtlmObject("TFileOpenUtility").Format("Key", "unused", "a.kmf"), expected);
    }

    void windowTranslatedAtCreationAndOnSwitch()
    {
        // The font lines come first because they still belong to [General]. Items are counted from
        // 0, so Items[1] is "Two". Items[7] lies beyond the three entries and noSuchPart is no
        // part of the window; both must be passed over without disturbing the rest.
        WriteLanguage("DEU", "Deutsch",
                      "FontName=Liberation Serif\r\nFontSize=14\r\n"
                      "[TSampleForm]\r\nself.Caption=Beispiel\r\nbtnGo.Caption=&Los\r\nbtnGo.Hint=Jetzt los\r\n"
                      "cbxKind.Items[1]=Zwei\r\ncbxKind.Items[7]=Nothing there\r\nnoSuchPart.Caption=x\r\n");
        // The literal is split after \xA7 because a hex escape takes in every hex digit that
        // follows, and the a of "ais" is one. The section and the self key are in another letter
        // case on purpose, and there is no FontName.
        WriteLanguage("FRA", "Fran\xC3\xA7" "ais",
                      "FontSize=big\r\n[tsampleform]\r\nSELF.caption=Exemple\r\nlblInfo.Caption=Infos\r\n");
        TtlmIniFilter filter;
        filter.SetUserLanguageAbbreviation("DEU");
        filter.SetLanguagePath(LangPath());
        filter.SetActive(true);

        TSampleForm form;
        // The translation made by FormCreated() itself.
        QCOMPARE(form.spy->count(), 1);
        QCOMPARE(form.windowTitle(), QString("Beispiel"));
        QCOMPARE(form.btnGo->text(), QString("&Los"));
        QCOMPARE(form.btnGo->toolTip(), QString("Jetzt los"));
        QCOMPARE(form.cbxKind->itemText(1), QString("Zwei"));
        // Not named in the German file, so it keeps its own text beside the translated entry.
        QCOMPARE(form.cbxKind->itemText(2), QString("Three"));
        QCOMPARE(form.lblInfo->text(), QString("Info"));
        QCOMPARE(form.font().family(), QString("Liberation Serif"));
        QCOMPARE(form.font().pointSize(), 14);

        // A language that does not name a part gives it back its own text;
        // a size that is no number keeps the window's own size.
        QVERIFY(filter.SwitchLanguage(filter.LanguageNames().indexOf(QString::fromUtf8("Fran\xC3\xA7" "ais"))));
        QCOMPARE(form.spy->count(), 2);
        QCOMPARE(form.windowTitle(), QString("Exemple"));
        QCOMPARE(form.lblInfo->text(), QString("Infos"));
        // The window's own text, not the German one left over. The texts from before the first
        // translation must therefore be kept somewhere.
        QCOMPARE(form.btnGo->text(), QString("&Go"));
        QCOMPARE(form.btnGo->toolTip(), QString("Go now"));
        QCOMPARE(form.cbxKind->itemText(1), QString("Two"));
        QCOMPARE(form.font().family(), QString("DejaVu Sans"));
        QCOMPARE(form.font().pointSize(), 9);
    }

    // The controllers listen to the filter's change signal: a window made
    // before the filter and one made after it are both re-translated, once
    // each, and a window gone in between is not touched.
    void switchReachesWindowsMadeBeforeAndAfterTheFilter()
    {
        WriteLanguage("DEU", "Deutsch", "[TSampleForm]\r\nself.Caption=Beispiel\r\n");
        WriteLanguage("FRA", "Fran\xC3\xA7" "ais", "[TSampleForm]\r\nself.Caption=Exemple\r\n");
        // No filter exists yet when this window is made, so its controller cannot find one then
        // and has to be reached later.
        TSampleForm before;
        auto* gone = new TSampleForm;
        TtlmIniFilter filter;
        filter.SetUserLanguageAbbreviation(QString());
        filter.SetLanguagePath(LangPath());
        filter.SetActive(true);
        TSampleForm after;
        // Deleted while the filter is alive and active, so the switch below would run into a dead
        // window if the connection outlived it.
        delete gone;
        QSignalSpy changes(&filter, &TtlmIniFilter::OnLanguageChange);

        QVERIFY(filter.SwitchLanguage(filter.LanguageNames().indexOf("Deutsch")));
        QCOMPARE(changes.count(), 1);
        for (TSampleForm* form : {&before, &after}) {
            // Exactly 1 shows that neither activating the filter without a language nor creating
            // the later window counted as a change.
            QCOMPARE(form->spy->count(), 1);
            QCOMPARE(form->windowTitle(), QString("Beispiel"));
        }
        QVERIFY(filter.SwitchLanguage(filter.LanguageNames().indexOf(QString::fromUtf8("Fran\xC3\xA7" "ais"))));
        for (TSampleForm* form : {&before, &after}) {
            QCOMPARE(form->spy->count(), 2);
            QCOMPARE(form->windowTitle(), QString("Exemple"));
        }
    }

    void switchRefusesBadIndex()
    {
        WriteLanguage("ENU", "English");
        TtlmIniFilter filter;
        filter.SetUserLanguageAbbreviation(QString());
        filter.SetLanguagePath(LangPath());
        filter.SetActive(true);
        // With one file only index 0 is valid. 1 is the first past the end, and -1 is what
        // indexOf() gives for a name not in the list.
        QVERIFY(!filter.SwitchLanguage(1));
        QVERIFY(!filter.SwitchLanguage(-1));
        // A refused switch leaves the state as it was, here without a language.
        QCOMPARE(filter.ActiveIndex(), -1);
    }

    void windowsAbbreviation_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en_US") << "en_US" << "ENU";
        QTest::newRow("en_GB") << "en_GB" << "ENG";
        QTest::newRow("de_DE") << "de_DE" << "DEU";
        // The country counts, not the language alone: de_DE gives DEU, de_AT gives DEA.
        QTest::newRow("de_AT") << "de_AT" << "DEA";
        QTest::newRow("zh_CN") << "zh_CN" << "CHS";
        QTest::newRow("zh_TW") << "zh_TW" << "CHT";
        // A locale without a language gives an empty abbreviation, the same value the other tests
        // use for "no user language".
        QTest::newRow("C") << "C" << "";
    }
    void windowsAbbreviation()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(TtlmIniFilter::LanguageAbbreviation(QLocale(locale)), expected);
    }

    // Files without a UTF-8 mark are read in the code page of the language the
    // user chose: its "Charset", else the language its extension names.
    void codePageFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("charsetLine");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("Chinese by its character set") << "CHS" << QByteArray("Charset=134\r\n") << QByteArray("GBK");
        QTest::newRow("character set over extension") << "FRA" << QByteArray("Charset=134\r\n") << QByteArray("GBK");
        QTest::newRow("Western character set") << "DEU" << QByteArray("Charset=0\r\n") << QByteArray("windows-1252");
        QTest::newRow("Traditional Chinese by its extension") << "CHT" << QByteArray() << QByteArray("Big5");
        // This value does not settle the code page, so the extension does: RUS leads to
        // windows-1251.
        QTest::newRow("default character set: the extension") << "RUS" << QByteArray("Charset=1\r\n")
                                                             << QByteArray("windows-1251");
        // The Charset is no number and XYZ names no language, so both sources fail.
        QTest::newRow("neither: the locale's") << "XYZ" << QByteArray("Charset=x\r\n") << QByteArray("windows-1252");
    }
    void codePageFollowsTheLanguage()
    {
        QFETCH(QString, extension);
        QFETCH(QByteArray, charsetLine);
        QFETCH(QByteArray, expected);
        // The variable overrides language and locale alike, so one left in the environment would
        // hide what is tested.
        qunsetenv("KELVORA_CODEPAGE");
        WriteLanguage("ENU", "English", "Charset=0\r\n");
        WriteLanguage(extension, "Other", charsetLine);
        {
            // The block ends the filter's life before the last check, which needs a process
            // without a language.
            TtlmIniFilter filter;
            filter.SetUserLanguageAbbreviation("ENU");
            filter.SetLanguagePath(LangPath());
            filter.SetActive(true);
            // A known starting point, so that the rows expecting another code page prove that the
            // switch caused the change.
            QCOMPARE(TTextEncoding::AnsiCodec()->name(), QByteArray("windows-1252"));
            const int index = filter.LanguageFiles().indexOf(LangPath() + Base() + "." + extension);
            QVERIFY(filter.SwitchLanguage(index));
            QCOMPARE(TTextEncoding::AnsiCodec()->name(), expected);
            // The variable still has the last word.
            qputenv("KELVORA_CODEPAGE", "1250");
            // No new switch happens in between: the code page has to be worked out at each call
            // and not kept from the last one.
            QCOMPARE(TTextEncoding::AnsiCodec()->name(), QByteArray("windows-1250"));
            qunsetenv("KELVORA_CODEPAGE");
        }
        // Without a language the locale decides again (C here).
        QCOMPARE(TTextEncoding::AnsiCodec()->name(), QByteArray("windows-1252"));
    }

    // A language file keeps its own encoding, as every file of the composer:
    // one made on Windows in its code page reads right here too.
    void languageFilesInTheirOwnEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // A lone \xE7 followed by a letter is not valid UTF-8, so the file has to be read in the
        // code page, where it is the same letter.
        QTest::newRow("Windows code page")
            << QByteArray("[General]\r\nLanguage=Fran\xE7" "ais\r\n") << QString::fromUtf8("Fran\xC3\xA7" "ais");
        // These two bytes are valid UTF-8 and must become one letter, not two characters of the
        // code page.
        QTest::newRow("UTF-8 without byte order mark")
            << QByteArray("[General]\nLanguage=Fran\xC3\xA7" "ais\n") << QString::fromUtf8("Fran\xC3\xA7" "ais");
        // The mark must not stick to the first line: a heading that no longer reads [General]
        // would drop the file from the list.
        QTest::newRow("UTF-8 with byte order mark")
            << QByteArray("\xEF\xBB\xBF[General]\nLanguage=Fran\xC3\xA7" "ais\n") << QString::fromUtf8("Fran\xC3\xA7" "ais");
    }
    void languageFilesInTheirOwnEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        qunsetenv("KELVORA_CODEPAGE");
        WriteFile(Base() + ".FRA", bytes);
        TtlmIniFilter filter;
        filter.SetUserLanguageAbbreviation(QString());
        filter.SetLanguagePath(LangPath());
        filter.SetActive(true);
        // No language is active, so the name has to be read correctly before any choice could set
        // a code page.
        QCOMPARE(filter.LanguageNames(), QStringList{expected});
    }

    // The shipped files are UTF-8 with a byte order mark and read right
    // whatever the code page of the locale: here a real Latin-1 locale, in a
    // process of its own (the locale's codec is fixed at start-up).
    void shippedFilesReadRightUnderALatin1Locale()
    {
        // The same function plays both parts. The first run starts this program again with the
        // variable set; the second run finds it, does the real check and starts no further
        // process.
        if (qEnvironmentVariableIsEmpty("KEL_LATIN1_CHILD")) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("LC_ALL", "de_DE.ISO-8859-1");
            environment.insert("KEL_LATIN1_CHILD", "1");
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            // The function's name on the command line limits the child to this one test.
            child.start(QCoreApplication::applicationFilePath(), {"shippedFilesReadRightUnderALatin1Locale"});
            QVERIFY(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            // Passing is not enough: the line printed by the child shows that it really ran with
            // this codec.
            QVERIFY2(output.contains("codec ISO-8859-1"), output.constData());
            return;
        }
        // Without the locale (scripts/setup.sh generates it) the codec is set
        // here, which the readers see the same way.
        if (QTextCodec::codecForLocale()->mibEnum() != 4)
            QTextCodec::setCodecForLocale(QTextCodec::codecForMib(4));
        // Not just information: the parent process looks for this line in the output.
        qInfo("codec %s", QTextCodec::codecForLocale()->name().constData());
        for (const char* extension : {"DEU", "CHS", "ENU"}) {
            QFile f(QStringLiteral(KEL_SOURCE_DIR) + "/composer/lang/composer." + extension);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QVERIFY2(bytes.startsWith("\xEF\xBB\xBF"), extension);
            WriteFile(Base() + "." + extension, bytes);
        }
        TtlmIniFilter filter;
        filter.SetUserLanguageAbbreviation(QString());
        filter.SetLanguagePath(LangPath());
        filter.SetActive(true);
        const QStringList files = filter.LanguageFiles();
        const auto select = [&](const char* extension) {
            const int index = files.indexOf(LangPath() + Base() + "." + extension);
            // A file that is not in the list gives false here, without a call to the filter.
            return index >= 0 && filter.SwitchLanguage(index);
        };
        QVERIFY(select("DEU"));
        QVERIFY(filter.LanguageNames().contains("Deutsch"));
        // Read as Latin-1, the two bytes of the first letter of the second word would show as two
        // characters.
        QCOMPARE(filter.Text("TMainForm", "Act_OpenFile.Caption", QString()), QString::fromUtf8("Datei \xC3\xB6&ffnen..."));
        QVERIFY(select("CHS"));
        // "Simplified Chinese" in Chinese, as the menu lists it.
        QVERIFY(filter.LanguageNames().contains(QString::fromUtf8("\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87")));
        QCOMPARE(filter.Text("TMainForm", "Act_OpenFile.Caption", QString()),
                 QString::fromUtf8("\xE6\x89\x93\xE5\xBC\x80\xE6\x96\x87\xE4\xBB\xB6(&O)..."));
    }

    // The shipped files name the same keys, decode cleanly and say who they are.
    void shippedFilesAgree()
    {
        const QString folder = QStringLiteral(KEL_SOURCE_DIR) + "/composer/lang/";
        // The pattern takes in any language added to the folder later, without a change here.
        const QStringList files = QDir(folder).entryList({"composer.*"}, QDir::Files, QDir::Name);
        // An empty or wrong folder would let the loops below pass without checking anything.
        QVERIFY2(files.size() >= 3, qPrintable(files.join(",")));
        QMap<QString, QStringList> keysOf;
        for (const QString& name : files) {
            QFile f(folder + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray file = f.readAll();
            // UTF-8 with a byte order mark, so that every build reads it as such.
            QVERIFY2(file.startsWith("\xEF\xBB\xBF"), qPrintable(name));
            const QByteArray bytes = file.mid(3);
            // Bytes that are not valid UTF-8 decode to the replacement character and do not encode
            // back to themselves, so the round trip reveals them.
            QVERIFY2(QString::fromUtf8(bytes).toUtf8() == bytes, qPrintable(name));
            QStringList keys;
            QString section;
            for (QString line : QString::fromUtf8(bytes).split('\n')) {
                // Also takes off the carriage return that splitting at the line feed leaves
                // behind.
                line = line.trimmed();
                if (line.startsWith('[')) {
                    section = line;
                } else if (line.contains('=') && !line.startsWith(';')) {
                    // The heading keeps its brackets, giving keys such as
                    // "[TMainForm]Act_OpenFile.Caption", so the same key in two sections is no
                    // duplicate. The cut is at the first equals sign; later ones belong to the
                    // text.
                    const QString key = section + line.left(line.indexOf('='));
                    QVERIFY2(!keys.contains(key), qPrintable(name + ": twice " + key));
                    keys << key;
                    if (key == "[General]Language")
                        QVERIFY(!line.mid(line.indexOf('=') + 1).isEmpty());
                }
            }
            QVERIFY2(keys.contains("[General]Language"), qPrintable(name));
            // Sorted because the files may list their keys in any order.
            keys.sort();
            keysOf[name] = keys;
        }
        // Each list equal to the first means that all are equal to one another, in both
        // directions.
        for (const QString& name : files)
            QCOMPARE(keysOf[name], keysOf[files.first()]);
    }
};

// Creates the QApplication that the windows of these tests need, and accepts a test function's
// name as an argument, which the Latin-1 test uses for its child process.
QTEST_MAIN(TestLanguage)
#include "test_language.moc"
