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
// New files are UTF-8 with a byte order mark, which both builds read.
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
    static TTextEncoding Utf8WithBom();
    static TTextEncoding Ansi();

    // The code page of files without a UTF-8 mark: the one named by
    // CodePageVariable, else the system's ANSI code page (Windows), else the
    // one Windows uses for the user's language (Windows-1252 for most, GBK
    // for Chinese, ...).
    static QTextCodec* AnsiCodec();
    static QByteArray AnsiCodePageName(const QLocale& locale);
    static QTextCodec* CodecForCodePage(const QByteArray& name);

    // True when bytes are valid UTF-8; *ascii tells whether they are all ASCII.
    static bool IsValidUtf8(const char* data, int size, bool* ascii);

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
