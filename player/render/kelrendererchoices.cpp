/*
 * Keeps two process-wide settings, what was detected and what was forced, and derives the drawing
 * choices from them. IsSoftware lets a forced value win over the detected one. MinFilter and
 * LightFrame ask it on every call, so Force and Unforce show from the next call on, but not in
 * values a caller has kept.
 */
#include "kelrendererchoices.h"

#include <atomic>

namespace {
// -1: not known (not detected, not forced); 0: graphics card; 1: software.
std::atomic<int> gDetected{-1};
std::atomic<int> gForced{-1};
} // namespace

void kelRendererChoices::Detect()
{
    if (gDetected.load(std::memory_order_acquire) >= 0)
        return;
    const GLubyte* name = glGetString(GL_RENDERER);
    // A null name becomes an empty array that matches no software name. It is then recorded as a
    // graphics card and not asked for again.
    const QByteArray renderer = name ? QByteArray(reinterpret_cast<const char*>(name)) : QByteArray();
    const bool software = IsSoftwareName(renderer);
    gDetected.store(software ? 1 : 0, std::memory_order_release);
    const QString text = software
                             ? QString("Renderer \"%1\" draws in software: the wall samples one mipmap level.")
                             : QString("Renderer \"%1\": the wall is drawn in full.");
    KEL_INFO(text.arg(QString::fromLatin1(renderer)));
}

bool kelRendererChoices::IsSoftwareName(const QByteArray& renderer)
{
    // The search is case-sensitive and its names are lower case. It looks for a part of the
    // string, so extra text around the name does no harm.
    const QByteArray name = renderer.toLower();
    // "Software Rasterizer" is what Mesa's classic swrast calls itself.
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.contains(software))
            return true;
    return false;
}

void kelRendererChoices::Force(bool software)
{
    gForced.store(software ? 1 : 0, std::memory_order_release);
}

void kelRendererChoices::Unforce()
{
    gForced.store(-1, std::memory_order_release);
}

bool kelRendererChoices::IsSoftware()
{
    const int forced = gForced.load(std::memory_order_acquire);
    // Tested against zero and not for 1, so that Force(false) also overrides a detected software
    // renderer.
    if (forced >= 0)
        return forced == 1;
    return gDetected.load(std::memory_order_acquire) == 1;
}

GLint kelRendererChoices::MinFilter()
{
    return IsSoftware() ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
}

kelRendererChoices::LightFrameDetail kelRendererChoices::LightFrame()
{
    // In the order ball slices, ball stacks, rod slices, rod stacks: a ball has 16 x 8 = 128
    // facets here against 60 x 20 = 1200 in the full form.
    if (IsSoftware())
        return LightFrameDetail{16, 8, 12, 4};
    return LightFrameDetail{60, 20, 20, 20};
}
