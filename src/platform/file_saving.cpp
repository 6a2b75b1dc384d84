#include "platform/file_saving.h"

#include "l10n/tr.h"
#include "platform/pdf_check.h"
#include "platform/platform.h"
#include "platform/replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// A name holds at most 255 bytes (UTF-8) or 255 UTF-16 units, whichever the system counts.
bool nameFits(const QString &name)
{
    return name.size() <= 255 && name.toUtf8().size() <= 255;
}

// "report (2).xlsx": the number a copy gets. A name already at the limit gives up the end of its
// base for it, between characters, so the copy is saved rather than refused.
QString numbered(const QString &fileName, int n)
{
    if (n <= 1)
        return fileName;
    auto [base, ext] = splitName(fileName);
    const QString tail = QStringLiteral(" (%1)").arg(n) + ext;
    while (!base.isEmpty() && !nameFits(base + tail))
        base.chop(base.size() > 1 && base.back().isLowSurrogate() ? 2 : 1);
    return base + tail;
}

constexpr int kMaxTries = 10000;

bool isPdfName(const QString &path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
}

// Whatever came in place of a document (nothing, an error page, a cut file) is never saved as one.
void checkDocument(const QString &fileName, const QByteArray &bytes)
{
    if (isPdfName(fileName) && !isPdfDocument(bytes))
        throw FileSaveError(orv::tr("export.notPdf").toStdString());
}

// The bytes take the name in one step; a link standing there is replaced, never written through.
void writeOver(const QString &path, const QByteArray &bytes, FileReaders readers)
{
    try {
        writeReplacingName(path, bytes, readers);
    } catch (const NotPdfError &) {
        throw FileSaveError(orv::tr("export.notPdf").toStdString());
    } catch (const std::runtime_error &) {
        throw failure(path);
    }
}

// A name is taken by anything there, a link whose target is gone included: exists() follows links
// and calls such a name free, while the exclusive create refuses it.
bool nameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

namespace {

QCoro::Task<QString> saveOnCurrent(QString fileName, QByteArray bytes, FileReaders readers)
{
    co_return saveToDownloads(Platform::current(), fileName, bytes, readers);
}

} // namespace

SaveToDownloads platformSaver()
{
    return [](QString fileName, QByteArray bytes, FileReaders readers) {
        return saveOnCurrent(std::move(fileName), std::move(bytes), readers);
    };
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

QString saveToDownloads(const Platform &platform, const QString &fileName, const QByteArray &bytes,
                        FileReaders readers)
{
    const QString folder = downloadsFolderOf(platform);
    if (folder.isEmpty())
        throw NoSaveFolderError(orv::tr("export.noFolder").toStdString());
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\'))
        throw FileSaveError(orv::tr("export.badName", {{"name", fileName}}).toStdString());
    checkDocument(fileName, bytes);

    // The name is claimed first with an exclusive create, so a file that appears meanwhile is never
    // replaced; the content then takes the claimed name in one step, so a failed write leaves no half
    // file behind, and whatever is swapped in under the name meanwhile is replaced, not written through.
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

    try {
        writeOver(path, bytes, readers);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    return QDir::toNativeSeparators(path);
}

QString saveToPath(const QString &path, const QByteArray &bytes, bool replace, FileReaders readers)
{
    const QFileInfo info(path);
    if (path.isEmpty() || (info.isDir() && !info.isSymLink()))
        throw failure(path);
    checkDocument(path, bytes);
    // Without leave to replace, the name is claimed with an exclusive create, as in Downloads. With
    // it, the name is replaced: a link there (to a folder or a file) goes, its target stays as it was.
    bool claimed = false;
    if (!replace) {
        QFile claim(path);
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw failure(path);
        claim.close();
        claimed = true;
    }
    try {
        writeOver(path, bytes, readers);
    } catch (...) {
        if (claimed)
            QFile::remove(path);
        throw;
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
    // A file named as a document is handed to a viewer only when it is one.
    if (isPdfName(path)) {
        QFile file(info.absoluteFilePath());
        constexpr qint64 kMaxChecked = qint64(256) * 1024 * 1024;
        if (file.size() > kMaxChecked || !file.open(QIODevice::ReadOnly) || !isPdfDocument(file.readAll()))
            return false;
    }
    try {
        return platform.openPath(info.absoluteFilePath());
    } catch (...) {
        return false;
    }
}

} // namespace orv
