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

bool IsWesternLetterOrMark(uchar b)
{
    if (b >= 0xC0)
        return true; // letters, and × ÷ which stand among them
    switch (b) {
    case 0x80: // €
    case 0x82:
    case 0x84: // „
    case 0x85: // …
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x91:
    case 0x92:
    case 0x93:
    case 0x94:
    case 0x96: // –
    case 0x97:
    case 0x99:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    case 0xA1:
    case 0xA7:
    case 0xA9:
    case 0xAA:
    case 0xAB:
    case 0xAE:
    case 0xB0: // °
    case 0xB2:
    case 0xB3:
    case 0xB4:
    case 0xB5:
    case 0xB7:
    case 0xBA:
    case 0xBB:
    case 0xBF:
        return true;
    default:
        return false;
    }
}

bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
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
    const int size = bytes.size();
    int i = 0;
    while (i < size) {
        if (uchar(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        int end = i;
        while (end < size && uchar(bytes[end]) >= 0x80) {
            if (!IsWesternLetterOrMark(uchar(bytes[end])))
                return false;
            ++end;
        }
        if (end - i > 3)
            return false;
        const bool touches =
            (i > 0 && IsAsciiLetterOrDigit(bytes[i - 1])) || (end < size && IsAsciiLetterOrDigit(bytes[end]));
        if (end - i > 1 && !touches)
            return false;
        i = end;
    }
    return true;
}
