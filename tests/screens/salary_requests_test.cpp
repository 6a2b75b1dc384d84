// The salary settings panel, the bonus page and the salary changes list on a scripted server.
#include "api/models/accountant.h"
#include "cashbook_fixture.h"
#include "lang_guard.h"
#include "money/format.h"
#include "screens/payroll/payroll_rules.h"
#include "screens/payroll/salary_changes.h"
#include "screens/payroll/salary_settings.h"
#include "widgets/fields/money_field.h"
#include "widgets/info_banner.h"
#include "widgets/list/data_list_page.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <functional>
#include <vector>

namespace salary_requests_test {

using namespace orv;
using namespace orv::test;

// Holds the scripted server's state in members. The handlers read them when a request arrives, so
// a test can change an answer between two requests, and a successful POST changes what later GETs
// return.
class SalaryRequestsTest : public CashbookTest
{
protected:
    void SetUp() override
    {
        CashbookTest::SetUp();
        // The stored salary has a fraction on purpose: the form is expected to show 4000000.4 as 4
        // 000 000.
        settings = Json::parse(R"({"salary_type":"monthly","base_salary":4000000.4,
            "pending":{"new":{"salary_type":"monthly","base_salary":4500000},"created_at":"2025-03-10"}})");
        changes = Json::parse(R"([
            {"id":1,"kind":"settings","employee_id":9,"employee":"Aziz Karimov","position":"Usta",
             "old":{"salary_type":"monthly","base_salary":4000000},"new":{"salary_type":"monthly","base_salary":4500000},
             "status":"pending","requested_by":"Ana","created_at":"2025-03-10"}])");
        s.server.on(QStringLiteral("GET /v1/accounting/payroll/employees/9/settings"),
                    [this](const HttpRequest &) { return ShellApi::data(settings); });
        // Without a status in the query every change is returned; with status=pending only the
        // rows whose status is exactly that.
        s.server.on(QStringLiteral("GET /v1/accounting/salary-changes"), [this](const HttpRequest &r) {
            const QString status = queryOf(r)[QStringLiteral("status")];
            Json rows = Json::array();
            for (const Json &c : changes)
                if (status.isEmpty() || c["status"] == status.toStdString())
                    rows.push_back(c);
            return ShellApi::data(rows);
        });
        s.server.on(QStringLiteral("POST /v1/accounting/payroll/employees/9/settings"), [this](const HttpRequest &r) {
            // The key and both forms of the body are recorded before the failure branch, so a
            // request that gets a 503 is counted too and its key can be compared with the
            // resend's.
            keys.push_back(FakeTransport::header(r, "Idempotency-Key"));
            bodies.push_back(FakeTransport::jsonBody(r));
            rawBodies.push_back(r.body);
            // A failed answer leaves settings and changes untouched; with lose at 1 the first POST
            // gets a 503 and the second is filed.
            if (lose > 0) {
                --lose;
                return FakeReply::json(503, errorBody("UNAVAILABLE"));
            }
            // The new request supersedes the older pending one.
            changes[0]["status"] = "superseded";
            Json next = Json::parse(R"({"id":2,"kind":"settings","employee_id":9,"employee":"Aziz Karimov",
                "old":{"salary_type":"monthly","base_salary":4000000},"status":"pending","requested_by":"Ana"})");
            // The filed change echoes the request body, so the list and the pending label show
            // what the panel really sent.
            next["new"] = FakeTransport::jsonBody(r);
            changes.push_back(next);
            settings["pending"]["new"] = FakeTransport::jsonBody(r);
            // Dropping the date lets the test check that the pending text leaves out its
            // since-part.
            settings["pending"].erase("created_at");
            return ShellApi::data(Json::parse(R"({"id":2})"));
        });
    }

    Json settings;
    Json changes;
    std::vector<QString> keys;
    std::vector<Json> bodies;
    // The unparsed bytes are kept because the tests compare the exact digits and member order on
    // the wire, which parsing into Json could change.
    std::vector<QByteArray> rawBodies;
    // How many of the next settings POSTs are answered with a 503.
    int lose = 0;
    LangGuard lang{AppLang::En};
};

// Follows one panel through a refused value, a lost answer, the resend and a second request, with
// the changes list beside it on the same scripted server.
TEST_F(SalaryRequestsTest, ANewRequestSupersedesTheOlderOneAndResendsUnderItsKey)
{
    auto *root = new QWidget;
    auto *column = new QVBoxLayout(root);
    auto *panel = new SalarySettingsPanel(s.services, 9);
    column->addWidget(panel);
    DataListController changesController;
    auto *list = new SalaryChangesList(s.services, &changesController);
    column->addWidget(list, 1);
    showRoot(root);
    ASSERT_TRUE(waitUntil([&] { return panel->settings().has_value(); }));
    settle();
    EXPECT_NE(root->findChild<StatusPill *>(QStringLiteral("salary-settings-pending")), nullptr);

    panel->startEdit();
    EXPECT_EQ(panel->chosenType(), SalaryType::Monthly);
    EXPECT_EQ(panel->fieldText(), Fmt::amount(Money::som(4000000))) << "the stored salary, in whole soʻm";
    panel->chooseType(SalaryType::Percent);
    EXPECT_TRUE(panel->fieldText().isEmpty()) << "no stored percent";
    // A percent above 100 is refused with an error text; the comma is the decimal sign, so this is
    // 100.5.
    panel->setFieldText(QStringLiteral("100,5"));
    panel->save();
    EXPECT_EQ(panel->errorText(), orv::tr("acc.sal.err.percent"));
    panel->setFieldText(QStringLiteral("12,5"));
    lose = 1;
    panel->save();
    // Both conditions are needed: a recorded key only shows that the request arrived, and an idle
    // panel alone could be one that has not sent yet.
    ASSERT_TRUE(waitUntil([&] { return !panel->isBusy() && !keys.empty(); }));
    EXPECT_FALSE(panel->errorText().isEmpty()) << "the lost answer is shown";
    EXPECT_FALSE(panel->wasSent());
    // The same request again: it goes under the same key, so the server files it once.
    panel->save();
    ASSERT_TRUE(waitUntil([&] { return panel->wasSent(); }));
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[0], keys[1]) << "a resend after a lost answer carries the same key";
    EXPECT_FALSE(keys[0].isEmpty());
    EXPECT_EQ(rawBodies.back().toStdString(), R"({"salary_type":"percent","salary_percent":12.5})");
    // The label already exists with the older 4 500 000 request, so the wait is for its new text
    // and not merely for its presence.
    ASSERT_TRUE(waitUntil([&] {
        auto *l = root->findChild<QLabel *>(QStringLiteral("salary-settings-pending-values"));
        return l && l->text().contains(QStringLiteral("12,50"));
    }));
    auto *pending = root->findChild<QLabel *>(QStringLiteral("salary-settings-pending-values"));
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->text().contains(QStringLiteral("12,50 %"))) << pending->text().toStdString();
    EXPECT_FALSE(pending->text().contains(QStringLiteral(" · "))) << "no creation date, no since-part";

    // All statuses: the older request shows as superseded ("other"), the new one as pending.
    changesController.setFilter(QStringLiteral("status"), std::nullopt);
    // Waits for the label of change 1 to turn, since the pill may first be absent or still show
    // the earlier status.
    ASSERT_TRUE(waitUntil([&] {
        auto *p = list->findChild<StatusPill *>(QStringLiteral("change-status-1"));
        return p && p->label() == orv::tr("acc.ch.status.other");
    }));
    auto *fresh = list->findChild<StatusPill *>(QStringLiteral("change-status-2"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->label(), orv::tr("acc.ch.status.pending"));

    // An amount with tiyin goes as a JSON number with the exact digits of the amount typed.
    const std::size_t sent = bodies.size();
    panel->startEdit();
    panel->chooseType(SalaryType::Monthly);
    panel->setFieldText(QStringLiteral("4 500 000,55"));
    panel->save();
    // Earlier requests are already in bodies, so the wait compares with the count taken before
    // this save; checking for a non-empty vector would pass at once.
    ASSERT_TRUE(waitUntil([&] { return bodies.size() > sent && !panel->isBusy(); }));
    // The typed "4 500 000,55" loses its spaces and its comma becomes a point, giving 4500000.55
    // without quotes.
    EXPECT_EQ(rawBodies.back().toStdString(), R"({"salary_type":"monthly","base_salary":4500000.55})");
}

TEST_F(SalaryRequestsTest, TheBonusPageSendsOnlyTheAmountsGiven)
{
    std::vector<Json> sent;
    std::vector<QString> bonusKeys;
    s.server.on(QStringLiteral("POST /v1/accounting/payroll/41/bonus"), [&](const HttpRequest &r) {
        sent.push_back(FakeTransport::jsonBody(r));
        bonusKeys.push_back(FakeTransport::header(r, "Idempotency-Key"));
        return ShellApi::data(Json::parse(R"({"id":5})"));
    });
    PayrollRow row;
    // The id forms part of the request path, so it must match the 41 in the scripted route.
    row.salaryId = 41;
    row.year = 2025;
    row.month = 3;
    row.employee.name = QStringLiteral("Aziz Karimov");
    auto *root = new QWidget;
    showRoot(root);
    auto *page = new SalaryBonusScreen(s.services, row);
    PageResult result;
    // Empty until the page reports a result, which keeps "not closed yet" apart from "closed with
    // false".
    std::optional<QVariant> closed;
    // Connected before the page is pushed, so the result cannot be missed.
    QObject::connect(&result, &PageResult::done, &result, [&](QVariant v) { closed = v; });
    stack->push(page, QStringLiteral("bonus"), &result);
    settle();
    page->save();
    EXPECT_EQ(page->errorText(), orv::tr("acc.bonus.err")) << "both fields empty";
    EXPECT_TRUE(sent.empty());
    // Typed "0" counts as filled in and goes out as the string "0.00"; the penalty field stays
    // empty and its key is left out of the body.
    page->bonusField()->setText(QStringLiteral("0"));
    page->save();
    ASSERT_TRUE(waitUntil([&] { return closed.has_value(); }));
    EXPECT_TRUE(closed->toBool());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dump(), R"({"bonus":"0.00"})") << "a zero bonus is an amount; no penalty key";
    EXPECT_FALSE(bonusKeys[0].isEmpty());
}

// A request whose answer was lost stays held past its form: the same request from a form opened later
// goes under the first key, so the server files it once (a second filing approved pays twice).
TEST_F(SalaryRequestsTest, ARequestWhoseAnswerWasLostGoesUnderItsKeyFromTheNextForm)
{
    std::vector<QString> bonusKeys;
    // The bonus route has its own failure counter, as the fixture's lose acts only on the settings
    // route.
    int loseBonus = 1;
    s.server.on(QStringLiteral("POST /v1/accounting/payroll/41/bonus"), [&](const HttpRequest &r) {
        bonusKeys.push_back(FakeTransport::header(r, "Idempotency-Key"));
        if (loseBonus > 0) {
            --loseBonus;
            return FakeReply::json(503, errorBody("UNAVAILABLE"));
        }
        return ShellApi::data(Json::parse(R"({"id":5})"));
    });
    PayrollRow row;
    row.salaryId = 41;
    row.year = 2025;
    row.month = 3;
    row.employee.name = QStringLiteral("Aziz Karimov");

    struct Case
    {
        const char *name;
        // A reference, because the handlers append to the vector while the case runs; a copy made
        // here would stay empty.
        const std::vector<QString> &keys;
        // Opens the form in `root`, fills in the same request and sends it.
        std::function<QWidget *(QWidget *root)> sendFrom;
    };
    const std::vector<Case> cases{
        {"salary settings", keys,
         [&](QWidget *root) -> QWidget * {
             auto *panel = new SalarySettingsPanel(s.services, 9, root);
             root->layout()->addWidget(panel);
             panel->show();
             // Editing starts from the loaded settings. If they do not arrive, the form is
             // returned unsent and the caller's wait on the keys fails the test.
             if (!waitUntil([&] { return panel->settings().has_value(); }))
                 return panel;
             panel->startEdit();
             panel->chooseType(SalaryType::Monthly);
             panel->setFieldText(QStringLiteral("5 000 000"));
             panel->save();
             return panel;
         }},
        {"bonus", bonusKeys,
         [&](QWidget *root) -> QWidget * {
             auto *page = new SalaryBonusScreen(s.services, row, root);
             root->layout()->addWidget(page);
             page->show();
             page->bonusField()->setText(QStringLiteral("300 000"));
             page->save();
             return page;
         }},
    };
    auto *root = new QWidget;
    // The layout must exist before any case runs, since sendFrom adds its form through
    // root->layout().
    new QVBoxLayout(root);
    showRoot(root);
    // Accepts either kind of form; a widget that is neither counts as not idle, so the wait would
    // time out.
    const auto idle = [](QWidget *form) {
        if (auto *panel = qobject_cast<SalarySettingsPanel *>(form))
            return !panel->isBusy();
        auto *page = qobject_cast<SalaryBonusScreen *>(form);
        return page && !page->isBusy();
    };
    // Each route loses exactly its first answer: the first form's request gets a 503 and the
    // second form's request succeeds.
    lose = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *first = c.sendFrom(root);
        ASSERT_TRUE(waitUntil([&] { return !c.keys.empty() && idle(first); }));
        // The form is destroyed only after its failed answer was handled, so whatever carries the
        // key to the next form has to live outside the form.
        delete first;
        settle();
        QWidget *next = c.sendFrom(root);
        // The keys are not cleared between the two forms: index 0 belongs to the lost request and
        // index 1 to the one from the new form.
        ASSERT_TRUE(waitUntil([&] { return c.keys.size() >= 2 && idle(next); }));
        EXPECT_EQ(c.keys[1].toStdString(), c.keys[0].toStdString()) << "the next form's request goes under the key of the lost one";
        delete next;
        settle();
    }
}

} // namespace salary_requests_test
