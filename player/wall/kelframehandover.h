#ifndef KELFRAMEHANDOVER_H
#define KELFRAMEHANDOVER_H

#include <QList>
#include <QPoint>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class kelVideoPlayback;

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
// - The video that plays in wall B travels with its item under a lock; the
//   render thread only takes its frames, the GUI thread starts and stops it.
// - The wall's items (its drawers) change only with a live folder, and only
//   through PublishItems: inside the same changing word as the inputs that
//   index them, the list is stored under a lock with the next list version.
//   Take reads the version with the inputs; a frame whose version differs
//   from the one it holds takes the list (TakeItems) and keeps it only when
//   its version is the one its inputs were published with, else it takes
//   again. So a focus or strip start is never applied to another list.
//   Having taken a list, the render thread notes its version
//   (NoteItemsTaken) after it has let go of the drawers that left (their
//   textures deleted): from then on it never touches a drawer that is not in
//   that list, so the GUI thread may free every drawer that left with that
//   version or before (GetTakenItemsVersion).
// - The pointer position, the button held down and the slideshow's playing
//   flag are single words, each stored alone: a frame may see one of them a
//   step before or after the others, which shows for that frame only.
class kelImageDrawer;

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
        int itemsVersion;
    };

    kelFrameHandOver(int mode, const Inputs& inputs, const RenderParameter& parameter);

    // GUI thread (the only writer). Mode and progress stay as they are,
    // including a cross-fade that the render thread is advancing.
    void Publish(const Inputs& inputs);
    // GUI thread. The inputs with a new mode and progress; this change wins
    // over a cross-fade step of the render thread.
    void Publish(const Inputs& inputs, int mode, float transition);

    // GUI thread. A new list of the wall's items with the inputs that index
    // it, and, when mode >= 0, a new mode and progress.
    void PublishItems(const QList<kelImageDrawer*>& drawers, const Inputs& inputs, int mode = -1,
                      float transition = 0.0f);
    // Render thread: the latest list and its version (0: none published, the
    // painter keeps the list it was made with).
    QList<kelImageDrawer*> TakeItems(int& version) const;
    // GUI thread: the version of the latest PublishItems (0: none yet).
    int GetItemsVersion() const { return mItemsVersion.load(); }
    // Render thread: it paints from the list of this version now, and holds
    // no drawer of an earlier list that is not in it.
    void NoteItemsTaken(int version) { mTakenItemsVersion.store(version, std::memory_order_release); }
    // Any thread: the latest version noted by NoteItemsTaken (0: none).
    int GetTakenItemsVersion() const { return mTakenItemsVersion.load(std::memory_order_acquire); }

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

    // GUI thread (the controller's tick) / render thread (each frame). The
    // camera is stamped with the latest list's version: a live folder moves
    // the camera with the focus, and the camera of the list before is not
    // the camera of the new one.
    void SetRenderParameter(const RenderParameter& parameter);
    RenderParameter TakeRenderParameter(int* itemsVersion = nullptr) const;

    // The video playing at an item of wall B (null: none).
    struct Video
    {
        int index = -1;
        std::shared_ptr<kelVideoPlayback> playback;
        int itemsVersion = 0; // the list index belongs to, stamped by SetVideo
    };
    // GUI thread / render thread (each frame). SetVideo stamps the video
    // with the latest list's version: its index is of that list.
    void SetVideo(const Video& video);
    Video TakeVideo() const;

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
    // Outside the opening hours the frames are black.
    void SetDark(bool dark) { mDark.store(dark); }
    bool IsDark() const { return mDark.load(); }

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
    std::atomic<int> mItemsVersion;
    std::atomic<int> mTakenItemsVersion;
    mutable std::mutex mItemsMutex;
    QList<kelImageDrawer*> mItems;
    mutable std::mutex mParameterMutex; // std::mutex, so that the thread checker sees it
    RenderParameter mRenderParameter;
    int mRenderParameterItemsVersion = 0;
    mutable std::mutex mVideoMutex;
    Video mVideo;
    std::atomic<QPoint> mPointer;
    std::atomic<int> mPressed;
    std::atomic<bool> mPlaying;
    std::atomic<bool> mDark;
};

#endif // KELFRAMEHANDOVER_H
