#ifndef KELMUSICFADE_H
#define KELMUSICFADE_H

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

// A volume ramp for the background music: from where the level stands to a
// target over a given time, in small steps set through a callback, then a
// last callback. A new ramp replaces one under way from the level reached.
// Main thread (its timer's).
class kelMusicFade : public QObject
{
    Q_OBJECT
public:
    using Setter = std::function<void(qreal)>;

    explicit kelMusicFade(Setter setLevel, QObject* parent = nullptr);

    void Ramp(qreal target, int milliseconds, std::function<void()> done = nullptr);
    qreal Level() const { return mLevel; }
    bool Running() const { return mTimer.isActive(); }

    // About half a second: long enough not to cut, short enough not to wait.
    static int FadeMilliseconds() { return 500; }

private:
    void Step();

    Setter mSetLevel;
    QTimer mTimer;
    QElapsedTimer mClock;
    qreal mFrom;
    qreal mTo;
    qreal mLevel;
    int mMilliseconds;
    std::function<void()> mDone;
};

#endif // KELMUSICFADE_H
