#ifndef KELRENDERERCHOICES_H
#define KELRENDERERCHOICES_H

#include <GL/glew.h>

#include <QByteArray>

#include "kellog.h"

// Render thread: Detect and the choices are read there, by the painter and
// the drawers. Force and Unforce belong to tests and benchmarks, called
// before the frames they are about.
//
// Ways of drawing that only a renderer without a graphics card gets. On
// Mesa's software rasterisers every covered pixel costs CPU time, so the wall
// takes cheaper forms there whose frames stay within a level or two of the
// full ones; on a graphics card everything is drawn exactly as it always was.
// The renderer is known from its GL_RENDERER string, read once per process.
class kelRendererChoices
{
    KEL_CLASS_LOGGER(kelRendererChoices)
public:
    // Context current. Reads GL_RENDERER (once: later calls do nothing) and
    // logs which way the wall will be drawn.
    static void Detect();
    // True for the names Mesa gives its software rasterisers (llvmpipe,
    // softpipe, swrast, "Software Rasterizer"), whatever their version text.
    static bool IsSoftwareName(const QByteArray& renderer);

    // Tests: draw as on a software renderer (true) or as on a graphics card
    // (false) whatever the renderer is, until Unforce.
    static void Force(bool software);
    static void Unforce();

    // True when the cheaper forms are taken: detected (or forced) software.
    // Before Detect, false: the full look.
    static bool IsSoftware();

    // The minifying filter of mipmapped textures: trilinear on a graphics
    // card; one mipmap level, sampled bilinearly, in software (about a
    // quarter of a wall frame there, a level or two of difference).
    static GLint MinFilter();

    // How finely the focus's light frame is tessellated: its balls and rods
    // are a few pixels thick, lit per vertex, and a software renderer lights
    // every vertex on the CPU.
    struct LightFrameDetail
    {
        int ballSlices, ballStacks;
        int rodSlices, rodStacks;
    };
    static LightFrameDetail LightFrame();
};

#endif // KELRENDERERCHOICES_H
