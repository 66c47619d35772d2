#ifndef KELVIDEOSOUNDSTREAM_H
#define KELVIDEOSOUNDSTREAM_H

#include <QString>
#include <QtGlobal>
#include <atomic>

// The playback's sound thread only: owned and used by one kelVideoSound.
//
// The platform's output for a film's sound: 16-bit interleaved PCM handed
// to the system and played. Linux: a PulseAudio stream of its own (the
// desktop's sound server, where the music plays too), on a connection with
// its own event thread. Windows: Qt Multimedia's audio output. Nothing here
// waits on the system for longer than a moment unless told how long:
// writes never block (the caller waits for Writable, where its stop can end
// the wait), and the waits for the server to answer end at cancel.
class kelVideoSoundStream
{
public:
    kelVideoSoundStream();
    ~kelVideoSoundStream();
    kelVideoSoundStream(const kelVideoSoundStream&) = delete;
    kelVideoSoundStream& operator=(const kelVideoSoundStream&) = delete;

    // False with error set when no sound can be played at that format.
    // Waits for the system to take the stream, until cancel is set or a few
    // seconds went by.
    bool Open(int rate, int channels, const std::atomic<bool>& cancel, QString& error);
    // Bytes the system takes now without waiting.
    int Writable();
    // Hands over bytes (whole samples of every channel, at most Writable());
    // never waits.
    bool Write(const char* data, int bytes, QString& error);
    // What was written but is not heard yet, in microseconds; 0 when the
    // system cannot say.
    qint64 UnheardMicros();
    // Waits until what was written has been played (bounded; ends at cancel).
    void Drain(const std::atomic<bool>& cancel);

private:
    void Close();

    int mRate;
    int mChannels;
    // The system's side (the connection and stream on Linux, the audio
    // output on Windows).
    void* mHandle;
};

#endif // KELVIDEOSOUNDSTREAM_H
