/*
 * Holds two constant profiles and an atomic pointer that, while set, takes the place of the one
 * chosen at compile time.
 */
#include "kelbuildprofile.h"

#include <QtGlobal>
#include <atomic>

namespace {
const kelBuildProfile kLinux = {"linux", 0.8f, false, false, 0.1f, false, 0};
const kelBuildProfile kWindows = {"windows", 1.0f, true, true, 0.08f, true, 3000};
std::atomic<const kelBuildProfile*> gOverride{nullptr};
} // namespace

const kelBuildProfile& kelBuildProfile::Linux() { return kLinux; }
const kelBuildProfile& kelBuildProfile::Windows() { return kWindows; }

const kelBuildProfile& kelBuildProfile::Current()
{
    if (const kelBuildProfile* p = gOverride.load(std::memory_order_acquire))
        return *p;
#ifdef Q_OS_WIN
    return kWindows;
#else
    return kLinux;
#endif
}

void kelBuildProfile::SetCurrentForTest(const kelBuildProfile* profile)
{
    // Only the pointer is stored, so the profile must stay alive for as long as it is in force.
    gOverride.store(profile, std::memory_order_release);
}
