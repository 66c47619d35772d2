#ifndef KELVIDEOCLOCK_H
#define KELVIDEOCLOCK_H

#include <QElapsedTimer>
#include <mutex>

// The time of a playing video, in seconds from its start: what its sound
// thread last reported as heard, carried on by the steady clock between two
// reports (and on its own when the film has no sound, or its sound has run
// dry for a moment, so the pictures never wait for sound that is not
// coming). A pause holds it. Any thread; a small lock around each use.
//
// A film with sound starts with the clock held at 0 until the sound is first
// heard: a sound server whose output was idle may take a moment (up to two
// seconds with PulseAudio's null sink) before it plays a new stream, and a
// clock running meanwhile would show the pictures ahead of their sound and
// then fall back. After kSoundStartWait without sound it runs on its own.
class kelVideoClock
{
public:
    kelVideoClock();

    // Starts it at 0, running.
    void Start();
    // Starts it at 0, held until Heard reports sound heard (or
    // kSoundStartWait went by).
    void StartWaitingForSound();
    // No sound will come after all: runs on its own from here.
    void StopWaitingForSound();
    // Seconds a clock waits for the first sound at most.
    static constexpr double kSoundStartWait = 3.0;
    // The sound thread: so much sound has been heard by now.
    void Heard(double seconds);
    void SetPaused(bool paused);
    bool Paused() const;
    double Position() const;

private:
    double PositionLocked() const;

    mutable std::mutex mMutex;
    QElapsedTimer mTimer;
    double mAnchor;
    qint64 mAnchorNs;
    bool mPaused;
    bool mWaiting; // for the first sound heard
};

#endif // KELVIDEOCLOCK_H
