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
    // every run of bytes above ASCII is at most three letters or usual marks
    // ("ü", "öß", "„", "€") and is either a single byte or touches a letter
    // or digit. Text of a double-byte code page rarely passes: its words are
    // pairs of such bytes, and whole words of them make longer runs.
    static bool ReadsAsWestern(const QByteArray& bytes);

    // Whether c is written by Chinese, Japanese or Korean text: ideographs,
    // kana, hangul, bopomofo, full-width forms, and the punctuation and symbols
    // that their code pages hold.
    static bool IsCjk(ushort c);
};

#endif // TEXTENCODINGGUESS_H
