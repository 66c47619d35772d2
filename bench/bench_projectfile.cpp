// How long the composer takes to read a large project file in each encoding
// and code page: the double-byte code pages look at two readings of a file
// that is valid UTF-8, and UTF-16 files are turned into UTF-8 first.
//   bench_projectfile [items] [repeats]

#include "ProfileIni.h"
#include "TextEncoding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextCodec>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString ProjectText(int items)
{
    QString text = QStringLiteral("[General]\r\nInfoCount=%1\r\n").arg(items);
    for (int i = 0; i < items; ++i)
        text += QStringLiteral("[Info_%1]\r\nCaption=%2 %1\r\nFileName=C:\\%3\\%2 %1.jpg\r\n")
                    .arg(i)
                    .arg(QString::fromUtf8("故宫的雪景"), QString::fromUtf8("图片"));
    return text;
}

QByteArray Utf16Le(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

double MedianMs(const QByteArray& bytes, int repeats, int items)
{
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        TProfileIni ini;
        ini.LoadFromBytes(bytes);
        // What the composer does next: read every item.
        for (int i = 0; i < items; ++i)
            ini.ReadString(QStringLiteral("Info_%1").arg(i), QStringLiteral("Caption"), QString());
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int items = argc > 1 ? atoi(argv[1]) : 2000;
    const int repeats = argc > 2 ? atoi(argv[2]) : 5;
    const QString text = ProjectText(items);
    struct
    {
        const char* name;
        QByteArray bytes;
        QByteArray codePage;
    } cases[] = {
        {"GBK, code page 936", QTextCodec::codecForName("GBK")->fromUnicode(text), "936"},
        {"UTF-8 (no mark), code page 936", text.toUtf8(), "936"},
        {"UTF-8 (no mark), code page 1252", text.toUtf8(), "1252"},
        {"UTF-16LE, code page 1252", Utf16Le(text), "1252"},
    };
    std::printf("%d items, median of %d\n", items, repeats);
    for (const auto& c : cases) {
        qputenv(TTextEncoding::CodePageVariable, c.codePage);
        std::printf("%-34s %8.1f KB %8.1f ms\n", c.name, c.bytes.size() / 1024.0, MedianMs(c.bytes, repeats, items));
    }
    return 0;
}
