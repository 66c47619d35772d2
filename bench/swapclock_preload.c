/* Loaded into the player by bench_player (LD_PRELOAD): writes the monotonic
 * time of every buffer swap, in nanoseconds, as one 8-byte record to the file
 * named by KEL_SWAP_LOG, then swaps. The player itself is not changed, so the
 * same count can be taken of any build. */
#define _GNU_SOURCE
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static int swap_log = -2;

void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    static void (*next)(Display*, GLXDrawable);
    if (!next)
        next = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    next(display, drawable);
    if (swap_log == -2) {
        const char* name = getenv("KEL_SWAP_LOG");
        swap_log = name ? open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
    }
    if (swap_log >= 0) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const int64_t ns = (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
        if (write(swap_log, &ns, sizeof ns) != (ssize_t)sizeof ns)
            swap_log = -1;
    }
}
