// Writes pictures of the payroll, attendance and approvals screens to the folder named by
// ORV_SNAP_DIR, for a person to look at, in Uzbek, Russian and English. Without the variable the
// tests do nothing.
#include "api/enum_codes.h"
#include "api/models/payroll.h"
#include "cashbook_fixture.h"
#include "lang_guard.h"
#include "payroll_demo_fixture.h"
#include "screens/approvals/approval_detail.h"
#include "screens/approvals/approvals_screen.h"
#include "screens/approvals/pin_confirm.h"
#include "screens/attendance/attendance_screen.h"
#include "screens/payroll/advance_dialog.h"
#include "screens/payroll/employee_history.h"
#include "screens/payroll/pay_batch_dialog.h"
#include "screens/payroll/payroll_screen.h"
#include "screens/payroll/salary_changes.h"
#include "screens/payroll/salary_settings.h"
#include "theme/orv_theme.h"
#include "wait.h"
#include "widgets/async_view.h"

#include <QDir>
#include <QLineEdit>

namespace payroll_snapshots_test {

using namespace orv;
using namespace orv::test;

// Gives an empty string when the variable is not set, and both fixtures below take that as the
// sign to skip.
QString payrollSnapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

void savePayrollSnap(QWidget *w, const QString &name)
{
    // Lets the tab and button animations finish.
    orv::test::waitForAnimations();
    // Handling one event can post others, such as a layout followed by a repaint, so the queue is
    // run several times before the widget is grabbed.
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
    w->grab().save(QDir(payrollSnapDir()).filePath(name + QStringLiteral(".png")));
}

// Used by the approvals test, which loops over the languages; the payroll pictures have one test
// per language instead.
const AppLang kPayrollSnapLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

class PayrollSnapshots : public PayrollDemoTest
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp at once, so neither the folder nor the demo books are made,
        // and GoogleTest does not run the test body after a skip here.
        if (payrollSnapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        QDir().mkpath(payrollSnapDir());
        // The theme goes on before the base SetUp, so widgets created from there on start out with
        // it.
        OrvTheme::light().apply(*qApp);
        PayrollDemoTest::SetUp();
    }
};

// One language per test: each pays its batch on fresh demo books.
class PayrollSnapshotsIn : public PayrollSnapshots
{
protected:
    // Returns void because the ASSERT macros inside it leave the function with a plain return. A
    // failed one ends shoot() but not its caller, which is why the call is the last statement of
    // each test.
    void shoot(AppLang lang);
};

TEST_F(PayrollSnapshotsIn, Uzbek)
{
    shoot(AppLang::Uz);
}

TEST_F(PayrollSnapshotsIn, Russian)
{
    shoot(AppLang::Ru);
}

TEST_F(PayrollSnapshotsIn, English)
{
    shoot(AppLang::En);
}

// Takes the whole series of pictures for one language. The order matters: months, history and
// advances are taken first, because paying the batch changes the demo books those pictures are
// drawn from. Attendance comes last, on its own root.
void PayrollSnapshotsIn::shoot(AppLang lang)
{
    {
        // The guard is made before the first screen, so the texts are built in the wanted
        // language, and the inner block ends its life only after the last picture.
        LangGuard guard(lang);
        const QString suffix = QStringLiteral("-") + code(lang);
        window.resize(1440, 900);

        auto *screen = new PayrollScreen(services, nullptr);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([&] {
            return !screen->months().empty() && screen->monthsList()->hasPage() && !screen->monthsList()->isLoading();
        }));
        settle();
        savePayrollSnap(&window, QStringLiteral("payroll-months") + suffix);

        screen->showEmployee(ledger().employees.front());
        auto *view = screen->findChild<EmployeeHistoryView *>();
        ASSERT_TRUE(view);
        // The view exists before its data does, so the picture waits for the data and then for the
        // animations, or it would show a half-drawn history.
        ASSERT_TRUE(waitUntil([&] { return view->view()->hasData(); }));
        orv::test::waitForAnimations();
        settle();
        savePayrollSnap(&window, QStringLiteral("payroll-history") + suffix);

        screen->selectTab(PayrollScreen::Advances);
        ASSERT_TRUE(waitUntil([&] { return screen->advancesList()->hasPage() && !screen->advancesList()->isLoading(); }));
        settle();
        savePayrollSnap(&window, QStringLiteral("payroll-advances") + suffix);

        screen->selectTab(PayrollScreen::Months);
        settle();
        screen->giveAdvance();
        QPointer<GiveAdvanceDialog> give = waitDialog<GiveAdvanceDialog>();
        ASSERT_TRUE(give);
        // The test fills in nothing before submitting, so the picture shows how the dialog answers
        // an untouched form.
        give->submit();
        settle();
        savePayrollSnap(give, QStringLiteral("payroll-advance-dialog") + suffix);
        give->done(QDialog::Rejected);
        settle();

        screen->payBatch();
        QPointer<PayBatchDialog> batch = waitDialog<PayBatchDialog>();
        ASSERT_TRUE(batch);
        savePayrollSnap(batch, QStringLiteral("payroll-batch-form") + suffix);
        // The id is noted and the salary turned back into a draft after the dialog has read its
        // rows but before it checks them. The dialog thus holds a row that the books no longer
        // have as approved, and the preview has a refusal to show. Done before payBatch(), the
        // change would already be in the books when the dialog opens.
        const qint64 refused = batch->rows().front().salaryId;
        for (FakePayroll &p : ledger().payroll)
            if (p.id == refused)
                p.status = QStringLiteral("draft");
        batch->check();
        // Waiting for the view alone is not enough, since the dialog may still be busy when it
        // switches; the same pair of conditions guards the Done view after pay().
        ASSERT_TRUE(waitUntil([&] { return batch->view() == PayBatchDialog::View::Preview && !batch->isBusy(); }));
        settle();
        savePayrollSnap(batch, QStringLiteral("payroll-batch-preview") + suffix);
        batch->pay();
        ASSERT_TRUE(waitUntil([&] { return batch->view() == PayBatchDialog::View::Done && !batch->isBusy(); }));
        settle();
        savePayrollSnap(batch, QStringLiteral("payroll-batch-done") + suffix);
        batch->done(QDialog::Rejected);
        // Puts the salary back to approved once the dialog is closed, so the draft status stays
        // confined to the batch pictures.
        for (FakePayroll &p : ledger().payroll)
            if (p.id == refused)
                p.status = QStringLiteral("approved");
        settle();

        auto *attendance = new AttendanceScreen(services, nullptr);
        showRoot(attendance);
        ASSERT_TRUE(waitUntil([&] { return !attendance->rows().empty() && !attendance->isLoading(); }));
        settle();
        savePayrollSnap(&window, QStringLiteral("attendance") + suffix);
        // The text is meant to match nobody. The wait after it therefore looks at loading only;
        // the condition used above, with rows not empty, could never come true here.
        attendance->searchField()->setText(QStringLiteral("yoʻq odam"));
        attendance->searchNow();
        ASSERT_TRUE(waitUntil([&] { return !attendance->isLoading(); }));
        settle();
        savePayrollSnap(&window, QStringLiteral("attendance-empty") + suffix);
        // An empty widget replaces the attendance screen while the language guard is still in
        // force, so the screen is not left showing when the language changes back.
        stack->setRoot(new QWidget);
        settle();
    }
}

// Builds one approval as the server would send it: a shared body with the id, status, requester
// and hidden flag set on top. Any status other than pending, rejected included, also gets a
// decider, a decision time one hour after the request and a result, and can no longer be decided.
Json snapApproval(qint64 id, const char *status, bool hidden, const std::string &name)
{
    Json j = Json::parse(R"({"kind":"payroll.pay_batch","kind_label":"Ommaviy oylik","revision":1,
        "subject":"Fevral 2026 oyligi · 12 xodim","amount":"84500000.00","reason":"Oylik toʻlovi",
        "requested_at":"2026-03-18T09:00:00+05:00","expires_at":"2026-03-19T09:00:00+05:00",
        "payload_hash":"3f7a9c2e5b1d4f60a8e2c9b7d1f3a5e7c9b1d3f5a7e9c1b3d5f7a9e1c3b5d7f9",
        "details":["Kapitalbank hisobidan","12 xodim"],"can_decide":true,"can_cancel":false})");
    j["id"] = id;
    j["status"] = status;
    // Only the flag changes; the amount itself stays in the body, so it is up to the screen to
    // keep it out of sight.
    j["amount_hidden"] = hidden;
    j["requested_by"] = Json::object();
    j["requested_by"]["id"] = 9;
    j["requested_by"]["name"] = name;
    // The status is wrapped in a std::string because comparing two char pointers would compare
    // addresses and not text.
    if (std::string(status) != "pending") {
        j["decided_by"] = Json::parse(R"({"id":3,"name":"Direktor"})");
        j["decided_at"] = "2026-03-18T10:00:00+05:00";
        j["result"] = Json::parse(R"({"payment_ids":[1201,1202]})");
        j["can_decide"] = false;
    }
    return j;
}

class ApprovalSnapshots : public CashbookTest
{
protected:
    void SetUp() override
    {
        if (payrollSnapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        QDir().mkpath(payrollSnapDir());
        OrvTheme::light().apply(*qApp);
        CashbookTest::SetUp();
        const std::string longName(200, 'x');
        // The long name is captured by value, since the handler runs after SetUp has returned and
        // its local is gone.
        s.server.on(QStringLiteral("GET /v1/accounting/approvals"), [longName](const HttpRequest &) {
            Json body = Json::object();
            // Each row brings a case of its own: one that waits for a decision, one approved with
            // a hidden amount and a right-to-left name, and one rejected with a requester of 200
            // letters.
            body["data"] = listOf({snapApproval(42, "pending", false, "Ana Karimova"),
                                   snapApproval(43, "approved", true, "שרה כהן"),
                                   snapApproval(44, "rejected", false, longName)});
            body["meta"] = Json::parse(R"({"page":1,"per_page":25,"total":3,
                "summary":{"pending_to_me":1,"mine_pending":0,"can_decide":true}})");
            return FakeReply::json(200, body);
        });
        s.server.on(QStringLiteral("GET /v1/accounting/approvals/42"),
                    [](const HttpRequest &) { return ShellApi::data(snapApproval(42, "pending", false, "Ana Karimova")); });
        // Approval 43 is sent here with its amount shown, while its row in the list hides it, so
        // the pictures cover both forms.
        s.server.on(QStringLiteral("GET /v1/accounting/approvals/43"),
                    [](const HttpRequest &) { return ShellApi::data(snapApproval(43, "approved", false, "Ana Karimova")); });
        // The two requests differ in shape. The first compares old settings with new ones; the
        // second has no old values and no created_at, and gives the bonus as a number but the
        // penalty as a string, so the reader has to accept both.
        s.server.on(QStringLiteral("GET /v1/accounting/salary-changes"), [](const HttpRequest &) {
            return ShellApi::data(Json::parse(R"([
                {"id":1,"kind":"settings","employee":"Aziz Karimov","position":"Usta","old":{"salary_type":"monthly","base_salary":4000000},
                 "new":{"salary_type":"percent","salary_percent":12.5},"status":"pending","requested_by":"Ana","created_at":"2026-03-10"},
                {"id":2,"kind":"bonus","employee":"Dilnoza Abdurahmonova","position":"Kassir","month":"2026-02","new":{"bonus":500000,"penalty":"100000"},
                 "status":"superseded","requested_by":"Ana"}])"));
        });
        // Employee 9 is the one the settings panel below is built for. The pending block gives the
        // panel a change from a monthly salary to 12.5 percent to show beside the current
        // settings.
        s.server.on(QStringLiteral("GET /v1/accounting/payroll/employees/9/settings"), [](const HttpRequest &) {
            return ShellApi::data(Json::parse(R"({"salary_type":"monthly","base_salary":4000000,
                "pending":{"new":{"salary_type":"percent","salary_percent":12.5},"created_at":"2026-03-10"}})"));
        });
    }
};

TEST_F(ApprovalSnapshots, ListDetailPinAndSalaryRequests)
{
    // One test can serve all three languages because nothing is paid here: the scripted answers
    // are the same on every turn of the loop.
    for (AppLang lang : kPayrollSnapLangs) {
        LangGuard guard(lang);
        const QString suffix = QStringLiteral("-") + code(lang);
        window.resize(1400, 860);
        auto *screen = new ApprovalsScreen(s.services, nullptr);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([&] { return screen->list() && screen->list()->hasPage() && screen->effectiveTab() == u"to_me"; }));
        // The first wait can end while a load is still running, because it asks only for a page
        // and the right tab; this one also waits for the loading to stop.
        ASSERT_TRUE(waitUntil([&] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
        settle();
        savePayrollSnap(&window, QStringLiteral("approvals-list") + suffix);

        for (qint64 id : {42, 43}) {
            auto *detail = new ApprovalDetailScreen(s.services, id);
            showRoot(detail);
            ASSERT_TRUE(waitUntil([&] { return detail->view()->hasData(); }));
            settle();
            savePayrollSnap(&window, QStringLiteral("approval-detail-%1").arg(id) + suffix);
        }
        auto *pinRoot = new QWidget;
        showRoot(pinRoot);
        // The task stays open for as long as the dialog does. It is kept in a variable and awaited
        // only after the dialog has been closed below; awaiting it here would block, with nobody
        // there to answer the dialog.
        auto pinTask = confirmWithPin(pinRoot, s.session, orv::tr("appr.approve.title"),
                                      orv::tr("appr.approve.text", {{"what", QStringLiteral("Ommaviy oylik — Fevral 2026")}}),
                                      orv::tr("appr.approve"));
        auto *pin = waitDialog<PinConfirmDialog>();
        ASSERT_TRUE(pin);
        // No PIN is typed first, so the picture shows the dialog's reply to an empty one.
        pin->submit();
        settle();
        savePayrollSnap(pin, QStringLiteral("approval-pin") + suffix);
        pin->done(QDialog::Rejected);
        awaitTask(std::move(pinTask));

        auto *requests = new QWidget;
        auto *column = new QVBoxLayout(requests);
        column->setContentsMargins(24, 20, 24, 20);
        auto *panel = new SalarySettingsPanel(s.services, 9);
        column->addWidget(panel);
        // The list is given the address of this local, so the controller must outlive its use
        // there. The root is replaced further down within the same turn of the loop, before the
        // controller goes out of scope.
        DataListController controller;
        column->addWidget(new SalaryChangesList(s.services, &controller), 1);
        showRoot(requests);
        // startEdit() needs the settings to edit, and they come from a request, hence the wait
        // before it.
        ASSERT_TRUE(waitUntil([&] { return panel->settings().has_value(); }));
        panel->startEdit();
        orv::test::waitForAnimations();
        settle();
        savePayrollSnap(&window, QStringLiteral("salary-requests") + suffix);

        // The row is filled by hand with just the salary id, the month and the name, so the bonus
        // screen can be opened without loading a payroll list first.
        PayrollRow row;
        row.salaryId = 41;
        row.year = 2026;
        row.month = 2;
        row.employee.name = QStringLiteral("Aziz Karimov");
        auto *bonus = new SalaryBonusScreen(s.services, row);
        showRoot(bonus);
        // Saved without a bonus or a penalty entered by the test; the picture is of the form after
        // that attempt.
        bonus->save();
        settle();
        savePayrollSnap(&window, QStringLiteral("salary-bonus") + suffix);
        stack->setRoot(new QWidget);
        settle();
    }
}

} // namespace payroll_snapshots_test
