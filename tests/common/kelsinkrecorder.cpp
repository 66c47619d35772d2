/*
 * Runs parec as a child process whose raw output gathers in the QProcess until Stop collects it.
 */
#include "kelsinkrecorder.h"

#include "keltestsounds.h"

kelSinkRecorder::~kelSinkRecorder()
{
    if (mParec.state() != QProcess::NotRunning)
        Stop();
}

bool kelSinkRecorder::Start(int latencyMs)
{
    QStringList arguments{"-d", "kelvora_null.monitor", "--format=s16le", "--channels=1",
                          QString("--rate=%1").arg(kelTestSounds::KRate), "--raw"};
    if (latencyMs > 0)
        arguments << QString("--latency-msec=%1").arg(latencyMs);
    mParec.start("parec", arguments);
    return mParec.waitForStarted();
}

QByteArray kelSinkRecorder::Stop()
{
    // Output is read before and after the end, so samples still in the pipe at termination are
    // kept too.
    QByteArray pcm = mParec.readAllStandardOutput();
    mParec.terminate();
    mParec.waitForFinished();
    return pcm + mParec.readAllStandardOutput();
}
