#include "ProfileIni.h"

#include "ComposerError.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTextCodec>

#include <algorithm>
#include <climits>
#include <cstring>

Q_LOGGING_CATEGORY(lcProfileIni, "composer.ini")

namespace {

const char Utf8Bom[] = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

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
    if (IsBlank(first) || IsBlank(last) || quoted)
        return QLatin1Char('"') + text + QLatin1Char('"');
    return text;
}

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
    for (const QChar c : body) {
        const bool digit = c.unicode() >= '0' && c.unicode() <= '9';
        const bool hexDigit = base == 16 && QByteArray("abcdefABCDEF").contains(char(c.unicode() & 0x7f)) && c.unicode() < 128;
        if (!digit && !hexDigit)
            return false;
    }
    bool ok = false;
    qlonglong value = body.toLongLong(&ok, base);
    if (!ok)
        return false;
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return false;
    out = int(value);
    return true;
}

// Searches stay inside the line: a search that ran on into the rest of the
// file would make a file of many short lines cost quadratic time.
TProfileIni::TSpanKind ClassifyLine(const char* begin, const char* end)
{
    if (begin == end || *begin == ';')
        return TProfileIni::skPlain;
    if (*begin == '[') {
        const char* close = end;
        while (close > begin + 1 && close[-1] != ']')
            --close;
        return close > begin + 1 ? TProfileIni::skHeader : TProfileIni::skPlain;
    }
    const char* equals = static_cast<const char*>(memchr(begin, '=', size_t(end - begin)));
    return equals && equals > begin ? TProfileIni::skKey : TProfileIni::skPlain;
}

QString ReadError(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Error when read file \"%1\" (%2).").arg(fileName, reason);
}

} // namespace

QString TProfileIni::WriteError(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Error when write file \"%1\" (%2).").arg(fileName, reason);
}

TProfileIni::TProfileIni()
{
    LoadFromBytes(QByteArray());
}

QString TProfileIni::Refusal(const QString& fileName)
{
    // Anything but a regular file could block (a pipe) or mean nothing here
    // (a folder), so it is refused before it is opened.
    const QFileInfo info(fileName);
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
    if (!QFileInfo::exists(fileName)) {
        LoadFromBytes(QByteArray());
        return;
    }
    const QString reason = Refusal(fileName);
    if (!reason.isEmpty()) {
        qCWarning(lcProfileIni) << "Refused to read" << fileName << ":" << reason;
        throw Exception(ReadError(fileName, reason));
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcProfileIni) << "Cannot open" << fileName << ":" << file.errorString();
        throw Exception(ReadError(fileName, file.errorString()));
    }
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxFileSize) {
        const QString why = bytes.size() > MaxFileSize ? QStringLiteral("larger than %1 bytes").arg(MaxFileSize) : file.errorString();
        qCWarning(lcProfileIni) << "Cannot read" << fileName << ":" << why;
        throw Exception(ReadError(fileName, why));
    }
    LoadFromBytes(bytes);
}

void TProfileIni::LoadFromBytes(const QByteArray& bytes)
{
    FData = bytes;
    FSpans.clear();
    FExtra.clear();
    FHeaders.clear();
    FLoadedIndex.clear();
    FAddedIndex.clear();
    FCodec = QTextCodec::codecForLocale();
    FUtf8Bom = FData.startsWith(Utf8Bom);
    int pos = 0;
    if (FUtf8Bom) {
        FCodec = QTextCodec::codecForName("UTF-8");
        pos = 3;
    }
    const int firstBreak = FData.indexOf('\n', pos);
    FEol = (firstBreak > pos && FData[firstBreak - 1] == '\r') || firstBreak < 0 ? QByteArray("\r\n") : QByteArray("\n");

    const int size = FData.size();
    while (pos < size) {
        const int lineBreak = FData.indexOf('\n', pos);
        const int end = lineBreak < 0 ? size : lineBreak + 1;
        int contentEnd = lineBreak < 0 ? size : lineBreak;
        if (contentEnd > pos && FData[contentEnd - 1] == '\r')
            --contentEnd;
        int first = pos;
        while (first < contentEnd && IsBlank(FData[first]))
            ++first;
        const TSpanKind kind = ClassifyLine(FData.constData() + first, FData.constData() + contentEnd);
        if (kind == skPlain && !FSpans.empty() && FSpans.back().Kind == skPlain) {
            FSpans.back().Length += end - pos;
        } else {
            FSpans.push_back(TSpan{pos, end - pos, -1, kind});
            if (kind == skHeader)
                FHeaders.push_back(qint32(FSpans.size() - 1));
        }
        pos = end;
    }

    FLoadedIndex.reserve(FHeaders.size());
    for (size_t ordinal = 0; ordinal < FHeaders.size(); ++ordinal) {
        const QString folded = HeaderName(FSpans[FHeaders[ordinal]]).toCaseFolded();
        FLoadedIndex.emplace_back(qHash(folded), qint32(ordinal));
    }
    std::sort(FLoadedIndex.begin(), FLoadedIndex.end());
}

void TProfileIni::SaveToFile(const QString& fileName) const
{
    const QByteArray bytes = SaveToBytes();
    // The new content goes to a temporary file beside the old one and takes
    // its place in one rename: a crash or a full disk never leaves half a
    // project behind.
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcProfileIni) << "Cannot create" << fileName << ":" << file.errorString();
        throw Exception(WriteError(fileName, file.errorString()));
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        qCWarning(lcProfileIni) << "Cannot write" << fileName << ":" << reason;
        throw Exception(WriteError(fileName, reason));
    }
    if (!file.commit()) {
        qCWarning(lcProfileIni) << "Cannot replace" << fileName << ":" << file.errorString();
        throw Exception(WriteError(fileName, file.errorString()));
    }
}

QByteArray TProfileIni::SaveToBytes() const
{
    QByteArray out;
    out.reserve(FData.size() + 64);
    if (FUtf8Bom)
        out += Utf8Bom;
    for (size_t i = 0; i < FSpans.size(); ++i) {
        const TSpan& span = FSpans[i];
        if (span.Extra >= 0)
            out += FExtra[span.Extra];
        else
            out.append(FData.constData() + span.Start, span.Length);
        if (!out.endsWith('\n') && i + 1 < FSpans.size())
            out += FEol;
    }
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
    const int ordinal = FindSection(section);
    if (ordinal < 0)
        return defaultValue;
    const int index = FindKey(ordinal, key);
    if (index < 0)
        return defaultValue;
    const QByteArray content = SpanContent(FSpans[index]);
    return Decode(Unquote(TrimBlanks(content.mid(content.indexOf('=') + 1))));
}

int TProfileIni::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    int value = 0;
    return ParseInteger(ReadString(section, key, QString()), value) ? value : defaultValue;
}

void TProfileIni::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QByteArray encoded = Encode(PrepareValue(value));
    const int ordinal = FindSection(section);
    if (ordinal < 0) {
        AppendSpan('[' + Encode(section) + ']' + FEol, skHeader);
        FHeaders.push_back(qint32(FSpans.size() - 1));
        FAddedIndex.insert(section.toCaseFolded(), qint32(FHeaders.size() - 1));
        AppendSpan(Encode(key) + '=' + encoded + FEol, skKey);
        return;
    }
    const int index = FindKey(ordinal, key);
    if (index >= 0) {
        // The key keeps its own spelling, spacing and line end.
        TSpan& span = FSpans[index];
        const QByteArray bytes = SpanBytes(span);
        const QByteArray content = SpanContent(span);
        int keep = content.indexOf('=') + 1;
        while (keep < content.size() && (content[keep] == ' ' || content[keep] == '\t'))
            ++keep;
        FExtra.push_back(content.left(keep) + encoded + bytes.mid(content.size()));
        span.Extra = qint32(FExtra.size() - 1);
        span.Length = FExtra.back().size();
        return;
    }
    int insertAt = FHeaders[ordinal] + 1;
    for (int i = insertAt; i < SectionEnd(ordinal); ++i)
        if (FSpans[i].Kind == skKey)
            insertAt = i + 1;
    InsertSpan(insertAt, Encode(key) + '=' + encoded + FEol, skKey);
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
    const int close = content.lastIndexOf(']');
    return Decode(TrimBlanks(content.mid(open + 1, close - open - 1)));
}

QString TProfileIni::KeyName(const TSpan& span) const
{
    const QByteArray content = SpanContent(span);
    return Decode(TrimBlanks(content.left(content.indexOf('='))));
}

int TProfileIni::FindSection(const QString& section) const
{
    const QString folded = section.toCaseFolded();
    const uint hash = qHash(folded);
    auto it = std::lower_bound(FLoadedIndex.begin(), FLoadedIndex.end(), std::make_pair(hash, qint32(INT_MIN)));
    for (; it != FLoadedIndex.end() && it->first == hash; ++it)
        if (HeaderName(FSpans[FHeaders[it->second]]).toCaseFolded() == folded)
            return it->second;
    return FAddedIndex.value(folded, -1);
}

int TProfileIni::SectionEnd(int ordinal) const
{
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
    const bool atEnd = size_t(index) == FSpans.size();
    FSpans.insert(FSpans.begin() + index, TSpan{0, bytes.size(), qint32(FExtra.size() - 1), kind});
    if (atEnd)
        return; // the common case, a save into a fresh or shorter file: nothing moves
    for (qint32& header : FHeaders)
        if (header >= index)
            ++header;
}

QByteArray TProfileIni::Encode(const QString& text) const
{
    return FCodec->fromUnicode(text);
}

QString TProfileIni::Decode(const QByteArray& bytes) const
{
    return FCodec->toUnicode(bytes);
}
