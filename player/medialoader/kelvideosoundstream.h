#ifndef KELVIDEOSOUNDSTREAM_H
#define KELVIDEOSOUNDSTREAM_H

#include <QString>
#include <QtGlobal>

// The platform's output for a film's sound: 16-bit interleaved PCM handed
// to the system and played. Linux: a PulseAudio stream of its own (the
// desktop's sound server, where the music plays too). Windows: Qt
// Multimedia's audio output. Owned and used by one kelVideoSound, in the
// playback's sound thread only.
class kelVideoSoundStream
{
public:
    kelVideoSoundStream();
    ~kelVideoSoundStream();
    kelVideoSoundStream(const kelVideoSoundStream&) = delete;
    kelVideoSoundStream& operator=(const kelVideoSoundStream&) = delete;

    // False with error set when no sound can be played at that format.
    bool Open(int rate, int channels, QString& error);
    // Plays bytes (whole samples of every channel); blocks while the
    // system's buffer is full, which paces the sound thread.
    bool Write(const char* data, int bytes, QString& error);
    // What was written but is not heard yet, in microseconds; 0 when the
    // system cannot say.
    qint64 UnheardMicros();
    // Waits until what was written has been played (bounded).
    void Drain();

private:
    void Close();

    int mRate;
    int mChannels;
    // The system's handle (a pa_simple on Linux, the audio output on Windows).
    void* mHandle;
};

#endif // KELVIDEOSOUNDSTREAM_H
