/*
 * Finds the language files that belong to the executable, reads them into memory and answers text
 * lookups from the active one. SetActive scans the folder and picks a starting language;
 * SwitchLanguage changes it, remembers the choice and emits OnLanguageChange. Lookups go through
 * ActiveLanguage and find nothing while the active index is -1, so callers get their built-in
 * texts. File-wide lists of filters and listeners join the two in whichever order they are
 * created. The current filter also hands the code page of its language to TTextEncoding.
 */
#include "TLMIniFilter.h"

#include "ComposerError.h"
#include "ProfileIni.h"
#include "TextEncoding.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>

Q_LOGGING_CATEGORY(lcLanguage, "composer.language")

namespace {

// The filter created last. When it is destroyed this becomes null, and an older filter still alive
// does not take its place.
TtlmIniFilter* GCurrentFilter = nullptr;

// Every filter alive, and every receiver that listens to all of them.
QList<TtlmIniFilter*>& Filters()
{
    static QList<TtlmIniFilter*> filters;
    return filters;
}

struct TListener
{
    // Turns null when the receiver is destroyed, which marks the entry as dead; ListenToAll drops
    // such entries the next time it is called.
    QPointer<QObject> receiver;
    std::function<void()> slot;
};

QList<TListener>& Listeners()
{
    static QList<TListener> listeners;
    return listeners;
}

const char* const KGeneral = "General";

// The remembered choice lives in a per-user store of ours, keyed by the
// executable's name, so that two programs sharing the layer keep apart.
QSettings* NewChoiceStore()
{
    // The caller owns the store; both callers hold it in a QScopedPointer.
    return new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"),
                         QStringLiteral("LanguageChoice"));
}

// The abbreviations Windows reports as the user's language, for the
// languages the composer is likely to meet.
struct TAbbreviation
{
    QLocale::Language language;
    QLocale::Country country;
    const char* abbreviation;
};

// Order matters, because searches take the first match. Where an abbreviation stands twice, the
// row with a country comes first: "ENU" is found as English of the United States, not as the
// AnyCountry row further down. The AnyCountry rows serve countries that have no row of their own.
const TAbbreviation KAbbreviations[] = {
    {QLocale::English, QLocale::UnitedStates, "ENU"},  {QLocale::English, QLocale::UnitedKingdom, "ENG"},
    {QLocale::English, QLocale::Australia, "ENA"},     {QLocale::English, QLocale::Canada, "ENC"},
    {QLocale::English, QLocale::NewZealand, "ENZ"},    {QLocale::English, QLocale::Ireland, "ENI"},
    {QLocale::English, QLocale::AnyCountry, "ENU"},    {QLocale::Chinese, QLocale::China, "CHS"},
    {QLocale::Chinese, QLocale::Singapore, "ZHI"},     {QLocale::Chinese, QLocale::Taiwan, "CHT"},
    {QLocale::Chinese, QLocale::HongKong, "ZHH"},      {QLocale::Chinese, QLocale::Macau, "ZHM"},
    {QLocale::Chinese, QLocale::AnyCountry, "CHS"},    {QLocale::German, QLocale::Germany, "DEU"},
    {QLocale::German, QLocale::Austria, "DEA"},        {QLocale::German, QLocale::Switzerland, "DES"},
    {QLocale::German, QLocale::Luxembourg, "DEL"},     {QLocale::German, QLocale::AnyCountry, "DEU"},
    {QLocale::French, QLocale::France, "FRA"},         {QLocale::French, QLocale::Canada, "FRC"},
    {QLocale::French, QLocale::Belgium, "FRB"},        {QLocale::French, QLocale::Switzerland, "FRS"},
    {QLocale::French, QLocale::AnyCountry, "FRA"},     {QLocale::Spanish, QLocale::Mexico, "ESM"},
    {QLocale::Spanish, QLocale::AnyCountry, "ESN"},    {QLocale::Italian, QLocale::AnyCountry, "ITA"},
    {QLocale::Japanese, QLocale::AnyCountry, "JPN"},   {QLocale::Korean, QLocale::AnyCountry, "KOR"},
    {QLocale::Russian, QLocale::AnyCountry, "RUS"},    {QLocale::Portuguese, QLocale::Brazil, "PTB"},
    {QLocale::Portuguese, QLocale::AnyCountry, "PTG"}, {QLocale::Dutch, QLocale::AnyCountry, "NLD"},
    {QLocale::Polish, QLocale::AnyCountry, "PLK"},     {QLocale::Swedish, QLocale::AnyCountry, "SVE"},
};

} // namespace

// Reads no files yet; that waits for SetActive. Listeners registered before this filter existed
// are connected here, those that come later by ListenToAll.
TtlmIniFilter::TtlmIniFilter(QObject* owner)
    : QObject(owner), FUserAbbreviation(LanguageAbbreviation(QLocale::system()))
{
    GCurrentFilter = this;
    Filters().append(this);
    for (const TListener& listener : Listeners())
        if (listener.receiver)
            connect(this, &TtlmIniFilter::OnLanguageChange, listener.receiver, listener.slot);
}

TtlmIniFilter::~TtlmIniFilter()
{
    Filters().removeAll(this);
    // An older filter that goes away must not clear the code page that the current one has
    // published.
    if (GCurrentFilter == this) {
        GCurrentFilter = nullptr;
        TTextEncoding::SetLanguageCodePage(QByteArray());
    }
}

void TtlmIniFilter::ListenToAll(QObject* receiver, const std::function<void()>& slot)
{
    QList<TListener>& listeners = Listeners();
    // Runs backwards, so that a removal does not shift the entries still to be tested.
    for (int i = listeners.size() - 1; i >= 0; --i)
        if (!listeners[i].receiver)
            listeners.removeAt(i);
    // The entry serves filters created later, the loop below those alive now. Registering the same
    // receiver twice makes its slot run twice for each change.
    listeners.append({receiver, slot});
    for (TtlmIniFilter* filter : Filters())
        connect(filter, &TtlmIniFilter::OnLanguageChange, receiver, slot);
}

TtlmIniFilter* TtlmIniFilter::Current()
{
    return GCurrentFilter;
}

void TtlmIniFilter::SetLanguagePath(const QString& path)
{
    FLanguagePath = path;
    // Already active, so the new folder is scanned at once and the language chosen afresh;
    // otherwise the path just waits for SetActive.
    if (FActive)
        SetActive(true);
}

void TtlmIniFilter::SetActive(bool active)
{
    FActive = active;
    // The list is rebuilt on each call, so pointers from ActiveLanguage and indexes taken earlier
    // no longer hold. No OnLanguageChange is emitted here: windows already open keep their texts
    // until they are translated again.
    FLanguages.clear();
    FActiveIndex = -1;
    if (!active) {
        // With the index at -1 this publishes an empty code page, which withdraws that of the
        // former language.
        PublishCodePage();
        return;
    }
    ListLanguages();
    FActiveIndex = InitialIndex();
    if (FActiveIndex >= 0)
        qCInfo(lcLanguage).noquote() << "Language" << FLanguages[FActiveIndex].name << "from"
                                     << FLanguages[FActiveIndex].file;
    PublishCodePage();
}

QString TtlmIniFilter::ExecutableBaseName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void TtlmIniFilter::ListLanguages()
{
    const QDir dir(FLanguagePath);
    if (FLanguagePath.isEmpty() || !dir.exists()) {
        qCInfo(lcLanguage).noquote() << "No language folder" << FLanguagePath << "- built-in texts only";
        return;
    }
    // The dot belongs to the prefix: for "composer.exe" it is "composer.", which takes
    // "Composer.DEU" but not "composer2.DEU".
    const QString prefix = ExecutableBaseName() + QLatin1Char('.');
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // Listing order is the order the file system gives; the menu shows it as is.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (!entry.fileName().startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // The executable may lie in the same folder and matches its own prefix ("composer.exe").
        // Canonical paths recognize it through symbolic links too.
        if (!self.isEmpty() && entry.canonicalFilePath() == self)
            continue;
        TLanguage language;
        // The name alone does not make a language file; other files can share the prefix, and the
        // General section decides.
        if (!ReadLanguage(entry.absoluteFilePath(), &language)) {
            qCWarning(lcLanguage).noquote()
                << "Language file without a General section ignored:" << entry.absoluteFilePath();
            continue;
        }
        FLanguages.append(language);
    }
}

// The one INI reader of the composer decides the rules and the encoding: a
// language file shipped as UTF-8 reads the same on every build and in every
// locale.
bool TtlmIniFilter::ReadLanguage(const QString& file, TLanguage* language)
{
    TProfileIni ini;
    try {
        ini.LoadFromFile(file);
    } catch (const Exception& error) {
        qCWarning(lcLanguage).noquote() << "Cannot read language file" << file << ":" << error.Message();
        return false;
    }
    // Tested before anything is stored, so a refused file leaves *language as it was.
    if (!ini.SectionExists(QString::fromLatin1(KGeneral)))
        return false;
    for (const QString& name : ini.SectionNames()) {
        const QString folded = name.toLower();
        if (language->sections.contains(folded))
            continue; // the first of two equal sections wins
        // Sections and keys are filed in lower case for lookups that ignore case. The key's own
        // spelling is kept beside the value, because SectionKeys hands it to TtlmController, whose
        // findChild compares object names with case.
        TSection& keys = language->sections[folded];
        for (const auto& entry : ini.SectionValues(name))
            keys.insert(entry.first.toLower(), qMakePair(entry.first, entry.second));
    }
    language->file = file;
    language->name = ini.ReadString(QString::fromLatin1(KGeneral), QStringLiteral("Language"),
                                    QStringLiteral("<Unknown Language>"));
    return true;
}

// The remembered file comes first, then the file whose suffix is the user's abbreviation, else -1
// for built-in texts. With composer.DEU and composer.FRA listed in that order, a remembered
// "composer.FRA" gives 1; with nothing remembered, a user with "DEU" gets 0 and one with "ITA"
// gets -1. A remembered file that is no longer listed counts as nothing remembered.
int TtlmIniFilter::InitialIndex() const
{
    const QString remembered = RememberedFile();
    if (!remembered.isEmpty()) {
        for (int i = 0; i < FLanguages.size(); ++i)
            if (QFileInfo(FLanguages[i].file).fileName() == remembered)
                return i;
    }
    if (FUserAbbreviation.isEmpty())
        return -1;
    for (int i = 0; i < FLanguages.size(); ++i)
        if (QFileInfo(FLanguages[i].file).suffix().compare(FUserAbbreviation, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TtlmIniFilter::RememberedFile() const
{
    QScopedPointer<QSettings> store(NewChoiceStore());
    return store->value(QStringLiteral("Language/") + ExecutableBaseName()).toString();
}

void TtlmIniFilter::Remember(const QString& file) const
{
    QScopedPointer<QSettings> store(NewChoiceStore());
    // Only the file name is stored, without its folder, so the choice survives a move of the
    // language folder. RememberedFile must build the same key.
    store->setValue(QStringLiteral("Language/") + ExecutableBaseName(), QFileInfo(file).fileName());
    // Writes now, so that status() can tell whether it worked. A failure is only logged, and the
    // switch still holds for this run.
    store->sync();
    if (store->status() != QSettings::NoError)
        qCWarning(lcLanguage).noquote() << "Cannot remember the language choice in" << store->fileName();
}

QStringList TtlmIniFilter::LanguageNames() const
{
    QStringList names;
    for (const TLanguage& language : FLanguages)
        names << language.name;
    return names;
}

QStringList TtlmIniFilter::LanguageFiles() const
{
    QStringList files;
    for (const TLanguage& language : FLanguages)
        files << language.file;
    return files;
}

bool TtlmIniFilter::SwitchLanguage(int index)
{
    // A bad index changes nothing: the active language, the remembered choice and the code page
    // stay.
    if (index < 0 || index >= FLanguages.size()) {
        qCWarning(lcLanguage) << "No language with index" << index;
        return false;
    }
    FActiveIndex = index;
    Remember(FLanguages[index].file);
    qCInfo(lcLanguage).noquote() << "Language switched to" << FLanguages[index].name;
    // Published before the signal, so that a listener which reads text in its handler already
    // meets the new code page.
    PublishCodePage();
    emit OnLanguageChange();
    return true;
}

// Points into FLanguages, so the result is good only until SetActive rebuilds the list. Null means
// that built-in texts apply.
const TtlmIniFilter::TLanguage* TtlmIniFilter::ActiveLanguage() const
{
    if (FActiveIndex < 0 || FActiveIndex >= FLanguages.size())
        return nullptr;
    return &FLanguages[FActiveIndex];
}

// Writes *value only when the key is found; Text and GeneralValue rely on the return value or on
// their empty string staying untouched.
bool TtlmIniFilter::Lookup(const QString& section, const QString& key, QString* value) const
{
    const TLanguage* language = ActiveLanguage();
    if (!language)
        return false;
    const auto s = language->sections.constFind(section.toLower());
    if (s == language->sections.constEnd())
        return false;
    const auto k = s->constFind(key.toLower());
    if (k == s->constEnd())
        return false;
    *value = k->second;
    return true;
}

QString TtlmIniFilter::Text(const QString& section, const QString& key, const QString& builtIn) const
{
    QString value;
    // A key present with an empty value counts as found, so the text becomes empty and builtIn is
    // not used.
    return Lookup(section, key, &value) ? value : builtIn;
}

QStringList TtlmIniFilter::SectionKeys(const QString& section) const
{
    QStringList keys;
    const TLanguage* language = ActiveLanguage();
    if (!language)
        return keys;
    const auto s = language->sections.constFind(section.toLower());
    if (s == language->sections.constEnd())
        return keys;
    for (const auto& entry : *s)
        keys << entry.first;
    return keys;
}

QString TtlmIniFilter::GeneralValue(const QString& key) const
{
    QString value;
    Lookup(QString::fromLatin1(KGeneral), key, &value);
    // Empty when no language is active, when the key is missing and when its value is blank;
    // callers cannot tell these apart.
    return value.trimmed();
}

int TtlmIniFilter::Charset() const
{
    bool ok = false;
    const int value = GeneralValue(QStringLiteral("Charset")).toInt(&ok);
    // Failure needs its own value, because 0 is a real character set: a missing key read as 0
    // would wrongly select code page 1252.
    return ok ? value : -1;
}

QString TtlmIniFilter::FontName() const
{
    return GeneralValue(QStringLiteral("FontName"));
}

int TtlmIniFilter::FontSize() const
{
    bool ok = false;
    const int value = GeneralValue(QStringLiteral("FontSize")).toInt(&ok);
    // Zero, negative and non-integer sizes such as "9.5" all give -1, upon which TtlmController
    // keeps the window's original size.
    return ok && value > 0 ? value : -1;
}

QByteArray TtlmIniFilter::CodePage() const
{
    if (!ActiveLanguage())
        return QByteArray();
    // The file's Charset decides when it names a code page: 134 gives "936". With 1 or no Charset
    // the suffix is asked instead, so composer.CHS goes by the code page for Chinese in China. An
    // unknown suffix leaves the result empty.
    const QByteArray byCharset = CodePageOfCharset(Charset());
    if (!byCharset.isEmpty())
        return byCharset;
    return CodePageOfAbbreviation(QFileInfo(ActiveLanguage()->file).suffix());
}

// Only the filter the composer consults decides the code page of its files.
void TtlmIniFilter::PublishCodePage() const
{
    if (GCurrentFilter == this)
        TTextEncoding::SetLanguageCodePage(CodePage());
}

QByteArray TtlmIniFilter::CodePageOfCharset(int charset)
{
    // The character sets of the Windows font API and their ANSI code pages.
    switch (charset) {
    case 0: // ANSI_CHARSET
        return "1252";
    case 128: // SHIFTJIS_CHARSET
        return "932";
    case 129: // HANGUL_CHARSET
        return "949";
    case 134: // GB2312_CHARSET
        return "936";
    case 136: // CHINESEBIG5_CHARSET
        return "950";
    case 161: // GREEK_CHARSET
        return "1253";
    case 162: // TURKISH_CHARSET
        return "1254";
    case 163: // VIETNAMESE_CHARSET
        return "1258";
    case 177: // HEBREW_CHARSET
        return "1255";
    case 178: // ARABIC_CHARSET
        return "1256";
    case 186: // BALTIC_CHARSET
        return "1257";
    case 204: // RUSSIAN_CHARSET
        return "1251";
    case 222: // THAI_CHARSET
        return "874";
    case 238: // EASTEUROPE_CHARSET
        return "1250";
    default: // DEFAULT_CHARSET (1) and the rest say nothing about a code page
        return QByteArray();
    }
}

QByteArray TtlmIniFilter::CodePageOfAbbreviation(const QString& abbreviation)
{
    // A suffix outside the table, such as "ini", falls through to the empty result.
    for (const TAbbreviation& entry : KAbbreviations)
        if (abbreviation.compare(QLatin1String(entry.abbreviation), Qt::CaseInsensitive) == 0)
            return TTextEncoding::AnsiCodePageName(QLocale(entry.language, entry.country));
    return QByteArray();
}

QLocale TtlmIniFilter::LocaleOfAbbreviation(const QString& abbreviation)
{
    for (const TAbbreviation& entry : KAbbreviations)
        if (abbreviation.compare(QLatin1String(entry.abbreviation), Qt::CaseInsensitive) == 0)
            return QLocale(entry.language, entry.country);
    // The C locale stands for "not in the table"; Locale() tests for exactly this value.
    return QLocale::c();
}

QLocale TtlmIniFilter::Locale() const
{
    const TLanguage* language = ActiveLanguage();
    if (!language)
        return QLocale::system();
    const QString abbreviation = QFileInfo(language->file).suffix();
    const QLocale locale = LocaleOfAbbreviation(abbreviation);
    // An unknown suffix ends at the system's locale, the same as no active language, and not at
    // the C locale.
    return locale == QLocale::c() ? QLocale::system() : locale;
}

QString TtlmIniFilter::LanguageAbbreviation(const QLocale& locale)
{
    // Two passes, so that an exact country wins over the general row: German in Austria gives
    // "DEA", while German in Liechtenstein has no row and gets "DEU" from the second pass. A
    // language not in the table, such as Danish, gives an empty string, and InitialIndex then
    // skips the search by suffix.
    for (const TAbbreviation& entry : KAbbreviations)
        if (entry.language == locale.language() && entry.country == locale.country())
            return QString::fromLatin1(entry.abbreviation);
    for (const TAbbreviation& entry : KAbbreviations)
        if (entry.language == locale.language() && entry.country == QLocale::AnyCountry)
            return QString::fromLatin1(entry.abbreviation);
    return QString();
}
