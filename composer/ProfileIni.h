#ifndef PROFILEINI_H
#define PROFILEINI_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QTextCodec;

// An INI file with the semantics of the Windows private-profile functions, so
// that the composer's files pass unchanged between the Windows build and this
// one:
// - section and key names match without regard to letter case; the first
//   section and the first key of a name win, later duplicates are never read
//   or written;
// - a value is read without surrounding blanks, and one pair of matching
//   quotes around it is dropped;
// - writing replaces an existing key in its own line, adds a missing key after
//   the last key of its section and a missing section at the end; every other
//   byte of the file (comments, unknown keys and sections, duplicates, blank
//   lines, lines that are no INI at all) stays as it was;
// - text is in the locale's code page (a file that starts with a UTF-8 byte
//   order mark is UTF-8); lines may end in CR LF or LF. Lines added to an
//   existing file take the line end of its first line; a new file gets CR LF,
//   the line end of the Windows build, so files are the same on both systems.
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
    // Why LoadFromFile would refuse fileName without opening it (a folder, a
    // pipe, too large), or empty.
    static QString Refusal(const QString& fileName);
    void LoadFromBytes(const QByteArray& bytes);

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
    // A value that is no 32-bit integer (decimal, or hexadecimal with "$" or
    // "0x" as the Windows build also accepts) reads as defaultValue.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);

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
    bool FUtf8Bom = false;
    QTextCodec* FCodec = nullptr;
};

#endif // PROFILEINI_H
