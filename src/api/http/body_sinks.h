#pragma once

#include "api/http/transport.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace orv {

// A file answer held in memory, up to a limit.
class MemorySink final : public BodySink
{
public:
    explicit MemorySink(qint64 limit)
        : m_limit(limit)
    {}

    qint64 limit() const override { return m_limit; }
    void restart() override { m_bytes.clear(); }
    void append(QByteArrayView piece) override { m_bytes.append(piece); }
    QByteArray take() { return std::move(m_bytes); }

private:
    qint64 m_limit;
    QByteArray m_bytes;
};

// A file answer written to disk as it arrives. The file at the path is replaced only by commit(),
// once the answer is whole; until then (and when the download fails) it is left as it was.
class FileSink final : public BodySink
{
public:
    // Throws ApiError FILE_WRITE_FAILED when the file cannot be created there.
    FileSink(const QString &path, qint64 limit);

    qint64 limit() const override { return m_limit; }
    void restart() override;
    void append(QByteArrayView piece) override;
    // Puts the whole file in place; its size. Throws ApiError FILE_WRITE_FAILED.
    qint64 commit();

private:
    QSaveFile m_file;
    qint64 m_limit;
    qint64 m_size = 0;
};

} // namespace orv
