/*
 * Moves texture names between two lists: a drawn name enters the recent list at its end, an
 * overflow passes the oldest to the deletable list, and the owner's question takes it out there.
 */
#include "kelrecentdistincttexturelist.h"

kelRecentDistinctTextureList::kelRecentDistinctTextureList() : QObject(nullptr) {}

void kelRecentDistinctTextureList::AppendDistinctImageTexture(GLuint texture)
{
    const int count = mRecentTextures.size();
    const int position = mRecentTextures.indexOf(texture);
    if (position < 0) {
        mRecentTextures.append(texture);
    } else if (position < count - StableWindow) {
        // With 15 names, positions 0 to 4 move to the end and 5 to 14 stay; up to 10 names, none
        // moves.
        mRecentTextures.removeAt(position);
        mRecentTextures.append(texture);
    }
    // One name added at most per call, so one eviction keeps the bound.
    if (mRecentTextures.size() > MaxRecentCount)
        mDeletableTextures.append(mRecentTextures.takeFirst());
}

bool kelRecentDistinctTextureList::CanDeleteDistinctImageTexture(GLuint texture)
{
    const int position = mDeletableTextures.indexOf(texture);
    if (position < 0)
        return false;
    mDeletableTextures.removeAt(position);
    return true;
}

void kelRecentDistinctTextureList::Forget(GLuint texture)
{
    mRecentTextures.removeAll(texture);
    mDeletableTextures.removeAll(texture);
}
