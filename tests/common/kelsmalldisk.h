#ifndef KELSMALLDISK_H
#define KELSMALLDISK_H

#include <QString>

// A small disk of its own for a test (a tmpfs mounted on a folder), that the
// test fills up to see what a full disk does. Needs root (CI runs as root).
//
// Call PrivateMounts() first in main, before any thread exists: the process
// then has a mount namespace of its own, so its mounts vanish with it however
// it ends, and no other process sees them.
class kelSmallDisk
{
public:
    // False, with the reason, when the process cannot have mounts of its own
    // (not root).
    static bool PrivateMounts(QString* why);
    // Whether PrivateMounts succeeded in this process.
    static bool Available();

    // Mounts a tmpfs of bytes (whole 4 KiB pages) on folder, which is made.
    kelSmallDisk(const QString& folder, qint64 bytes);
    ~kelSmallDisk();
    kelSmallDisk(const kelSmallDisk&) = delete;
    kelSmallDisk& operator=(const kelSmallDisk&) = delete;

    bool IsMounted() const { return FMounted; }
    QString Error() const { return FError; }
    QString Folder() const { return FFolder; }

    // The bytes an ordinary user may still write.
    qint64 Free() const;
    // Takes the disk's free space up to leave bytes (a filler file); false
    // when it cannot.
    bool Fill(qint64 leave = 0);
    // Gives the filler's space back.
    void Unfill();

private:
    QString FFolder;
    QString FError;
    bool FMounted = false;
};

#endif // KELSMALLDISK_H
