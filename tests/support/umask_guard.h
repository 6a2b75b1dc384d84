#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace orv::test {

// Sets the process's umask for the life of the guard.
class UmaskGuard
{
public:
    explicit UmaskGuard(mode_t mask)
        : m_old(::umask(mask))
    {}
    ~UmaskGuard() { ::umask(m_old); }
    UmaskGuard(const UmaskGuard &) = delete;
    UmaskGuard &operator=(const UmaskGuard &) = delete;

private:
    mode_t m_old;
};

// The permission bits of the file at `path` itself (a link is not followed); 01000, which no file's
// rights are, when nothing is there.
inline mode_t fileRights(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? mode_t(st.st_mode & 0777) : mode_t(01000);
}

} // namespace orv::test
