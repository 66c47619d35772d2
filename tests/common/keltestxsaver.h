#ifndef KELTESTXSAVER_H
#define KELTESTXSAVER_H

#include <QString>

struct _XDisplay;

// The test X server's screen saver and display power management, watched and set through a
// connection of the test's own (not the program's under test). Xlib stays inside the .cpp:
// its macros clash with Qt's headers.
class kelTestXSaver
{
public:
    kelTestXSaver() = default;
    ~kelTestXSaver();
    kelTestXSaver(const kelTestXSaver&) = delete;
    kelTestXSaver& operator=(const kelTestXSaver&) = delete;

    // Connects to $DISPLAY; false with the reason when there is no server or no saver there.
    bool Open(QString* why);
    bool IsOpen() const { return mDisplay != nullptr; }

    bool Active();
    unsigned long IdleMs();
    // Wakes the screen and lets the saver start again after one idle second.
    void Arm();
    // No saver timeout at all (the heartbeat tests watch the idle time alone).
    void Disarm();
    bool StartsWithin(int ms);

    bool HasDpms();
    bool DpmsEnabled();
    void SetDpmsEnabled(bool on);
    // The power level (0 on ... 3 off), and the level forced off (enabled first).
    int DpmsLevel();
    void ForceDpmsOff();

private:
    _XDisplay* mDisplay = nullptr;
};

#endif // KELTESTXSAVER_H
