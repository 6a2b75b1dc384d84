#include "widgets/export/export_runner.h"
#include "widgets/open_saved.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/models/money_record.h"
#include "api/models/search_export.h"
#include "api/orv_reports_api.h"
#include "api/safe_file_name.h"
#include "l10n/tr.h"
#include "platform/clock.h"
#include "platform/pdf_check.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace orv {

QString exportFormatLabel(const QString &format)
{
    if (format == u"pdf")
        return QStringLiteral("PDF");
    if (format == u"csv")
        return QStringLiteral("CSV");
    return QStringLiteral("Excel");
}

QString exportExtension(const QString &format)
{
    if (format == u"pdf" || format == u"csv")
        return format;
    return QStringLiteral("xlsx");
}

namespace {

// What employees are paid, one by one: a salary, an advance, an advance given back.
bool payOperation(OperationType type)
{
    return type == OperationType::SalaryOut || type == OperationType::AdvanceOut ||
           type == OperationType::AdvanceReturnIn;
}

// A filter of an export as the list sent it: among the filters, or beside them for a list that keeps
// it as a parameter.
QString exportFilter(const Json &params, std::string_view key)
{
    const Json &inFilter = jr::at(jr::at(params, "filter"), key);
    const Json &value = inFilter.is_null() ? jr::at(params, key) : inFilter;
    return value.is_null() ? QString() : jr::textForm(value);
}

// Whether a journal export can hold a bank line or a pay line: only one limited to the cash desks and
// to money that is not pay (one type of operation, or one order's payments) holds neither.
bool journalMayHoldPayOrBank(const Json &params)
{
    const QString account = exportFilter(params, "account");
    const bool cashOnly = exportFilter(params, "view") == u"cash" || account == u"cashbox" ||
                          account.startsWith(QStringLiteral("cashbox:"));
    const QString type = exportFilter(params, "operation_type");
    const bool noPay = !exportFilter(params, "order_id").isEmpty() ||
                       (!type.isEmpty() && !payOperation(parse<OperationType>(type)));
    return !(cashOnly && noPay);
}

} // namespace

FileReaders exportReaders(const QString &report, const Json &params)
{
    // Pay: the payroll, its fund, advances and managers' commissions; bank: an account's book and the
    // firm's reports, which give every bank account's balances (and the salaries paid) line by line.
    static const QStringList owners = {
        QStringLiteral("payroll_month"),  QStringLiteral("payroll_history"), QStringLiteral("payroll_fund"),
        QStringLiteral("advances"),       QStringLiteral("cashbook"),        QStringLiteral("report_daily"),
        QStringLiteral("report_monthly"), QStringLiteral("report_yearly"),   QStringLiteral("management")};
    if (owners.contains(report))
        return FileReaders::OwnerOnly;
    if (report == u"money")
        return journalMayHoldPayOrBank(params) ? FileReaders::OwnerOnly : FileReaders::Usual;
    // The calendar's money out holds the salaries and advances still to pay.
    if (report == u"calendar")
        return exportFilter(params, "direction") == u"in" ? FileReaders::Usual : FileReaders::OwnerOnly;
    return FileReaders::Usual;
}

FileReaders cashOrderReaders(const MoneyRecord &record)
{
    const bool bank = record.account.type == AccountType::Bank;
    return bank || payOperation(record.operationType) ? FileReaders::OwnerOnly : FileReaders::Usual;
}

QString exportSaveName(const ExportJob &job, const QString &report, const QString &format)
{
    return job.saveName(report, exportExtension(format));
}

ExportDialog::ExportDialog(QWidget *context, const QString &formatLabel)
    : OrvDialog(context, orv::tr("export.title", {{QStringLiteral("format"), formatLabel}}))
{
    setObjectName(QStringLiteral("export-dialog"));
    setMinimumWidth(380);
    m_text = new PlainLabel(orv::tr("export.preparing"), Tx::body(), this);
    m_text->setObjectName(QStringLiteral("export-text"));
    m_text->setMaximumWidth(460);
    // The progress part goes as a whole when the export fails.
    m_progress = new QWidget(this);
    auto *column = new QVBoxLayout(m_progress);
    column->setContentsMargins(0, 14, 0, 0);
    column->setSpacing(Space::kM);
    m_bar = new QProgressBar(m_progress);
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    m_detail = new PlainLabel(orv::tr("state.loading"), Tx::tnum(Tx::caption()), m_progress);
    m_detail->setObjectName(QStringLiteral("export-detail"));
    column->addWidget(m_bar);
    column->addWidget(m_detail);
    content()->addWidget(m_text);
    content()->addWidget(m_progress);
    addAction(Btn::secondary(orv::tr("btn.close"),
                             {.key = QStringLiteral("export-close"), .onPressed = [this] { reject(); }}));
}

void ExportDialog::showJob(const ExportJob &job)
{
    if (m_failed)
        return;
    m_detail->setText(job.rows ? orv::tr("export.progress.unknown", {{QStringLiteral("done"), *job.rows}})
                               : orv::tr("state.loading"));
}

void ExportDialog::showError(const std::exception_ptr &error)
{
    m_failed = true;
    m_text->setText(orv::tr("export.failed", {{QStringLiteral("error"), errorDisplayText(error)}}));
    m_progress->hide();
    if (layout())
        layout()->activate();
    resize(width(), heightForWidth(width()) > 0 ? heightForWidth(width()) : sizeHint().height());
}

QString ExportDialog::shownText() const
{
    return m_text->text();
}

QString ExportDialog::shownDetail() const
{
    return m_progress->isHidden() ? QString() : m_detail->text();
}

namespace {

void savedToast(QWidget *context, const ExportEnv &env, const QString &path, const ExportTiming &timing)
{
    const QString text = orv::tr("export.done", {{QStringLiteral("path"), path}});
    if (isOpenable(path) && env.openPath) {
        Toast::show(context, text, Tone::Success, timing.toast, orv::tr("export.openFile"),
                    [open = env.openPath, path, where = QPointer<QWidget>(context)] {
                        openSavedOrSay(where, open, path);
                    });
    } else {
        Toast::show(context, text, Tone::Success, timing.toast);
    }
}

bool finished(const ExportJob &job)
{
    return job.status == ExportStatus::Done || job.status == ExportStatus::Failed;
}

} // namespace

QCoro::Task<> runExport(QWidget *context, ExportEnv env, QString format, Json params, QString report,
                        ExportTiming timing)
{
    QPointer<QWidget> screen(context);
    // The dialog belongs to this frame; the flag turns true once, when it closes for any reason.
    const auto dialog = std::make_unique<ExportDialog>(context, exportFormatLabel(format));
    const auto closed = std::make_shared<bool>(false);
    QObject::connect(dialog.get(), &QDialog::finished, dialog.get(), [closed] { *closed = true; });
    dialog->open();

    std::exception_ptr failure;
    try {
        if (!env.api || !env.start || !env.saveToDownloads)
            throw std::logic_error("exports are not set up");
        ExportJob job = co_await env.start(report, format, params);
        dialog->showJob(job);
        const QDateTime start = Clock::current().now();
        while (!*closed && !finished(job)) {
            co_await QCoro::sleepFor(timing.poll);
            if (*closed)
                break;
            job = co_await env.api->exportStatus(job.id);
            dialog->showJob(job);
            if (start.msecsTo(Clock::current().now()) > timing.limit.count())
                throw ApiError(QStringLiteral("TIMEOUT"), QString());
        }
        if (*closed)
            co_return;
        if (job.status == ExportStatus::Failed) {
            throw ApiError(QStringLiteral("EXPORT_FAILED"),
                           job.error.isEmpty() ? orv::tr("c.export.failed") : job.error);
        }
        const QByteArray bytes = co_await env.api->exportDownload(job.id);
        const QString name = exportSaveName(job, report, format);
        // A PDF that is not one (an error page, a cut file) is neither saved nor offered to a viewer.
        if (name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) && !isPdfDocument(bytes))
            throw ApiError(QStringLiteral("NOT_A_PDF"), orv::tr("export.notPdf"));
        // Saved even when the dialog was closed during the download: the file was already on its way.
        const QString path = co_await env.saveToDownloads(name, bytes, exportReaders(report, params));
        if (!*closed)
            dialog->done(QDialog::Accepted);
        *closed = true;
        if (screen)
            savedToast(screen, env, path, timing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || *closed)
        co_return;
    dialog->showError(failure);
    co_await qCoro(dialog.get(), &QDialog::finished);
}

QCoro::Task<std::optional<QString>> downloadPdf(QWidget *context, ExportEnv env, QString fileName,
                                                std::function<QCoro::Task<QByteArray>()> fetch,
                                                FileReaders readers, ExportTiming timing)
{
    QPointer<QWidget> screen(context);
    Toast::show(context, orv::tr("c.export.pdfPreparing"), Tone::Info, std::chrono::milliseconds(2000));
    std::exception_ptr failure;
    try {
        const QByteArray bytes = co_await fetch();
        // Whatever the server sent in place of a document (nothing, an error page, a cut file) is
        // neither saved nor offered to a viewer.
        if (!isPdfDocument(bytes))
            throw ApiError(QStringLiteral("NOT_A_PDF"), orv::tr("export.notPdf"));
        const QString name = safeFileName(fileName, QStringLiteral("pdf"), QStringLiteral("document"));
        const QString path = co_await env.saveToDownloads(name, bytes, readers);
        if (screen)
            savedToast(screen, env, path, timing);
        co_return path;
    } catch (...) {
        failure = std::current_exception();
    }
    if (screen)
        Toast::error(screen, failure);
    co_return std::nullopt;
}

} // namespace orv
