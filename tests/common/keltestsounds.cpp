/*
 * Makes test tones as complete WAV files and reads a recording back as a list of pitches. Wav
 * builds the samples first, because the header must state their byte count. Tones cuts the
 * recording into quarter seconds, measures each by zero crossings and matches it to a known pitch.
 * In both halves 0 stands for no tone.
 */
#include "keltestsounds.h"

#include <QtEndian>
#include <cmath>

namespace kelTestSounds {

namespace {

void Append16(QByteArray& bytes, quint16 value)
{
    uchar b[2];
    qToLittleEndian(value, b);
    bytes.append(reinterpret_cast<const char*>(b), 2);
}

void Append32(QByteArray& bytes, quint32 value)
{
    uchar b[4];
    qToLittleEndian(value, b);
    bytes.append(reinterpret_cast<const char*>(b), 4);
}

// The pitch of a stretch of samples from its zero crossings; 0 when it is (nearly) silent.
int Pitch(const qint16* samples, int count)
{
    int crossings = 0, loudest = 0;
    for (int i = 0; i < count; ++i) {
        loudest = qMax(loudest, std::abs(int(samples[i])));
        if (i > 0 && (samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    }
    // A sine crosses zero twice per period: 220 crossings in 5512 samples give 220 / 2 * 22050 /
    // 5512, rounded to 440 Hz.
    return loudest < 500 ? 0 : int(std::lround(crossings / 2.0 * KRate / count));
}

int Nearest(int pitch, const QList<int>& known)
{
    // The first match in list order wins, so known pitches should lie well apart. Pitch 0 matches
    // no positive entry.
    for (int hertz : known)
        if (std::abs(pitch - hertz) <= hertz / 10)
            return hertz;
    return 0;
}

} // namespace

QByteArray Wav(double seconds, double hertz)
{
    const int samples = int(seconds * KRate);
    QByteArray pcm;
    pcm.reserve(samples * 2);
    for (int i = 0; i < samples; ++i)
        Append16(pcm, quint16(qint16(8000 * std::sin(2 * M_PI * hertz * i / KRate))));
    QByteArray wav("RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36.
    Append32(wav, quint32(36 + pcm.size()));
    wav += "WAVEfmt ";
    Append32(wav, 16);
    Append16(wav, 1); // PCM
    Append16(wav, 1); // mono
    Append32(wav, KRate);
    Append32(wav, KRate * 2);
    Append16(wav, 2);
    Append16(wav, 16);
    wav += "data";
    Append32(wav, quint32(pcm.size()));
    return wav + pcm;
}

QList<int> Tones(const QByteArray& pcm, const QList<int>& known)
{
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const int count = pcm.size() / 2, quarter = KRate / 4;
    QList<int> tones;
    int last = 0;
    for (int start = 0; start + quarter <= count; start += quarter) {
        const int tone = Nearest(Pitch(samples + start, quarter), known);
        if (tone != 0 && tone != last)
            tones << tone;
        // Silence leaves last alone, so 440, 0, 440, 880 yields 440, 880.
        if (tone != 0)
            last = tone;
    }
    return tones;
}

} // namespace kelTestSounds
