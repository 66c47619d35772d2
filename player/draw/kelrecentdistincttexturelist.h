#ifndef KELRECENTDISTINCTTEXTURELIST_H
#define KELRECENTDISTINCTTEXTURELIST_H

#include <GL/glew.h>

#include <QList>
#include <QObject>

#include "kellog.h"

// Bookkeeping of the full-resolution textures shown lately. Those textures are
// large, so only the 20 most recently drawn are kept; the oldest beyond that is
// evicted, and its owner deletes it the next time it draws its item without
// the full-resolution picture (the only moment it knows the texture is unused).
//
// The list owns no texture and makes no GL call: it sees only names. Render
// thread only, no locking.
class kelRecentDistinctTextureList : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelRecentDistinctTextureList)
public:
    // Names tracked at most after any call.
    static const int MaxRecentCount = 20;
    // A name among this many newest is left where it stands, so that a picture
    // drawn frame after frame does not reorder the list every frame.
    static const int StableWindow = 10;

    kelRecentDistinctTextureList();

    // Records that texture has just been drawn. Evicts at most one name.
    void AppendDistinctImageTexture(GLuint texture);
    // True once per eviction of texture; the caller then deletes the texture
    // and forgets its name.
    bool CanDeleteDistinctImageTexture(GLuint texture);
    // The owner deleted texture for good (its item left the wall): the name
    // may come back for another texture, so it must not stay listed.
    void Forget(GLuint texture);

    // Oldest first. For inspection (tests, diagnostics).
    const QList<GLuint>& GetRecentTextures() const { return mRecentTextures; }
    const QList<GLuint>& GetDeletableTextures() const { return mDeletableTextures; }

private:
    QList<GLuint> mRecentTextures;
    // Evicted names whose owners have not asked yet; a name may recur.
    QList<GLuint> mDeletableTextures;
};

#endif // KELRECENTDISTINCTTEXTURELIST_H
