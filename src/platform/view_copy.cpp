#include "platform/view_copy.h"

#include "l10n/l10n.h"
#include "platform/clock.h"
#include "platform/pdf_check.h"
#include "platform/replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

namespace orv::view_copy {

namespace {

const QString kFolderPrefix = QStringLiteral("orv-view-");

// The copy is named in the screen's language ("ilova.pdf", "вложение.pdf", "attachment.pdf"): the
// viewer shows the name in its title. Clean-up knows the names of all three languages, so a copy
// made before a change of language still goes.
QString copyBase()
{
    return L10n::t("files.viewCopy") + u'.';
}

bool isOurCopy(const QString &fileName)
{
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En})
        if (fileName.startsWith(L10n::textIn(lang, "files.viewCopy") + u'.'))
            return true;
    return false;
}

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool isLinkLike(const QFileInfo &info)
{
    // A junction on Windows, a symbolic link anywhere: following either would delete outside the root.
    return info.isSymLink() || info.isJunction() || info.isShortcut();
}

QString ensureRoot(const QString &root)
{
    const QFileInfo info(root);
    if (info.exists() && (isLinkLike(info) || !info.isDir()))
        throw std::runtime_error("view copy root is not a plain folder");
    if (!QDir().mkpath(root))
        throw std::runtime_error("cannot create the view copy folder");
    QFile::setPermissions(root, kOwnerOnly);
    return QFileInfo(root).absoluteFilePath();
}

QDateTime orNow(const QDateTime &now)
{
    return now.isValid() ? now : Clock::current().now();
}

} // namespace

QString defaultRoot()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::home().filePath(QStringLiteral(".cache/orvanta"));
    return QDir(base).filePath(QStringLiteral("view-copies"));
}

QString extensionFor(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    static const QStringList kept = {QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                     QStringLiteral("png"), QStringLiteral("webp")};
    return kept.contains(ext) ? ext : QStringLiteral("bin");
}

QString write(const QString &root, const QString &name, const QByteArray &bytes, const QDateTime &now)
{
    cleanup(root, orNow(now));
    const QString base = ensureRoot(root);
    // QTemporaryDir makes the folder with a unique tail and owner-only rights.
    QTemporaryDir folder(QDir(base).filePath(kFolderPrefix + QStringLiteral("XXXXXX")));
    if (!folder.isValid())
        throw std::runtime_error(folder.errorString().toStdString());
    folder.setAutoRemove(false);
    QString ext = extensionFor(name);
    if (ext == u"pdf" && !isPdfDocument(bytes))
        ext = QStringLiteral("bin");
    const QString path = QDir(folder.path()).filePath(copyBase() + ext);
    // The copy is the user's own: created owner-only, never widened.
    try {
        writeReplacingName(path, bytes, FileReaders::OwnerOnly);
    } catch (...) {
        QDir().rmdir(folder.path());
        throw;
    }
    return QDir::toNativeSeparators(path);
}

int cleanup(const QString &root, const QDateTime &now, std::chrono::seconds maxAge)
{
    const QFileInfo rootInfo(root);
    if (!rootInfo.isDir() || isLinkLike(rootInfo))
        return 0;
    const QDateTime limit = orNow(now).addSecs(-maxAge.count());
    int removed = 0;
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::Dirs | QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().startsWith(kFolderPrefix) || isLinkLike(entry) || !entry.isDir())
            continue;
        const QDateTime modified = entry.lastModified();
        if (!modified.isValid() || (maxAge.count() > 0 && modified >= limit))
            continue;
        QDir folder(entry.absoluteFilePath());
        const QFileInfoList files =
            folder.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &file : files) {
            if (isOurCopy(file.fileName()) && file.isFile() && !isLinkLike(file))
                QFile::remove(file.absoluteFilePath());
        }
        // Anything we did not make keeps the folder (rmdir refuses a folder that is not empty).
        if (QDir().rmdir(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

int sweepAtStart(const QString &root)
{
    return cleanup(root);
}

int sweepAtExit(const QString &root)
{
    return cleanup(root, {}, std::chrono::seconds(0));
}

} // namespace orv::view_copy
