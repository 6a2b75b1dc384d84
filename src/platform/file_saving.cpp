#include "platform/file_saving.h"

#include "l10n/tr.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orv {

namespace {

// The text is shown to the user: it comes from the text tables, not from the system's own (English)
// reason.
FileSaveError failure(const QString &path)
{
    return FileSaveError(orv::tr("export.writeFailed", {{"path", QDir::toNativeSeparators(path)}}).toStdString());
}

// "report.xlsx" → ("report", ".xlsx"); a name without a dot (or only a leading one) has no extension.
std::pair<QString, QString> splitName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0)
        return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot)};
}

QString numbered(const QString &fileName, int n)
{
    if (n <= 1)
        return fileName;
    const auto [base, ext] = splitName(fileName);
    return QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ext);
}

constexpr int kMaxTries = 10000;

// A name is taken by anything there, a link whose target is gone included: exists() follows links
// and calls such a name free, while the exclusive create refuses it.
bool nameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

namespace {

QCoro::Task<QString> saveOnCurrent(QString fileName, QByteArray bytes)
{
    co_return saveToDownloads(Platform::current(), fileName, bytes);
}

} // namespace

SaveToDownloads platformSaver()
{
    return [](QString fileName, QByteArray bytes) { return saveOnCurrent(std::move(fileName), std::move(bytes)); };
}

OpenPath platformOpener()
{
    return [](const QString &path) { return openSavedFile(Platform::current(), path); };
}

QString downloadsFolderOf(const Platform &platform)
{
    const QString downloads = platform.downloadsFolder();
    if (!downloads.isEmpty())
        return downloads;
    return platform.documentsFolder();
}

QString freePathFor(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    for (int n = 1; n <= kMaxTries; ++n) {
        const QString path = dir.filePath(numbered(fileName, n));
        if (!nameTaken(path))
            return path;
    }
    return {};
}

QString saveToDownloads(const Platform &platform, const QString &fileName, const QByteArray &bytes)
{
    const QString folder = downloadsFolderOf(platform);
    if (folder.isEmpty())
        throw NoSaveFolderError(orv::tr("export.noFolder").toStdString());
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\'))
        throw FileSaveError(orv::tr("export.badName", {{"name", fileName}}).toStdString());

    // The name is claimed first with an exclusive create, so a file that appears meanwhile is never
    // replaced; the content then goes through QSaveFile, so a failed write leaves no half file behind.
    const QDir dir(folder);
    QString path;
    for (int n = 1; n <= kMaxTries && path.isEmpty(); ++n) {
        const QString candidate = dir.filePath(numbered(fileName, n));
        if (nameTaken(candidate))
            continue;
        QFile claim(candidate);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            claim.close();
            path = candidate;
        } else if (!nameTaken(candidate)) {
            throw failure(candidate);
        }
    }
    if (path.isEmpty())
        throw FileSaveError(
            orv::tr("export.noFreeName", {{"name", QDir::toNativeSeparators(dir.filePath(fileName))}}).toStdString());

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        QFile::remove(path);
        throw failure(path);
    }
    if (out.write(bytes) != bytes.size() || !out.commit()) {
        out.cancelWriting();
        QFile::remove(path);
        throw failure(path);
    }
    return QDir::toNativeSeparators(path);
}

QString saveToPath(const QString &path, const QByteArray &bytes, bool replace)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        throw failure(path);
    // Without leave to replace, the name is claimed with an exclusive create, as in Downloads.
    bool claimed = false;
    if (!replace) {
        QFile claim(path);
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw failure(path);
        claim.close();
        claimed = true;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        out.cancelWriting();
        if (claimed)
            QFile::remove(path);
        throw failure(path);
    }
    return QDir::toNativeSeparators(path);
}

bool pathTaken(const QString &path)
{
    return nameTaken(path);
}

const QStringList &openableExtensions()
{
    // Images are here for the view copies of attachments: passive kinds the system shows in a viewer.
    // "bin", the kind of any other attachment, is never opened.
    static const QStringList list = {QStringLiteral("pdf"), QStringLiteral("xlsx"), QStringLiteral("csv"),
                                     QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("webp")};
    return list;
}

bool isOpenable(const QString &path)
{
    return openableExtensions().contains(QFileInfo(path).suffix().toLower());
}

bool openSavedFile(Platform &platform, const QString &path)
{
    const QFileInfo info(path);
    if (!isOpenable(path) || !info.isFile())
        return false;
    try {
        return platform.openPath(info.absoluteFilePath());
    } catch (...) {
        return false;
    }
}

} // namespace orv
