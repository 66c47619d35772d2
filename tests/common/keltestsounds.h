#ifndef KELTESTSOUNDS_H
#define KELTESTSOUNDS_H

#include <QByteArray>
#include <QList>

// Sounds for the music tests: tones written as WAV files, and what a recording of the
// null sink's monitor heard.
namespace kelTestSounds {

const int KRate = 22050;

// A mono 16-bit PCM WAV file of a sine tone at KRate.
QByteArray Wav(double seconds, double hertz);

// The tones heard in a recording (mono 16-bit little-endian PCM at KRate), in order: each
// quarter second is given the nearest of the known pitches, or none when it is silent or
// matches none within 10 %; a run of quarters with the same pitch counts once, also when
// silence or a changeover interrupts it (a stutter is no new tone).
QList<int> Tones(const QByteArray& pcm, const QList<int>& known);

} // namespace kelTestSounds

#endif // KELTESTSOUNDS_H
