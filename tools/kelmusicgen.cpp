// Writes the built-in demo's background music: a short, seamless loop made
// here (a plucked arpeggio over four chords), as a 16-bit mono PCM WAV file.
//
//   kelmusicgen OUTPUT.wav [SECONDS]
//
// SECONDS (default 8, from 2 to 60) is rounded to whole bars of 2 s. Notes
// that ring past the end are folded back onto the start, so the file loops
// without a click. Exit code 0 on success, 1 for wrong arguments, 2 when the
// file cannot be written.
#include <QByteArray>
#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>
#include <QtEndian>
#include <cmath>
#include <vector>

namespace {

const int kRate = 22050;
const double kBarSeconds = 2.0;

// Semitones above A3 (220 Hz) of the chords C, Am, F, G, each with its bass.
struct Chord
{
    int bass;
    int notes[4];
};
const Chord kChords[4] = {
    {-21, {3, 7, 10, 15}},  // C: C4 E4 G4 C5
    {-24, {0, 3, 7, 12}},   // Am: A3 C4 E4 A4
    {-28, {-4, 0, 3, 8}},   // F: F3 A3 C4 F4
    {-26, {-2, 2, 5, 10}},  // G: G3 B3 D4 G4
};

double Frequency(int semitonesFromA3)
{
    return 220.0 * std::pow(2.0, semitonesFromA3 / 12.0);
}

// A plucked note: a few harmonics under a fast attack and an exponential decay.
void AddNote(std::vector<double>& mix, double start, double frequency, double level, double decay)
{
    const int total = int(mix.size());
    const int begin = int(start * kRate);
    const int length = int(3.0 / decay * kRate);
    for (int i = 0; i < length; ++i) {
        const double t = double(i) / kRate;
        const double envelope = std::min(1.0, t / 0.005) * std::exp(-decay * t);
        const double phase = 2 * M_PI * frequency * t;
        const double v = std::sin(phase) + 0.35 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase);
        mix[(begin + i) % total] += level * envelope * v; // folded back: seamless loop
    }
}

QByteArray Le(quint32 v, int bytes)
{
    QByteArray b(bytes, 0);
    for (int i = 0; i < bytes; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray Wav(const std::vector<double>& mix)
{
    double peak = 1e-9;
    for (double v : mix)
        peak = std::max(peak, std::fabs(v));
    QByteArray pcm(int(mix.size()) * 2, 0);
    for (size_t i = 0; i < mix.size(); ++i) {
        const qint16 s = qint16(std::lround(mix[i] / peak * 0.6 * 32767));
        qToLittleEndian(s, reinterpret_cast<uchar*>(pcm.data()) + 2 * i);
    }
    QByteArray wav("RIFF");
    wav += Le(quint32(36 + pcm.size()), 4) + "WAVE";
    wav += "fmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) + Le(kRate, 4) + Le(kRate * 2, 4) + Le(2, 2) + Le(16, 2);
    wav += "data" + Le(quint32(pcm.size()), 4) + pcm;
    return wav;
}

std::vector<double> Compose(int bars)
{
    std::vector<double> mix(size_t(bars * kBarSeconds * kRate), 0.0);
    const double step = kBarSeconds / 8; // eighth notes
    for (int bar = 0; bar < bars; ++bar) {
        const Chord& chord = kChords[bar % 4];
        const double barStart = bar * kBarSeconds;
        AddNote(mix, barStart, Frequency(chord.bass), 0.55, 1.6);
        static const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
        for (int i = 0; i < 8; ++i)
            AddNote(mix, barStart + i * step, Frequency(chord.notes[pattern[i]]), i == 0 ? 0.4 : 0.28, 4.5);
    }
    return mix;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    bool ok = true;
    const double seconds = args.size() > 1 ? args[1].toDouble(&ok) : 8.0;
    if (args.isEmpty() || args.size() > 2 || !ok || seconds < 2 || seconds > 60) {
        err << "usage: kelmusicgen OUTPUT.wav [SECONDS, 2 to 60, default 8]\n";
        return 1;
    }
    const int bars = std::max(1, int(std::lround(seconds / kBarSeconds)));
    const QByteArray wav = Wav(Compose(bars));
    QSaveFile file(args[0]);
    if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size() || !file.commit()) {
        err << "kelmusicgen: cannot write " << args[0] << ": " << file.errorString() << "\n";
        return 2;
    }
    err << "kelmusicgen: wrote " << args[0] << " (" << bars * kBarSeconds << " s, " << wav.size() << " bytes)\n";
    return 0;
}
