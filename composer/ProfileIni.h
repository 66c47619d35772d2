#ifndef PROFILEINI_H
#define PROFILEINI_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "TextEncoding.h"

#include <utility>
#include <vector>

// An INI file with the semantics of the Windows private-profile functions, so
// that the composer's files pass unchanged between the Windows build and this
// one:
// - section and key names match without regard to letter case; the first
//   section and the first key of a name win, later duplicates are never read
//   or written;
// - a line inside a section that is neither a header, a comment nor holds an
//   "=" is a key without a value: it is found as the key it names and reads
//   as the default, hiding a later line of that key;
// - a value is read without surrounding blanks, and one pair of matching
//   quotes around it is dropped;
// - lines end at LF; where no LF follows any more, at a lone CR;
// - writing replaces an existing key in its own line, adds a missing key after
//   the last key of its section and a missing section at the end; every other
//   byte of the file (comments, unknown keys and sections, duplicates, blank
//   lines, lines that are no INI at all) stays as it was, and so does a key
//   written with the value it already holds;
// - the file keeps its own text encoding (TTextEncoding): UTF-8 when it says
//   so, else the Windows ANSI code page. A value that code page cannot hold
//   turns the whole file into UTF-8 with a byte order mark, which both builds
//   read; a new file starts that way. A file in UTF-16 with a byte order
//   mark (Windows' "Unicode"), which the Windows functions read and write as
//   such, stays UTF-16 in its byte order. Lines added to an existing file take
//   its line end; a new file gets CR LF, the line end of the Windows build,
//   so files are the same on both systems.
//
// Values that the Windows reader would not give back unchanged (leading or
// trailing blanks, matching outer quotes) are written inside double quotes, and
// line breaks in a value are written as blanks: one value is one line.
//
// The file is read whole into memory and written whole through a temporary
// file that replaces it, so a failed save leaves the old file as it was.
class TProfileIni
{
public:
    // Larger files are refused when loading: a project or settings file of a
    // sane size is far below it, and a huge file picked by mistake (a video
    // under "All Files") must not be pulled into memory.
    static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;

    TProfileIni();

    // Reads fileName. A missing file gives an empty profile; a name that
    // exists but is no readable regular file (a folder, a pipe, no permission,
    // larger than MaxFileSize) raises Exception naming the file.
    void LoadFromFile(const QString& fileName);
    // As above; a file without a byte order mark is read as earlier was when
    // that still fits (TTextEncoding::Detect).
    void LoadFromFile(const QString& fileName, const TTextEncoding& earlier);
    // Why LoadFromFile would refuse fileName without opening it (a folder, a
    // pipe, too large), or empty.
    static QString Refusal(const QString& fileName);
    void LoadFromBytes(const QByteArray& bytes);
    void LoadFromBytes(const QByteArray& bytes, const TTextEncoding& earlier);

    // Replaces fileName whole. Raises Exception naming the file when it
    // cannot be written; the old file is then untouched.
    void SaveToFile(const QString& fileName) const;
    QByteArray SaveToBytes() const;
    // The text of a failed write: names the file and the reason.
    static QString WriteError(const QString& fileName, const QString& reason);

    bool SectionExists(const QString& section) const;
    // The section names as they stand in the file, duplicates included.
    QStringList SectionNames() const;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // False, leaving value alone, when the section or the key is missing or
    // the key's line holds no value.
    bool ReadValue(const QString& section, const QString& key, QString* value) const;
    // The keys of a section that hold a value, with their values, in file
    // order; the first of equal names only.
    std::vector<std::pair<QString, QString>> SectionValues(const QString& section) const;
    // A value that is no 32-bit integer (decimal, or hexadecimal with "$" or
    // "0x" as the Windows build also accepts) reads as defaultValue.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);

    // The encoding the file is read and will be written in; for a UTF-16
    // file, UTF-8, which it is held in (see Utf16ByteOrder).
    const TTextEncoding& Encoding() const { return FEncoding; }
    enum TByteOrder { boNone, boLittleEndian, boBigEndian };
    // Whether the file is UTF-16, and in which byte order.
    TByteOrder Utf16ByteOrder() const { return FUtf16; }

    // How a line counts: plain (blank, comment, no INI), a section header or
    // a key line.
    enum TSpanKind : quint8 { skPlain, skHeader, skKey };

private:
    // A piece of the file: one section header line, one key line, or a run of
    // other lines, with their line ends. Spans point into the loaded bytes
    // until they are rewritten; rewritten and new ones live in FExtra. Runs of
    // other lines are kept as one span so that no file costs memory per line
    // beyond a small, fixed size per header and key.
    struct TSpan
    {
        qint32 Start;
        qint32 Length;
        qint32 Extra; // index into FExtra, or -1
        TSpanKind Kind;
    };

    QByteArray SpanBytes(const TSpan& span) const;
    QByteArray SpanContent(const TSpan& span) const; // without the line end
    QString HeaderName(const TSpan& span) const;
    QString KeyName(const TSpan& span) const;
    bool SpanValue(const TSpan& span, QString* value) const;
    int CloseBracket(const QByteArray& line) const; // index of the header's "]", or -1
    TSpanKind ClassifyLine(const char* begin, const char* end, bool inSection) const;
    QByteArray LineEndAt(int index) const;
    void ConvertToUtf8();
    QByteArray ReadBytes(const QString& fileName) const;
    void Parse(const QByteArray& bytes, const TTextEncoding* earlier);

    int FindSection(const QString& section) const; // ordinal in FHeaders, or -1
    int SectionEnd(int ordinal) const;             // span index after its last span
    int FindKey(int ordinal, const QString& key) const;
    void AppendSpan(const QByteArray& bytes, TSpanKind kind);
    void InsertSpan(int index, const QByteArray& bytes, TSpanKind kind);
    QByteArray Encode(const QString& text) const;
    QString Decode(const QByteArray& bytes) const;

    QByteArray FData;
    std::vector<TSpan> FSpans;
    std::vector<QByteArray> FExtra;
    std::vector<qint32> FHeaders; // span index of every section header, in file order
    // (hash of the case-folded name, header ordinal) of the loaded sections,
    // sorted: eight bytes a section however many a hostile file holds. The
    // sections added later are few enough for a hash of their names.
    std::vector<std::pair<uint, qint32>> FLoadedIndex;
    QHash<QString, qint32> FAddedIndex;
    QByteArray FEol;
    // The first span of the lines broken at a lone CR at the end of the file,
    // or -1; lines added there end the same way.
    int FCrRegionStart = -1;
    bool FBomInFile = false;
    // A UTF-16 file is held as UTF-8 and turned back when saved; an odd last
    // byte, which is no code unit, is kept aside.
    TByteOrder FUtf16 = boNone;
    QByteArray FUtf16Tail;
    TTextEncoding FEncoding = TTextEncoding::Utf8WithBom();
};

#endif // PROFILEINI_H
