#include "kelwall.h"

const char* kelWall::WallModeName(int mode)
{
    switch (mode) {
    case WallModeA: return "WallModeA";
    case WallModeB: return "WallModeB";
    case WallModeA2B: return "WallModeA2B";
    case WallModeB2A: return "WallModeB2A";
    case WallModeB2B: return "WallModeB2B";
    }
    return "unknown";
}
