#include "kelvideosoundstream.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace {

pa_simple* Simple(void* handle)
{
    return static_cast<pa_simple*>(handle);
}

} // namespace

kelVideoSoundStream::kelVideoSoundStream() : mRate(0), mChannels(0), mHandle(nullptr) {}

kelVideoSoundStream::~kelVideoSoundStream()
{
    Close();
}

bool kelVideoSoundStream::Open(int rate, int channels, QString& error)
{
    Close();
    pa_sample_spec sampleFormat;
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = uint32_t(rate);
    sampleFormat.channels = uint8_t(channels);
    // A short buffer: the clock the pictures follow is what was heard, and a
    // pause is heard after this much.
    pa_buffer_attr buffer;
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(pa_usec_to_bytes(120000, &sampleFormat));
    // Playing starts with the first block: a stream waiting to be filled to
    // its whole buffer first can stall a short film's start.
    buffer.prebuf = uint32_t(pa_usec_to_bytes(20000, &sampleFormat));
    buffer.minreq = uint32_t(-1);
    buffer.fragsize = uint32_t(-1);
    int code = 0;
    mHandle = pa_simple_new(nullptr, "Kelvora", PA_STREAM_PLAYBACK, nullptr, "Video", &sampleFormat, nullptr, &buffer,
                            &code);
    if (!mHandle) {
        error = QString::fromUtf8(pa_strerror(code));
        return false;
    }
    mRate = rate;
    mChannels = channels;
    return true;
}

bool kelVideoSoundStream::Write(const char* data, int bytes, QString& error)
{
    int code = 0;
    if (bytes > 0 && pa_simple_write(Simple(mHandle), data, size_t(bytes), &code) < 0) {
        error = QString::fromUtf8(pa_strerror(code));
        return false;
    }
    return true;
}

qint64 kelVideoSoundStream::UnheardMicros()
{
    int code = 0;
    const pa_usec_t latency = pa_simple_get_latency(Simple(mHandle), &code);
    return code == 0 ? qint64(latency) : 0;
}

void kelVideoSoundStream::Drain()
{
    int code = 0;
    pa_simple_drain(Simple(mHandle), &code);
}

void kelVideoSoundStream::Close()
{
    if (mHandle)
        pa_simple_free(Simple(mHandle));
    mHandle = nullptr;
}
