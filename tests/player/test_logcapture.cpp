/*
 * Sends one warning from a second thread with a long thread name, then checks the single captured
 * line for its level, category, message and thread.
 */
#include <QtTest>
#include <QThread>

#include "kellog.h"
#include "kellogcapture.h"

// The logging glue: class loggers by name, levels, and full thread names
// (longer than the 15 characters that the system keeps).
class kelLogProbe : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelLogProbe)
public:
    void Write() { KEL_WARN(QString("probe %1").arg(42)); }
};

class tst_LogCapture : public QObject
{
    Q_OBJECT
private slots:
    void classLoggerAndThreadName()
    {
        // The capture exists before the thread starts, and its lines are read only after wait()
        // has succeeded, so the one warning is complete when it is counted.
        kelLogCapture capture;
        QThread* thread = QThread::create([] {
            kelLog::SetThreadName("kelDistinctImageLoadThread");
            kelLogProbe().Write();
        });
        thread->start();
        QVERIFY(thread->wait(10000));
        delete thread;
        const auto lines = capture.Lines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].level, QString("WARN"));
        QCOMPARE(lines[0].category, QString("kelLogProbe"));
        QCOMPARE(lines[0].message, QString("probe 42"));
        QCOMPARE(lines[0].thread, QString("kelDistinctImageLoadThread"));
    }
};

QTEST_GUILESS_MAIN(tst_LogCapture)
#include "test_logcapture.moc"
