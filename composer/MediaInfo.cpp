/*
 * Stores an item's texts and reports through OnChange only after storing, so a handler reads the
 * new value.
 */
#include "MediaInfo.h"

void TMediaInfo::SetCaption(const QString& value)
{
    if (value == FCaption)
        return;
    FCaption = value;
    Change();
}

void TMediaInfo::SetFileName(const QString& value)
{
    if (value == FFileName)
        return;
    FFileName = value;
    Change();
}

void TMediaInfo::Change()
{
    if (OnChange)
        OnChange(this);
}
