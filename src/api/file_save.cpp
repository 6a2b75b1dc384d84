// The file saves of the API contract: by default a file is fetched whole as bytes and then written;
// the live client overrides each to stream the answer straight into the file. Pay slips, bank
// statement files and attachments (payment orders, bank evidence) are kept for the owner only.
#include "api/file_save.h"

#include "api/api_error.h"
#include "api/orv_api.h"
#include "l10n/tr.h"

#include <QLoggingCategory>

namespace orv {

namespace {

Q_LOGGING_CATEGORY(lcFiles, "orv.files", QtInfoMsg)

} // namespace

ApiError fileWriteFailed(const QString &path, const QString &reason)
{
    qCWarning(lcFiles).noquote() << "cannot write" << path << ':' << reason;
    return ApiError(QStringLiteral("FILE_WRITE_FAILED"), QString());
}

ApiError notAPdf()
{
    return ApiError(QStringLiteral("NOT_A_PDF"), orv::tr("export.notPdf"));
}

qint64 saveFileWhole(const QString &path, const QByteArray &bytes, FileReaders readers)
{
    try {
        writeReplacingName(path, bytes, readers);
    } catch (const NotPdfError &) {
        throw notAPdf();
    } catch (const std::runtime_error &e) {
        throw fileWriteFailed(path, QString::fromStdString(e.what()));
    }
    return bytes.size();
}

QCoro::Task<qint64> OrvMoneyApi::saveReceiptPdf(qint64 id, QString filePath, FileReaders readers)
{
    const QByteArray bytes = co_await receiptPdf(id);
    co_return saveFileWhole(filePath, bytes, readers);
}

QCoro::Task<qint64> OrvPayrollApi::savePayslipPdf(qint64 salaryId, QString filePath)
{
    const QByteArray bytes = co_await payslipPdf(salaryId);
    co_return saveFileWhole(filePath, bytes, FileReaders::OwnerOnly);
}

QCoro::Task<qint64> OrvReportsApi::saveExportDownload(QString exportId, QString filePath, FileReaders readers)
{
    const QByteArray bytes = co_await exportDownload(std::move(exportId));
    co_return saveFileWhole(filePath, bytes, readers);
}

QCoro::Task<qint64> OrvBankApi::saveBankImportFile(qint64 id, QString filePath)
{
    const QByteArray bytes = co_await bankImportFile(id);
    co_return saveFileWhole(filePath, bytes, FileReaders::OwnerOnly);
}

QCoro::Task<qint64> OrvReceivablesApi::saveReconActPdf(qint64 id, QString filePath)
{
    const QByteArray bytes = co_await reconActPdf(id);
    co_return saveFileWhole(filePath, bytes, FileReaders::Usual);
}

QCoro::Task<qint64> OrvReferralApi::saveContractPdf(qint64 id, QString filePath)
{
    const QByteArray bytes = co_await contractPdf(id);
    co_return saveFileWhole(filePath, bytes, FileReaders::Usual);
}

QCoro::Task<qint64> OrvOpsApi::saveAttachment(qint64 attachmentId, QString filePath)
{
    const QByteArray bytes = co_await attachmentDownload(attachmentId);
    co_return saveFileWhole(filePath, bytes, FileReaders::OwnerOnly);
}

} // namespace orv
