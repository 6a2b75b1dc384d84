#pragma once

#include "api/http/transport.h"
#include "platform/replace_file.h"

#include <QByteArray>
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

// A file answer written to disk as it arrives, through the one save path (ReplacingWrite): into a new
// file beside the name, which takes the name only by commit(), once the answer is whole and checked (a
// ".pdf" name takes only a PDF document); until then (and when the download fails) the name is left
// as it was, and a link standing there is replaced, never written through.
class FileSink final : public BodySink
{
public:
    // Throws ApiError FILE_WRITE_FAILED when the file cannot be created there.
    FileSink(const QString &path, qint64 limit, FileReaders readers);

    qint64 limit() const override { return m_limit; }
    void restart() override;
    void append(QByteArrayView piece) override;
    // Puts the whole file in place; its size. Throws ApiError NOT_A_PDF or FILE_WRITE_FAILED.
    qint64 commit();
    // The download failed: the partial file goes now, whoever still holds the sink.
    void abandon() { m_file->abandon(); }

private:
    QString m_path;
    std::unique_ptr<ReplacingWrite> m_file;
    qint64 m_limit;
};

} // namespace orv
