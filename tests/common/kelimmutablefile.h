#ifndef KELIMMUTABLEFILE_H
#define KELIMMUTABLEFILE_H

#include <QString>

// Makes a file immutable (chattr +i) while it lives: the one kind of file that
// even root cannot replace or remove, for tests of failed saves. Undone by
// Release() or at the latest by the destructor, also when a test fails on the
// way, so the temporary HOME can always be removed.
class kelImmutableFile
{
public:
    explicit kelImmutableFile(const QString& path);
    ~kelImmutableFile();

    // False where the file system or the capabilities do not allow it; tests
    // then skip.
    bool IsImmutable() const { return mImmutable; }
    // Makes the file writable again; true when that worked.
    bool Release();

private:
    static bool Chattr(const QString& flag, const QString& path);

    QString mPath;
    bool mImmutable;
};

#endif // KELIMMUTABLEFILE_H
