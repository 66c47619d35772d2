/*
 * Hands frame state from the GUI thread to the render thread through one atomic word that packs a
 * generation counter, the mode and the transition. A publish makes the generation odd, stores the
 * inputs and makes it even again; Take retries until it reads the same even word before and after
 * the inputs. Advance writes a new mode and transition back only if the word is still the one
 * taken. The item list, the render parameter and the video have mutexes of their own, and the
 * items version tells which list the latter two were set for.
 */
#include "kelframehandover.h"

#include <cstring>
#include <thread>

static_assert(std::atomic<QPoint>::is_always_lock_free, "the pointer position must be exchanged without a lock");

namespace {
const std::uint32_t kGenerationMask = 0xFFFFFFu; // wraps long before it matters, keeping its parity
}

kelFrameHandOver::kelFrameHandOver(int mode, const Inputs& inputs, const RenderParameter& parameter)
    : mWord(Pack(0, mode, 0.0f)), mFocus(inputs.focus), mPreviousFocus(inputs.previousFocus),
      mStripFirst(inputs.stripFirst), mItemsVersion(0), mTakenItemsVersion(0), mRenderParameter(parameter), mPointer(QPoint(0, 0)),
      mPressed(-1), mPlaying(false), mDark(false)
{
}

// Generation in bits 40 to 63, mode in 32 to 39, the float's bits in 0 to 31: Pack(2, 3, 1.0f)
// gives 0x000002033F800000. Only modes 0 to 255 come back unchanged.
std::uint64_t kelFrameHandOver::Pack(std::uint32_t generation, int mode, float transition)
{
    std::uint32_t bits;
    // A bit copy is exact, so Advance can rebuild the very word that Take read.
    std::memcpy(&bits, &transition, sizeof bits);
    const std::uint32_t high = ((generation & kGenerationMask) << 8) | (std::uint32_t(mode) & 0xFFu);
    return (std::uint64_t(high) << 32) | bits;
}

std::uint32_t kelFrameHandOver::GenerationOf(std::uint64_t word)
{
    return std::uint32_t(word >> 40) & kGenerationMask;
}

int kelFrameHandOver::ModeOf(std::uint64_t word)
{
    return int((word >> 32) & 0xFFu);
}

float kelFrameHandOver::TransitionOf(std::uint64_t word)
{
    const std::uint32_t bits = std::uint32_t(word);
    float transition;
    std::memcpy(&transition, &bits, sizeof transition);
    return transition;
}

// Marks the word as changing (odd generation) and returns it. From here until
// the GUI thread stores the next even word, the render thread neither takes
// inputs nor advances a cross-fade.
std::uint64_t kelFrameHandOver::BeginChange()
{
    // Expects an even generation: a second publisher entering during a change would make it even
    // too early.
    std::uint64_t word = mWord.load();
    for (;;) {
        const std::uint64_t changing = Pack(GenerationOf(word) + 1, ModeOf(word), TransitionOf(word));
        // A failed exchange reloads word, so a transition that Advance stored in between is
        // carried over, not lost.
        if (mWord.compare_exchange_weak(word, changing))
            return changing;
    }
}

void kelFrameHandOver::StoreInputs(const Inputs& inputs)
{
    mFocus.store(inputs.focus);
    mPreviousFocus.store(inputs.previousFocus);
    mStripFirst.store(inputs.stripFirst);
}

// Keeps mode and transition, so a running cross-fade goes on; generation 4 passes through 5 to 6.
void kelFrameHandOver::Publish(const Inputs& inputs)
{
    const std::uint64_t changing = BeginChange();
    StoreInputs(inputs);
    // A plain store is enough, as Advance expects an even generation and fails while this one is
    // odd.
    mWord.store(Pack(GenerationOf(changing) + 1, ModeOf(changing), TransitionOf(changing)));
}

void kelFrameHandOver::Publish(const Inputs& inputs, int mode, float transition)
{
    const std::uint64_t changing = BeginChange();
    StoreInputs(inputs);
    mWord.store(Pack(GenerationOf(changing) + 1, mode, transition));
}

void kelFrameHandOver::PublishItems(const QList<kelImageDrawer*>& drawers, const Inputs& inputs, int mode,
                                    float transition)
{
    const std::uint64_t changing = BeginChange();
    {
        // List and version change under one lock, so TakeItems returns a matching pair.
        std::lock_guard<std::mutex> lock(mItemsMutex);
        mItems = drawers;
        mItemsVersion.store(mItemsVersion.load() + 1);
    }
    StoreInputs(inputs);
    // A negative mode keeps the current mode and transition; the transition argument is then
    // ignored.
    if (mode < 0)
        mWord.store(Pack(GenerationOf(changing) + 1, ModeOf(changing), TransitionOf(changing)));
    else
        mWord.store(Pack(GenerationOf(changing) + 1, mode, transition));
}

QList<kelImageDrawer*> kelFrameHandOver::TakeItems(int& version) const
{
    std::lock_guard<std::mutex> lock(mItemsMutex);
    version = mItemsVersion.load();
    return mItems;
}

// Three separate loads without a generation check; during a publish on another thread they can mix
// old and new, which Take rules out.
kelFrameHandOver::Inputs kelFrameHandOver::GetInputs() const
{
    return Inputs{mFocus.load(), mPreviousFocus.load(), mStripFirst.load()};
}

int kelFrameHandOver::GetMode() const
{
    return ModeOf(mWord.load());
}

float kelFrameHandOver::GetTransition() const
{
    return TransitionOf(mWord.load());
}

std::uint32_t kelFrameHandOver::GetGeneration() const
{
    return GenerationOf(mWord.load());
}

kelFrameHandOver::Frame kelFrameHandOver::Take() const
{
    for (;;) {
        const std::uint64_t before = mWord.load();
        if (GenerationOf(before) & 1u) {
            std::this_thread::yield(); // the GUI thread is storing inputs
            continue;
        }
        const Inputs inputs{mFocus.load(), mPreviousFocus.load(), mStripFirst.load()};
        const int itemsVersion = mItemsVersion.load();
        // A changed word means a publish or an Advance came in between, so everything is read
        // again.
        if (mWord.load() == before)
            return Frame{ModeOf(before), TransitionOf(before), inputs, GenerationOf(before), itemsVersion};
    }
}

bool kelFrameHandOver::Advance(const Frame& taken, int mode, float transition)
{
    // After a publish the generation differs (taken 4, now 6): nothing is stored, and false tells
    // the caller its step was dropped.
    std::uint64_t expected = Pack(taken.generation, taken.mode, taken.transition);
    return mWord.compare_exchange_strong(expected, Pack(taken.generation, mode, transition));
}

void kelFrameHandOver::SetRenderParameter(const RenderParameter& parameter)
{
    std::lock_guard<std::mutex> lock(mParameterMutex);
    mRenderParameter = parameter;
    // Stamps the list current at this call: set before a PublishItems that raises 3 to 4, the
    // parameter carries 3.
    mRenderParameterItemsVersion = mItemsVersion.load();
}

kelFrameHandOver::RenderParameter kelFrameHandOver::TakeRenderParameter(int* itemsVersion) const
{
    std::lock_guard<std::mutex> lock(mParameterMutex);
    if (itemsVersion)
        *itemsVersion = mRenderParameterItemsVersion;
    return mRenderParameter;
}

void kelFrameHandOver::SetVideo(const Video& video)
{
    std::lock_guard<std::mutex> lock(mVideoMutex);
    mVideo = video;
    // Replaces whatever version the caller filled in.
    mVideo.itemsVersion = mItemsVersion.load();
}

kelFrameHandOver::Video kelFrameHandOver::TakeVideo() const
{
    std::lock_guard<std::mutex> lock(mVideoMutex);
    return mVideo;
}
