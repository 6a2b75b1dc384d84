/*
 * Exercises the export runner, the export buttons and the PDF download against a scripted reports
 * API, a fake platform and a fake clock. A typical test scripts jobs, bytes, errors or hooks on
 * the fixture's fakes, starts an export, then checks the saved files, the toast, the recorded
 * failure texts and the fake's counters. The fixture's run() drives an export through the event
 * loop and closes the dialog when it ends in an error. Tables further down fix which files are for
 * the owner alone, and the last test reads those rights back from disk.
 */
#include "api/models/money_record.h"
#include "api/uuid.h"
#include "fake_clock.h"
#include "fake_platform.h"
#include "fake_reports_api.h"
#include "l10n/tr.h"
#include "tiny_pdf.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/export/export_buttons.h"
#include "widgets/export/export_runner.h"
#include "widgets/icon_btn.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"
#include "write_keys.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace export_test {

using namespace orv;
using namespace std::chrono_literals;

namespace {

// GoogleTest builds a new fixture for every test, so scripts and counters start afresh. Members
// are destroyed in reverse order, so the window goes before the clock, the API and the platform.
class ExportTest : public ::testing::Test
{
protected:
    // Toast is reached through static calls and is not part of the fixture, so its muting is
    // switched off here for the tests that read its text.
    void SetUp() override
    {
        window.resize(900, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        Toast::setMuted(false);
    }

    void TearDown() override
    {
        // A toast left up could still be there for the next test through Toast::current(), and
        // some tests expect null from it.
        Toast::hide();
        QCoreApplication::processEvents();
    }

    // The callbacks hold a pointer to the fixture, so an ExportEnv must not outlive the test that
    // made it.
    ExportEnv env(bool demo = false)
    {
        // The application starts a job as a keyed write; here the test makes the key.
        return {.api = &api,
                .start =
                    [this](QString report, QString format, Json params) {
                        return api.createExport(report, format, params, testWriteKey(uuidV4()));
                    },
                .openPath =
                    [this](const QString &p) {
                        opened << p;
                        return true;
                    },
                .demo = demo};
    }

    // Runs an export to its end. Exports that fail keep their dialog open until it is closed: those are
    // closed here once they show the failure, after `whileFailed` looked at the dialog.
    void run(const QString &format, const QString &report, bool demo = false,
             std::function<void(ExportDialog *)> whileFailed = {})
    {
        QCoro::Task<> task = runExport(&window, env(demo), format, Json::object(), report, timing);
        // qWaitFor keeps processing events while it repeats this check. The wait ends on a
        // finished task or on a dialog showing an error, because a failed export stays pending
        // until its dialog is closed.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // A machine without Downloads or Documents asks where to save: the test answers for the user.
            auto *save = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // The hook is emptied before it is called, so it answers one save dialog once even
            // though this check repeats. An empty hook afterwards tells the test that the dialog
            // appeared.
            if (save && save->isVisible() && onSaveDialog)
                std::exchange(onSaveDialog, {})(save);
            auto *d = qobject_cast<ExportDialog *>(QApplication::activeModalWidget());
            return task.isReady() || (d && d->showsError());
        }));
        if (!task.isReady()) {
            auto *d = qobject_cast<ExportDialog *>(QApplication::activeModalWidget());
            if (whileFailed)
                whileFailed(d);
            // The text is read before the click, since the click ends the dialog. Each failed run
            // adds one entry, so a test can match failures by the order of its runs.
            failures << d->shownText();
            QTest::mouseClick(d->findChild<Btn *>(QStringLiteral("export-close")), Qt::LeftButton);
        }
        QCoro::waitFor(std::move(task));
        // Objects released with deleteLater() wait for an event loop to delete them; this sends
        // those events now, so none of them lingers into the next run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStringList savedFiles() const { return QDir(platform.downloadsFolder()).entryList(QDir::Files, QDir::Name); }

    static QString toastText()
    {
        QWidget *t = Toast::current();
        auto *l = t ? t->findChild<PlainLabel *>(QStringLiteral("toast-message")) : nullptr;
        return l ? l->text() : QString();
    }

    test::FakePlatform platform;
    test::FakeReportsApi api;
    test::FakeClock clock{QDateTime(QDate(2025, 3, 14), QTime(10, 0))};
    // A 1 ms poll keeps the tests quick. The limit is 300 s, which the timeout test passes by
    // moving the fake clock, not by waiting.
    ExportTiming timing{.poll = 1ms, .limit = 300'000ms, .toast = 8000ms};
    QWidget window;
    QStringList opened;
    QStringList failures;
    std::function<void(QFileDialog *)> onSaveDialog;
};

} // namespace

TEST_F(ExportTest, QueuedRunningDoneIsSavedWithTheDownloadedBytes)
{
    std::vector<QString> details;
    api.jobs = {test::FakeReportsApi::job(ExportStatus::Queued), test::FakeReportsApi::job(ExportStatus::Running, 120),
                test::FakeReportsApi::job(ExportStatus::Done, 480, QStringLiteral("Kassa mart.xlsx"))};
    // The hook runs inside a status request, before its answer, so it sees the dialog as the
    // previous answer left it: first Queued, then Running with 120 rows. The 480 rows of the Done
    // job come with the last answer and are not recorded.
    api.onStatus = [&] {
        auto *d = qobject_cast<ExportDialog *>(QApplication::activeModalWidget());
        details.push_back(d ? d->shownDetail() : QStringLiteral("no dialog"));
    };
    // The length is given because the data holds a zero byte, where a plain C string would end
    // after 4 bytes: 2 letters, 4 escapes and 6 letters make 12. The literal is split because b is
    // a hex digit and would otherwise join the escape before it.
    api.bytes = QByteArray("PK\x03\x04\x00\x01" "binary", 12);
    run(QStringLiteral("xlsx"), QStringLiteral("money"));

    EXPECT_EQ(api.creates, 1);
    EXPECT_EQ(api.statuses, 2);
    EXPECT_EQ(api.lastReport, u"money");
    EXPECT_EQ(api.lastKey.size(), 36);
    // While queued the dialog says "loading"; once the server counts rows it shows them.
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0], orv::tr("state.loading"));
    EXPECT_EQ(details[1], orv::tr("export.progress.unknown", {{QStringLiteral("done"), 120}}));

    ASSERT_EQ(savedFiles(), QStringList{QStringLiteral("Kassa mart.xlsx")});
    QFile f(QDir(platform.downloadsFolder()).filePath(QStringLiteral("Kassa mart.xlsx")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), api.bytes);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(toastText().startsWith(orv::tr("export.done", {{QStringLiteral("path"), QString()}})));

    // The toast's action opens the saved file.
    QWidget *action = Toast::current()->findChild<QWidget *>(QStringLiteral("toast-action"));
    ASSERT_NE(action, nullptr);
    QTest::mouseClick(action, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened[0]).fileName(), u"Kassa mart.xlsx");
}

// createExport already answers Done, so there is nothing to poll. The job carries no file name, so
// the file is named from the report and the format: money and pdf give money.pdf.
TEST_F(ExportTest, ADoneJobIsDownloadedWithoutAStatusRequest)
{
    api.jobs = {test::FakeReportsApi::job(ExportStatus::Done)};
    api.bytes = test::tinyPdf("money");
    run(QStringLiteral("pdf"), QStringLiteral("money"));
    EXPECT_EQ(api.statuses, 0);
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("money.pdf")});
}

// What comes in place of a PDF (an error page, a cut file) is neither saved nor offered to a viewer.
TEST_F(ExportTest, APdfExportThatIsNoPdfIsNotSaved)
{
    const QByteArray whole = test::tinyPdf("money");
    // The second case keeps the start of a real PDF but loses its end, so a look at the first
    // bytes alone would not reject it.
    for (const QByteArray &bytes : {QByteArray("<html>502</html>"), whole.left(whole.size() / 2)}) {
        api.jobs = {test::FakeReportsApi::job(ExportStatus::Done)};
        api.bytes = bytes;
        run(QStringLiteral("pdf"), QStringLiteral("money"));
        EXPECT_TRUE(savedFiles().isEmpty());
        EXPECT_TRUE(opened.isEmpty());
    }
}

// The server's name is never a path: it is made safe and takes the format's extension; an existing file
// is never replaced.
TEST_F(ExportTest, SavesUnderASafeNameWithTheFormatsExtension)
{
    // Folders are cut off with either kind of slash, so the Windows path leaves evil.exe. The
    // leading dot goes too, which turns .bashrc into bashrc, and the Windows device name CON gets
    // an underscore. An empty name falls back to the report's, here payroll.
    const struct
    {
        const char *serverName;
        const char *format;
        // An extension is added unless the name already ends in the right one: report.xlsx saved
        // as pdf becomes report.xlsx.pdf, while CON.pdf keeps its single .pdf. The unknown format
        // weird gives xlsx.
        const char *saved;
    } cases[] = {
        {"", "pdf", "payroll.pdf"},
        {"", "weird", "payroll.xlsx"},
        {"", "csv", "payroll.csv"},
        {"../../../.bashrc", "csv", "bashrc.csv"},
        {"C:\\Windows\\System32\\evil.exe", "xlsx", "evil.exe.xlsx"},
        {"report.xlsx", "pdf", "report.xlsx.pdf"},
        {"CON.pdf", "pdf", "_CON.pdf"},
        {"Oylik hisobot.xlsx", "xlsx", "Oylik hisobot.xlsx"},
        {"", "xlsx", "payroll.xlsx"},
    };
    for (const auto &c : cases) {
        api.jobs = {test::FakeReportsApi::job(ExportStatus::Done, 3, QString::fromUtf8(c.serverName))};
        const ExportJob job = api.jobs.front();
        EXPECT_EQ(exportSaveName(job, QStringLiteral("payroll"), QString::fromLatin1(c.format)),
                  QString::fromUtf8(c.saved))
            << c.serverName << " " << c.format;
    }
    // Twice the same export: two files, the first one untouched.
    api.jobs = {test::FakeReportsApi::job(ExportStatus::Done, 3, QStringLiteral("../money.pdf"))};
    api.bytes = test::tinyPdf("first");
    run(QStringLiteral("pdf"), QStringLiteral("money"));
    api.bytes = test::tinyPdf("second");
    // The script is not refilled: the fake repeats its last job, so this run gets the same Done
    // job and the same server name as the first.
    run(QStringLiteral("pdf"), QStringLiteral("money"));
    // A space sorts before a dot, so the numbered copy is listed first.
    EXPECT_EQ(savedFiles(), (QStringList{QStringLiteral("money (2).pdf"), QStringLiteral("money.pdf")}));
    QFile first(QDir(platform.downloadsFolder()).filePath(QStringLiteral("money.pdf")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), test::tinyPdf("first"));
}

TEST_F(ExportTest, CloseWhileQueuedOrRunningWritesNothingAfterwards)
{
    // Close is pressed once inside the create call and once inside the first status request. The
    // script would go on to Done each time, so a runner that ignored Close would save a file.
    for (const char *when : {"create", "status"}) {
        api.jobs = {test::FakeReportsApi::job(ExportStatus::Queued), test::FakeReportsApi::job(ExportStatus::Done)};
        // The hooks run inside a request, so finding the dialog here also shows that it is up
        // before the create call is sent. A failed ASSERT leaves just this lambda, not the test.
        const auto pressClose = [] {
            auto *d = qobject_cast<ExportDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            QTest::mouseClick(d->findChild<Btn *>(QStringLiteral("export-close")), Qt::LeftButton);
        };
        // The other hook is cleared in each round, so Close is pressed at one point only. The
        // explicit std::function gives both branches of the conditional a common type.
        api.onCreate = QByteArray(when) == "create" ? std::function<void()>(pressClose) : nullptr;
        api.onStatus = QByteArray(when) == "status" ? std::function<void()>(pressClose) : nullptr;
        const int downloadsBefore = api.downloads;
        run(QStringLiteral("xlsx"), QStringLiteral("money"));
        // The server finished (Done) after Close: nothing is downloaded, written or announced.
        EXPECT_EQ(api.downloads, downloadsBefore) << when;
        EXPECT_TRUE(savedFiles().isEmpty()) << when;
        EXPECT_EQ(Toast::current(), nullptr) << when;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << when;
    }
    // The counter runs on across rounds: round one closes before any status request and round two
    // during its first, so the total is 1.
    EXPECT_EQ(api.statuses, 1);
}

// Close stops an export that is still being created or polled, but not one whose download has
// begun: the file is still written and a toast still appears.
TEST_F(ExportTest, CloseDuringTheDownloadStillSaves)
{
    api.jobs = {test::FakeReportsApi::job(ExportStatus::Done)};
    api.onDownload = [] {
        auto *d = qobject_cast<ExportDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->reject();
    };
    run(QStringLiteral("csv"), QStringLiteral("money"));
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("money.csv")});
    EXPECT_FALSE(toastText().isEmpty());
}

// The runner closes its own dialog only: a dialog opened meanwhile over it (a face check) stays.
TEST_F(ExportTest, ClosesOnlyItsOwnDialog)
{
    std::unique_ptr<QDialog> other;
    api.jobs = {test::FakeReportsApi::job(ExportStatus::Running), test::FakeReportsApi::job(ExportStatus::Done)};
    api.onStatus = [&] {
        other = std::make_unique<QDialog>();
        other->setModal(true);
        other->open();
    };
    // While the other dialog is on top, run() does not find an ExportDialog, so its wait ends
    // through the finished task.
    run(QStringLiteral("xlsx"), QStringLiteral("money"));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), other.get());
    EXPECT_EQ(savedFiles().size(), 1);
    other->reject();
}

TEST_F(ExportTest, EachFailureShowsItsUserTextAndSavesNothing)
{
    const auto failedWith = [](const QString &display) {
        return orv::tr("export.failed", {{QStringLiteral("error"), display}});
    };
    // The job failed, with and without the server's text.
    api.jobs = {test::FakeReportsApi::job(ExportStatus::Failed, std::nullopt, {}, QStringLiteral("Too many rows"))};
    run(QStringLiteral("xlsx"), QStringLiteral("money"));
    api.jobs = {test::FakeReportsApi::job(ExportStatus::Failed)};
    run(QStringLiteral("xlsx"), QStringLiteral("money"));
    // The creating request, a status request and the download fail.
    api.jobs = {test::FakeReportsApi::job(ExportStatus::Running)};
    api.createError = ApiError(QStringLiteral("NETWORK"), QString());
    run(QStringLiteral("xlsx"), QStringLiteral("money"));
    // An error stays set in the fake and would also fail the later runs, so each one is reset
    // before the next case.
    api.createError.reset();
    // This error brings its own text, and that is what the dialog shows. NETWORK and
    // EXPORT_EXPIRED come without one, so the text known for the code is used instead.
    api.statusError = ApiError(QStringLiteral("FORBIDDEN"), QStringLiteral("No export rights"), 403);
    run(QStringLiteral("xlsx"), QStringLiteral("money"));
    api.statusError.reset();
    api.jobs = {test::FakeReportsApi::job(ExportStatus::Done)};
    api.downloadError = ApiError(QStringLiteral("EXPORT_EXPIRED"), QString(), 410);
    run(QStringLiteral("xlsx"), QStringLiteral("money"));
    api.downloadError.reset();
    // No Downloads or Documents folder: the save dialog asks, and the user cancels it.
    platform.removeDownloads();
    platform.removeDocuments();
    onSaveDialog = [](QFileDialog *dialog) { dialog->reject(); };
    // The script still answers Done and the download error is cleared, so this run gets as far as
    // saving and fails there.
    run(QStringLiteral("xlsx"), QStringLiteral("money"));
    EXPECT_FALSE(onSaveDialog) << "the save dialog was offered";

    ASSERT_EQ(failures.size(), 6);
    EXPECT_EQ(failures[0], failedWith(QStringLiteral("Too many rows")));
    EXPECT_EQ(failures[1], failedWith(orv::tr("c.export.failed")));
    EXPECT_EQ(failures[2], failedWith(knownErrorText(QStringLiteral("NETWORK"))));
    EXPECT_EQ(failures[3], failedWith(QStringLiteral("No export rights")));
    EXPECT_EQ(failures[4], failedWith(knownErrorText(QStringLiteral("EXPORT_EXPIRED"))));
    EXPECT_EQ(failures[5], failedWith(orv::tr("export.saveCancelled")));
    EXPECT_EQ(Toast::current(), nullptr);
}

TEST_F(ExportTest, WaitingLongerThanTheLimitFailsWithTimeout)
{
    // Every status answer comes 100 s later: the fourth crosses 300 s and fails even though it says done.
    api.jobs = {test::FakeReportsApi::job(ExportStatus::Queued), test::FakeReportsApi::job(ExportStatus::Running),
                test::FakeReportsApi::job(ExportStatus::Running), test::FakeReportsApi::job(ExportStatus::Running),
                test::FakeReportsApi::job(ExportStatus::Done)};
    // The clock moves before the answer is given. After three answers it stands at exactly 300 s
    // and a fourth request still goes out, so the limit has to be passed, not just reached. At 400
    // s the Done answer is too late and nothing is downloaded.
    api.onStatus = [this] { clock.advanceMs(100'000); };
    run(QStringLiteral("pdf"), QStringLiteral("money"));
    EXPECT_EQ(api.statuses, 4);
    EXPECT_EQ(api.downloads, 0);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0], orv::tr("export.failed", {{QStringLiteral("error"), knownErrorText(QStringLiteral("TIMEOUT"))}}));
    EXPECT_TRUE(savedFiles().isEmpty());
}

TEST_F(ExportTest, ButtonsFollowTheCsvFlagAndTheirTooltips)
{
    // The flag is captured by reference and changed before withCsv is built, so the two button
    // sets show both answers of csvAllowed.
    bool csv = false;
    ExportEnv e = env();
    e.csvAllowed = [&] { return csv; };
    const auto keys = [](const ExportButtons &b) {
        QStringList out;
        for (QAbstractButton *button : b.buttons())
            out << button->objectName();
        return out;
    };
    ExportButtons plain({.report = QStringLiteral("money")}, e);
    EXPECT_EQ(keys(plain), (QStringList{QStringLiteral("export-xlsx"), QStringLiteral("export-pdf")}));
    csv = true;
    ExportButtons withCsv({.report = QStringLiteral("money"), .compact = true}, e);
    EXPECT_EQ(keys(withCsv),
              (QStringList{QStringLiteral("export-xlsx"), QStringLiteral("export-pdf"), QStringLiteral("export-csv")}));
    const QString dash = QStringLiteral(" \u2014 ");
    // The compact Excel button names the format first and then the tip; the full-size PDF button
    // has them the other way round.
    EXPECT_EQ(withCsv.buttons()[0]->toolTip(), orv::tr("btn.excel") + dash + orv::tr("c.export.tip"));
    EXPECT_EQ(plain.buttons()[1]->toolTip(), orv::tr("c.export.tip") + dash + orv::tr("btn.pdf"));
    EXPECT_TRUE(qobject_cast<IconBtn *>(withCsv.buttons()[2]));
    EXPECT_TRUE(qobject_cast<Btn *>(plain.buttons()[0]));

    // Disabled buttons are shown and do nothing; enabled ones export with the parameters of the moment.
    int reads = 0;
    ExportButtons off({.report = QStringLiteral("money"), .params = [&] { ++reads; return Json::object(); },
                       .enabled = false},
                      e, &window);
    off.show();
    EXPECT_TRUE(off.buttons()[0]->isVisible());
    EXPECT_FALSE(off.buttons()[0]->isEnabled());
    QTest::mouseClick(off.buttons()[0], Qt::LeftButton);
    // Calling start() directly goes past the disabled button, so this shows that the flag holds
    // there too. The parameters are not even read.
    off.start(QStringLiteral("xlsx"));
    EXPECT_EQ(api.creates, 0);
    EXPECT_EQ(reads, 0);

    api.jobs = {test::FakeReportsApi::job(ExportStatus::Done)};
    ExportButtons on({.report = QStringLiteral("payroll_history"),
                      .params = [&] {
                          // Counts the reads: q is 1 when the click reads the parameters once. A
                          // read during construction as well would make it 2.
                          Json p = Json::object();
                          p["q"] = ++reads;
                          return p;
                      }},
                     e, &window);
    on.timing = timing;
    on.show();
    api.bytes = test::tinyPdf("payroll");
    QTest::mouseClick(on.buttons()[1], Qt::LeftButton);
    // The click gives no task to wait for, so the saved file is the sign that the export got
    // through.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !savedFiles().isEmpty(); }));
    EXPECT_EQ(api.lastFormat, u"pdf");
    EXPECT_EQ(api.lastReport, u"payroll_history");
    EXPECT_EQ(api.lastParams["q"], 1);
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("payroll_history.pdf")});
}

TEST_F(ExportTest, DownloadPdfSavesOrShowsTheErrorToast)
{
    const auto fetchOk = []() -> QCoro::Task<QByteArray> { co_return test::tinyPdf(); };
    const std::optional<QString> path =
        QCoro::waitFor(downloadPdf(&window, env(), QStringLiteral("K-100045.pdf"), fetchOk, FileReaders::Usual, timing));
    ASSERT_TRUE(path);
    EXPECT_EQ(QFileInfo(*path).fileName(), u"K-100045.pdf");
    EXPECT_TRUE(toastText().startsWith(orv::tr("export.done", {{QStringLiteral("path"), QString()}})));

    const auto fetchBad = []() -> QCoro::Task<QByteArray> {
        throw ApiError(QStringLiteral("NOT_FOUND"), QStringLiteral("No such receipt"), 404);
        // Never reached, but it makes the lambda a coroutine: the exception is then kept in the
        // task and comes out when the task is awaited, not at the call.
        co_return QByteArray();
    };
    const std::optional<QString> none =
        QCoro::waitFor(downloadPdf(&window, env(), QStringLiteral("x/../../y.pdf"), fetchBad, FileReaders::Usual, timing));
    EXPECT_FALSE(none);
    EXPECT_EQ(toastText(), u"No such receipt");
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("K-100045.pdf")});
}

// What the server sends in place of a document (a receipt, a payslip, a reconciliation act) is neither
// saved nor offered to a viewer: the user hears that it was not a PDF.
TEST_F(ExportTest, DownloadPdfKeepsOnlyWholePdfDocuments)
{
    const QByteArray whole = test::tinyPdf("akt");
    // The empty, HTML and random rows have no PDF header. The other two begin like a PDF but lack
    // the rest, so a header check alone would let them through.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"nothing", QByteArray()},
        {"an HTML page", QByteArray("<html><body>Service unavailable</body></html>")},
        {"only a PDF header", QByteArray("%PDF-1.7 and then nothing")},
        {"a document cut short", whole.left(whole.size() / 2)},
        {"random bytes", QByteArray(3000, '\xA7')},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = c.bytes;
        // Captured values live in the lambda object, not in the coroutine, so fetch must outlive
        // its task. It does: waitFor finishes the download before the round ends.
        const auto fetch = [bytes]() -> QCoro::Task<QByteArray> { co_return bytes; };
        const std::optional<QString> none =
            QCoro::waitFor(downloadPdf(&window, env(), QStringLiteral("AKT-7.pdf"), fetch, FileReaders::Usual, timing));
        EXPECT_FALSE(none) << c.name;
        EXPECT_EQ(toastText(), orv::tr("export.notPdf")) << c.name;
        EXPECT_TRUE(savedFiles().isEmpty()) << c.name;
        EXPECT_TRUE(opened.isEmpty()) << c.name;
    }
    const auto fetchWhole = [whole]() -> QCoro::Task<QByteArray> { co_return whole; };
    EXPECT_TRUE(QCoro::waitFor(downloadPdf(&window, env(), QStringLiteral("AKT-7.pdf"), fetchWhole, FileReaders::Usual, timing)));
    // The plain name without a (2) shows that the five refused attempts left no file of that name
    // behind.
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("AKT-7.pdf")});
}

namespace {

// Taken by value: a coroutine keeps its parameters in its own frame, whereas a reference could
// dangle once the caller's temporary is gone.
QCoro::Task<QString> pathAnswered(QString path)
{
    co_return path;
}

QCoro::Task<QByteArray> pdfAnswered(QByteArray bytes)
{
    co_return bytes;
}

} // namespace

// What each file holds decides who may read it: pay and bank data are the owner's alone (the payroll,
// the bank book, the firm's cash reports with every account's balance, the managers' commissions, the
// calendar's salaries still to pay, a journal that may hold a bank line or a salary), anything else
// takes the umask's rights. The rule is asked with the params the screen sends.
TEST_F(ExportTest, PayAndBankListsAreSavedForTheOwnerAlone)
{
    // The accounts cashbox and cashbox:3 are treated alike. The operation type decides:
    // customer_in and supplier_out get the usual rights, salary_out and advance_return_in are the
    // owner's alone.
    const Json cashIn{{"filter", {{"account", "cashbox"}, {"operation_type", "customer_in"}}}};
    const Json oneCashbox{{"filter", {{"account", "cashbox:3"}, {"operation_type", "supplier_out"}}}};
    const Json cashSalary{{"filter", {{"account", "cashbox:3"}, {"operation_type", "salary_out"}}}};
    const Json cashAdvanceBack{{"filter", {{"account", "cashbox"}, {"operation_type", "advance_return_in"}}}};
    // The cash view without a filter is the owner's alone; narrowed to the payments of one order
    // it takes the usual rights.
    const Json orderPayments{{"view", "cash"}, {"filter", {{"order_id", "12"}}}};
    const Json bankIn{{"filter", {{"account", "bank:2"}, {"operation_type", "customer_in"}}}};
    // The calendar depends on its direction: with out, or with none given, it is the owner's
    // alone; with in it is not.
    const struct
    {
        const char *report;
        Json params;
        FileReaders readers;
    } cases[] = {
        {"payroll_month", Json{{"month", "2025-02"}}, FileReaders::OwnerOnly},
        {"payroll_history", Json{{"employee_id", 7}, {"year", 2025}}, FileReaders::OwnerOnly},
        {"payroll_fund", Json{{"year", 2025}}, FileReaders::OwnerOnly},
        {"advances", Json::object(), FileReaders::OwnerOnly},
        {"cashbook", Json{{"account", "bank:3"}}, FileReaders::OwnerOnly},
        {"report_daily", Json{{"date", "2025-03-14"}}, FileReaders::OwnerOnly},
        {"report_monthly", Json{{"month", "2025-03"}}, FileReaders::OwnerOnly},
        {"report_yearly", Json{{"year", 2025}}, FileReaders::OwnerOnly},
        {"management", Json{{"from", "2025-03-01"}, {"to", "2025-03-14"}}, FileReaders::OwnerOnly},
        {"calendar", Json::object(), FileReaders::OwnerOnly},
        {"calendar", Json{{"filter", {{"direction", "out"}}}}, FileReaders::OwnerOnly},
        {"calendar", Json{{"filter", {{"direction", "in"}}}}, FileReaders::Usual},
        // The journal: the whole of it, the bank's view, one bank account, the cash desk's whole view
        // (salaries are paid in cash) and pay on a cash desk all hold pay or bank lines.
        {"money", Json::object(), FileReaders::OwnerOnly},
        {"money", Json{{"view", "bank"}}, FileReaders::OwnerOnly},
        {"money", Json{{"view", "cash"}}, FileReaders::OwnerOnly},
        {"money", bankIn, FileReaders::OwnerOnly},
        {"money", cashSalary, FileReaders::OwnerOnly},
        {"money", cashAdvanceBack, FileReaders::OwnerOnly},
        {"money", cashIn, FileReaders::Usual},
        {"money", oneCashbox, FileReaders::Usual},
        {"money", orderPayments, FileReaders::Usual},
        {"customer_debts", Json::object(), FileReaders::Usual},
        {"expenses", Json::object(), FileReaders::Usual},
        {"stock_value", Json{{"month", "2025-03"}}, FileReaders::Usual},
        {"finance_approvals", Json::object(), FileReaders::Usual},
        {"accountable_advances", Json::object(), FileReaders::Usual},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.report) + " " + c.params.dump());
        api.jobs = {test::FakeReportsApi::job(ExportStatus::Done, 2, QStringLiteral("list.csv"))};
        std::optional<FileReaders> asked;
        ExportEnv e = env();
        // Takes the place of the saving step: it notes the rights asked for, answers a path and
        // writes nothing. It is a plain lambda that returns another coroutine's task, so its
        // capture is not needed after the call.
        e.saveToDownloads = [&asked](QString, QByteArray, FileReaders readers) {
            asked = readers;
            return pathAnswered(QStringLiteral("/tmp/list.csv"));
        };
        // These jobs succeed at once, so there is no error dialog to close and the task can be
        // awaited directly; run() would send empty params.
        QCoro::waitFor(runExport(&window, e, QStringLiteral("csv"), c.params, QString::fromLatin1(c.report), timing));
        ASSERT_TRUE(asked);
        EXPECT_EQ(*asked, c.readers);
    }
}

// The cash order of an entry holds what the entry holds: a bank entry's or a payment of pay is the
// owner's alone, a cash desk's other entries are not.
TEST(CashOrderReaders, BankEntriesAndPayAreTheOwnersAlone)
{
    // Either half is enough for owner-only rights: CustomerIn is Usual on a cash desk but
    // OwnerOnly on a bank account, and SalaryOut is OwnerOnly even on a cash desk.
    const struct
    {
        AccountType account;
        OperationType type;
        FileReaders readers;
    } cases[] = {
        {AccountType::Cashbox, OperationType::CustomerIn, FileReaders::Usual},
        {AccountType::Cashbox, OperationType::SupplierOut, FileReaders::Usual},
        {AccountType::Cashbox, OperationType::SalaryOut, FileReaders::OwnerOnly},
        {AccountType::Cashbox, OperationType::AdvanceOut, FileReaders::OwnerOnly},
        {AccountType::Cashbox, OperationType::AdvanceReturnIn, FileReaders::OwnerOnly},
        {AccountType::Bank, OperationType::CustomerIn, FileReaders::OwnerOnly},
        {AccountType::Bank, OperationType::BankFeeOut, FileReaders::OwnerOnly},
    };
    for (const auto &c : cases) {
        MoneyRecord r;
        r.account.type = c.account;
        r.operationType = c.type;
        EXPECT_EQ(cashOrderReaders(r), c.readers)
            << code(c.account).toStdString() << " " << code(c.type).toStdString();
    }
}

// The two ways the kit saves a file, an export and a document a screen fetches, write it with the
// rights its readers call for under the user's umask: 0600 for the owner alone whatever the umask, and
// what the umask leaves of 0666 otherwise.
TEST_F(ExportTest, SavedFilesTakeTheirRightsUnderEveryUmask)
{
    const struct
    {
        const char *report;
        Json params;
        bool ownerOnly;
    } exports[] = {
        {"payroll_history", Json{{"employee_id", 7}, {"year", 2025}}, true},
        {"money", Json::object(), true},
        {"customer_debts", Json::object(), false},
    };
    MoneyRecord bankEntry;
    bankEntry.account.type = AccountType::Bank;
    bankEntry.operationType = OperationType::CustomerIn;
    // The account type keeps its default here, so the rights expected below rely on that default
    // not being a bank.
    MoneyRecord cashEntry;
    cashEntry.operationType = OperationType::CustomerIn;
    // Runs on through both umask rounds, so each file gets a name of its own and is not saved with
    // a (2), which the path check would miss.
    int n = 0;
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        // The umask belongs to the whole process; the call returns the old one, which is put back
        // after the round's checks.
        const mode_t old = ::umask(mask);
        // lstat looks at the path itself, not at what a link points to. Just the nine permission
        // bits are kept; a failed call gives 01000, which lies outside them and so matches no
        // expected value.
        const auto rightsOf = [](const QString &path) {
            struct stat st
            {
            };
            return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? mode_t(st.st_mode & 0777)
                                                                          : mode_t(01000);
        };
        for (const auto &c : exports) {
            SCOPED_TRACE(std::string(c.report) + (mask == 022 ? " under umask 022" : " under umask 077"));
            const QString name = QStringLiteral("file-%1.csv").arg(++n);
            api.jobs = {test::FakeReportsApi::job(ExportStatus::Done, 2, name)};
            api.bytes = QByteArray("a;b\r\n");
            QCoro::waitFor(runExport(&window, env(), QStringLiteral("csv"), c.params,
                                     QString::fromLatin1(c.report), timing));
            const QString path = QDir(platform.downloadsFolder()).filePath(name);
            ASSERT_TRUE(QFile::exists(path));
            // With umask 022 a usual file gets 0666 & ~022 = 0644 and the owner's file 0600. With
            // 077 both come to 0600, so the first round is the one that tells them apart.
            EXPECT_EQ(rightsOf(path), (c.ownerOnly ? mode_t(0600) : mode_t(0666)) & ~mask);
        }
        for (const MoneyRecord *entry : {&bankEntry, &cashEntry}) {
            SCOPED_TRACE(std::string(entry == &bankEntry ? "a bank entry's order" : "a cash entry's order") +
                         (mask == 022 ? " under umask 022" : " under umask 077"));
            const QString name = QStringLiteral("order-%1.pdf").arg(++n);
            const std::function<QCoro::Task<QByteArray>()> fetch = [] {
                return pdfAnswered(test::tinyPdf("order"));
            };
            // The rights come from cashOrderReaders, so this joins the rule tested above with the
            // file it leads to.
            const std::optional<QString> path =
                QCoro::waitFor(downloadPdf(&window, env(), name, fetch, cashOrderReaders(*entry), timing));
            ASSERT_TRUE(path);
            EXPECT_EQ(rightsOf(*path), (entry == &bankEntry ? mode_t(0600) : mode_t(0666)) & ~mask);
        }
        ::umask(old);
    }
}

} // namespace export_test
