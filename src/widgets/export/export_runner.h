#pragma once

#include "api/json.h"
#include "platform/file_saving.h"
#include "widgets/export/save_place.h"
#include "widgets/orv_dialog.h"

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class QProgressBar;

namespace orv {

class OrvReportsApi;
class PlainLabel;
struct ExportJob;
struct MoneyRecord;

// What exports need of the application: the API's export operations, the two file functions of the
// services record, the demo flag and the capability flag "csv" of the feature "reports".
struct ExportEnv
{
    // Starts the job (report, format, params) as a keyed write of the application: the kit knows no
    // session and makes no key, so the composition root hands it the keyed-write piece here.
    using StartExport = std::function<QCoro::Task<ExportJob>(QString report, QString format, Json params)>;

    OrvReportsApi *api = nullptr;
    StartExport start{};
    SaveToDownloads saveToDownloads = askingSaver();
    OpenPath openPath = platformOpener();
    bool demo = false;
    std::function<bool()> csvAllowed{};
};

// The waits of an export; tests shorten them.
struct ExportTiming
{
    std::chrono::milliseconds poll{1200};
    // The job fails with TIMEOUT once a status answer comes more than this after the job was created.
    std::chrono::milliseconds limit{300'000};
    std::chrono::milliseconds toast{8000};
};

// "PDF", "CSV" or "Excel" (any other code) for the dialog title.
QString exportFormatLabel(const QString &format);
// "pdf", "csv" or "xlsx" (any other code).
QString exportExtension(const QString &format);
// Who may read a report's file besides its owner: a file that holds pay or bank data is the owner's
// alone (the pay and bank reports, the firm's cash reports, a journal unless its filters leave out
// both bank lines and pay, the calendar's money out); any other takes the umask's rights.
FileReaders exportReaders(const QString &report, const Json &params = Json::object());
// The same for the cash order of a money entry: an entry of a bank account or a payment of pay is the
// owner's alone.
FileReaders cashOrderReaders(const MoneyRecord &record);
// The name an export is saved under: the server's name made safe (never a path) with the format's own
// extension, or the report id with it when the server names none. The demo server names its files as
// the real one does, so both are saved alike.
QString exportSaveName(const ExportJob &job, const QString &report, const QString &format);

// The modal progress dialog of one export: preparing (no job or no row count), progress (row count
// known) or failed (the error's display text); one "Close" button.
class ExportDialog final : public OrvDialog
{
    Q_OBJECT
public:
    ExportDialog(QWidget *context, const QString &formatLabel);

    void showJob(const ExportJob &job);
    void showError(const std::exception_ptr &error);

    bool showsError() const { return m_failed; }
    // The text now shown: the preparing text and the muted line, or the failure.
    QString shownText() const;
    QString shownDetail() const;

private:
    PlainLabel *m_text;
    QWidget *m_progress;
    QProgressBar *m_bar;
    PlainLabel *m_detail;
    bool m_failed = false;
};

// Starts one export job on the server and shows its progress dialog until the file is saved in the
// Downloads folder (then a toast offers to open it), the user closed the dialog, or it failed (the
// dialog then shows the failure until closed). Never throws. Closing the dialog while the job is
// queued or running stops waiting: nothing is downloaded or written afterwards. Only this export's own
// dialog is ever closed by it.
QCoro::Task<> runExport(QWidget *context, ExportEnv env, QString format, Json params, QString report,
                        ExportTiming timing = {});

// Saves bytes a screen fetches itself (a receipt, a salary sheet) in the Downloads folder, readable by
// `readers`, and offers to open them; the saved path, or none (after an error toast) when fetching or
// saving failed.
QCoro::Task<std::optional<QString>> downloadPdf(QWidget *context, ExportEnv env, QString fileName,
                                                std::function<QCoro::Task<QByteArray>()> fetch,
                                                FileReaders readers, ExportTiming timing = {});

} // namespace orv
