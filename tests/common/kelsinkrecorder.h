#ifndef KELSINKRECORDER_H
#define KELSINKRECORDER_H

#include <QByteArray>
#include <QProcess>

// Records the test sound server's null sink (its monitor) while a test goes
// on: mono 16-bit PCM at kelTestSounds::KRate, for kelTestSounds::Tones. The
// sink stands still while nothing plays, so a recording leaves silence out.
// Used from the test's thread only.
class kelSinkRecorder
{
public:
    ~kelSinkRecorder();
    // latencyMs: how soon the server hands over what it recorded (parec's
    // default when 0). A short one times sound closely, but the server then
    // drops what the test does not read in time: keep the default where the
    // test's thread blocks for longer (grabbing the screen, waiting on Wine).
    bool Start(int latencyMs = 0);
    // Ends the recording and gives all of it.
    QByteArray Stop();

private:
    QProcess mParec;
};

#endif // KELSINKRECORDER_H
