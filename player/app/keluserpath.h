#ifndef KELUSERPATH_H
#define KELUSERPATH_H

#include <QDir>
#include <QObject>

#include "kellog.h"

// Main thread (start-up, the media loader's initialisation).
//
// The player's two folders: the per-user data folder (~/.Kelvora, created on
// first use, holds the logs) and the system folder (the executable's, where an
// installed package keeps its "default.xml"). Cheap; build one where needed.
// Messages go to standard error because this runs before logging exists.
class kelUserPath : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelUserPath)
public:
    kelUserPath();

    // The user folder's path, without making it (the constructor makes it).
    static QString UserFolder();

    QDir GetUserPath() const { return mUserDir; }
    QDir GetSystemPath() const { return mSystemDir; }
    // The handle is returned whether or not creating the folder worked.
    QDir GetUserSubPath(const QString& name, bool create);
    QDir GetSystemSubPath(const QString& name) const;
    bool IsUserSubPathExists(const QString& name) const;
    bool RemoveUserSubPath(const QString& name);

    static bool RemovePath(const QDir& dir);
    // Never overwrites: a file that exists in the target fails the copy.
    static bool CopyPath(const QDir& source, const QDir& target);

private:
    static bool CopyTree(const QDir& source, const QDir& target, QStringList& chain);
    static QString RealPath(const QString& path);

    QDir mUserDir;
    QDir mSystemDir;
};

#endif // KELUSERPATH_H
