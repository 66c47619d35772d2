// Chinese and German projects between the Windows and the Linux composer:
// which code page a file without a byte order mark is read in, for every
// language the composer runs in and every setting of KELVORA_CODEPAGE, and
// that loading and saving change no byte but those of the edited line.

#include "codepage.h"
#include "keltestfiles.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "TLMIniFilter.h"
#include "TextEncoding.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

using kelTestFiles::ReadAll;
using kelTestFiles::WriteAll;

namespace {

// The two items of every project here.
struct TProject
{
    QString caption0;
    QString file0;
    QString caption1;
    QString file1;
};

QString ProjectText(const TProject& p)
{
    return QStringLiteral("[General]\r\nInfoCount=2\r\n[Info_0]\r\nCaption=%1\r\nFileName=%2\r\n"
                          "[Info_1]\r\nCaption=%3\r\nFileName=%4\r\n")
        .arg(p.caption0, p.file0, p.caption1, p.file1);
}

// How a Windows composer wrote the file: in its ANSI code page, or as a
// "Unicode" (UTF-16 little endian) or UTF-8 file; "mixed" is a Windows-1252
// file whose second caption was pasted in as UTF-8 by a text editor.
QByteArray Encoded(const QString& text, const QByteArray& form)
{
    if (form == "utf-8")
        return text.toUtf8();
    if (form == "mixed") {
        QByteArray bytes;
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        for (int i = 0; i < lines.size(); ++i)
            bytes += (i == 6 ? lines[i].toUtf8() : Encoded(lines[i], "windows-1252"))
                   + (i + 1 < lines.size() ? "\r\n" : "");
        return bytes;
    }
    if (form == "utf-16le") {
        QByteArray bytes("\xFF\xFE");
        for (const QChar c : text) {
            bytes += char(c.unicode() & 0xFF);
            bytes += char(c.unicode() >> 8);
        }
        return bytes;
    }
    QTextCodec* codec = QTextCodec::codecForName(form);
    return codec ? codec->fromUnicode(text) : QByteArray("<no codec>");
}

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The language files the composer ships, under the name this program looks for.
void InstallLanguages(const QString& folder)
{
    QVERIFY(QDir().mkpath(folder));
    for (const char* extension : {"ENU", "DEU", "CHS"}) {
        const QString target =
            folder + TtlmIniFilter::ExecutableBaseName() + QLatin1Char('.') + QLatin1String(extension);
        QFile::remove(target);
        QVERIFY(
            QFile::copy(QStringLiteral(KEL_SOURCE_DIR "/composer/lang/composer.") + QLatin1String(extension), target));
    }
}

bool Select(TtlmIniFilter& filter, const QString& extension)
{
    const QStringList files = filter.LanguageFiles();
    for (int i = 0; i < files.size(); ++i)
        if (files[i].endsWith(QLatin1Char('.') + extension))
            return filter.SwitchLanguage(i);
    return false;
}

} // namespace

class tst_ProjectEncoding : public QObject
{
    Q_OBJECT

private:
    QString LanguageFolder() const { return QDir::current().filePath(QStringLiteral("lang/")); }
    QString ProjectFile() const { return QDir::current().filePath(QStringLiteral("project.kmf")); }

private slots:
    void initTestCase() { InstallLanguages(LanguageFolder()); }

    void everyMode_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("caption");  // of the first item; empty: a reading that cannot be right
        QTest::addColumn<QString>("fileName"); // of the first item, likewise
        QTest::addColumn<QString>("edit");     // the new caption of the second item
        QTest::addColumn<QByteArray>("after");

        const TProject chinese{U("故宫的雪景"), U("C:\\图片\\故宫.jpg"), U("西湖"), U("C:\\图片\\西湖.jpg")};
        // Short enough to be valid UTF-8 in GBK as well.
        const TProject shortChinese{U("山水"), U("C:\\图片\\山水.jpg"), U("小山"), U("C:\\图片\\小山.jpg")};
        const TProject german{U("Grüße aus München"), U("C:\\Bilder\\Käse.jpg"), U("Straße"),
                              U("C:\\Bilder\\Übersicht.jpg")};
        // Short Chinese words beside digits and letters, which Windows-1252
        // would take for letters ("2024Äê").
        const TProject chineseWithDigits{U("2024年"), U("C:\\pics\\1月.jpg"), U("A区3号"), U("C:\\pics\\A区3号.jpg")};
        // Western symbols that stand alone, and a no-break space.
        const TProject westernSymbols{U("Preis £5, ½ Tag, ¼ h, ±2 °C, ¥100"), U("C:\\Bilder\\Straße.jpg"),
                                      U("10\u00A0km"), U("C:\\Bilder\\Maße ½.jpg")};
        const TProject longWestern{QString(150000, QChar(0xFC)), U("C:\\Bilder\\ü.jpg"), U("Straße"),
                                   U("C:\\Bilder\\Käse.jpg")};
        const TProject mixed{U("Straße"), U("C:\\Bilder\\Straße.jpg"), U("München"), U("C:\\Bilder\\Käse.jpg")};
        struct TFile
        {
            const char* name;
            TProject project;
            QByteArray form;
            QByteArray needs; // the code page that must be active to read it right, or empty
            QString edit;     // a caption in its own script
            QByteArray editedForm = QByteArray(); // how the edited file is written, when not in form
        };
        const TFile files[] = {
            {"GBK", chinese, "GBK", "936", U("长城")},
            {"short GBK", shortChinese, "GBK", "936", U("黄山")},
            {"Windows-1252", german, "windows-1252", "", U("Schöne Grüße")},
            {"UTF-8", chinese, "utf-8", "", U("长城")},
            {"UTF-16", chinese, "utf-16le", "", U("长城")},
            {"GBK words beside digits", chineseWithDigits, "GBK", "936", U("5月")},
            {"Windows-1252 symbols", westernSymbols, "windows-1252", "", U("Schöne Grüße")},
            {"Windows-1252, a long word", longWestern, "windows-1252", "", U("Schöne Grüße")},
            {"UTF-8 line in Windows-1252", mixed, "mixed", "", U("Schöne Grüße"), "windows-1252"},
        };
        const struct
        {
            const char* extension;
            QByteArray codePage;
        } languages[] = {{"ENU", "1252"}, {"DEU", "1252"}, {"CHS", "936"}};
        for (const auto& language : languages) {
            for (const QByteArray& setting : {QByteArray(), QByteArray("1252"), QByteArray("936")}) {
                const QByteArray active = setting.isEmpty() ? language.codePage : setting;
                for (const TFile& file : files) {
                    const bool readable = file.needs.isEmpty() || file.needs == active;
                    TProject edited = file.project;
                    edited.caption1 = readable ? file.edit : QStringLiteral("Edited");
                    QTest::addRow("%s, %s, %s", language.extension,
                                  setting.isEmpty() ? "code page unset" : ("code page " + setting).constData(),
                                  file.name)
                        << QString::fromLatin1(language.extension) << setting
                        << Encoded(ProjectText(file.project), file.form)
                        << (readable ? file.project.caption0 : QString()) << (readable ? file.project.file0 : QString())
                        << edited.caption1
                        << Encoded(ProjectText(edited), file.editedForm.isEmpty() ? file.form : file.editedForm);
                }
            }
        }
    }

    // Load, save unchanged, edit one caption and save: the file changes in
    // that line only, in its own encoding.
    void everyMode()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, codePage);
        QFETCH(QByteArray, before);
        QFETCH(QString, caption);
        QFETCH(QString, fileName);
        QFETCH(QString, edit);
        QFETCH(QByteArray, after);
        TCodePage setting(codePage);
        TtlmIniFilter filter;
        filter.SetUserLanguageAbbreviation(QString());
        filter.SetLanguagePath(LanguageFolder());
        filter.SetActive(true);
        QVERIFY(Select(filter, language));
        WriteAll(ProjectFile(), before);

        TMediaInfoList list;
        list.LoadFromFile(ProjectFile());
        QCOMPARE(list.Count(), 2);
        if (!caption.isEmpty()) {
            QCOMPARE(list.Items(0)->Caption(), caption);
            QCOMPARE(list.Items(0)->FileName(), fileName);
        }
        list.SaveToFile(ProjectFile());
        QCOMPARE(ReadAll(ProjectFile()), before);
        list.Items(1)->SetCaption(edit);
        list.SaveToFile(ProjectFile());
        QCOMPARE(ReadAll(ProjectFile()), after);
    }

    // The fixtures are what they claim: the short GBK project is valid UTF-8
    // as well, the longer one is not.
    void fixtures()
    {
        bool ascii = true;
        const QByteArray shortGbk =
            Encoded(U("Caption=山水\r\nFileName=C:\\图片\\山水.jpg\r\nCaption=小山\r\n"), "GBK");
        QVERIFY(TTextEncoding::IsValidUtf8(shortGbk.constData(), shortGbk.size(), &ascii) && !ascii);
        const QByteArray gbk = Encoded(U("故宫的雪景"), "GBK");
        QVERIFY(!TTextEncoding::IsValidUtf8(gbk.constData(), gbk.size(), &ascii));
    }

    // A project opened while the composer spoke English, saved after the
    // switch to Chinese: it is written in the encoding it was read in, so the
    // values the user did not touch keep their bytes.
    void languageSwitchBetweenOpenAndSave()
    {
        TCodePage unset{QByteArray()};
        TtlmIniFilter filter;
        filter.SetUserLanguageAbbreviation(QString());
        filter.SetLanguagePath(LanguageFolder());
        filter.SetActive(true);
        QVERIFY(Select(filter, QStringLiteral("ENU")));
        const TProject project{U("故宫的雪景"), U("C:\\图片\\故宫.jpg"), U("西湖"), U("C:\\图片\\西湖.jpg")};
        const QByteArray before = Encoded(ProjectText(project), "GBK");
        WriteAll(ProjectFile(), before);
        TMediaInfoList list;
        list.LoadFromFile(ProjectFile());
        QVERIFY(Select(filter, QStringLiteral("CHS")));
        list.SaveToFile(ProjectFile());
        QCOMPARE(ReadAll(ProjectFile()), before);
        list.Items(1)->SetCaption(QStringLiteral("Edited"));
        list.SaveToFile(ProjectFile());
        TProject edited = project;
        edited.caption1 = QStringLiteral("Edited");
        QCOMPARE(ReadAll(ProjectFile()), Encoded(ProjectText(edited), "GBK"));
    }
};

QTEST_GUILESS_MAIN(tst_ProjectEncoding)
#include "test_projectencoding.moc"
