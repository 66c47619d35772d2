#ifndef KELPLAINUSER_H
#define KELPLAINUSER_H

#include <QString>

#include <sys/types.h>

#include <vector>

// A plain user for the cases where the system refuses: as root every
// permission check passes, so a read-only folder or an unreadable file only
// says "Permission denied" to someone else. The user ("kelvora-test", a
// system user without a home or a shell) is made on first use, by root.
class kelPlainUser
{
public:
    // Makes the user when it is missing; false with the reason when that is
    // not possible (not root, no useradd).
    static bool Ensure(QString* why);
    static uid_t Uid();
    static gid_t Gid();
    // Gives path and all below it to the user.
    static bool Give(const QString& path);

    // While it lives, the whole process (every thread) is the plain user,
    // with no other groups; root again when it goes.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        bool Active() const { return FActive; }

    private:
        bool FActive = false;
        std::vector<gid_t> FGroups;
    };
};

#endif // KELPLAINUSER_H
