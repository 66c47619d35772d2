#ifndef TEXTENCODINGGUESS_H
#define TEXTENCODINGGUESS_H

#include <QByteArray>
#include <QString>

// Any thread: pure functions.
//
// The choices a file without a byte order mark leaves open when the composer
// runs in a double-byte code page (Chinese, Japanese, Korean): short Chinese
// text in GBK is often valid UTF-8 too ("C9 BD CB AE" is both 山水 and ɽˮ),
// and a German file from a Western Windows decodes as rare Chinese characters
// ("für" as f + U+FC72). Both questions are answered from the two readings of
// the same bytes. Universal detectors (uchardet) were measured on such files
// and named the right encoding for only a few of them: project files hold a
// handful of words, far too little for statistics.
class TTextEncodingGuess
{
public:
    // Whether bytes that are valid UTF-8 were rather written in the double-byte
    // code page: every character above ASCII of its reading there (ansiReading)
    // is a CJK character or CJK punctuation, and the UTF-8 reading is no text
    // of any script: some run of non-ASCII characters mixes scripts or holds
    // letters no language writes (Latin Extended-B, IPA, modifier letters),
    // or is a lone Greek, Cyrillic, Hebrew or Arabic letter.
    static bool PrefersDoubleByte(const QString& ansiReading, const QString& utf8Reading);

    // Whether bytes (no UTF-8) read as Western European text in Windows-1252:
    // a byte above ASCII that stands alone is any character of the code page
    // ("ü", "£5", "25°", "½"); two or three together touch an ASCII letter and
    // are letters of one case with quotes or dashes ("Grüße", "„Über“"), or
    // Latin letters in UTF-8 (a line in UTF-8 among Windows-1252 ones). Text
    // of a double-byte code page rarely passes: its characters are pairs of
    // such bytes, which read as a capital beside another letter ("Äê" for
    // 年) or beside a symbol, and they stand beside digits as often as
    // beside letters ("2024年", "1月.jpg").
    static bool ReadsAsWestern(const QByteArray& bytes);

    // Whether the double-byte code page's reading of bytes (no UTF-8) is no
    // text of it: more of its characters lie in the code page's user-defined
    // area or are bytes it does not define than are CJK characters. A long
    // run of "ü" is such a file: pairs of the user-defined area.
    static bool HoldsNoDoubleByteText(const QString& ansiReading);

    // Whether c is written by Chinese, Japanese or Korean text: ideographs,
    // kana, hangul, bopomofo, full-width forms, and the punctuation and symbols
    // that their code pages hold.
    static bool IsCjk(ushort c);
};

#endif // TEXTENCODINGGUESS_H
