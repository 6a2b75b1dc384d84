#include "widgets/export/export_runner.h"
#include "widgets/open_saved.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/models/search_export.h"
#include "api/orv_reports_api.h"
#include "platform/pdf_check.h"
#include "api/safe_file_name.h"
#include "l10n/tr.h"
#include "platform/clock.h"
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

FileReaders exportReaders(const QString &report, const Json &params)
{
    static const QStringList owners = {QStringLiteral("payroll_month"), QStringLiteral("payroll_history"),
                                       QStringLiteral("payroll_fund"), QStringLiteral("advances"),
                                       QStringLiteral("cashbook")};
    // The bank's view of the journal holds the bank book's own lines.
    const bool bankView = report == u"money" && jr::textForm(jr::at(params, "view")) == u"bank";
    return owners.contains(report) || bankView ? FileReaders::OwnerOnly : FileReaders::Usual;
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
