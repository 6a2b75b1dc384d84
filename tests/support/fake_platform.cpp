/*
 * Creates both folders on disk before registering the object as the process platform, and
 * withdraws that registration before the temporary folder is deleted.
 */
#include "fake_platform.h"

#include <QDir>

namespace orv::test {

FakePlatform::FakePlatform()
{
    QDir root(m_root.path());
    root.mkpath(QStringLiteral("Downloads"));
    root.mkpath(QStringLiteral("Documents"));
    m_downloads = root.filePath(QStringLiteral("Downloads"));
    m_documents = root.filePath(QStringLiteral("Documents"));
    Platform::setCurrent(this);
}

FakePlatform::~FakePlatform()
{
    Platform::setCurrent(nullptr);
}

bool FakePlatform::openPath(const QString &path)
{
    opened << path;
    return openerWorks;
}

bool FakePlatform::openUrl(const QUrl &url)
{
    // Any other scheme is refused and left out of opened, whatever openerWorks says.
    if (url.scheme() != u"https")
        return false;
    opened << url.toString();
    return openerWorks;
}

} // namespace orv::test
