#ifndef KELFRAMEHANDOVER_H
#define KELFRAMEHANDOVER_H

#include <QPoint>
#include <atomic>
#include <cstdint>
#include <mutex>

// Everything a frame paints from that the GUI thread decides: the wall mode
// with its cross-fade progress, the focus and the previous focus, the strip
// start, and the camera (the four render parameters). One writer (the GUI
// thread) and one taker (the render thread); the rules live here once:
//
// - The GUI thread changes the inputs only through Publish. Publish first
//   marks the mode word as changing (odd generation), then stores every
//   input, then publishes the word with the next even generation and, when
//   asked, a new mode and progress. Every publish changes the word, even when
//   mode and progress stay the same.
// - The render thread takes the inputs with Take: the word read before and
//   after the inputs must be the same even word, else it reads again. So a
//   frame never sees the focus of one step with the strip start or mode of
//   another.
// - The render thread advances or ends a cross-fade with Advance, a
//   compare-and-set against the word it took: when the GUI thread has
//   published anything since, the GUI's change stands.
// - The four render parameters travel as one set under a lock, so a frame
//   never mixes two ticks of the controller.
// - The pointer position, the button held down and the slideshow's playing
//   flag are single words, each stored alone: a frame may see one of them a
//   step before or after the others, which shows for that frame only.
class kelFrameHandOver
{
public:
    struct RenderParameter
    {
        float pX;
        float pY;
        float pScale;
        float pRotate;
    };
    // The inputs the GUI thread decides.
    struct Inputs
    {
        int focus;
        int previousFocus;
        int stripFirst;
    };
    // What a frame takes: the inputs with the mode word they belong to.
    struct Frame
    {
        int mode;
        float transition;
        Inputs inputs;
        std::uint32_t generation;
    };

    kelFrameHandOver(int mode, const Inputs& inputs, const RenderParameter& parameter);

    // GUI thread (the only writer). Mode and progress stay as they are,
    // including a cross-fade that the render thread is advancing.
    void Publish(const Inputs& inputs);
    // GUI thread. The inputs with a new mode and progress; this change wins
    // over a cross-fade step of the render thread.
    void Publish(const Inputs& inputs, int mode, float transition);

    // Any thread: the latest stored values. The GUI thread reads its own.
    Inputs GetInputs() const;
    int GetMode() const;
    float GetTransition() const;
    std::uint32_t GetGeneration() const;

    // Render thread: one consistent set.
    Frame Take() const;
    // Render thread: replaces the taken mode word's mode and progress unless
    // the GUI thread has published since the frame took it. False then.
    bool Advance(const Frame& taken, int mode, float transition);

    // GUI thread (the controller's tick) / render thread (each frame).
    void SetRenderParameter(const RenderParameter& parameter);
    RenderParameter TakeRenderParameter() const;

    // GUI thread writes, any thread reads. The pointer in the viewport's
    // device pixels, where the render thread looks for the hovered object.
    void SetPointer(const QPoint& point) { mPointer.store(point); }
    QPoint GetPointer() const { return mPointer.load(); }
    // The bar button held down (a pick name), or -1.
    void SetPressed(int id) { mPressed.store(id); }
    int GetPressed() const { return mPressed.load(); }
    // Returns the flag as it was.
    bool SetPlaying(bool playing) { return mPlaying.exchange(playing); }
    bool IsPlaying() const { return mPlaying.load(); }

private:
    // The word: generation (24 bits) and mode (8 bits) above, the progress's
    // float bits below. An odd generation means "being changed".
    static std::uint64_t Pack(std::uint32_t generation, int mode, float transition);
    static std::uint32_t GenerationOf(std::uint64_t word);
    static int ModeOf(std::uint64_t word);
    static float TransitionOf(std::uint64_t word);
    std::uint64_t BeginChange();
    void StoreInputs(const Inputs& inputs);

    std::atomic<std::uint64_t> mWord;
    std::atomic<int> mFocus;
    std::atomic<int> mPreviousFocus;
    std::atomic<int> mStripFirst;
    mutable std::mutex mParameterMutex; // std::mutex, so that the thread checker sees it
    RenderParameter mRenderParameter;
    std::atomic<QPoint> mPointer;
    std::atomic<int> mPressed;
    std::atomic<bool> mPlaying;
};

#endif // KELFRAMEHANDOVER_H
