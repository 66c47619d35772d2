#include "kelwalllayout.h"

#include <algorithm>

namespace {
// 2 x tan(25 degrees with pi taken as 3.14).
const float kViewHeight = 0.9320768f;
} // namespace

kelWallLayout::kelWallLayout(float viewWidth, float viewHeight, float growth)
    : mW(viewWidth), mH(viewHeight), mGrowth(growth)
{
}

float kelWallLayout::ViewHeight()
{
    return kViewHeight;
}

float kelWallLayout::ViewWidth(float aspect)
{
    return aspect * kViewHeight;
}

float kelWallLayout::Aspect(int width, int height)
{
    return float(width) / float(std::max(height, 1));
}

float kelWallLayout::SmallBarHeight() const
{
    return mH / 23;
}

kelWallLayout::Box kelWallLayout::GetSystemBar() const
{
    const float h = SmallBarHeight();
    return Box{0, 11 * h, mW, h};
}

kelWallLayout::Box kelWallLayout::GetCloseButton() const
{
    const float h = SmallBarHeight();
    return Box{(mW - h) / 2, (mH - h) / 2, h, h};
}

kelWallLayout::Box kelWallLayout::GetLogo(bool closeButtonShown) const
{
    const float h = SmallBarHeight();
    const float c = closeButtonShown ? h : 0;
    return Box{(mW - 8 * h) / 2 - c - h / 3, (mH - h) / 2, 8 * h, h};
}

kelWallLayout::Box kelWallLayout::GetWallAToolBar() const
{
    const float h = SmallBarHeight();
    return Box{0, -11 * h, mW, h};
}

kelWallLayout::Box kelWallLayout::GetWallAButton() const
{
    const float h = SmallBarHeight();
    return Box{(h - mW) / 2, -11 * h, h, h};
}

// H/23 at growth 0, H/11 at rest; the centre line keeps the bar's lower edge
// on the screen's.
kelWallLayout::Box kelWallLayout::GetWallBToolBar() const
{
    const float k = 23 - 12 * mGrowth;
    const float hb = mH / k;
    return Box{0, (1 - k) * hb / 2, mW, hb};
}

float kelWallLayout::GetWallBButtonSize() const
{
    return mH / 18;
}

kelWallLayout::Box kelWallLayout::GetWallBButton(int slot) const
{
    const float b = GetWallBButtonSize();
    const float x0 = (b - mW) / 2;
    return Box{x0 + float(slot) * b, GetWallBToolBar().y, b, b};
}

kelWallLayout::Box kelWallLayout::GetPageForwardButton() const
{
    const float b = GetWallBButtonSize();
    return Box{(mW - b) / 2, GetWallBToolBar().y, b, b};
}

kelWallLayout::Strip kelWallLayout::GetStrip() const
{
    const float b = GetWallBButtonSize();
    Strip strip;
    strip.left = (b - mW) / 2 + 5 * b;
    strip.right = (mW - b) / 2;
    strip.size = mH / 11 * 2 / 3 / 1.2f;
    // A window narrower than about 0.43 of its height has no room for a
    // whole thumbnail between the buttons; one slot still keeps paging moving
    // forward, never back past the first item.
    strip.count = std::max(int((strip.right - strip.left) / (1.6f * strip.size + 0.3f * strip.size)), 1);
    return strip;
}

float kelWallLayout::GetStripSlotX(int slot) const
{
    const Strip s = GetStrip();
    return 0.3f * s.size + s.left + float(slot) * (s.right - s.left) / float(s.count);
}
