#include <QtTest>
#include <cmath>
#include <limits>

#include "kelvideoinput.h"

// The numbers a film file gives (its pixel aspect, its time stamps and start
// time) worked into sizes and times: a crafted file's come from anywhere in
// their 32 or 64 bits, and must come out as the numbers say (or be refused),
// never wrapped around in an integer on the way.
class tst_VideoInput : public QObject
{
    Q_OBJECT

private slots:
    // The shown width is the stored width times the pixel aspect, bounded to
    // 1 ... 65536 as a number.
    void shownWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("den");
        QTest::addColumn<int>("shown");
        QTest::newRow("square") << 320 << 1 << 1 << 320;
        QTest::newRow("anamorphic DVD") << 720 << 64 << 45 << 1024;
        QTest::newRow("past an int") << 320 << 2147483647 << 1 << 65536;
        QTest::newRow("past a 32-bit long, and wrapped it is 1") << 65535 << 65537 << 1 << 65536;
        QTest::newRow("the widest picture at the widest aspect") << 65535 << 65535 << 1 << 65536;
        QTest::newRow("next to nothing") << 320 << 1 << 2147483647 << 1;
    }
    void shownWidth()
    {
        QFETCH(int, width);
        QFETCH(int, num);
        QFETCH(int, den);
        QFETCH(int, shown);
        QCOMPARE(kelVideoInput::ShownWidth(width, num, den), shown);
    }

    // A frame's time from the start: a start 2^62 ticks after zero and a
    // frame 2^63 ticks before it is far before the start, not (wrapped
    // around) far after it, where a player would wait for it for ever.
    void secondsFromTheStart_data()
    {
        QTest::addColumn<qint64>("pts");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<double>("timeBase");
        QTest::addColumn<double>("seconds");
        const qint64 low = std::numeric_limits<qint64>::min() + 1;
        const qint64 high = std::numeric_limits<qint64>::max();
        QTest::newRow("a second in") << qint64(91000) << qint64(1000) << 1.0 / 90000 << 1.0;
        QTest::newRow("before the start") << qint64(0) << qint64(2000) << 0.001 << -2.0;
        QTest::newRow("far before a late start") << low << (qint64(1) << 62) << 0.001 << (double(low) - 0x1p62) / 1000;
        QTest::newRow("far after an early start") << high << low << 1.0 << double(high) - double(low);
    }
    void secondsFromTheStart()
    {
        QFETCH(qint64, pts);
        QFETCH(qint64, start);
        QFETCH(double, timeBase);
        QFETCH(double, seconds);
        const double got = kelVideoInput::Seconds(pts, start, timeBase);
        QVERIFY2(std::fabs(got - seconds) <= std::fabs(seconds) * 1e-12 + 1e-9, qPrintable(QString::number(got, 'g', 17)));
    }

    // Where a seek goes: the seconds after the file's start time, refused
    // when that time stamp cannot be said in 64 bits.
    void seekStamp_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<qint64>("stamp");
        const qint64 high = std::numeric_limits<qint64>::max() - 1000;
        QTest::newRow("a tenth in") << 1.5 << qint64(0) << true << qint64(1500000);
        QTest::newRow("after a start") << 2.0 << qint64(1000000) << true << qint64(3000000);
        QTest::newRow("past the last stamp") << 3600.0 << high << false << qint64(0);
        QTest::newRow("before the first stamp") << -3600.0 << -high << false << qint64(0);
        QTest::newRow("a length no file has") << 1e300 << qint64(0) << false << qint64(0);
        QTest::newRow("no number") << std::nan("") << qint64(0) << false << qint64(0);
    }
    void seekStamp()
    {
        QFETCH(double, seconds);
        QFETCH(qint64, start);
        QFETCH(bool, fits);
        QFETCH(qint64, stamp);
        qint64 got = -1;
        QCOMPARE(kelVideoInput::SeekStamp(seconds, start, got), fits);
        if (fits)
            QCOMPARE(got, stamp);
    }
};

QTEST_GUILESS_MAIN(tst_VideoInput)
#include "test_videoinput.moc"
