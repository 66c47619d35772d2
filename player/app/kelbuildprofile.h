#ifndef KELBUILDPROFILE_H
#define KELBUILDPROFILE_H

// Any thread: constant values.
//
// The few places where the Windows build of the player behaves differently
// from the Linux build, as named values. Both variants are compiled on every
// platform so that each can be tested here; the running build uses Current().
// Only true operating-system calls (entry point, screen saver switch) sit
// behind #ifdef Q_OS_WIN, in files of their own.
struct kelBuildProfile
{
    const char* name;
    float fogDensity;             // GL_FOG_DENSITY of the set-up
    bool twoQuadThumbnail;        // thumbnail drawn as two quads, reflection fades faster
    bool placeholderLightAtBottom; // placeholder gradient lighter at the bottom, fog 3 on top
    float glowHaloWidth;          // halo width of FrameLight and FrameHighlight
    bool captionNeedsCursor;      // wall A shows captions only while the cursor is visible
    int musicStartDelayMs;        // 0 = music starts at once

    static const kelBuildProfile& Linux();
    static const kelBuildProfile& Windows();

    // The profile in force: the build's own unless a test replaced it.
    static const kelBuildProfile& Current();
    // For tests: run the other build's variant. nullptr restores the build's own.
    static void SetCurrentForTest(const kelBuildProfile* profile);
};

#endif // KELBUILDPROFILE_H
