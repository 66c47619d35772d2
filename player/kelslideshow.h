#ifndef KELSLIDESHOW_H
#define KELSLIDESHOW_H

#include <QtGlobal>

// When wall B's slideshow steps, where it goes after the last picture, and
// when it starts by itself after the viewer has left the player alone. Pure
// timing rules on times the caller passes in (milliseconds of one monotonic
// clock), so that tests run them without waiting. GUI thread only; the widget
// keeps the flag the render thread reads.
class kelSlideshow
{
public:
    struct Settings
    {
        qint64 intervalMs = 3000;
        bool loop = false;
        qint64 idleMs = 0; // 0: never starts by itself
    };

    kelSlideshow();
    explicit kelSlideshow(const Settings& settings);

    const Settings& GetSettings() const { return mSettings; }
    bool IsPlaying() const { return mPlaying; }
    bool IsIdleShow() const { return mPlaying && mStartedByIdle; }

    void Start(qint64 now, bool byIdle = false);
    void Stop() { mPlaying = false; }
    // The show stopped at the last picture by itself. It stays there until
    // the viewer comes back: left alone, it would otherwise find the wall
    // idle at once and start again, for ever.
    void RanToEnd();
    // The picture has changed: the next step counts from now.
    void Stepped(qint64 now) { mStepStart = now; }

    // Whether the shown picture has been up long enough.
    bool StepDue(qint64 now) const { return mPlaying && now - mStepStart > mSettings.intervalMs; }
    // The picture after focus, -1 when the show ends there.
    int NextIndex(int focus, int count) const;

    // Any input of the viewer. True when it ends a show that started by
    // itself (the caller then stops it as the play button would).
    bool NoteInput(qint64 now);
    // Whether the viewer has been away long enough for the show to start:
    // only when the wall passes from being used to being idle (a fresh
    // start counts as used).
    bool IdleDue(qint64 now) const;

private:
    Settings mSettings;
    bool mPlaying;
    bool mStartedByIdle;
    bool mUsedSinceEnd;
    qint64 mStepStart;
    qint64 mLastInput;
};

#endif // KELSLIDESHOW_H
