/*
 * Checks TProfileIni, which reads and edits INI files byte for byte, and TTextEncoding, which
 * picks the codec for files without a Unicode mark. Qt Test runs the private slots as tests; a
 * slot ending in _data builds a table, and the slot of the same name runs once for each of its
 * rows. Most tests load bytes, read or write one key and compare the saved bytes, so any change
 * outside the edited line fails. The later tests work on real files in the current directory and
 * cover memory use, running time, refused names, failed saves and file permissions. One of them
 * relies on the malloc and realloc defined here, which record block sizes while GWatching is set.
 */
#include <QtTest>
#include <memory>

#include "codepage.h"
#include "keltestfiles.h"
#include "ComposerError.h"
#include "ProfileIni.h"
#include "kelimmutablefile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextCodec>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

using kelTestFiles::ReadAll;
using kelTestFiles::WriteAll;

// The largest block asked of the allocator while a test watches it: the
// program's malloc and realloc stand before the C library's, for every
// library of the process. Sanitizer builds bring allocators of their own.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && defined(__GLIBC__)
#define KEL_WATCH_MALLOC
namespace {
// Both variables are atomic because any thread of the process may allocate. Their constant initial
// values are in place before constructors run, which matters since malloc is called that early.
std::atomic<bool> GWatching{false};
std::atomic<size_t> GLargestRequest{0};

// Runs inside every malloc and realloc of the process, so it must not allocate or call anything
// that might: that would lead straight back here. Outside a watched stretch it costs one relaxed
// load.
void Note(size_t size)
{
    if (!GWatching.load(std::memory_order_relaxed))
        return;
    // Raises the maximum without a lock. A failed exchange reloads largest with the current value,
    // so the loop stops as soon as another thread has stored something bigger. With 100 stored and
    // requests of 300 and 200 racing, 300 remains whichever comes first.
    size_t largest = GLargestRequest.load(std::memory_order_relaxed);
    while (size > largest && !GLargestRequest.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
    }
}
} // namespace

// The C library's own entry points. The replacements below have to call these, as calling malloc
// by name would recurse without end.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_realloc(void* pointer, size_t size);

// Blocks still come from the C library's heap, so its free, which is not replaced, can take them
// back. Requests made through calloc or the aligned allocators do not pass through here and are
// not noted.
extern "C" void* malloc(size_t size)
{
    Note(size);
    return __libc_malloc(size);
}

// Size is the whole new size, not the growth: a buffer extended from 4096 to 8192 bytes is noted
// as 8192.
extern "C" void* realloc(void* pointer, size_t size)
{
    Note(size);
    return __libc_realloc(pointer, size);
}
#endif

// The INI layer under the project and settings files: it must read files of
// the Windows build as the Windows profile functions do, and change only the
// bytes it writes.
class tst_ProfileIni : public QObject
{
    Q_OBJECT

private:
private slots:
    void read_data()
    {
        // The values of a row must follow in the order and types of these columns. A bare string
        // literal arrives as a QString, which is why the byte columns need QByteArray spelled out.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        QTest::newRow("CR LF") << QByteArray("[General]\r\nInfoCount=2\r\n") << "General" << "InfoCount" << "2";
        QTest::newRow("LF") << QByteArray("[General]\nInfoCount=2\n") << "General" << "InfoCount" << "2";
        QTest::newRow("no line end at the end") << QByteArray("[A]\r\nk=v") << "A" << "k" << "v";
        QTest::newRow("other letter case") << QByteArray("[GENERAL]\r\ninfocount=3\r\n") << "General" << "InfoCount" << "3";
        QTest::newRow("blanks around names and value")
            << QByteArray("  [ General ]  \r\n\t InfoCount  =  4  \r\n") << "General" << "InfoCount" << "4";
        QTest::newRow("first of two keys") << QByteArray("[A]\r\nk=1\r\nK=2\r\n") << "A" << "k" << "1";
        // Names match without regard to case, so [a] is a second section A. The search ends with
        // the first one, and j=2 in the second is never reached.
        QTest::newRow("only the first of two sections")
            << QByteArray("[A]\r\nk=1\r\n[a]\r\nj=2\r\n") << "A" << "j" << "<none>";
        QTest::newRow("key before every section") << QByteArray("k=1\r\n[A]\r\n") << "A" << "k" << "<none>";
        QTest::newRow("comment is no key") << QByteArray("[A]\r\n;k=1\r\n") << "A" << "k" << "<none>";
        // An empty value is found and returned as it is; the default stands for a missing key
        // alone.
        QTest::newRow("empty value is no default") << QByteArray("[A]\r\nk=\r\n") << "A" << "k" << "";
        QTest::newRow("equals sign in value") << QByteArray("[A]\r\nk=a=b\r\n") << "A" << "k" << "a=b";
        // One matching outer pair of quotes is taken off, and the blanks inside it survive.
        // Without the quotes they would be trimmed, as in the row with blanks around names.
        QTest::newRow("double quotes dropped") << QByteArray("[A]\r\nk=\"  padded \"\r\n") << "A" << "k" << "  padded ";
        QTest::newRow("single quotes dropped") << QByteArray("[A]\r\nk='x'\r\n") << "A" << "k" << "x";
        QTest::newRow("unmatched quotes kept") << QByteArray("[A]\r\nk=\"x'\r\n") << "A" << "k" << "\"x'";
        // Without its closing bracket the line is no header, so k=1 belongs to no section.
        QTest::newRow("header without bracket") << QByteArray("[A\r\nk=1\r\n") << "A" << "k" << "<none>";
        QTest::newRow("UTF-8 byte order mark")
            << QByteArray("\xEF\xBB\xBF[A]\r\nk=caf\xC3\xA9\r\n") << "A" << "k" << QString::fromUtf8("caf\xC3\xA9");
        // A bare name counts as the first key of that name and has no value. The search stops
        // there and gives the default, although InfoCount=2 follows.
        QTest::newRow("key without a value hides a later value")
            << QByteArray("[General]\r\nInfoCount\r\nInfoCount=2\r\n") << "General" << "InfoCount" << "<none>";
        QTest::newRow("key without a value, blanks around")
            << QByteArray("[A]\r\n  k  \r\nk=2\r\n") << "A" << "k" << "<none>";
        QTest::newRow("lone CR ends lines") << QByteArray("[A]\rj=0\rk=1\r") << "A" << "k" << "1";
        // What counts is whether an LF comes later in the file. Here the last LF stands before
        // [B], so the CR after [B] ends a line and k=2 is a key of that section. The next row
        // looks at the same bytes before that LF, where the CR in "a\rb" is plain data.
        QTest::newRow("lone CR ends lines only where no LF follows")
            << QByteArray("[A]\nj=a\rb\n[B]\rk=2") << "B" << "k" << "2";
        QTest::newRow("CR before a later LF is part of the value")
            << QByteArray("[A]\nj=a\rb\n[B]\rk=2") << "A" << "j" << "a\rb";
        // The mark is dropped at the start of the file alone. The same three bytes at the start of
        // a value are text and must come back.
        QTest::newRow("value that starts with U+FEFF")
            << QByteArray("\xEF\xBB\xBF[A]\r\nk=\xEF\xBB\xBFx\r\n") << "A" << "k" << QString(QChar(0xFEFF)) + "x";
        QTest::newRow("garbage around") << QByteArray("\x01\x02\xff\r\n[A]\r\nnoise\r\nk=1\r\n\x00\x00\r\n")
                                        << "A" << "k" << "1";
    }

    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TProfileIni ini;
        ini.LoadFromBytes(bytes);
        // The default differs from every value in the table's files, which keeps a missing key
        // apart from an empty one.
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("<none>")), expected);
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // Empty input has no line ends or encoding to follow, so the first write sets both: CR LF
        // and a UTF-8 mark.
        QTest::newRow("new file gets CR LF and a byte order mark")
            << QByteArray() << "General" << "InfoCount" << "0" << QByteArray("\xEF\xBB\xBF[General]\r\nInfoCount=0\r\n");
        // Only the 2 becomes a 3. The comment, the lower-case names and the blanks around the
        // equals sign must stay, although the call spells the names differently.
        QTest::newRow("replaced where it stands, spelling and spacing kept")
            << QByteArray("; made by hand\r\n[general]\r\ninfocount = 2\r\n\r\n[Other]\r\nx=y\r\n")
            << "General" << "InfoCount" << "3"
            << QByteArray("; made by hand\r\n[general]\r\ninfocount = 3\r\n\r\n[Other]\r\nx=y\r\n");
        // The new line goes directly after k=1, ahead of the comment and the blank line that close
        // the section. It takes the spelling of the call, j, while the header keeps its own.
        QTest::newRow("missing key after the last key of its section")
            << QByteArray("[A]\r\nk=1\r\n; note\r\n\r\n[B]\r\nm=1\r\n") << "a" << "j" << "2"
            << QByteArray("[A]\r\nk=1\r\nj=2\r\n; note\r\n\r\n[B]\r\nm=1\r\n");
        QTest::newRow("missing key in an empty section")
            << QByteArray("[A]\r\n[B]\r\n") << "A" << "k" << "1" << QByteArray("[A]\r\nk=1\r\n[B]\r\n");
        QTest::newRow("missing section at the end, LF file stays LF")
            << QByteArray("[A]\nk=1\n") << "B" << "j" << "2" << QByteArray("[A]\nk=1\n[B]\nj=2\n");
        // The unfinished line is ended first, otherwise the header would be glued to it as
        // "k=1[B]". The next row replaces a value in such a line and must not add a line end.
        QTest::newRow("last line without line end")
            << QByteArray("[A]\r\nk=1") << "B" << "j" << "2" << QByteArray("[A]\r\nk=1\r\n[B]\r\nj=2\r\n");
        QTest::newRow("last key without line end replaced")
            << QByteArray("[A]\r\nk=1") << "A" << "k" << "2" << QByteArray("[A]\r\nk=2");
        QTest::newRow("first duplicate replaced, second untouched")
            << QByteArray("[A]\r\nk=1\r\nK=2\r\n[a]\r\nk=3\r\n") << "a" << "K" << "9"
            << QByteArray("[A]\r\nk=9\r\nK=2\r\n[a]\r\nk=3\r\n");
        QTest::newRow("no INI at all is kept")
            << QByteArray("plain text\r\n\x01\x02 binary\r\n") << "A" << "k" << "v"
            << QByteArray("plain text\r\n\x01\x02 binary\r\n[A]\r\nk=v\r\n");
        QTest::newRow("blanks protected by quotes")
            << QByteArray() << "A" << "k" << "  x " << QByteArray("\xEF\xBB\xBF[A]\r\nk=\"  x \"\r\n");
        // The reader removes one outer pair of quotes, so a value that has its own gets a second
        // pair: \"x\" is stored with two quotes on each side and reads back with one.
        QTest::newRow("outer quotes protected by quotes")
            << QByteArray() << "A" << "k" << "\"x\"" << QByteArray("\xEF\xBB\xBF[A]\r\nk=\"\"x\"\"\r\n");
        // A line break inside a value would start a new line of the file. CR and LF become one
        // blank each, so the CR LF after a leaves two blanks and the LF after b leaves one.
        QTest::newRow("line breaks become blanks")
            << QByteArray() << "A" << "k" << "a\r\nb\nc" << QByteArray("\xEF\xBB\xBF[A]\r\nk=a  b c\r\n");
        QTest::newRow("key without a value gets one where it stands")
            << QByteArray("[A]\r\nk\r\nk=2\r\n") << "a" << "K" << "3" << QByteArray("[A]\r\nk=3\r\nk=2\r\n");
        // The line already reads as x, so writing x changes nothing, not even the quotes or the
        // blanks behind them. Rewriting it would give the same value in other bytes.
        QTest::newRow("value written as it stands keeps its bytes")
            << QByteArray("[A]\r\nk =  \"x\"  \r\n") << "A" << "k" << "x" << QByteArray("[A]\r\nk =  \"x\"  \r\n");
        QTest::newRow("lines added to a CR file end in CR")
            << QByteArray("[A]\rk=1\r") << "A" << "j" << "2" << QByteArray("[A]\rk=1\rj=2\r");
        QTest::newRow("section added to a CR file")
            << QByteArray("[A]\rk=1") << "B" << "j" << "2" << QByteArray("[A]\rk=1\r[B]\rj=2\r");
        // The new line lands just behind the last LF, where lone CRs end lines, and so takes a CR
        // like the lines after it.
        QTest::newRow("line added where a CR tail begins ends in CR")
            << QByteArray("[A]\r\nk=1\r\n[B]\rm=1\r") << "A" << "j" << "2"
            << QByteArray("[A]\r\nk=1\r\nj=2\r[B]\rm=1\r");
        // Here [C] with its LF still follows the new line. A lone CR before that LF would end
        // nothing, and j would read as "2\r[C]"; the line therefore needs CR LF.
        QTest::newRow("line added before a CR tail ends in LF")
            << QByteArray("[A]\r\nk=1\r\n[C]\r\n[B]\rm=1\r") << "A" << "j" << "2"
            << QByteArray("[A]\r\nk=1\r\nj=2\r\n[C]\r\n[B]\rm=1\r");
        QTest::newRow("byte order mark kept")
            << QByteArray("\xEF\xBB\xBF[A]\r\nk=1\r\n") << "A" << "j" << QString::fromUtf8("\xC3\xA9")
            << QByteArray("\xEF\xBB\xBF[A]\r\nk=1\r\nj=\xC3\xA9\r\n");
    }

    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        TProfileIni ini;
        ini.LoadFromBytes(before);
        ini.WriteString(section, key, value);
        QCOMPARE(ini.SaveToBytes(), after);
    }

    // Values that trimming, quote removal or line parsing could damage. Each one must come back
    // from a saved file exactly as it was given.
    void valuesSurviveTheWindowsReader_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << "";
        QTest::newRow("leading blank") << " lead";
        QTest::newRow("trailing tab") << "trail\t";
        QTest::newRow("double quoted") << "\"q\"";
        QTest::newRow("single quoted") << "'s'";
        QTest::newRow("one quote") << "\"";
        QTest::newRow("looks like a header") << "[Info_0]";
        QTest::newRow("looks like a comment") << ";c";
        QTest::newRow("equals signs") << "a=b=c";
        QTest::newRow("backslashes") << "C:\\Pictures\\a.jpg";
        QTest::newRow("non-ASCII") << QString::fromUtf8("\xE5\xB1\x95\xE7\xA4\xBA \xC3\xA9t\xC3\xA9");
        QTest::newRow("starts with U+FEFF") << QString(QChar(0xFEFF)) + "x";
    }

    void valuesSurviveTheWindowsReader()
    {
        QFETCH(QString, value);
        // The writer starts empty, so its output carries a UTF-8 mark and the non-ASCII rows do
        // not depend on the code page in use.
        TProfileIni writer;
        writer.WriteString(QStringLiteral("A"), QStringLiteral("k"), value);
        TProfileIni reader;
        reader.LoadFromBytes(writer.SaveToBytes());
        QCOMPARE(reader.ReadString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("<none>")), value);
    }

    // The text must be a whole number within 32 bits, otherwise the default is returned. That is
    // -1 here, so the negative row uses -5, which cannot be mistaken for it.
    void integers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << "2" << 2;
        QTest::newRow("blanks") << "  7 " << 7;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("plus") << "+3" << 3;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("trailing letters") << "12abc" << -1;
        QTest::newRow("fraction") << "1.5" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("two billion") << "2000000000" << 2000000000;
        // The largest int is 2147483647. Two billion still fits; this number does not and must
        // give the default, not a wrapped or clipped value.
        QTest::newRow("beyond 32 bits") << "99999999999" << -1;
        // A dollar sign and 0x both introduce hexadecimal: 1F is 1 * 16 + 15 = 31.
        QTest::newRow("dollar hexadecimal") << "$1F" << 31;
        QTest::newRow("0x hexadecimal") << "0x10" << 16;
    }

    void integers()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        TProfileIni ini;
        ini.LoadFromBytes("[A]\r\nk=" + text.toLatin1() + "\r\n");
        QCOMPARE(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("k"), -1), expected);
    }

    // Files keep the encoding they were written in: the code page of the
    // Windows system that wrote them, or UTF-8.
    void readEncoded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("codePage"); // of files without a UTF-8 mark
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // The literal is split before the e because a hexadecimal escape takes in every hex digit
        // that follows: \xDFe would be a single escape. The other split literals in these tables
        // avoid the same thing before digits and the letters a to f.
        QTest::newRow("cp1252 value") << QByteArray("[A]\r\nk=Gr\xFC\xDF" "e\r\n") << QByteArray("1252") << "A" << "k"
                                      << QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e");
        QTest::newRow("cp1252 section name") << QByteArray("[M\xFCnchen]\r\nk=1\r\n") << QByteArray("1252")
                                             << QString::fromUtf8("M\xC3\xBCnchen") << "k" << "1";
        QTest::newRow("cp1252 is the default") << QByteArray("[A]\r\nk=M\xFCnchen\r\n") << QByteArray() << "A"
                                               << "k" << QString::fromUtf8("M\xC3\xBCnchen");
        QTest::newRow("code page by name") << QByteArray("[A]\r\nk=\xB9\r\n") << QByteArray("windows-1250") << "A"
                                           << "k" << QString::fromUtf8("\xC4\x85");
        // As ASCII, 0x5C is a backslash and 0x5D a closing bracket, but here each is the second
        // half of a character. The text has to be taken apart by characters, not by bytes.
        QTest::newRow("GBK value, second bytes 0x5C and 0x5D")
            << QByteArray("[Info_0]\r\nCaption=\xB1\xED\xCA\xBE\x81\x5C\r\nFileName=C:\\\xD5\xB9\x81\x5D\\a.jpg\r\n")
            << QByteArray("936") << "info_0" << "FileName" << QString::fromUtf8("C:\\\xE5\xB1\x95\xE4\xB9\x9A\\a.jpg");
        // The header ends in 5D 5D. The first belongs to the character begun by 81, and the second
        // closes the name.
        QTest::newRow("GBK section name ending in 0x5D")
            << QByteArray("[\xD6\xD0\x81\x5D]\r\nk=v\r\n") << QByteArray("936")
            << QString::fromUtf8("\xE4\xB8\xAD\xE4\xB9\x9A") << "k" << "v";
        // The name ends at the first real bracket, and the rest of the line is ignored. Taking the
        // last 5D byte for the bracket would make the name run on past A.
        QTest::newRow("GBK 0x5D after the header is no bracket")
            << QByteArray("[A] \x81\x5D\r\nk=v\r\n") << QByteArray("936") << "A" << "k" << "v";
        QTest::newRow("UTF-8 without byte order mark")
            << QByteArray("[D\xC3\xBCsseldorf]\r\nk=D\xC3\xBCsseldorf\r\n") << QByteArray("1252")
            << QString::fromUtf8("D\xC3\xBCsseldorf") << "k" << QString::fromUtf8("D\xC3\xBCsseldorf");
        QTest::newRow("UTF-8 with byte order mark")
            << QByteArray("\xEF\xBB\xBF[A]\r\nk=\xE4\xB8\xAD\xE6\x96\x87\r\n") << QByteArray("936") << "A" << "k"
            << QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87");
        // C3 BC alone would be a valid UTF-8 letter, but the single FC in j makes the file as a
        // whole invalid. One encoding holds for the entire file, so k reads as the two
        // Windows-1252 characters C3 and BC.
        QTest::newRow("mixed: not UTF-8, so the code page")
            << QByteArray("[A]\r\nk=\xC3\xBC\r\nj=\xFC\r\n") << QByteArray("1252") << "A" << "k"
            << QString::fromUtf8("\xC3\x83\xC2\xBC");

        // Short Chinese text in GBK is often valid UTF-8 as well; in a
        // double-byte code page the reading as CJK text wins over letter salad.
        const QString shanShui = QString::fromUtf8("\xE5\xB1\xB1\xE6\xB0\xB4"); // 山水
        const QString xiaoShan = QString::fromUtf8("\xE5\xB0\x8F\xE5\xB1\xB1"); // 小山
        // As UTF-8, C9 BD is U+027D and CB AE is U+02EE, two letters that hardly occur in real
        // text. Being valid UTF-8 is therefore not enough to settle the encoding under a
        // double-byte code page.
        QTest::newRow("GBK that is valid UTF-8, 936") << QByteArray("[A]\r\nk=\xC9\xBD\xCB\xAE\r\n")
                                                       << QByteArray("936") << "A" << "k" << shanShui;
        QTest::newRow("GBK path that is valid UTF-8, 936")
            << QByteArray("[A]\r\nk=C:\\\xCD\xBC\xC6\xAC\\\xC9\xBD\xCB\xAE.jpg\r\n") << QByteArray("936") << "A" << "k"
            << QString::fromUtf8("C:\\\xE5\x9B\xBE\xE7\x89\x87\\\xE5\xB1\xB1\xE6\xB0\xB4.jpg");
        QTest::newRow("GBK that reads as a Cyrillic and an IPA letter, 936")
            << QByteArray("[A]\r\nk=\xD0\xA1\xC9\xBD\r\n") << QByteArray("936") << "A" << "k" << xiaoShan;
        // A single-byte code page offers no Chinese reading to prefer, so valid UTF-8 is taken as
        // UTF-8.
        QTest::newRow("the same bytes in a single-byte code page are UTF-8")
            << QByteArray("[A]\r\nk=\xC9\xBD\xCB\xAE\r\n") << QByteArray("1252") << "A" << "k"
            << QString::fromUtf8("\xC9\xBD\xCB\xAE");
        QTest::newRow("UTF-8 Chinese stays UTF-8, 936")
            << QByteArray("[A]\r\nk=\xE4\xB8\xAD\xE6\x96\x87\r\n") << QByteArray("936") << "A" << "k"
            << QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87");
        // Counterpart of the GBK rows above: C3 A9 is one character in either encoding, and here
        // the accented letter at the end of a Latin word must win.
        QTest::newRow("UTF-8 Latin letter that is a GBK character stays UTF-8, 936")
            << QByteArray("[A]\r\nk=Caf\xC3\xA9\r\n") << QByteArray("936") << "A" << "k"
            << QString::fromUtf8("Caf\xC3\xA9");
        QTest::newRow("UTF-8 Cyrillic word stays UTF-8, 936")
            << QByteArray("[A]\r\nk=\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\r\n") << QByteArray("936")
            << "A" << "k" << QString::fromUtf8("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0");
        QTest::newRow("UTF-8 Polish stays UTF-8, 936")
            << QByteArray("[A]\r\nk=\xC5\x81\xC3\xB3" "d\xC5\xBA\r\n") << QByteArray("936") << "A" << "k"
            << QString::fromUtf8("\xC5\x81\xC3\xB3" "d\xC5\xBA");
        // A Western file while running in a double-byte code page: "für" and
        // "München" would be rare Chinese characters.
        QTest::newRow("Windows-1252 German under 936")
            << QByteArray("[A]\r\nk=Gr\xFC\xDF" "e aus M\xFCnchen f\xFCr J\xF6rg\r\n") << QByteArray("936") << "A" << "k"
            << QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBC" "nchen f\xC3\xBCr J\xC3\xB6rg");
        QTest::newRow("Windows-1252 marks under 936")
            << QByteArray("[A]\r\nk=\x84Sommer\x93 25\xB0" "C 5 \x80\r\n") << QByteArray("936") << "A" << "k"
            << QString::fromUtf8("\xE2\x80\x9ESommer\xE2\x80\x9C 25\xC2\xB0" "C 5 \xE2\x82\xAC");
        QTest::newRow("GBK single character glued to a name stays GBK, 936")
            << QByteArray("[A]\r\nk=\xD6\xD0.jpg\r\n") << QByteArray("936") << "A" << "k"
            << QString::fromUtf8("\xE4\xB8\xAD.jpg");
        // Both ways: short Chinese words beside digits and letters are no
        // Western letters, and Western symbols that stand alone, a long run of
        // one letter or a UTF-8 line among Windows-1252 ones are no Chinese.
        QTest::newRow("GBK beside digits, 936")
            << QByteArray("[Info_0]\r\nCaption=2024\xC4\xEA\r\nFileName=C:\\pics\\1\xD4\xC2.jpg\r\n")
            << QByteArray("936") << "Info_0" << "FileName" << QString::fromUtf8("C:\\pics\\1\xE6\x9C\x88.jpg");
        QTest::newRow("GBK between letters and digits, 936")
            << QByteArray("[A]\r\nk=A\xC7\xF8" "3\xBA\xC5\r\n") << QByteArray("936") << "A" << "k"
            << QString::fromUtf8("A\xE5\x8C\xBA" "3\xE5\x8F\xB7");
        QTest::newRow("Windows-1252 symbols and a no-break space, 936")
            << QByteArray("[A]\r\nk=\xA3" "5 \xBD \xBC \xB1" "2 \xA5" "1 10\xA0km Stra\xDF" "e\r\n") << QByteArray("936")
            << "A" << "k"
            << QString::fromUtf8("\xC2\xA3" "5 \xC2\xBD \xC2\xBC \xC2\xB1" "2 \xC2\xA5" "1 10\xC2\xA0km Stra\xC3\x9F" "e");
        // Taken in pairs, the 1000 bytes would make 500 double-byte characters. A long run of the
        // same letter must not count as that much evidence for Chinese.
        QTest::newRow("Windows-1252 long run of one letter, 936")
            << QByteArray("[A]\r\nk=") + QByteArray(1000, '\xFC') + QByteArray("\r\n") << QByteArray("936") << "A"
            << "k" << QString(1000, QChar(0xFC));
        // The first value is valid UTF-8, but DF followed by an e is not, so the file cannot be
        // UTF-8. The row then asks for the second value, which has to read as Windows-1252 and not
        // as GBK.
        QTest::newRow("UTF-8 line among Windows-1252 ones, 936")
            << QByteArray("[A]\r\nk=M\xC3\xBCnchen\r\nj=Stra\xDF" "e\r\n") << QByteArray("936") << "A" << "j"
            << QString::fromUtf8("Stra\xC3\x9F" "e");
    }

    void readEncoded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, codePage);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // Has to stand before the load, since the choice of encoding depends on it, and stays in
        // scope for the write and the save.
        TCodePage chosen(codePage);
        TProfileIni ini;
        ini.LoadFromBytes(bytes);
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("<none>")), expected);
        // Nothing changed, nothing moves.
        ini.WriteString(section, key, expected);
        // Writing back the text just read must give the same bytes in the file's own encoding. In
        // the mixed row, for instance, the two characters of k have to return to C3 BC without
        // turning the file into UTF-8.
        QCOMPARE(ini.SaveToBytes(), bytes);
    }

    // What happens to a file's encoding when a value is added: it is kept while it can hold the
    // new text, otherwise the whole file turns into UTF-8 with a mark.
    void writeEncoded_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("cp1252 file takes a value of its code page")
            << QByteArray("[A]\r\nk=1\r\n") << QByteArray("1252") << "k" << QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e")
            << QByteArray("[A]\r\nk=Gr\xFC\xDF" "e\r\n");
        QTest::newRow("GBK file takes a GBK value")
            << QByteArray("[A]\r\nk=\xD6\xD0\r\n") << QByteArray("936") << "j"
            << QString::fromUtf8("\xE5\xB1\x95\xE7\xA4\xBA") << QByteArray("[A]\r\nk=\xD6\xD0\r\nj=\xD5\xB9\xCA\xBE\r\n");
        // Windows-1252 has no Chinese characters, so adding one converts everything, the comment
        // line included: FC becomes C3 BC and DF becomes C3 9F. The mark in front tells later
        // readers.
        QTest::newRow("cp1252 file becomes UTF-8 for a text it cannot hold")
            << QByteArray("; Gr\xFC\xDF" "e\r\n[A]\r\nk=M\xFCnchen\r\n") << QByteArray("1252") << "n"
            << QString::fromUtf8("\xE4\xB8\xAD") << QByteArray("\xEF\xBB\xBF; Gr\xC3\xBC\xC3\x9F" "e\r\n[A]\r\nk=M\xC3\xBCnchen\r\nn=\xE4\xB8\xAD\r\n");
        // D6 opens a two-byte character, but a line end follows, so it stands for no text and is
        // copied as a raw byte. The result is not valid UTF-8 throughout; the mark is what makes
        // it read as UTF-8 again.
        QTest::newRow("bytes the code page does not define stay as they are")
            << QByteArray("[A]\r\nk=\xD6\xD0\r\nj=x\xD6\r\n") << QByteArray("936") << "n"
            << QString::fromUtf8("\xED\x95\x9C") << QByteArray("\xEF\xBB\xBF[A]\r\nk=\xE4\xB8\xAD\r\nj=x\xD6\r\nn=\xED\x95\x9C\r\n");
        QTest::newRow("UTF-8 file without byte order mark stays so")
            << QByteArray("[A]\r\nk=\xC3\xBC\r\n") << QByteArray("1252") << "j" << QString::fromUtf8("\xE4\xB8\xAD")
            << QByteArray("[A]\r\nk=\xC3\xBC\r\nj=\xE4\xB8\xAD\r\n");
        // Pure ASCII fits either encoding. With no mark and no UTF-8 sequence to go by, the code
        // page decides, and the letter is written as the single byte FC, not C3 BC.
        QTest::newRow("ASCII file takes its code page")
            << QByteArray("[A]\r\nk=1\r\n") << QByteArray("1252") << "k" << QString::fromUtf8("\xC3\xBC")
            << QByteArray("[A]\r\nk=\xFC\r\n");
    }

    void writeEncoded()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, codePage);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        TCodePage chosen(codePage);
        TProfileIni ini;
        ini.LoadFromBytes(before);
        ini.WriteString(QStringLiteral("A"), key, value);
        QCOMPARE(ini.SaveToBytes(), after);
        // The expected bytes are loaded afresh under the same code page, to check that the
        // encoding chosen for writing is also the one recognised on reading.
        TProfileIni reader;
        reader.LoadFromBytes(after);
        QCOMPARE(reader.ReadString(QStringLiteral("A"), key, QString()), value);
    }

    // A German file read while the code page is Chinese: an edit that needs
    // UTF-8 converts it from what it is, Windows-1252, so every other value
    // keeps its text.
    void westernFileUnderDoubleByteCodePageConvertsRight()
    {
        TCodePage chosen("936");
        TProfileIni ini;
        ini.LoadFromBytes("[A]\r\nk=M\xFCnchen\r\nj=x\r\n");
        // The value needs an arrow and a Chinese character, neither of which is in Windows-1252,
        // and so forces the conversion. In the result FC of k must have become C3 BC; read as GBK,
        // FC and the n after it would have been taken together.
        ini.WriteString(QStringLiteral("A"), QStringLiteral("j"), QString::fromUtf8("Stra\xC3\x9F" "e \xE2\x86\x92 \xE5\xB1\xB1"));
        QCOMPARE(ini.SaveToBytes(),
                 QByteArray("\xEF\xBB\xBF[A]\r\nk=M\xC3\xBCnchen\r\nj=Stra\xC3\x9F" "e \xE2\x86\x92 \xE5\xB1\xB1\r\n"));
    }

    // Files saved as "Unicode" by Windows tools: UTF-16 with a byte order
    // mark, read as such and written back in the same byte order.
    void utf16_data()
    {
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<QByteArray>("tail"); // bytes after the text: an odd one, or none
        QTest::newRow("little endian") << false << QByteArray();
        QTest::newRow("big endian") << true << QByteArray();
        // An odd last byte is half a code unit and no text. 0A on its own would look like a line
        // feed to code that works on bytes; it must stay at the end, untouched.
        QTest::newRow("little endian, odd last byte") << false << QByteArray("\x0A");
    }

    void utf16()
    {
        QFETCH(bool, bigEndian);
        QFETCH(QByteArray, tail);
        // Builds the file by hand, without a codec, because a codec may replace the unpaired
        // surrogate used below. The letter A, U+0041, becomes 41 00 in little endian and 00 41 in
        // big endian.
        const auto utf16 = [bigEndian](const QString& text) {
            QByteArray bytes(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
            for (const QChar c : text) {
                const char high = char(c.unicode() >> 8);
                const char low = char(c.unicode() & 0xFF);
                bytes += bigEndian ? high : low;
                bytes += bigEndian ? low : high;
            }
            return bytes;
        };
        // The last character, U+1F304, lies beyond 16 bits and takes two code units, D83C and
        // DF04, so the value checks that such a pair stays together.
        const QString caption = QString::fromUtf8("\xE5\xB1\xB1\xE6\xB0\xB4 \xF0\x9F\x8C\x84"); // with a pair
        // Stands in a comment line that no edit touches. Decoding and encoding the whole file
        // could turn it into a replacement character, and the byte comparisons would show that.
        const QString lone = QString(QChar(0xD800)) + QStringLiteral("x"); // a surrogate without partner
        const QString text = QStringLiteral("; ") + lone + QStringLiteral("\r\n[General]\r\nInfoCount=1\r\n[Info_0]\r\nCaption=") +
                             caption + QStringLiteral("\r\nFileName=C:\\p\\a.jpg\r\n");
        const QByteArray before = utf16(text) + tail;
        TCodePage chosen("1252");
        TProfileIni ini;
        ini.LoadFromBytes(before);
        QCOMPARE(ini.ReadString(QStringLiteral("Info_0"), QStringLiteral("Caption"), QString()), caption);
        QCOMPARE(ini.ReadInteger(QStringLiteral("General"), QStringLiteral("InfoCount"), -1), 1);
        ini.WriteString(QStringLiteral("Info_0"), QStringLiteral("Caption"), caption);
        // Writing the same caption must change nothing, including the mark, the lone surrogate and
        // the odd byte.
        QCOMPARE(ini.SaveToBytes(), before);
        // One edit changes one line, and a new key is UTF-16 too.
        const QString edited = QString::fromUtf8("\xE4\xB8\xAD\xC3\xA9");
        ini.WriteString(QStringLiteral("Info_0"), QStringLiteral("Caption"), edited);
        ini.WriteString(QStringLiteral("General"), QStringLiteral("Note"), QString::fromUtf8("\xC3\xBC"));
        // The expected file is made by editing the text itself: a new caption, and Note directly
        // after InfoCount, the last key of [General]. The odd byte is appended once more, since it
        // must still come last.
        QString after = text;
        after.replace(caption, edited);
        after.replace(QStringLiteral("InfoCount=1\r\n"), QStringLiteral("InfoCount=1\r\nNote=") + QString::fromUtf8("\xC3\xBC") + QStringLiteral("\r\n"));
        QCOMPARE(ini.SaveToBytes(), utf16(after) + tail);
    }

    // A value with bytes its code page does not define, moved to another key,
    // takes its bytes along: no replacement character is ever written.
    void undefinedBytesMoveUnchanged()
    {
        TCodePage chosen("936");
        TProfileIni ini;
        ini.LoadFromBytes("[A]\r\nk=x\xD6\r\nj=1\r\n");
        // D6 is followed by a line end here and forms no character. The string handed out still
        // has to carry the byte in some form, so that WriteString can put D6 back when the value
        // goes to another key.
        const QString odd = ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), QString());
        ini.WriteString(QStringLiteral("A"), QStringLiteral("j"), odd);
        QCOMPARE(ini.SaveToBytes(), QByteArray("[A]\r\nk=x\xD6\r\nj=x\xD6\r\n"));
    }

    void ansiCodePage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("German") << "de_DE" << QByteArray("windows-1252");
        QTest::newRow("English") << "en_US" << QByteArray("windows-1252");
        QTest::newRow("C") << "C" << QByteArray("windows-1252");
        QTest::newRow("Simplified Chinese") << "zh_CN" << QByteArray("GBK");
        QTest::newRow("Traditional Chinese") << "zh_TW" << QByteArray("Big5");
        QTest::newRow("Russian") << "ru_RU" << QByteArray("windows-1251");
        QTest::newRow("Polish") << "pl_PL" << QByteArray("windows-1250");
    }

    // Goes from the locale to a code page name and from there to a codec. The codec's own name is
    // compared, so different spellings of one code page do not matter.
    void ansiCodePage()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, expected);
        QTextCodec* codec = TTextEncoding::CodecForCodePage(TTextEncoding::AnsiCodePageName(QLocale(locale)));
        // Must come before the next line, which would otherwise follow a null pointer if no codec
        // was found.
        QVERIFY(codec);
        QCOMPARE(codec->name(), expected);
    }

    void codePageVariable_data()
    {
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("number") << QByteArray("936") << QByteArray("GBK");
        QTest::newRow("name") << QByteArray("windows-1250") << QByteArray("windows-1250");
        QTest::newRow("unknown falls back") << QByteArray("no-such-page") << QByteArray("windows-1252");
    }

    // A number and a name are both accepted as the choice. An unknown one must still leave a
    // usable codec and not a null pointer.
    void codePageVariable()
    {
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, expected);
        TCodePage set(chosen);
        QCOMPARE(TTextEncoding::AnsiCodec()->name(), expected);
    }

    // Reading a small file asks for little memory: a read that allocated the
    // size limit up front costs 32 MiB for every settings file.
    void smallFileReadAllocatesLittle()
    {
#ifndef KEL_WATCH_MALLOC
        QSKIP("the allocator is not watched in this build (sanitizers)");
#else
        const QString path = QDir::current().filePath(QStringLiteral("small.ini"));
        WriteAll(path, "[A]\r\nk=v\r\n");
        TProfileIni ini;
        // Reset directly before the watched stretch, which holds nothing but the load. The path
        // and the test file are made earlier, so their allocations do not count.
        GLargestRequest = 0;
        GWatching = true;
        ini.LoadFromFile(path);
        GWatching = false;
        // Shows that the file was really read; a load that did nothing would also ask for little
        // memory.
        QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), QString()), QStringLiteral("v"));
        // One MiB leaves ample room for the buffers of a ten-byte file and is still far below the
        // size limit.
        QVERIFY2(GLargestRequest < 1024 * 1024, qPrintable(QString::number(qulonglong(GLargestRequest))));
#endif
    }

    // Files of many short lines load in linear time: a search that ran past
    // its line would make these take hours.
    void manyShortLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("no equals sign") << QByteArray("abc\n");
        // A search for the bracket that did not stop at the line end would run to the header in
        // the last lines, up to 10 MiB away, and do so again for each of the two million lines.
        // The row before does the same for the equals sign.
        QTest::newRow("bracket never closed") << QByteArray("[abc\n");
        QTest::newRow("keys") << QByteArray("x=1\n");
        QTest::newRow("sections") << QByteArray("[s]\n");
        // E4 FC is not valid UTF-8, so these section names need decoding by a code page before
        // they can be compared, which must not add more than constant work per name.
        QTest::newRow("sections named in the code page") << QByteArray("[\xE4\xFC]\n");
        QTest::newRow("keys without values") << QByteArray("[s]\nabc\n");
    }

    void manyShortLines()
    {
        QFETCH(QByteArray, line);
        const QString path = QDir::current().filePath(QStringLiteral("short-lines.ini"));
        // Section A stands at the very end, so both the lookup and the write have to get past all
        // the lines before it.
        const QByteArray tail("[A]\nk=v\n");
        // The longest row has eight bytes to a line and gives 16 MiB, still within the 32 MiB that
        // a load accepts.
        const int lines = 2 * 1024 * 1024; // about 8 MB: minutes if quadratic, well under a second if not
        WriteAll(path, line.repeated(lines) + tail);
        TProfileIni ini;
        ini.LoadFromFile(path);
        QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), QString()), QStringLiteral("v"));
        ini.WriteString(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("w"));
        // Comparing the end is enough to show that the new key landed in section A with the file's
        // LF line ends.
        QVERIFY(ini.SaveToBytes().endsWith("[A]\nk=v\nj=w\n"));
    }

    // A missing file is no error: loading it gives an empty document. Saved unchanged it yields no
    // bytes at all, not even the mark that the first write would bring.
    void missingFileIsEmpty()
    {
        TProfileIni ini;
        ini.LoadFromFile(QDir::current().filePath(QStringLiteral("no-such.ini")));
        QVERIFY(ini.SectionNames().isEmpty());
        QCOMPARE(ini.SaveToBytes(), QByteArray());
    }

    void unreadableNamesRaise_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("too large") << "large";
    }

    // A name that exists but cannot be read as a settings file must raise an Exception naming the
    // path. Treating it as empty, like a missing file, could lead to a later save over it.
    void unreadableNamesRaise()
    {
        QFETCH(QString, kind);
        const QString path = QDir::current().filePath(QStringLiteral("unreadable-") + kind + QStringLiteral(".ini"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("pipe")) {
            // Opening a pipe for reading normally waits for a writer, and none ever comes here, so
            // a load that simply opened it would hang. mkfifo fails if the name is already taken.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte over the limit is the smallest size that must be refused.
            QVERIFY(file.resize(TProfileIni::MaxFileSize + 1)); // sparse: costs no disk
        }
        TProfileIni ini;
        try {
            ini.LoadFromFile(path);
            // QFAIL records the failure and returns from the test; it throws nothing that the
            // handler below could catch.
            QFAIL("no error raised");
        } catch (const Exception& error) {
            QVERIFY2(error.Message().contains(path), qPrintable(error.Message()));
        }
    }

    void failedSaveLeavesNoTrace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("parent is a regular file") << "parent-file";
        QTest::newRow("target is a folder") << "folder";
        QTest::newRow("missing parent folder") << "missing-parent";
        QTest::newRow("immutable file") << "immutable";
    }

    // Each kind prepares a target that cannot be written, and the save must then raise an error
    // that names it. The folder has to list the same entries afterwards, so a temporary file left
    // behind fails the test.
    void failedSaveLeavesNoTrace()
    {
        QFETCH(QString, kind);
        QDir work(QDir::current().filePath(QStringLiteral("save-") + kind));
        QVERIFY(QDir().mkpath(work.path()));
        QString target;
        // Filled for the immutable kind alone. The pointer also destroys the object when a check
        // or QSKIP leaves the function early.
        std::unique_ptr<kelImmutableFile> immutable;
        const QByteArray old("[General]\r\nInfoCount=1\r\n");
        if (kind == QLatin1String("parent-file")) {
            WriteAll(work.filePath(QStringLiteral("plain")), old);
            target = work.filePath(QStringLiteral("plain/doc.kmf"));
        } else if (kind == QLatin1String("folder")) {
            target = work.filePath(QStringLiteral("doc.kmf"));
            QVERIFY(QDir().mkpath(target));
        } else if (kind == QLatin1String("missing-parent")) {
            target = work.filePath(QStringLiteral("gone/doc.kmf"));
        } else {
            target = work.filePath(QStringLiteral("doc.kmf"));
            WriteAll(target, old);
            immutable.reset(new kelImmutableFile(target));
            // Setting the attribute takes a privilege and a file system that supports it. Where
            // that fails the save would succeed, so the row is skipped.
            if (!immutable->IsImmutable())
                QSKIP("chattr +i is not possible here (file system or capability)");
        }
        // Taken after the target is prepared and before the save. Hidden entries are included
        // because temporary files often have names that start with a dot.
        const QStringList before = work.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        TProfileIni ini;
        // The value differs from InfoCount=1 in the old file, so a save that got through in part
        // would show when the contents are compared.
        ini.WriteInteger(QStringLiteral("General"), QStringLiteral("InfoCount"), 7);
        QString message;
        try {
            ini.SaveToFile(target);
        } catch (const Exception& error) {
            message = error.Message();
        }
        if (kind == QLatin1String("immutable")) {
            // The attribute is taken off before the remaining checks, so that a failed one does
            // not leave behind a file that cannot be deleted.
            QVERIFY(immutable->Release());
            QCOMPARE(ReadAll(target), old);
        }
        // Without an exception the message stays empty and cannot contain the target, so this line
        // also catches a save that wrongly succeeds.
        QVERIFY2(message.contains(target), qPrintable(message));
        QCOMPARE(work.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }

    void saveReplacesWholeAndKeepsMode()
    {
        const QString path = QDir::current().filePath(QStringLiteral("mode.ini"));
        WriteAll(path, "[A]\nk=1\n");
        // Mode 0640. A newly created file usually gets 0644, so a save that puts a new file in
        // place of the old one has to carry the permissions over to pass.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        TProfileIni ini;
        ini.LoadFromFile(path);
        ini.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
        ini.SaveToFile(path);
        QCOMPARE(ReadAll(path), QByteArray("[A]\nk=2\n"));
        // Qt keeps the bits for owner, user, group and others in one hex digit each, and the mask
        // leaves out the user digit. The expected value is 0x4000 + 0x2000 + 0x0040 = 0x6040.
        const QFile::Permissions ownerGroupOther(0x7077); // the user bits depend on who runs the test
        QCOMPARE(QFile::permissions(path) & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc output has to be
// included below the class because Q_OBJECT is used in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_ProfileIni)
#include "test_profileini.moc"
