#ifndef TEXTENCODING_H
#define TEXTENCODING_H

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <bitset>

class QTextCodec;

// The byte encoding of one of the composer's text files (project documents,
// the settings file, language files). A file keeps the encoding it came in,
// so that it passes unchanged between the Windows build and this one:
// - a UTF-8 byte order mark, or bytes that are valid UTF-8 and not plain
//   ASCII, mean UTF-8;
// - anything else is in the Windows ANSI code page it was written in (see
//   AnsiCodec).
// When that code page is a double-byte one (Chinese, ...), short text of it
// that happens to be valid UTF-8 is read in the code page, and a file of
// Western European text in Windows-1252 (TTextEncodingGuess).
// New files are UTF-8 with a byte order mark, which both builds read. Files
// in UTF-16 with a byte order mark are read by TProfileIni through
// Utf16ToUtf8 and written back in their own byte order.
//
// Decoding never loses a byte: a byte that no character of the encoding
// stands for becomes the lone surrogate U+DC80 + (byte - 0x80), and encoding
// writes such a character back as that byte. A value moved or left alone is
// therefore written back byte for byte, and no replacement character is ever
// written for bytes that came from a file.
class TTextEncoding
{
public:
    enum TKind { tkAnsi, tkUtf8, tkUtf8Bom };

    // The environment variable that names the ANSI code page of files that
    // carry no UTF-8 mark: a codec name ("windows-1250", "GBK") or a Windows
    // code page number ("1250", "936").
    static const char* const CodePageVariable;

    // The encoding bytes were written in, as described above. No bytes at
    // all is a new file.
    static TTextEncoding Detect(const QByteArray& bytes);
    // As Detect, but bytes without a byte order mark are read as earlier was
    // when that still fits them: a file read once is written back in the
    // encoding it was read in, even when the language changed meanwhile.
    static TTextEncoding Detect(const QByteArray& bytes, const TTextEncoding& earlier);
    static TTextEncoding Utf8WithBom();
    static TTextEncoding Utf8();
    static TTextEncoding Ansi();
    static TTextEncoding Ansi(QTextCodec* codec);

    // The code page of files without a UTF-8 mark: the one named by
    // CodePageVariable, else the system's ANSI code page (Windows), else the
    // code page of the composer's language (SetLanguageCodePage), else the one
    // Windows uses for the user's locale (Windows-1252 for most, GBK for
    // Chinese, ...).
    static QTextCodec* AnsiCodec();
    // The code page that goes with the language the user chose for the
    // composer ("936" for Chinese, "1252" for German or English); empty when
    // no language is chosen. Any thread may read it.
    static void SetLanguageCodePage(const QByteArray& page);
    static QByteArray LanguageCodePage();
    static QByteArray AnsiCodePageName(const QLocale& locale);
    static QTextCodec* CodecForCodePage(const QByteArray& name);

    // True when bytes are valid UTF-8; *ascii tells whether they are all ASCII.
    static bool IsValidUtf8(const char* data, int size, bool* ascii);

    // UTF-16 code units to UTF-8 and back. A code unit of a surrogate that
    // has no partner is kept as its own three-byte sequence (as WTF-8 does),
    // so that any UTF-16 text comes back unit for unit. Back to UTF-16, a
    // byte that starts no sequence becomes the unit U+DC00 + byte.
    static QByteArray Utf16ToUtf8(const char* data, int size, bool bigEndian);
    static QByteArray Utf8ToUtf16(const QByteArray& bytes, bool bigEndian);

    TKind Kind() const { return FKind; }
    QTextCodec* Codec() const { return FCodec; }
    QByteArray Name() const;
    bool WritesBom() const { return FKind == tkUtf8Bom; }

    QString Decode(const char* data, int size) const;
    QString Decode(const QByteArray& bytes) const { return Decode(bytes.constData(), bytes.size()); }
    QByteArray Encode(const QString& text) const;
    // Whether text survives Encode and Decode unchanged.
    bool CanEncode(const QString& text) const;

    // In a double-byte code page, whether byte starts a two-byte character
    // (whose second byte may look like "[", "\" or "]").
    bool IsLeadByte(uchar byte) const;

private:
    TTextEncoding(TKind kind, QTextCodec* codec);
    QString DecodeByCharacter(const char* data, int size) const;
    QByteArray CodecEncode(const QString& text) const;

    TKind FKind;
    QTextCodec* FCodec;
    const std::bitset<256>* FLeadBytes = nullptr; // double-byte code pages only
};

#endif // TEXTENCODING_H
