#include <QtTest>
#include <memory>

#include "keltestfiles.h"
#include "ComposerError.h"
#include "ProfileIni.h"
#include "kelimmutablefile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextCodec>

#include <sys/stat.h>

using kelTestFiles::ReadAll;
using kelTestFiles::WriteAll;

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
        QTest::newRow("only the first of two sections")
            << QByteArray("[A]\r\nk=1\r\n[a]\r\nj=2\r\n") << "A" << "j" << "<none>";
        QTest::newRow("key before every section") << QByteArray("k=1\r\n[A]\r\n") << "A" << "k" << "<none>";
        QTest::newRow("comment is no key") << QByteArray("[A]\r\n;k=1\r\n") << "A" << "k" << "<none>";
        QTest::newRow("empty value is no default") << QByteArray("[A]\r\nk=\r\n") << "A" << "k" << "";
        QTest::newRow("equals sign in value") << QByteArray("[A]\r\nk=a=b\r\n") << "A" << "k" << "a=b";
        QTest::newRow("double quotes dropped") << QByteArray("[A]\r\nk=\"  padded \"\r\n") << "A" << "k" << "  padded ";
        QTest::newRow("single quotes dropped") << QByteArray("[A]\r\nk='x'\r\n") << "A" << "k" << "x";
        QTest::newRow("unmatched quotes kept") << QByteArray("[A]\r\nk=\"x'\r\n") << "A" << "k" << "\"x'";
        QTest::newRow("header without bracket") << QByteArray("[A\r\nk=1\r\n") << "A" << "k" << "<none>";
        QTest::newRow("UTF-8 byte order mark")
            << QByteArray("\xEF\xBB\xBF[A]\r\nk=caf\xC3\xA9\r\n") << "A" << "k" << QString::fromUtf8("caf\xC3\xA9");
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
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("<none>")), expected);
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("new file gets CR LF")
            << QByteArray() << "General" << "InfoCount" << "0" << QByteArray("[General]\r\nInfoCount=0\r\n");
        QTest::newRow("replaced where it stands, spelling and spacing kept")
            << QByteArray("; made by hand\r\n[general]\r\ninfocount = 2\r\n\r\n[Other]\r\nx=y\r\n")
            << "General" << "InfoCount" << "3"
            << QByteArray("; made by hand\r\n[general]\r\ninfocount = 3\r\n\r\n[Other]\r\nx=y\r\n");
        QTest::newRow("missing key after the last key of its section")
            << QByteArray("[A]\r\nk=1\r\n; note\r\n\r\n[B]\r\nm=1\r\n") << "a" << "j" << "2"
            << QByteArray("[A]\r\nk=1\r\nj=2\r\n; note\r\n\r\n[B]\r\nm=1\r\n");
        QTest::newRow("missing key in an empty section")
            << QByteArray("[A]\r\n[B]\r\n") << "A" << "k" << "1" << QByteArray("[A]\r\nk=1\r\n[B]\r\n");
        QTest::newRow("missing section at the end, LF file stays LF")
            << QByteArray("[A]\nk=1\n") << "B" << "j" << "2" << QByteArray("[A]\nk=1\n[B]\nj=2\n");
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
            << QByteArray() << "A" << "k" << "  x " << QByteArray("[A]\r\nk=\"  x \"\r\n");
        QTest::newRow("outer quotes protected by quotes")
            << QByteArray() << "A" << "k" << "\"x\"" << QByteArray("[A]\r\nk=\"\"x\"\"\r\n");
        QTest::newRow("line breaks become blanks")
            << QByteArray() << "A" << "k" << "a\r\nb\nc" << QByteArray("[A]\r\nk=a  b c\r\n");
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
    }

    void valuesSurviveTheWindowsReader()
    {
        QFETCH(QString, value);
        TProfileIni writer;
        writer.WriteString(QStringLiteral("A"), QStringLiteral("k"), value);
        TProfileIni reader;
        reader.LoadFromBytes(writer.SaveToBytes());
        QCOMPARE(reader.ReadString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("<none>")), value);
    }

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
        QTest::newRow("beyond 32 bits") << "99999999999" << -1;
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

    // A double-byte code page as the Chinese Windows build writes it.
    void localeCodePage()
    {
        QTextCodec* gbk = QTextCodec::codecForName("GBK");
        if (!gbk)
            QSKIP("no GBK codec in this Qt");
        QTextCodec* saved = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(gbk);
        const QString caption = QString::fromUtf8("\xE5\xB1\x95\xE7\xA4\xBA\xE8\xA1\xA8");
        TProfileIni writer;
        writer.WriteString(QStringLiteral("Info_0"), QStringLiteral("Caption"), caption);
        const QByteArray bytes = writer.SaveToBytes();
        TProfileIni reader;
        reader.LoadFromBytes("[INFO_0]\r\nCAPTION=" + gbk->fromUnicode(caption) + "\r\n");
        const QString read = reader.ReadString(QStringLiteral("Info_0"), QStringLiteral("Caption"), QString());
        QTextCodec::setCodecForLocale(saved);
        QCOMPARE(bytes, "[Info_0]\r\nCaption=" + gbk->fromUnicode(caption) + "\r\n");
        QCOMPARE(read, caption);
    }

    // Files of many short lines load in linear time: a search that ran past
    // its line would make these take hours.
    void manyShortLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("no equals sign") << QByteArray("abc\n");
        QTest::newRow("bracket never closed") << QByteArray("[abc\n");
        QTest::newRow("keys") << QByteArray("x=1\n");
        QTest::newRow("sections") << QByteArray("[s]\n");
    }

    void manyShortLines()
    {
        QFETCH(QByteArray, line);
        const QString path = QDir::current().filePath(QStringLiteral("short-lines.ini"));
        const QByteArray tail("[A]\nk=v\n");
        const int lines = 2 * 1024 * 1024; // about 8 MB: minutes if quadratic, well under a second if not
        WriteAll(path, line.repeated(lines) + tail);
        TProfileIni ini;
        ini.LoadFromFile(path);
        QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), QString()), QStringLiteral("v"));
        ini.WriteString(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("w"));
        QVERIFY(ini.SaveToBytes().endsWith("[A]\nk=v\nj=w\n"));
    }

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

    void unreadableNamesRaise()
    {
        QFETCH(QString, kind);
        const QString path = QDir::current().filePath(QStringLiteral("unreadable-") + kind + QStringLiteral(".ini"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("pipe")) {
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(TProfileIni::MaxFileSize + 1)); // sparse: costs no disk
        }
        TProfileIni ini;
        try {
            ini.LoadFromFile(path);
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

    void failedSaveLeavesNoTrace()
    {
        QFETCH(QString, kind);
        QDir work(QDir::current().filePath(QStringLiteral("save-") + kind));
        QVERIFY(QDir().mkpath(work.path()));
        QString target;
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
            if (!immutable->IsImmutable())
                QSKIP("chattr +i is not possible here (file system or capability)");
        }
        const QStringList before = work.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        TProfileIni ini;
        ini.WriteInteger(QStringLiteral("General"), QStringLiteral("InfoCount"), 7);
        QString message;
        try {
            ini.SaveToFile(target);
        } catch (const Exception& error) {
            message = error.Message();
        }
        if (kind == QLatin1String("immutable")) {
            QVERIFY(immutable->Release());
            QCOMPARE(ReadAll(target), old);
        }
        QVERIFY2(message.contains(target), qPrintable(message));
        QCOMPARE(work.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }

    void saveReplacesWholeAndKeepsMode()
    {
        const QString path = QDir::current().filePath(QStringLiteral("mode.ini"));
        WriteAll(path, "[A]\nk=1\n");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        TProfileIni ini;
        ini.LoadFromFile(path);
        ini.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
        ini.SaveToFile(path);
        QCOMPARE(ReadAll(path), QByteArray("[A]\nk=2\n"));
        const QFile::Permissions ownerGroupOther(0x7077); // the user bits depend on who runs the test
        QCOMPARE(QFile::permissions(path) & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }
};

QTEST_GUILESS_MAIN(tst_ProfileIni)
#include "test_profileini.moc"
