/*
 * Passes a streamed answer on to a ReplacingWrite and turns its exceptions into ApiError, so a
 * caller handles disk failures like any other failed call. The name is taken only in commit(),
 * after the last append().
 */
#include "api/http/body_sinks.h"

#include "api/api_error.h"
#include "api/file_save.h"

namespace orv {

FileSink::FileSink(const QString &path, qint64 limit, FileReaders readers)
    : m_path(path)
    , m_limit(limit)
{
    try {
        m_file = std::make_unique<ReplacingWrite>(path, readers);
    } catch (const std::runtime_error &e) {
        throw fileWriteFailed(path, QString::fromStdString(e.what()));
    }
}

void FileSink::restart()
{
    try {
        m_file->restart();
    } catch (const std::runtime_error &e) {
        throw fileWriteFailed(m_path, QString::fromStdString(e.what()));
    }
}

void FileSink::append(QByteArrayView piece)
{
    try {
        m_file->write(piece);
    } catch (const std::runtime_error &e) {
        throw fileWriteFailed(m_path, QString::fromStdString(e.what()));
    }
}

qint64 FileSink::commit()
{
    // A failed PDF check keeps its own code here instead of being reported as a failed write.
    try {
        m_file->commit();
    } catch (const NotPdfError &) {
        throw notAPdf();
    } catch (const std::runtime_error &e) {
        throw fileWriteFailed(m_path, QString::fromStdString(e.what()));
    }
    return m_file->size();
}

} // namespace orv
