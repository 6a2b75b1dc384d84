// The file saves of the API contract: by default a file is fetched whole as bytes and then written;
// the live client overrides each to stream the answer straight into the file.
#include "api/file_save.h"

#include "api/api_error.h"
#include "api/orv_api.h"

#include <QLoggingCategory>
#include <QSaveFile>

namespace orv {

namespace {

Q_LOGGING_CATEGORY(lcFiles, "orv.files", QtInfoMsg)

} // namespace

ApiError fileWriteFailed(const QString &path, const QString &reason)
{
    qCWarning(lcFiles).noquote() << "cannot write" << path << ':' << reason;
    return ApiError(QStringLiteral("FILE_WRITE_FAILED"), QString());
}

qint64 saveFileWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw fileWriteFailed(path, file.errorString());
    return bytes.size();
}

QCoro::Task<qint64> OrvMoneyApi::saveReceiptPdf(qint64 id, QString filePath)
{
    const QByteArray bytes = co_await receiptPdf(id);
    co_return saveFileWhole(filePath, bytes);
}

QCoro::Task<qint64> OrvPayrollApi::savePayslipPdf(qint64 salaryId, QString filePath)
{
    const QByteArray bytes = co_await payslipPdf(salaryId);
    co_return saveFileWhole(filePath, bytes);
}

QCoro::Task<qint64> OrvReportsApi::saveExportDownload(QString exportId, QString filePath)
{
    const QByteArray bytes = co_await exportDownload(std::move(exportId));
    co_return saveFileWhole(filePath, bytes);
}

QCoro::Task<qint64> OrvBankApi::saveBankImportFile(qint64 id, QString filePath)
{
    const QByteArray bytes = co_await bankImportFile(id);
    co_return saveFileWhole(filePath, bytes);
}

QCoro::Task<qint64> OrvReceivablesApi::saveReconActPdf(qint64 id, QString filePath)
{
    const QByteArray bytes = co_await reconActPdf(id);
    co_return saveFileWhole(filePath, bytes);
}

QCoro::Task<qint64> OrvReferralApi::saveContractPdf(qint64 id, QString filePath)
{
    const QByteArray bytes = co_await contractPdf(id);
    co_return saveFileWhole(filePath, bytes);
}

QCoro::Task<qint64> OrvOpsApi::saveAttachment(qint64 attachmentId, QString filePath)
{
    const QByteArray bytes = co_await attachmentDownload(attachmentId);
    co_return saveFileWhole(filePath, bytes);
}

} // namespace orv
