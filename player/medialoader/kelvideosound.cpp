/*
 * Turns the count of frames handed to the stream, less what the stream reports as still unheard,
 * into one atomic heard time that moves only forward between two opens. A stream is kept only from
 * a successful Open until Close; without one, Write fails, Writable gives 0, and Refresh and Drain
 * do nothing.
 */
#include "kelvideosound.h"

#include "kelvideosoundstream.h"

kelVideoSound::kelVideoSound() : mRate(0), mChannels(0), mWrittenFrames(0), mHeardMicros(0) {}

kelVideoSound::~kelVideoSound()
{
    Close();
}

bool kelVideoSound::Open(int rate, int channels, const std::atomic<bool>& cancel)
{
    Close();
    if (rate <= 0 || channels <= 0 || channels > 8) {
        mError = "no sound format";
        return false;
    }
    // Kept local until it has opened, so a failure leaves mStream null.
    std::unique_ptr<kelVideoSoundStream> stream(new kelVideoSoundStream);
    if (!stream->Open(rate, channels, cancel, mError))
        return false;
    mStream = std::move(stream);
    mRate = rate;
    mChannels = channels;
    mWrittenFrames = 0;
    mHeardMicros.store(0, std::memory_order_release);
    return true;
}

void kelVideoSound::Refresh()
{
    if (mStream)
        Publish();
}

void kelVideoSound::Publish()
{
    // Multiplied before dividing to keep the fraction: 960 frames at 48000 give 20000 µs; with
    // 5000 unheard, 15000 are heard.
    const qint64 written = mWrittenFrames * 1000000 / mRate;
    const qint64 heard = qMax<qint64>(0, written - mStream->UnheardMicros());
    // Never backwards: a late latency report must not make a frame shown
    // already due again.
    if (heard > mHeardMicros.load(std::memory_order_relaxed))
        mHeardMicros.store(heard, std::memory_order_release);
}

bool kelVideoSound::Write(const QByteArray& pcm)
{
    if (!mStream)
        return false;
    const int frameBytes = 2 * mChannels;
    // Drops a trailing partial frame: in stereo, 4098 bytes become 4096.
    const int usable = pcm.size() - pcm.size() % frameBytes;
    if (!mStream->Write(pcm.constData(), usable, mError))
        return false;
    mWrittenFrames += usable / frameBytes;
    Publish();
    return true;
}

int kelVideoSound::Writable()
{
    return mStream ? mStream->Writable() : 0;
}

void kelVideoSound::Drain(const std::atomic<bool>& cancel)
{
    if (!mStream)
        return;
    mStream->Drain(cancel);
    mHeardMicros.store(mWrittenFrames * 1000000 / mRate, std::memory_order_release);
}

void kelVideoSound::Close()
{
    // The counters stay, so Heard keeps its last value until the next successful Open.
    mStream.reset();
}
