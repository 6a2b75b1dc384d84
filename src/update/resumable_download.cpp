/*
 * Downloads a file over HTTP into a partial file and renames it to the target once any known total
 * size is met, retrying with pauses after failures. Each attempt measures the part on disk, asks
 * for the remainder with a Range header if there is a part, and gives the transport a fresh
 * receiver that judges the answer's head and then writes its pieces. The part on disk is the only
 * download state carried between attempts, so a failed receiver has to close its file before the
 * next measurement. The rename happens only after the transport has returned without an exception.
 */
#include "update/resumable_download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoro/QCoroTimer>

#include <exception>

namespace orv {

namespace {

// Accepts plain digits only, because toLongLong alone would also take a sign. Empty text, "*" and
// a number too large for qint64 all give none.
std::optional<qint64> parseCount(QByteArrayView text)
{
    const QByteArray t = text.trimmed().toByteArray();
    if (t.isEmpty())
        return std::nullopt;
    for (char c : t)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// The first byte of a "bytes first-last/total" range, or none.
std::optional<qint64> rangeStart(const HttpHeaders &headers)
{
    const std::optional<QByteArray> range = headers.value("content-range");
    if (!range)
        return std::nullopt;
    QByteArray r = range->trimmed();
    if (!r.startsWith("bytes "))
        return std::nullopt;
    r = r.mid(6);
    const qsizetype dash = r.indexOf('-');
    if (dash <= 0)
        return std::nullopt;
    return parseCount(QByteArrayView(r).first(dash));
}

void removeIfThere(const QString &path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

// Writes one answer's body into the partial file.
class PartWriter final : public DownloadReceiver
{
public:
    PartWriter(QString part, qint64 have, ResumableDownload::Progress progress)
        : m_file(part)
        , m_have(have)
        , m_progress(std::move(progress))
    {}

    bool head(const DownloadHead &head) override
    {
        if (head.status == 416 && m_have > 0) {
            // The partial file may already hold the whole installer (the answer that completed it was
            // lost before the rename): the server then names the full size. Anything else means the
            // part cannot be continued; it is dropped so the next attempt starts over.
            m_total = ResumableDownload::totalSize(head.headers, 0);
            if (m_total == m_have) {
                m_complete = true;
                return false;
            }
            m_file.remove();
            throw DownloadError("HTTP 416: the partial download does not fit the file; starting over");
        }
        if (head.status < 200 || head.status > 299)
            throw DownloadError(QStringLiteral("HTTP %1").arg(head.status).toStdString());
        const bool resumed = head.status == 206 && m_have > 0;
        // A 206 without a readable Content-Range is refused here too, since an empty optional
        // differs from any number.
        if (resumed && rangeStart(head.headers) != m_have) {
            // Bytes from another place than asked for would corrupt the file.
            m_file.remove();
            throw DownloadError("the server sent another range than asked for");
        }
        // Must come before totalSize(): with 1000 old bytes, a 200 answer with Content-Length 5000
        // would otherwise count as 6000.
        if (!resumed)
            m_have = 0;
        m_total = ResumableDownload::totalSize(head.headers, m_have);
        const QIODevice::OpenMode mode = resumed ? (QIODevice::WriteOnly | QIODevice::Append)
                                                 : (QIODevice::WriteOnly | QIODevice::Truncate);
        if (!m_file.open(mode))
            throw DownloadError(("cannot write " + m_file.fileName() + ": " + m_file.errorString()).toStdString());
        // Counts from the start of the file, so progress and the length tests in finish() include
        // the resumed bytes.
        m_received = m_have;
        return true;
    }

    void piece(QByteArrayView bytes) override
    {
        // A short write counts as a failure. The Qt transport catches the exception, aborts the
        // request and rethrows it from get().
        if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
            throw DownloadError(("cannot write " + m_file.fileName() + ": " + m_file.errorString()).toStdString());
        m_received += bytes.size();
        if (m_progress)
            m_progress(m_received, m_total);
    }

    // The attempt failed: what arrived goes to disk and the file is let go at once, whoever still holds
    // this receiver, so the next attempt measures the part and resumes where this one stopped.
    void abandon() noexcept
    {
        if (m_file.isOpen()) {
            m_file.flush();
            m_file.close();
        }
    }

    // The answer ended: the part becomes the target when it is whole.
    void finish(const QString &target)
    {
        if (!m_complete) {
            // A file that is not open here means head() never accepted an answer.
            if (!m_file.isOpen())
                throw DownloadError("the answer ended before its body");
            // close() returns no result, so buffered data that cannot be written has to be noticed
            // here.
            if (!m_file.flush())
                throw DownloadError(("cannot write " + m_file.fileName() + ": " + m_file.errorString()).toStdString());
            m_file.close();
            // A short part stays on disk for the next attempt to extend; a longer one is deleted
            // below, as appending cannot repair it. A total of 0 means unknown and skips both
            // tests.
            if (m_total > 0 && m_received < m_total)
                throw DownloadError("the download ended early");
            if (m_total > 0 && m_received > m_total) {
                m_file.remove();
                throw DownloadError("the download is longer than announced");
            }
        } else if (m_progress) {
            m_progress(m_total, m_total);
        }
        // QFile::rename does not overwrite an existing file, so an old target has to go first.
        removeIfThere(target);
        if (!QFile::rename(m_file.fileName(), target))
            throw DownloadError(("cannot rename the download to " + target).toStdString());
    }

private:
    QFile m_file;
    qint64 m_have;
    ResumableDownload::Progress m_progress;
    qint64 m_total = 0;
    qint64 m_received = 0;
    bool m_complete = false;
};

QCoro::Task<void> sleepBetweenAttempts(std::chrono::milliseconds d)
{
    co_await QCoro::sleepFor(d);
}

} // namespace

qint64 ResumableDownload::totalSize(const HttpHeaders &headers, qint64 have)
{
    // A total of "*" does not parse and falls through to Content-Length. That header covers only
    // this answer's body: 1000 bytes held plus 4000 announced gives 5000.
    if (const std::optional<QByteArray> range = headers.value("content-range")) {
        const qsizetype slash = range->lastIndexOf('/');
        if (slash >= 0)
            if (const std::optional<qint64> total = parseCount(QByteArrayView(*range).sliced(slash + 1)))
                return *total;
    }
    if (const std::optional<QByteArray> length = headers.value("content-length"))
        if (const std::optional<qint64> n = parseCount(*length))
            return have + *n;
    return 0;
}

QCoro::Task<void> ResumableDownload::run(std::shared_ptr<DownloadTransport> transport, QUrl url, QString target,
                                         Progress progress, Sleep sleep)
{
    const QString part = partPath(target);
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        std::shared_ptr<PartWriter> writer;
        try {
            const QFileInfo info(part);
            const qint64 have = info.exists() ? info.size() : 0;
            HttpHeaders headers;
            if (have >= 1)
                headers.set("Range", QByteArray("bytes=") + QByteArray::number(have) + '-');
            writer = std::make_shared<PartWriter>(part, have, progress);
            co_await transport->get(url, headers, kReceiveTimeout, writer);
            writer->finish(target);
            co_return;
        } catch (...) {
            // co_await is not allowed inside a catch handler, so the exception is kept and the
            // pause comes after the block.
            failure = std::current_exception();
        }
        if (writer)
            writer->abandon();
        writer.reset();
        // Attempt 1 waits kWaits[0] (2 s) and attempt 5 waits kWaits[4] (25 s); attempt 6 throws
        // before the index would leave the array. Raising kAttempts therefore needs a longer
        // kWaits.
        if (attempt >= kAttempts)
            std::rethrow_exception(failure);
        const std::chrono::milliseconds wait = kWaits[std::size_t(attempt - 1)];
        if (sleep)
            co_await sleep(wait);
        else
            co_await sleepBetweenAttempts(wait);
    }
}

} // namespace orv
