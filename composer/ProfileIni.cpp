/*
 * Holds an INI file as a list of line pieces (spans) over its loaded bytes, so that a write
 * replaces or inserts single pieces and the rest is saved as it was read. Parse builds the spans
 * and the section index, dropping what was loaded before. Reads and writes go through FindSection,
 * then FindKey, which compare decoded, case-folded names. New bytes go into FExtra with a span
 * pointing at them, and SaveToBytes joins the spans again in order. FHeaders and FCrRegionStart
 * are positions in the span list, so each insert has to keep them in step.
 */
#include "ProfileIni.h"

#include "ComposerError.h"
#include "ComposerPlatform.h"
#include "FileWriteUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cstring>

Q_LOGGING_CATEGORY(lcProfileIni, "composer.ini")

namespace {

const char Utf8Bom[] = "\xEF\xBB\xBF";
const char Utf16LeBom[] = "\xFF\xFE";
const char Utf16BeBom[] = "\xFE\xFF";

// LF is left out because it ends a line; CR is in, as a stray one can stand within a line that
// ends at LF.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The range is tested before the cast, which keeps the low byte only: U+0120 would otherwise turn
// into 0x20 and pass for a space.
bool IsBlank(QChar c)
{
    return c.unicode() < 128 && IsBlank(char(c.unicode()));
}

QByteArray TrimBlanks(const QByteArray& bytes)
{
    int first = 0;
    int last = bytes.size();
    while (first < last && IsBlank(bytes[first]))
        ++first;
    while (last > first && IsBlank(bytes[last - 1]))
        --last;
    return bytes.mid(first, last - first);
}

// The Windows reader drops one pair of matching single or double quotes.
QByteArray Unquote(const QByteArray& value)
{
    // A lone quote is no pair and stays, as does a value with two different quotes at its ends.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value[value.size() - 1] == value[0])
        return value.mid(1, value.size() - 2);
    return value;
}

// One value is one line; a value the reader would change is protected by
// quotes, which the reader takes away again.
QString PrepareValue(const QString& value)
{
    QString text = value;
    for (QChar& c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            c = QLatin1Char(' ');
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    const QChar last = text.back();
    const bool quoted = text.size() >= 2 && (first == QLatin1Char('"') || first == QLatin1Char('\'')) && last == first;
    // A value that already has matching quotes gets a second pair: 'x' is written as "'x'", and
    // Unquote, which drops one pair only, gives 'x' back.
    if (IsBlank(first) || IsBlank(last) || quoted)
        return QLatin1Char('"') + text + QLatin1Char('"');
    return text;
}

// Sets out only on success. "$1F" gives 31 and "-0x10" gives -16, since the sign is taken off
// before the prefix; "12a" or a sign alone fails.
bool ParseInteger(const QString& text, int& out)
{
    QString body = text.trimmed();
    bool negative = false;
    if (body.startsWith(QLatin1Char('-')) || body.startsWith(QLatin1Char('+'))) {
        negative = body.startsWith(QLatin1Char('-'));
        body.remove(0, 1);
    }
    int base = 10;
    if (body.startsWith(QLatin1Char('$'))) {
        base = 16;
        body.remove(0, 1);
    } else if (body.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        body.remove(0, 2);
    }
    if (body.isEmpty() || body.size() > 20)
        return false;
    // The digits are checked here because toLongLong takes a sign of its own: "--5" loses one
    // minus above and the remaining "-5" would still convert.
    for (const QChar c : body) {
        const bool digit = c.unicode() >= '0' && c.unicode() <= '9';
        // The mask alone would take U+00E1 for "a" (0xE1 & 0x7F is 0x61), hence the second test
        // for values below 128.
        const bool hexDigit = base == 16 && QByteArray("abcdefABCDEF").contains(char(c.unicode() & 0x7f)) && c.unicode() < 128;
        if (!digit && !hexDigit)
            return false;
    }
    bool ok = false;
    qlonglong value = body.toLongLong(&ok, base);
    if (!ok)
        return false;
    // The body held digits only, so value is not negative and turning its sign cannot overflow.
    // The range check comes after this, which lets "-2147483648" through; "$FFFFFFFF" is
    // 4294967295 and is refused, not wrapped to -1.
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return false;
    out = int(value);
    return true;
}

QString ReadError(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Error when read file \"%1\" (%2).").arg(ShownPath(fileName), reason);
}

} // namespace

QString TProfileIni::WriteError(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Error when write file \"%1\" (%2).").arg(ShownPath(fileName), reason);
}

TProfileIni::TProfileIni()
{
    // Parsing no bytes sets the line end and the encoding just as a load does, so a profile that
    // was never loaded can be written to at once.
    LoadFromBytes(QByteArray());
}

QString TProfileIni::Refusal(const QString& fileName)
{
    // Anything but a regular file could block (a pipe) or mean nothing here
    // (a folder), so it is refused before it is opened.
    const QFileInfo info(fileName);
    // Empty for a missing file too, so an empty answer does not mean that the file exists.
    if (!info.exists())
        return QString();
    if (info.isDir())
        return QStringLiteral("it is a folder");
    if (!info.isFile())
        return QStringLiteral("it is not a regular file");
    if (info.size() > MaxFileSize)
        return QStringLiteral("larger than %1 bytes").arg(MaxFileSize);
    return QString();
}

void TProfileIni::LoadFromFile(const QString& fileName)
{
    Parse(ReadBytes(fileName), nullptr);
}

void TProfileIni::LoadFromFile(const QString& fileName, const TTextEncoding& earlier)
{
    Parse(ReadBytes(fileName), &earlier);
}

QByteArray TProfileIni::ReadBytes(const QString& fileName) const
{
    if (!QFileInfo::exists(fileName))
        return QByteArray();
    const QString reason = Refusal(fileName);
    if (!reason.isEmpty()) {
        qCWarning(lcProfileIni) << "Refused to read" << fileName << ":" << reason;
        throw Exception(ReadError(fileName, reason), reason);
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcProfileIni) << "Cannot open" << fileName << ":" << file.errorString();
        throw Exception(ReadError(fileName, file.errorString()), file.errorString());
    }
    // Read in pieces up to the limit: asking for the limit at once would
    // allocate all of it for every small file.
    QByteArray bytes;
    // The size is only a hint for the reservation: the file may grow after Refusal looked at it,
    // so the loop checks the limit again and holds at most one piece more than MaxFileSize.
    bytes.reserve(int(qBound<qint64>(0, file.size(), MaxFileSize)));
    char piece[64 * 1024];
    for (;;) {
        const qint64 n = file.read(piece, sizeof piece);
        if (n <= 0)
            break;
        bytes.append(piece, int(n));
        if (bytes.size() > MaxFileSize)
            break;
    }
    // Both the end of the file and a failed read leave the loop, and only error() tells them
    // apart. Without this test a file read in part would pass for a whole one, and the next save
    // would cut it short.
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxFileSize) {
        const QString why = bytes.size() > MaxFileSize ? QStringLiteral("larger than %1 bytes").arg(MaxFileSize) : file.errorString();
        qCWarning(lcProfileIni) << "Cannot read" << fileName << ":" << why;
        throw Exception(ReadError(fileName, why), why);
    }
    return bytes;
}

void TProfileIni::LoadFromBytes(const QByteArray& bytes)
{
    Parse(bytes, nullptr);
}

void TProfileIni::LoadFromBytes(const QByteArray& bytes, const TTextEncoding& earlier)
{
    Parse(bytes, &earlier);
}

void TProfileIni::Parse(const QByteArray& bytes, const TTextEncoding* earlier)
{
    FSpans.clear();
    FExtra.clear();
    FHeaders.clear();
    FLoadedIndex.clear();
    FAddedIndex.clear();
    FUtf16 = bytes.startsWith(Utf16LeBom) ? boLittleEndian : bytes.startsWith(Utf16BeBom) ? boBigEndian : boNone;
    if (FUtf16 != boNone) {
        // Held as UTF-8, which every search below handles; the bytes come
        // back unit for unit when saved.
        const int units = (bytes.size() - 2) / 2;
        // Only whole code units are converted. After the mark, the five bytes 41 00 42 00 43 make
        // two units, "AB", and the odd 43 goes into FUtf16Tail.
        FData = TTextEncoding::Utf16ToUtf8(bytes.constData() + 2, 2 * units, FUtf16 == boBigEndian);
        FUtf16Tail = bytes.mid(2 + 2 * units);
        FEncoding = TTextEncoding::Utf8();
    } else {
        FData = bytes;
        FUtf16Tail.clear();
        FEncoding = earlier ? TTextEncoding::Detect(FData, *earlier) : TTextEncoding::Detect(FData);
    }
    // In UTF-16 the mark was the first unit; a U+FEFF after it is text.
    FBomInFile = FUtf16 == boNone && FData.startsWith(Utf8Bom);
    // The mark belongs to no span; SaveToBytes writes it separately. Left in, it would hide the
    // "[" of a header on the first line.
    int pos = FBomInFile ? 3 : 0;
    const int firstBreak = FData.indexOf('\n', pos);
    // The first line decides for the whole file: CR LF if a CR stands before its LF, else LF. With
    // no LF at all, CR LF is taken.
    FEol = (firstBreak > pos && FData[firstBreak - 1] == '\r') || firstBreak < 0 ? QByteArray("\r\n") : QByteArray("\n");
    // The Windows reader breaks lines at LF, and where no LF follows any
    // more, at CR (files of old Macs, or a tail pasted from one).
    const int lastLf = FData.lastIndexOf('\n');
    // In "a=1\nb=2\rc=3" the last LF is at 3 and a CR follows it, so "b=2" and "c=3" become lines
    // of their own. A CR before the last LF breaks nothing.
    const bool crTail = FData.indexOf('\r', qMax(lastLf + 1, pos)) >= 0;
    FCrRegionStart = -1;

    const int size = FData.size();
    bool inSection = false;
    while (pos < size) {
        const bool crLine = crTail && pos > lastLf;
        const bool regionStart = crLine && FCrRegionStart < 0;
        const int lineBreak = FData.indexOf(crLine ? '\r' : '\n', pos);
        const int end = lineBreak < 0 ? size : lineBreak + 1;
        int contentEnd = lineBreak < 0 ? size : lineBreak;
        if (contentEnd > pos && FData[contentEnd - 1] == '\r')
            --contentEnd;
        int first = pos;
        while (first < contentEnd && IsBlank(FData[first]))
            ++first;
        const TSpanKind kind = ClassifyLine(FData.constData() + first, FData.constData() + contentEnd, inSection);
        // Plain lines in a row grow one span, except at the start of the CR region, which needs a
        // span of its own for FCrRegionStart to point at.
        if (kind == skPlain && !regionStart && !FSpans.empty() && FSpans.back().Kind == skPlain) {
            FSpans.back().Length += end - pos;
        } else {
            FSpans.push_back(TSpan{pos, end - pos, -1, kind});
            if (kind == skHeader) {
                FHeaders.push_back(qint32(FSpans.size() - 1));
                inSection = true;
            }
        }
        if (regionStart)
            FCrRegionStart = int(FSpans.size()) - 1;
        pos = end;
    }

    FLoadedIndex.reserve(FHeaders.size());
    for (size_t ordinal = 0; ordinal < FHeaders.size(); ++ordinal) {
        const QString folded = HeaderName(FSpans[FHeaders[ordinal]]).toCaseFolded();
        FLoadedIndex.emplace_back(qHash(folded), qint32(ordinal));
    }
    // Pairs with the same hash end up in file order, so FindSection meets the first of several
    // equal sections first.
    std::sort(FLoadedIndex.begin(), FLoadedIndex.end());
}

void TProfileIni::SaveToFile(const QString& fileName) const
{
    const QByteArray bytes = SaveToBytes();
    // The new content goes to a temporary file beside the old one and takes
    // its place in one rename: a crash or a full disk never leaves half a
    // project behind.
    QString reason;
    if (!WriteWholeFile(fileName, bytes, &reason)) {
        qCWarning(lcProfileIni).noquote() << "Cannot write" << fileName << ":" << reason;
        throw Exception(WriteError(fileName, reason), reason);
    }
}

QByteArray TProfileIni::SaveToBytes() const
{
    QByteArray out;
    out.reserve(FData.size() + 64);
    // A new profile with nothing in it saves as no bytes at all, not as a lone mark.
    if (FEncoding.WritesBom() && (FBomInFile || !FSpans.empty()))
        out += Utf8Bom;
    for (size_t i = 0; i < FSpans.size(); ++i) {
        const TSpan& span = FSpans[i];
        if (span.Extra >= 0)
            out += FExtra[span.Extra];
        else
            out.append(FData.constData() + span.Start, span.Length);
        // Only the last loaded line can lack its line end. Once something is added after it, the
        // end is supplied here; otherwise "a=1" and a new "[B]" would run into one line.
        if (!out.endsWith('\n') && !out.endsWith('\r') && i + 1 < FSpans.size())
            out += LineEndAt(int(i));
    }
    if (FUtf16 != boNone)
        return QByteArray(FUtf16 == boBigEndian ? Utf16BeBom : Utf16LeBom) +
               TTextEncoding::Utf8ToUtf16(out, FUtf16 == boBigEndian) + FUtf16Tail;
    return out;
}

bool TProfileIni::SectionExists(const QString& section) const
{
    return FindSection(section) >= 0;
}

QStringList TProfileIni::SectionNames() const
{
    QStringList names;
    names.reserve(int(FHeaders.size()));
    for (const qint32 index : FHeaders)
        names << HeaderName(FSpans[index]);
    return names;
}

QString TProfileIni::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    QString value;
    return ReadValue(section, key, &value) ? value : defaultValue;
}

bool TProfileIni::ReadValue(const QString& section, const QString& key, QString* value) const
{
    const int ordinal = FindSection(section);
    if (ordinal < 0)
        return false;
    const int index = FindKey(ordinal, key);
    return index >= 0 && SpanValue(FSpans[index], value);
}

std::vector<std::pair<QString, QString>> TProfileIni::SectionValues(const QString& section) const
{
    std::vector<std::pair<QString, QString>> values;
    const int ordinal = FindSection(section);
    if (ordinal < 0)
        return values;
    QSet<QString> seen;
    const int end = SectionEnd(ordinal);
    for (int i = FHeaders[ordinal] + 1; i < end; ++i) {
        if (FSpans[i].Kind != skKey)
            continue;
        const QString name = KeyName(FSpans[i]);
        const QString folded = name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        // The name counts as seen before its value is asked for: with "a" followed by "a=2" the
        // list holds no a, which agrees with ReadValue.
        seen.insert(folded);
        QString value;
        if (SpanValue(FSpans[i], &value))
            values.emplace_back(name, value);
    }
    return values;
}

int TProfileIni::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    int value = 0;
    return ParseInteger(ReadString(section, key, QString()), value) ? value : defaultValue;
}

void TProfileIni::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString prepared = PrepareValue(value);
    // Section and key are checked as well, since either may have to be written as a new line. The
    // change of encoding must come before Encode below, which uses whatever FEncoding is then.
    if (FEncoding.Kind() == TTextEncoding::tkAnsi
        && !(FEncoding.CanEncode(prepared) && FEncoding.CanEncode(section) && FEncoding.CanEncode(key)))
        ConvertToUtf8();
    const QByteArray encoded = Encode(prepared);
    const int ordinal = FindSection(section);
    if (ordinal < 0) {
        const QByteArray eol = LineEndAt(int(FSpans.size()));
        AppendSpan('[' + Encode(section) + ']' + eol, skHeader);
        FHeaders.push_back(qint32(FSpans.size() - 1));
        // The ordinal stored here stays right because new headers are only ever added at the end
        // of FHeaders.
        FAddedIndex.insert(section.toCaseFolded(), qint32(FHeaders.size() - 1));
        AppendSpan(Encode(key) + '=' + encoded + eol, skKey);
        return;
    }
    const int index = FindKey(ordinal, key);
    if (index >= 0) {
        // A value written as it stands keeps its bytes, whatever spelling,
        // quoting or code page gave it.
        QString current;
        if (SpanValue(FSpans[index], &current) && current == value)
            return;
        // The key keeps its own spelling, spacing and line end.
        TSpan& span = FSpans[index];
        const QByteArray bytes = SpanBytes(span);
        const QByteArray content = SpanContent(span);
        const int equals = content.indexOf('=');
        QByteArray head;
        if (equals < 0) {
            head = content;
            while (!head.isEmpty() && IsBlank(head.back()))
                head.chop(1);
            head += '=';
        } else {
            // Blanks after the "=" are kept: "Width =  5" set to 7 becomes "Width =  7". In the
            // branch above, a line "Width" without "=" becomes "Width=7".
            int keep = equals + 1;
            while (keep < content.size() && (content[keep] == ' ' || content[keep] == '\t'))
                ++keep;
            head = content.left(keep);
        }
        // The tail of bytes past the content is the old line end, or nothing on a last line
        // without one. The entry used before stays in FExtra until the next load.
        FExtra.push_back(head + encoded + bytes.mid(content.size()));
        span.Extra = qint32(FExtra.size() - 1);
        span.Length = FExtra.back().size();
        return;
    }
    // A section without keys gets the new line right below its header; otherwise it goes after the
    // last key, ahead of comments or blank lines that close the section.
    int insertAt = FHeaders[ordinal] + 1;
    for (int i = insertAt; i < SectionEnd(ordinal); ++i)
        if (FSpans[i].Kind == skKey)
            insertAt = i + 1;
    InsertSpan(insertAt, Encode(key) + '=' + encoded + LineEndAt(insertAt), skKey);
}

void TProfileIni::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

QByteArray TProfileIni::SpanBytes(const TSpan& span) const
{
    return span.Extra >= 0 ? FExtra[span.Extra] : FData.mid(span.Start, span.Length);
}

QByteArray TProfileIni::SpanContent(const TSpan& span) const
{
    QByteArray bytes = SpanBytes(span);
    // LF goes first, then CR, so that CR LF, a bare LF and a lone CR all come off, at most one of
    // each.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return bytes;
}

QString TProfileIni::HeaderName(const TSpan& span) const
{
    const QByteArray content = SpanContent(span);
    const int open = content.indexOf('[');
    const int close = CloseBracket(content);
    // In "  [ Main ] ; x" the brackets are at 2 and 9, so six bytes from 3 are taken and trimmed
    // to "Main". As the last "]" counts, "[a]b]" is named "a]b".
    return Decode(TrimBlanks(content.mid(open + 1, close - open - 1)));
}

QString TProfileIni::KeyName(const TSpan& span) const
{
    const QByteArray content = SpanContent(span);
    const int equals = content.indexOf('=');
    return Decode(TrimBlanks(equals < 0 ? content : content.left(equals)));
}

bool TProfileIni::SpanValue(const TSpan& span, QString* value) const
{
    const QByteArray content = SpanContent(span);
    const int equals = content.indexOf('=');
    if (equals < 0)
        return false; // a key without a value reads as the default, as on Windows
    *value = Decode(Unquote(TrimBlanks(content.mid(equals + 1))));
    return true;
}

// The last "]" of a header line. In a double-byte code page the second byte
// of a character may be 0x5D, which is no bracket: the line is walked
// character by character.
int TProfileIni::CloseBracket(const QByteArray& line) const
{
    const char* data = line.constData();
    const int size = line.size();
    int found = -1;
    for (int i = 0; i < size; ++i) {
        // A lead byte at the very end of the line has no partner and is looked at as a single
        // byte.
        if (FEncoding.IsLeadByte(uchar(data[i])) && i + 1 < size) {
            ++i;
            continue;
        }
        if (data[i] == ']')
            found = i;
    }
    return found;
}

// Searches stay inside the line: a search that ran on into the rest of the
// file would make a file of many short lines cost quadratic time.
TProfileIni::TSpanKind TProfileIni::ClassifyLine(const char* begin, const char* end, bool inSection) const
{
    // The caller has skipped leading blanks, so begin equal to end means a blank line, and an
    // indented ";" is still a comment.
    if (begin == end || *begin == ';')
        return skPlain;
    if (*begin == '[') {
        const int close = CloseBracket(QByteArray::fromRawData(begin, int(end - begin)));
        if (close > 0)
            return skHeader;
        // A "[" line without "]" is a key line to the Windows reader.
    }
    const char* equals = static_cast<const char*>(memchr(begin, '=', size_t(end - begin)));
    // A line such as "=5" names no key, so it counts as plain and is neither found nor rewritten.
    if (equals)
        return equals > begin ? skKey : skPlain;
    // Before the first section nothing is ever looked up.
    return inSection ? skKey : skPlain;
}

QByteArray TProfileIni::LineEndAt(int index) const
{
    return FCrRegionStart >= 0 && index >= FCrRegionStart ? QByteArray("\r") : FEol;
}

// The file must hold a text its code page lacks: every line that the code
// page decodes goes over to UTF-8; bytes it does not define stay as they are.
void TProfileIni::ConvertToUtf8()
{
    // A copy is needed because FEncoding is replaced before the lines are decoded.
    const TTextEncoding old = FEncoding;
    FEncoding = TTextEncoding::Utf8WithBom();
    qCInfo(lcProfileIni).noquote() << "A text needs more than the code page" << old.Name()
                                   << "- the file is written as UTF-8";
    for (TSpan& span : FSpans) {
        const QByteArray bytes = SpanBytes(span);
        const QByteArray converted = FEncoding.Encode(old.Decode(bytes));
        // Lines that come out the same, such as plain ASCII ones, go on pointing at their bytes
        // and cost no entry in FExtra.
        if (converted == bytes)
            continue;
        FExtra.push_back(converted);
        span.Extra = qint32(FExtra.size() - 1);
        span.Length = converted.size();
    }
}

int TProfileIni::FindSection(const QString& section) const
{
    const QString folded = section.toCaseFolded();
    const uint hash = qHash(folded);
    // INT_MIN sorts before every ordinal, so the search lands on the first pair with this hash.
    // Different names can share a hash, so the loop compares the names themselves.
    auto it = std::lower_bound(FLoadedIndex.begin(), FLoadedIndex.end(), std::make_pair(hash, qint32(INT_MIN)));
    for (; it != FLoadedIndex.end() && it->first == hash; ++it)
        if (HeaderName(FSpans[FHeaders[it->second]]).toCaseFolded() == folded)
            return it->second;
    return FAddedIndex.value(folded, -1);
}

int TProfileIni::SectionEnd(int ordinal) const
{
    // A section runs to the next header of whatever name, so a later duplicate's keys are not part
    // of it.
    return size_t(ordinal) + 1 < FHeaders.size() ? FHeaders[ordinal + 1] : int(FSpans.size());
}

int TProfileIni::FindKey(int ordinal, const QString& key) const
{
    const QString folded = key.toCaseFolded();
    const int end = SectionEnd(ordinal);
    for (int i = FHeaders[ordinal] + 1; i < end; ++i)
        if (FSpans[i].Kind == skKey && KeyName(FSpans[i]).toCaseFolded() == folded)
            return i;
    return -1;
}

void TProfileIni::AppendSpan(const QByteArray& bytes, TSpanKind kind)
{
    InsertSpan(int(FSpans.size()), bytes, kind);
}

void TProfileIni::InsertSpan(int index, const QByteArray& bytes, TSpanKind kind)
{
    FExtra.push_back(bytes);
    // An insert right at the region start becomes its first line, for which LineEndAt gave a CR,
    // so the start moves only for inserts before it.
    if (FCrRegionStart >= 0 && index < FCrRegionStart)
        ++FCrRegionStart;
    const bool atEnd = size_t(index) == FSpans.size();
    FSpans.insert(FSpans.begin() + index, TSpan{0, bytes.size(), qint32(FExtra.size() - 1), kind});
    if (atEnd)
        return; // the common case, a save into a fresh or shorter file: nothing moves
    // With headers at 0 and 3, a line inserted at 2 moves the second to 4. Section ordinals do not
    // change, so both name indexes stay valid.
    for (qint32& header : FHeaders)
        if (header >= index)
            ++header;
}

QByteArray TProfileIni::Encode(const QString& text) const
{
    return FEncoding.Encode(text);
}

QString TProfileIni::Decode(const QByteArray& bytes) const
{
    return FEncoding.Decode(bytes);
}
