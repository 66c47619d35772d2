#include "TextEncodingGuess.h"

#include <QVector>

namespace {

enum TScript { scSymbol, scLatin, scGreek, scCyrillic, scHebrew, scArabic, scWide, scRare };

// The script of a character of a UTF-8 reading, as far as the guess needs it.
TScript ScriptOf(uint c)
{
    if ((c >= 0xA0 && c <= 0xBF) || c == 0xD7 || c == 0xF7)
        return scSymbol;
    // Latin-1 and Latin Extended-A letters, and those of Extended-B that
    // Romanian and Vietnamese write.
    if ((c >= 0xC0 && c <= 0x17F) || (c >= 0x218 && c <= 0x21B) || c == 0x1A0 || c == 0x1A1 || c == 0x1AF || c == 0x1B0)
        return scLatin;
    if (c >= 0x386 && c <= 0x3CE)
        return scGreek;
    if ((c >= 0x400 && c <= 0x45F) || (c >= 0x490 && c <= 0x4FF))
        return scCyrillic;
    if (c >= 0x5D0 && c <= 0x5EA)
        return scHebrew;
    if (c >= 0x620 && c <= 0x64A)
        return scArabic;
    if (c >= 0x800)
        return scWide; // three- and four-byte sequences: rarely an accident
    return scRare;
}

// One run of non-ASCII characters is a word of one script: Latin letters may
// stand alone ("à", "é"), the letters of other alphabets come at least two
// together.
bool RunIsWord(const QVector<uint>& run)
{
    TScript script = scSymbol;
    int letters = 0;
    for (const uint c : run) {
        const TScript s = ScriptOf(c);
        if (s == scSymbol)
            continue;
        if (s == scRare || (script != scSymbol && s != script))
            return false;
        script = s;
        ++letters;
    }
    return script == scSymbol || script == scLatin || script == scWide || letters >= 2;
}

// What a byte is in Windows-1252, as far as the guess needs it.
enum TWesternClass { wcUndefined, wcLower, wcUpper, wcPunctuation, wcSymbol };

TWesternClass WesternClass(uchar b)
{
    if (b >= 0xE0)
        return b == 0xF7 ? wcSymbol : wcLower; // ÷
    if (b == 0xDF)
        return wcLower; // ß
    if (b >= 0xC0)
        return b == 0xD7 ? wcSymbol : wcUpper; // ×
    switch (b) {
    case 0x8A: // Š
    case 0x8C: // Œ
    case 0x8E: // Ž
    case 0x9F: // Ÿ
        return wcUpper;
    case 0x9A: // š
    case 0x9C: // œ
    case 0x9E: // ž
        return wcLower;
    case 0x82: // ‚
    case 0x84: // „
    case 0x85: // …
    case 0x8B: // ‹
    case 0x91:
    case 0x92:
    case 0x93:
    case 0x94: // quotes
    case 0x96: // –
    case 0x97: // —
    case 0x9B: // ›
    case 0xA1: // ¡
    case 0xAB: // «
    case 0xBB: // »
    case 0xBF: // ¿
        return wcPunctuation;
    case 0x81:
    case 0x8D:
    case 0x8F:
    case 0x90:
    case 0x9D:
        return wcUndefined;
    default:
        // € † ‰ • ™ and A0 to BF: the no-break space, £ ¥ § © ° ± ² µ · ¼ ½ ...
        return wcSymbol;
    }
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether bytes are one to three Latin letters in UTF-8 (two bytes each):
// a line written as UTF-8 into a Windows-1252 file ("München" beside
// "Straße").
bool IsUtf8Latin(const uchar* p, int size)
{
    if (size % 2 != 0 || size > 6)
        return false;
    for (int i = 0; i < size; i += 2)
        if (p[i] < 0xC2 || p[i] > 0xC5 || (p[i + 1] & 0xC0) != 0x80)
            return false;
    return true;
}

// Whether a run of two or three bytes above ASCII is a piece of a Western
// word: letters of one case beside quotes or dashes ("üß", "„Ü", "ü“"), no
// symbol (those stand alone: "£5", "25°"). A capital letter is the only
// letter of its run, since capitals start words ("„Über"); a double-byte
// character read in Windows-1252 is mostly a capital beside another letter
// ("Äê" for 年, "ÔÂ" for 月, "Çø" for 区).
bool RunIsWesternWord(const uchar* p, int size)
{
    int lower = 0;
    int upper = 0;
    for (int i = 0; i < size; ++i) {
        switch (WesternClass(p[i])) {
        case wcLower: ++lower; break;
        case wcUpper: ++upper; break;
        case wcPunctuation: break;
        default: return false;
        }
    }
    return upper == 0 || (upper == 1 && lower == 0);
}

} // namespace

bool TTextEncodingGuess::IsCjk(ushort c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x3000 && c <= 0x33FF) || // punctuation, kana, bopomofo, compatibility
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0x2010 && c <= 0x203B) || // dashes, quotes, ellipsis, ※
           (c >= 0x2150 && c <= 0x21FF) || // Roman numerals, arrows
           (c >= 0x2460 && c <= 0x24FF) || // circled numbers
           (c >= 0x2500 && c <= 0x26FF);   // box drawing, shapes, stars
}

bool TTextEncodingGuess::PrefersDoubleByte(const QString& ansiReading, const QString& utf8Reading)
{
    bool any = false;
    for (const QChar c : ansiReading) {
        if (c.unicode() < 0x80)
            continue;
        if (!IsCjk(c.unicode()))
            return false;
        any = true;
    }
    if (!any)
        return false;
    QVector<uint> run;
    const QVector<uint> codes = utf8Reading.toUcs4();
    for (int i = 0; i <= codes.size(); ++i) {
        if (i < codes.size() && codes[i] >= 0x80) {
            run.append(codes[i]);
            continue;
        }
        if (!run.isEmpty() && !RunIsWord(run))
            return true;
        run.clear();
    }
    return false;
}

bool TTextEncodingGuess::ReadsAsWestern(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const int size = bytes.size();
    int i = 0;
    while (i < size) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        int end = i;
        while (end < size && p[end] >= 0x80)
            ++end;
        const int length = end - i;
        if (length == 1) {
            if (WesternClass(p[i]) == wcUndefined)
                return false;
        } else {
            // Letters that are not alone belong to a word of ASCII letters;
            // beside digits alone they are rather a double-byte character
            // ("2024年", "1月.jpg").
            const bool touchesLetter = (i > 0 && IsAsciiLetter(char(p[i - 1]))) || (end < size && IsAsciiLetter(char(p[end])));
            if (!touchesLetter)
                return false;
            if (!IsUtf8Latin(p + i, length) && (length > 3 || !RunIsWesternWord(p + i, length)))
                return false;
        }
        i = end;
    }
    return true;
}

bool TTextEncodingGuess::HoldsNoDoubleByteText(const QString& ansiReading)
{
    int cjk = 0;
    int broken = 0;
    for (int i = 0; i < ansiReading.size(); ++i) {
        const ushort u = ansiReading.at(i).unicode();
        if (u < 0x80)
            continue;
        // Private use (the code page's user-defined area), or a byte the
        // code page does not define (TTextEncoding's escapes: lone low
        // surrogates).
        const bool escape = u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !ansiReading.at(i - 1).isHighSurrogate());
        if ((u >= 0xE000 && u <= 0xF8FF) || escape)
            ++broken;
        else if (IsCjk(u))
            ++cjk;
    }
    return broken > cjk;
}
