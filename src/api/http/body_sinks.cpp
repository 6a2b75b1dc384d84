#include "api/http/body_sinks.h"

#include "api/api_error.h"
#include "api/file_save.h"

namespace orv {

namespace {

ApiError writeFailed(const QSaveFile &file)
{
    return fileWriteFailed(file.fileName(), file.errorString());
}

} // namespace

FileSink::FileSink(const QString &path, qint64 limit)
    : m_file(path)
    , m_limit(limit)
{
    if (!m_file.open(QIODevice::WriteOnly))
        throw writeFailed(m_file);
}

void FileSink::restart()
{
    if (m_size == 0)
        return;
    if (!m_file.seek(0) || !m_file.resize(0))
        throw writeFailed(m_file);
    m_size = 0;
}

void FileSink::append(QByteArrayView piece)
{
    if (m_file.write(piece.data(), piece.size()) != piece.size())
        throw writeFailed(m_file);
    m_size += piece.size();
}

qint64 FileSink::commit()
{
    if (!m_file.commit())
        throw writeFailed(m_file);
    return m_size;
}

} // namespace orv
