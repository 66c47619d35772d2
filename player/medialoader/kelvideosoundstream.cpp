#include "kelvideosoundstream.h"

#include <QElapsedTimer>
#include <QThread>
#include <pulse/pulseaudio.h>

namespace {

// How long the server may take to accept the connection and the stream, and
// to play out the end of a film.
const int kOpenMs = 5000;
const int kDrainMs = 2000;

// The connection, its event thread and the stream. Every call on the
// connection or the stream is made with the event thread's lock held.
struct kelPulseStream
{
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
};

kelPulseStream* Pulse(void* handle)
{
    return static_cast<kelPulseStream*>(handle);
}

class kelPulseLock
{
public:
    explicit kelPulseLock(kelPulseStream* pulse) : mLoop(pulse->loop) { pa_threaded_mainloop_lock(mLoop); }
    ~kelPulseLock() { pa_threaded_mainloop_unlock(mLoop); }
    kelPulseLock(const kelPulseLock&) = delete;
    kelPulseLock& operator=(const kelPulseLock&) = delete;

private:
    pa_threaded_mainloop* mLoop;
};

// Polls done() with the lock held, a few milliseconds apart, until it is
// true, cancel is set or ms went by: the event thread answers in between.
template <typename Done>
bool WaitUntil(kelPulseStream* pulse, const std::atomic<bool>& cancel, int ms, Done done)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        {
            kelPulseLock lock(pulse);
            if (done())
                return true;
        }
        if (cancel.load() || waited.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
}

QString PulseError(pa_context* context)
{
    return QString::fromUtf8(pa_strerror(pa_context_errno(context)));
}

// The connection to the server, with its event thread running.
bool Connect(kelPulseStream* pulse, const std::atomic<bool>& cancel, QString& error)
{
    pulse->loop = pa_threaded_mainloop_new();
    if (!pulse->loop) {
        error = "out of memory";
        return false;
    }
    pulse->context = pa_context_new(pa_threaded_mainloop_get_api(pulse->loop), "Kelvora");
    if (!pulse->context) {
        error = "out of memory";
        return false;
    }
    if (pa_context_connect(pulse->context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0 ||
        pa_threaded_mainloop_start(pulse->loop) < 0) {
        error = PulseError(pulse->context);
        return false;
    }
    error = "the sound server does not answer";
    return WaitUntil(pulse, cancel, kOpenMs, [&]() {
               const pa_context_state_t state = pa_context_get_state(pulse->context);
               if (state == PA_CONTEXT_READY)
                   error.clear();
               else if (!PA_CONTEXT_IS_GOOD(state))
                   error = PulseError(pulse->context);
               return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
           }) &&
           error.isEmpty();
}

// The playback stream on the server's default output, taken by the server.
bool OpenStream(kelPulseStream* pulse, int rate, int channels, const std::atomic<bool>& cancel, QString& error)
{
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
    {
        kelPulseLock lock(pulse);
        pulse->stream = pa_stream_new(pulse->context, "Video", &sampleFormat, nullptr);
        const pa_stream_flags_t flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY |
                                                          PA_STREAM_AUTO_TIMING_UPDATE);
        if (!pulse->stream ||
            pa_stream_connect_playback(pulse->stream, nullptr, &buffer, flags, nullptr, nullptr) < 0) {
            error = PulseError(pulse->context);
            return false;
        }
    }
    error = "the sound server does not take the stream";
    return WaitUntil(pulse, cancel, kOpenMs, [&]() {
               const pa_stream_state_t state = pa_stream_get_state(pulse->stream);
               if (state == PA_STREAM_READY)
                   error.clear();
               else if (!PA_STREAM_IS_GOOD(state))
                   error = PulseError(pulse->context);
               return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
           }) &&
           error.isEmpty();
}

} // namespace

kelVideoSoundStream::kelVideoSoundStream() : mRate(0), mChannels(0), mHandle(nullptr) {}

kelVideoSoundStream::~kelVideoSoundStream()
{
    Close();
}

bool kelVideoSoundStream::Open(int rate, int channels, const std::atomic<bool>& cancel, QString& error)
{
    Close();
    auto* pulse = new kelPulseStream;
    mHandle = pulse;
    if (!Connect(pulse, cancel, error) || !OpenStream(pulse, rate, channels, cancel, error)) {
        Close();
        return false;
    }
    mRate = rate;
    mChannels = channels;
    return true;
}

int kelVideoSoundStream::Writable()
{
    kelPulseStream* pulse = Pulse(mHandle);
    kelPulseLock lock(pulse);
    if (pa_stream_get_state(pulse->stream) != PA_STREAM_READY)
        return 0;
    const size_t room = pa_stream_writable_size(pulse->stream);
    return room == size_t(-1) ? 0 : int(qMin<size_t>(room, 1 << 24));
}

bool kelVideoSoundStream::Write(const char* data, int bytes, QString& error)
{
    if (bytes <= 0)
        return true;
    kelPulseStream* pulse = Pulse(mHandle);
    kelPulseLock lock(pulse);
    if (pa_stream_get_state(pulse->stream) != PA_STREAM_READY ||
        pa_stream_write(pulse->stream, data, size_t(bytes), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        error = PulseError(pulse->context);
        return false;
    }
    return true;
}

qint64 kelVideoSoundStream::UnheardMicros()
{
    kelPulseStream* pulse = Pulse(mHandle);
    kelPulseLock lock(pulse);
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(pulse->stream, &latency, &negative) < 0 || negative)
        return 0;
    return qint64(latency);
}

void kelVideoSoundStream::Drain(const std::atomic<bool>& cancel)
{
    kelPulseStream* pulse = Pulse(mHandle);
    pa_operation* drain = nullptr;
    {
        kelPulseLock lock(pulse);
        drain = pa_stream_drain(pulse->stream, nullptr, nullptr);
    }
    if (!drain)
        return;
    WaitUntil(pulse, cancel, kDrainMs, [&]() { return pa_operation_get_state(drain) != PA_OPERATION_RUNNING; });
    kelPulseLock lock(pulse);
    pa_operation_unref(drain);
}

void kelVideoSoundStream::Close()
{
    kelPulseStream* pulse = Pulse(mHandle);
    mHandle = nullptr;
    if (!pulse)
        return;
    // The event thread ends first; then nothing else touches the objects.
    if (pulse->loop)
        pa_threaded_mainloop_stop(pulse->loop);
    // Dropping the connection ends the stream on the server.
    if (pulse->stream)
        pa_stream_unref(pulse->stream);
    if (pulse->context) {
        pa_context_disconnect(pulse->context);
        pa_context_unref(pulse->context);
    }
    if (pulse->loop)
        pa_threaded_mainloop_free(pulse->loop);
    delete pulse;
}
