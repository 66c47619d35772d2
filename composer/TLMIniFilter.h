#ifndef TLMINIFILTER_H
#define TLMINIFILTER_H

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The language filter: lists the language files of one folder, keeps one of
// them active and answers text lookups from it. The newest living filter is
// the one that windows (TtlmController) and non-window objects (TtlmObject)
// consult; the composer makes exactly one, owned by the application object.
class TtlmIniFilter : public QObject
{
    Q_OBJECT
public:
    explicit TtlmIniFilter(QObject* owner = nullptr);
    ~TtlmIniFilter() override;

    // The filter every lookup goes to, or nullptr when none exists.
    static TtlmIniFilter* Current();

    QString LanguagePath() const { return FLanguagePath; }
    void SetLanguagePath(const QString& path);

    // Activation lists the language files and picks the initial language:
    // the one remembered from the last switch, else the one whose extension
    // is the user's three-letter language abbreviation, else none.
    bool Active() const { return FActive; }
    void SetActive(bool active);

    // Display names ("Language" of "General") of the listed files, in listing order.
    QStringList LanguageNames() const;
    QStringList LanguageFiles() const;
    // Index of the active language in the list, -1 when none is active.
    int ActiveIndex() const { return FActiveIndex; }

    // Makes the language at index active, remembers the choice for this
    // executable and re-translates every open window. False for a bad index.
    bool SwitchLanguage(int index);

    // Lookup in the active language; builtIn when no language is active or
    // the section or key is missing. Sections and keys ignore letter case.
    QString Text(const QString& section, const QString& key, const QString& builtIn) const;
    bool Lookup(const QString& section, const QString& key, QString* value) const;
    // Keys of a section of the active language, as written in the file.
    QStringList SectionKeys(const QString& section) const;

    // "Charset", "FontName", "FontSize" of the active language's "General";
    // -1 / empty when missing or not a number.
    int Charset() const;
    QString FontName() const;
    int FontSize() const;

    // The abbreviation the initial pick compares with (default: the user's
    // locale). Set before activation to pick for another user language.
    QString UserLanguageAbbreviation() const { return FUserAbbreviation; }
    void SetUserLanguageAbbreviation(const QString& abbreviation) { FUserAbbreviation = abbreviation; }

    // The ANSI code page that goes with the active language, which files
    // without a UTF-8 mark are read in (TTextEncoding): the one of its
    // "Charset", else the one Windows uses for the language its extension
    // names ("CHS": "936"); empty when no language is active or neither says.
    QByteArray CodePage() const;
    // The code page of a Windows character set number (134, GB2312: "936");
    // empty for the default set (1) and unknown numbers.
    static QByteArray CodePageOfCharset(int charset);
    // The code page of a language abbreviation ("DEU": "1252"), empty when unknown.
    static QByteArray CodePageOfAbbreviation(const QString& abbreviation);

    // The locale of the active language, by its extension's abbreviation
    // ("DEU": German in Germany), for numbers and the toolkit's own texts;
    // the user's locale when no language is active or the abbreviation is
    // unknown.
    QLocale Locale() const;
    // The locale of an abbreviation; the C locale when it is unknown.
    static QLocale LocaleOfAbbreviation(const QString& abbreviation);

    // The Windows three-letter language abbreviation of a locale ("ENU" for
    // English in the United States), empty for locales without one.
    static QString LanguageAbbreviation(const QLocale& locale);

    // The name language files share: the executable's name without its extension.
    static QString ExecutableBaseName();

    // Connects receiver's slot to OnLanguageChange of every filter, those
    // that exist and those made later, for as long as receiver lives. The
    // windows' language controllers listen this way.
    static void ListenToAll(QObject* receiver, const std::function<void()>& slot);

signals:
    // Raised after every switch, once the active language is the new one.
    void OnLanguageChange();

private:
    using TSection = QHash<QString, QPair<QString, QString>>; // lower key -> (key, value)
    struct TLanguage
    {
        QString file;
        QString name;
        QHash<QString, TSection> sections; // lower section name -> keys
    };

    void ListLanguages();
    static bool ReadLanguage(const QString& file, TLanguage* language);
    int InitialIndex() const;
    QString RememberedFile() const;
    void Remember(const QString& file) const;
    const TLanguage* ActiveLanguage() const;
    QString GeneralValue(const QString& key) const;
    void PublishCodePage() const;

    QString FLanguagePath;
    bool FActive = false;
    QList<TLanguage> FLanguages;
    int FActiveIndex = -1;
    QString FUserAbbreviation;
};

#endif // TLMINIFILTER_H
