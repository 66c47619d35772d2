#include "kelvideosoundstream.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QThread>

// Windows: Qt Multimedia's audio output (the waveOut plugin the package
// carries), pushed from the sound thread. That output takes whole blocks of
// its period size and says how many of its blocks are free, not what has
// been heard; the sound is therefore handed over in whole periods only, so
// that "written minus what still waits in full blocks" is the time heard, to
// within one period.

namespace {

// How long the device's queue is: short, because the pictures follow what
// is heard and a pause is heard after this much (as on Linux).
const int KBufferMs = 120;
// A device that takes nothing for this long is given up (a removed or
// stuck sound card must not hold the film, nor the thread that stops it).
const int KStallMs = 2000;

struct kelWinSoundOutput
{
    QAudioOutput* output = nullptr;
    QIODevice* device = nullptr;
    // Sound not yet handed over: less than one period.
    QByteArray pending;
};

kelWinSoundOutput* Output(void* handle)
{
    return static_cast<kelWinSoundOutput*>(handle);
}

// The output reports each finished block to its own thread's event queue.
// The sound thread runs no event loop, and nothing in those reports is
// needed here: drop them so that they do not pile up over a long film.
void DropReports(kelWinSoundOutput* s)
{
    QCoreApplication::removePostedEvents(s->output, QEvent::MetaCall);
}

// Bytes still queued in the device (whole periods, see above).
qint64 Queued(kelWinSoundOutput* s)
{
    const int period = s->output->periodSize();
    if (period <= 0)
        return 0;
    const int blocks = s->output->bufferSize() / period;
    const int freeBlocks = s->output->bytesFree() / period;
    return qint64(qMax(0, blocks - freeBlocks)) * period;
}

} // namespace

kelVideoSoundStream::kelVideoSoundStream() : mRate(0), mChannels(0), mHandle(nullptr) {}

kelVideoSoundStream::~kelVideoSoundStream()
{
    Close();
}

bool kelVideoSoundStream::Open(int rate, int channels, const std::atomic<bool>& /*cancel*/, QString& error)
{
    Close();
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    const QAudioDeviceInfo info = QAudioDeviceInfo::defaultOutputDevice();
    if (info.isNull()) {
        error = "no sound output device";
        return false;
    }
    if (!info.isFormatSupported(format)) {
        error = QString("the sound output does not take %1 Hz with %2 channels").arg(rate).arg(channels);
        return false;
    }
    auto* s = new kelWinSoundOutput;
    s->output = new QAudioOutput(info, format);
    s->output->setBufferSize(format.bytesForDuration(qint64(KBufferMs) * 1000));
    s->device = s->output->start();
    if (!s->device || s->output->error() != QAudio::NoError) {
        error = QString("the sound output does not open (error %1)").arg(int(s->output->error()));
        s->output->stop();
        delete s->output;
        delete s;
        return false;
    }
    mHandle = s;
    mRate = rate;
    mChannels = channels;
    return true;
}

qint64 kelVideoSoundStream::UnheardMicros()
{
    kelWinSoundOutput* s = Output(mHandle);
    DropReports(s);
    // Not yet handed over, and handed over but still queued in the device.
    const qint64 bytes = s->pending.size() + Queued(s);
    return bytes / (2 * mChannels) * 1000000 / mRate;
}

// Whole free periods, less what already waits to fill one.
int kelVideoSoundStream::Writable()
{
    kelWinSoundOutput* s = Output(mHandle);
    DropReports(s);
    const int period = s->output->periodSize();
    if (period <= 0)
        return 0;
    return qMax(0, s->output->bytesFree() / period * period - s->pending.size());
}

bool kelVideoSoundStream::Write(const char* data, int bytes, QString& error)
{
    kelWinSoundOutput* s = Output(mHandle);
    s->pending.append(data, bytes);
    const int period = s->output->periodSize();
    QElapsedTimer stalled;
    stalled.start();
    // The caller waited for room (Writable), so this hands the periods over
    // at once; a device that stops taking them midway is given up below.
    while (period > 0 && s->pending.size() >= period) {
        if (s->output->bytesFree() >= period) {
            const qint64 taken = s->device->write(s->pending.constData(), period);
            if (taken < 0) {
                error = "the sound output refused the sound";
                return false;
            }
            s->pending.remove(0, int(taken));
            if (taken > 0) {
                stalled.restart();
                continue;
            }
        }
        DropReports(s);
        if (stalled.elapsed() > KStallMs) {
            error = "the sound output stopped taking sound";
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

void kelVideoSoundStream::Drain(const std::atomic<bool>& cancel)
{
    kelWinSoundOutput* s = Output(mHandle);
    // The last part period goes as it is.
    if (!s->pending.isEmpty() && s->output->bytesFree() >= s->pending.size()) {
        s->device->write(s->pending);
        s->pending.clear();
    }
    QElapsedTimer waited;
    waited.start();
    const int period = qMax(1, s->output->periodSize());
    while (s->output->bytesFree() / period < s->output->bufferSize() / period && waited.elapsed() < KBufferMs + KStallMs &&
           !cancel.load()) {
        DropReports(s);
        QThread::msleep(5);
    }
}

void kelVideoSoundStream::Close()
{
    kelWinSoundOutput* s = Output(mHandle);
    mHandle = nullptr;
    if (!s)
        return;
    s->output->stop();
    DropReports(s);
    delete s->output;
    delete s;
}
