/*
 * Works out which encoding a file's bytes are in and converts them to text and back. Detect looks
 * for a byte order mark, then tests for valid UTF-8, and otherwise settles on an ANSI codec that
 * AnsiCodec picks from the environment variable, the platform, the language or the locale. Decode
 * turns a byte that has no character into an escape, a lone unit from U+DC80 to U+DCFF, and Encode
 * writes that unit as the single byte again. The language's code page is shared state behind a
 * mutex and affects encodings created after it is set. Tables built per codec stay cached, so
 * pointers and references to them remain valid.
 */
#include "TextEncoding.h"

#include "ComposerPlatform.h"
#include "TextEncodingGuess.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QTextCodec>

#include <array>
#include <bitset>
#include <memory>
#include <mutex>
#include <vector>

Q_LOGGING_CATEGORY(lcTextEncoding, "composer.encoding")

namespace {

const char KBom[] = "\xEF\xBB\xBF";
const ushort KEscapeBase = 0xDC00; // + byte (0x80 ... 0xFF): a byte no character stands for

// The escape range lies inside the low surrogates, so a unit counts as an escape only without a
// high surrogate before it. U+1F480 is stored as D83D DC80: its second unit is in range but
// belongs to the pair, and taking it for byte 0x80 would tear the character apart.
bool IsEscape(const QString& text, int i)
{
    const ushort c = text.at(i).unicode();
    if (c < KEscapeBase + 0x80 || c > KEscapeBase + 0xFF)
        return false;
    return i == 0 || !text.at(i - 1).isHighSurrogate();
}

bool IsAscii(const char* data, int size)
{
    // The cast matters where char is signed: byte 0xE4 would be negative there, compare as less
    // than 0x80 and pass for ASCII.
    for (int i = 0; i < size; ++i)
        if (uchar(data[i]) >= 0x80)
            return false;
    return true;
}

bool IsAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// The lead bytes of a double-byte code page, found by asking the codec how
// many characters a byte and a usual second byte make. Single-byte code pages
// have none. Computed once per codec.
const std::bitset<256>* LeadBytes(QTextCodec* codec)
{
    static QMutex mutex;
    // The hash may move its entries as it grows. Holding each set through a shared_ptr keeps its
    // address fixed, which the encodings rely on when they store the pointer in FLeadBytes.
    static QHash<QTextCodec*, std::shared_ptr<std::bitset<256>>> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(codec);
    if (it != cache.constEnd())
        return it->get();
    auto leads = std::make_shared<std::bitset<256>>();
    for (int b = 0x81; b <= 0xFE; ++b) {
        // 0x40 is "@" when it stands alone. In GBK the bytes C4 40 make one character, so C4 is a
        // lead byte; in windows-1252 they make two, "Ä" and "@".
        const char pair[2] = {char(b), '\x40'};
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        if (codec->toUnicode(pair, 2, &state).size() == 1)
            leads->set(size_t(b));
    }
    cache.insert(codec, leads);
    return leads->none() ? nullptr : leads.get();
}

// The characters of an ANSI code page, byte by byte and pair by pair, each
// only when it gives back its own bytes (0: no character). Text with bytes the
// code page does not define is decoded through it in linear time. Computed
// once per codec, when first needed (some 60 ms for a double-byte one).
struct TCodePageTable
{
    std::array<ushort, 256> single{};
    std::bitset<256> leads;
    std::vector<std::array<ushort, 256>> pairs; // by lead byte - 0x80
};

// Accepts the bytes only if they make exactly one unit that encodes back to the same bytes. A
// replacement character for an undefined byte fails that second test. Both directions start with a
// fresh state, so an incomplete pair from an earlier call cannot leak into this one.
ushort OneCharacter(QTextCodec* codec, const char* bytes, int size)
{
    QTextCodec::ConverterState in(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(bytes, size, &in);
    if (text.size() != 1 || text.at(0).isSurrogate())
        return 0;
    QTextCodec::ConverterState out(QTextCodec::IgnoreHeader);
    return codec->fromUnicode(text.constData(), 1, &out) == QByteArray::fromRawData(bytes, size) ? text.at(0).unicode()
                                                                                                 : 0;
}

const TCodePageTable& CodePageTable(QTextCodec* codec, const std::bitset<256>* leads)
{
    static QMutex mutex;
    static QHash<QTextCodec*, std::shared_ptr<TCodePageTable>> cache;
    // The lock is held while the table is built, so a second thread asking for the same codec
    // waits instead of building it again.
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(codec);
    if (it != cache.constEnd())
        return **it;
    auto table = std::make_shared<TCodePageTable>();
    if (leads)
        table->leads = *leads;
    // Lead bytes end at 0xFE, so b - 0x80 is at most 126 and fits the 128 rows. The rows start out
    // zeroed, which leaves second bytes below 0x40 marked as having no character.
    table->pairs.resize(table->leads.any() ? 128 : 0);
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char byte = char(b);
        table->single[size_t(b)] = OneCharacter(codec, &byte, 1);
        if (!table->leads.test(size_t(b)))
            continue;
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[2] = {byte, char(trail)};
            table->pairs[size_t(b - 0x80)][size_t(trail)] = OneCharacter(codec, pair, 2);
        }
    }
    cache.insert(codec, table);
    return *table;
}

// The UTF-8 sequence at p[i]: its length, with its character in *code, or
// 0 when the bytes there are no valid sequence (overlong forms, surrogates
// and values beyond U+10FFFF are not).
int Utf8Sequence(const uchar* p, int i, int size, uint* code)
{
    // The caller must pass i below size. *code can hold a partial value when the result is 0, so
    // the length has to be checked before the character is used.
    const uchar c = p[i];
    if (c < 0x80) {
        *code = c;
        return 1;
    }
    int more = 0;
    uint min = 0;
    // C0 and C1 could only start overlong forms, and leads above F4 only values beyond U+10FFFF,
    // so neither is accepted as a lead.
    if (c >= 0xC2 && c <= 0xDF) {
        more = 1;
        min = 0x80;
        *code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2;
        min = 0x800;
        *code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3;
        min = 0x10000;
        *code = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data is invalid: E2 82 with size 2 gives 0 + 2 >= 2.
    if (i + more >= size)
        return 0;
    // Each following byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC,
    // the euro sign, and the length returned is 3.
    for (int k = 1; k <= more; ++k) {
        const uchar next = p[i + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        *code = (*code << 6) | (next & 0x3F);
    }
    // The lead byte alone does not rule out E0 80 80 (overlong), F4 90 80 80 (too large) or ED A0
    // 80 (a surrogate); these are caught by the finished value.
    if (*code < min || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF))
        return 0;
    return more + 1;
}

// UTF-8 read by hand: every valid sequence is its character, every other
// byte an escape; a byte order mark inside the text is a character too.
QString DecodeUtf8(const char* data, int size)
{
    QString text;
    text.reserve(size);
    const auto* p = reinterpret_cast<const uchar*>(data);
    int i = 0;
    while (i < size) {
        uint code = 0;
        const int length = Utf8Sequence(p, i, size, &code);
        // Only one byte is consumed, so reading picks up again at the very next byte. A stray E4
        // becomes U+DCE4 and the text after it is unaffected.
        if (length == 0) {
            text += QChar(ushort(KEscapeBase + p[i]));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(ushort(code));
        }
        i += length;
    }
    return text;
}

// Guards GLanguageCodePage, which is empty while no language sets a code page.
std::mutex GLanguageCodePageMutex;
QByteArray GLanguageCodePage;

void AppendUnit(QByteArray* out, ushort unit, bool bigEndian)
{
    const char high = char(unit >> 8);
    const char low = char(unit & 0xFF);
    if (bigEndian) {
        *out += high;
        *out += low;
    } else {
        *out += low;
        *out += high;
    }
}

} // namespace

const char* const TTextEncoding::CodePageVariable = "KELVORA_CODEPAGE";

// The codec of an ANSI encoding must not be null, since LeadBytes calls it right away.
TTextEncoding::TTextEncoding(TKind kind, QTextCodec* codec) : FKind(kind), FCodec(codec)
{
    if (kind == tkAnsi)
        FLeadBytes = LeadBytes(codec);
}

TTextEncoding TTextEncoding::Detect(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.startsWith(KBom))
        return Utf8WithBom();
    const TTextEncoding ansi = Ansi();
    bool ascii = true;
    // The ascii flag is settled only when the result is true, because the scan stops at the first
    // invalid byte. That is why utf8 is tested together with it below.
    const bool utf8 = IsValidUtf8(bytes.constData(), bytes.size(), &ascii);
    if (utf8 && ascii)
        return ansi;
    // A single-byte code page reads any bytes; valid UTF-8 is then never an
    // accident. In a double-byte one both readings need a look.
    if (!ansi.FLeadBytes)
        return utf8 ? Utf8() : ansi;
    if (utf8) {
        // Short double-byte text can be valid UTF-8 by chance: D1 A7 is one Chinese character in
        // GBK and also the UTF-8 form of U+0467. Both readings are decoded and compared.
        if (TTextEncodingGuess::PrefersDoubleByte(ansi.Decode(bytes), DecodeUtf8(bytes.constData(), bytes.size()))) {
            qCDebug(lcTextEncoding).noquote() << "Valid UTF-8 read as" << ansi.Name() << "- it reads as CJK text there";
            return ansi;
        }
        return Utf8();
    }
    // The bytes are not valid UTF-8 here. The ANSI reading stands unless one of the two guesses
    // speaks against it and a Western codec exists.
    if (TTextEncodingGuess::ReadsAsWestern(bytes) || TTextEncodingGuess::HoldsNoDoubleByteText(ansi.Decode(bytes))) {
        if (QTextCodec* western = CodecForCodePage("1252")) {
            qCInfo(lcTextEncoding).noquote() << "A file reads as Western European text: read as" << western->name()
                                             << "rather than" << ansi.Name();
            return Ansi(western);
        }
    }
    return ansi;
}

// Keeps the earlier choice when a file is read again. ANSI is kept whatever the bytes are now, as
// long as no mark has appeared; unmarked UTF-8 is kept while the bytes remain valid, even if they
// are now pure ASCII, which a fresh detection would call ANSI. An earlier encoding with a mark
// that is now gone is detected anew.
TTextEncoding TTextEncoding::Detect(const QByteArray& bytes, const TTextEncoding& earlier)
{
    if (bytes.isEmpty() || bytes.startsWith(KBom))
        return Utf8WithBom();
    bool ascii = true;
    if (earlier.FKind == tkAnsi || (earlier.FKind == tkUtf8 && IsValidUtf8(bytes.constData(), bytes.size(), &ascii)))
        return earlier;
    return Detect(bytes);
}

// Differs from Utf8 only in its kind. Encode does not add the mark and Decode does not remove it
// but returns it as U+FEFF, so the caller handles those three bytes.
TTextEncoding TTextEncoding::Utf8WithBom()
{
    return TTextEncoding(tkUtf8Bom, QTextCodec::codecForMib(106));
}

TTextEncoding TTextEncoding::Utf8()
{
    return TTextEncoding(tkUtf8, QTextCodec::codecForMib(106));
}

TTextEncoding TTextEncoding::Ansi()
{
    return TTextEncoding(tkAnsi, AnsiCodec());
}

TTextEncoding TTextEncoding::Ansi(QTextCodec* codec)
{
    return TTextEncoding(tkAnsi, codec);
}

// An empty page hands the choice back to the locale. Encodings that already exist keep the codec
// they were made with.
void TTextEncoding::SetLanguageCodePage(const QByteArray& page)
{
    std::lock_guard<std::mutex> lock(GLanguageCodePageMutex);
    if (page == GLanguageCodePage)
        return;
    GLanguageCodePage = page;
    qCInfo(lcTextEncoding).noquote() << "Files without a UTF-8 mark follow the language:"
                                     << (page.isEmpty() ? QByteArray("the locale's code page") : "code page " + page);
}

QByteArray TTextEncoding::LanguageCodePage()
{
    std::lock_guard<std::mutex> lock(GLanguageCodePageMutex);
    return GLanguageCodePage;
}

QByteArray TTextEncoding::AnsiCodePageName(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Chinese:
        // Traditional Chinese (Taiwan, Hong Kong, Macau) has its own code page.
        return locale.script() == QLocale::TraditionalChineseScript || locale.country() == QLocale::Taiwan ||
                       locale.country() == QLocale::HongKong || locale.country() == QLocale::Macau
                   ? "950"
                   : "936";
    case QLocale::Japanese:
        return "932";
    case QLocale::Korean:
        return "949";
    case QLocale::Thai:
        return "874";
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
        return "1251";
    case QLocale::Serbian:
        // Serbian is written in two scripts, and no single one of these code pages serves both.
        return locale.script() == QLocale::LatinScript ? "1250" : "1251";
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
        return "1250";
    case QLocale::Greek:
        return "1253";
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return "1254";
    case QLocale::Hebrew:
        return "1255";
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return "1256";
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return "1257";
    case QLocale::Vietnamese:
        return "1258";
    default:
        return "1252";
    }
}

// Takes a code page number or a codec name. A number is turned into names that are tried in order,
// since the codecs available depend on how Qt was built: "949" tries windows-949, then cp949, then
// EUC-KR, and "1251" becomes windows-1251. The result is null when no name is known.
QTextCodec* TTextEncoding::CodecForCodePage(const QByteArray& name)
{
    bool number = false;
    const int page = name.toInt(&number);
    QList<QByteArray> names;
    if (!number)
        names << name;
    else if (page == 932)
        names << "windows-31j"
              << "Shift_JIS";
    else if (page == 936)
        names << "GBK";
    else if (page == 949)
        names << "windows-949"
              << "cp949"
              << "EUC-KR";
    else if (page == 950)
        names << "Big5";
    else if (page == 874)
        names << "windows-874"
              << "TIS-620";
    else
        names << "windows-" + name;
    for (const QByteArray& candidate : names)
        if (QTextCodec* codec = QTextCodec::codecForName(candidate))
            return codec;
    return nullptr;
}

// The first source that yields a codec wins, and the variable is read again on each call.
QTextCodec* TTextEncoding::AnsiCodec()
{
    const QByteArray chosen = qgetenv(CodePageVariable).trimmed();
    if (!chosen.isEmpty()) {
        if (QTextCodec* codec = CodecForCodePage(chosen))
            return codec;
        static QByteArray warned;
        // Remembering the last bad value keeps the warning from repeating on each call until the
        // value changes.
        if (warned != chosen) {
            warned = chosen;
            qCWarning(lcTextEncoding).noquote()
                << "Unknown code page" << chosen << "in" << CodePageVariable << "- using the default";
        }
    }
    // The locale codec of Windows is the system's ANSI code page.
    if (TComposerPlatform::Current().LocaleCodecIsAnsi)
        return QTextCodec::codecForLocale();
    // Here there is no system code page: the user's choice of language says
    // best where their files come from (a Chinese user on a German desktop).
    const QByteArray language = LanguageCodePage();
    // A page without a codec is passed over, and the system locale decides.
    if (!language.isEmpty())
        if (QTextCodec* codec = CodecForCodePage(language))
            return codec;
    if (QTextCodec* codec = CodecForCodePage(AnsiCodePageName(QLocale::system())))
        return codec;
    return CodecForCodePage("1252");
}

bool TTextEncoding::IsValidUtf8(const char* data, int size, bool* ascii)
{
    *ascii = true;
    const auto* p = reinterpret_cast<const uchar*>(data);
    int i = 0;
    while (i < size) {
        uint code = 0;
        const int length = Utf8Sequence(p, i, size, &code);
        if (length == 0)
            return false;
        if (length > 1)
            *ascii = false;
        i += length;
    }
    return true;
}

// The bytes must come without a byte order mark if none is wanted in the result, because a mark is
// converted like any other character. An odd last byte is dropped.
QByteArray TTextEncoding::Utf16ToUtf8(const char* data, int size, bool bigEndian)
{
    const auto* p = reinterpret_cast<const uchar*>(data);
    const auto unitAt = [&](int i) { return ushort(bigEndian ? (p[i] << 8) | p[i + 1] : (p[i + 1] << 8) | p[i]); };
    QByteArray out;
    out.reserve(size);
    const int units = size / 2;
    for (int u = 0; u < units; ++u) {
        uint code = unitAt(2 * u);
        // A surrogate without a partner falls through to the three-byte branch, so D83D alone
        // becomes ED A0 BD. Strict UTF-8 forbids that form, but Utf8ToUtf16 reads it back.
        if (QChar::isHighSurrogate(code) && u + 1 < units && QChar::isLowSurrogate(unitAt(2 * u + 2))) {
            code = QChar::surrogateToUcs4(ushort(code), unitAt(2 * u + 2));
            ++u;
        }
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    return out;
}

QByteArray TTextEncoding::Utf8ToUtf16(const QByteArray& bytes, bool bigEndian)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const int size = bytes.size();
    QByteArray out;
    out.reserve(2 * size);
    int i = 0;
    while (i < size) {
        uint code = 0;
        int length = Utf8Sequence(p, i, size, &code);
        // Utf8Sequence rejects these bytes, so they are recognized here. ED A0 BD gives 0xD000 |
        // 0x20 << 6 | 0x3D, which is D83D again.
        if (length == 0 && p[i] == 0xED && i + 2 < size && p[i + 1] >= 0xA0 && p[i + 1] <= 0xBF &&
            (p[i + 2] & 0xC0) == 0x80) {
            // A surrogate without a partner, as Utf16ToUtf8 keeps it.
            code = 0xD000 | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            length = 3;
        }
        if (length == 0) {
            AppendUnit(&out, ushort(KEscapeBase + p[i]), bigEndian);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            AppendUnit(&out, QChar::highSurrogate(code), bigEndian);
            AppendUnit(&out, QChar::lowSurrogate(code), bigEndian);
        } else {
            AppendUnit(&out, ushort(code), bigEndian);
        }
        i += length;
    }
    return out;
}

QByteArray TTextEncoding::Name() const
{
    return FKind == tkUtf8Bom ? QByteArray("UTF-8 with byte order mark") : FCodec->name();
}

QByteArray TTextEncoding::CodecEncode(const QString& text) const
{
    // Encode calls this once for each run between escapes. IgnoreHeader keeps the codec from
    // putting a byte order mark in front of each run.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return FCodec->fromUnicode(text.constData(), text.size(), &state);
}

QString TTextEncoding::Decode(const char* data, int size) const
{
    // Plain ASCII needs no code page table, which spares such files the cost of building one.
    if (IsAscii(data, size))
        return QString::fromLatin1(data, size);
    return FKind == tkAnsi ? DecodeByCharacter(data, size) : DecodeUtf8(data, size);
}

// One character at a time from the code page's table: no codec call per
// text, and bytes the code page does not define become escapes.
QString TTextEncoding::DecodeByCharacter(const char* data, int size) const
{
    const TCodePageTable& table = CodePageTable(FCodec, FLeadBytes);
    QString text;
    text.reserve(size);
    int i = 0;
    while (i < size) {
        const uchar b = uchar(data[i]);
        if (b < 0x80) {
            text += QLatin1Char(char(b));
            ++i;
            continue;
        }
        if (table.leads.test(b) && i + 1 < size) {
            // In GBK, C4 E3 is found as a pair and consumes two bytes. For C4 followed by a line
            // feed the entry is 0, so C4 alone becomes U+DCC4 and the line feed is read normally
            // on the next round.
            if (const ushort pair = table.pairs[size_t(b - 0x80)][uchar(data[i + 1])]) {
                text += QChar(pair);
                i += 2;
                continue;
            }
        }
        const ushort single = table.single[b];
        text += QChar(single ? single : ushort(KEscapeBase + b));
        ++i;
    }
    return text;
}

QByteArray TTextEncoding::Encode(const QString& text) const
{
    if (IsAscii(text))
        return text.toLatin1();
    QByteArray bytes;
    int runStart = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (!IsEscape(text, i))
            continue;
        // The run before the escape goes through the codec, then the escape's own byte follows:
        // U+DCE4 minus 0xDC00 is E4. Given to the codec, the lone surrogate would be replaced and
        // the byte lost.
        bytes += CodecEncode(text.mid(runStart, i - runStart));
        bytes += char(text.at(i).unicode() - KEscapeBase);
        runStart = i + 1;
    }
    bytes += CodecEncode(text.mid(runStart));
    return bytes;
}

bool TTextEncoding::CanEncode(const QString& text) const
{
    // A character the code page lacks is encoded as a substitute, which decodes to different text.
    // Escapes can fail as well: U+DCC4 U+DCE3 is written as C4 E3, which GBK reads as one
    // character.
    return IsAscii(text) || Decode(Encode(text)) == text;
}

bool TTextEncoding::IsLeadByte(uchar byte) const
{
    // Ask this only about the first byte of a character. In GBK the second byte of C4 E3 is itself
    // in the lead range.
    return FLeadBytes && FLeadBytes->test(byte);
}
