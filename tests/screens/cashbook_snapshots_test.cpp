// Writes pictures of the cash book to the folder named by ORV_SNAP_DIR, for a person to look at: the
// journal, the cash view, an entry's detail page and the expense dialog, in Uzbek, Russian and English.
// Without the variable the test does nothing.
#include "api/models/expenses.h"
#include "cashbook_fixture.h"
#include "lang_guard.h"
#include "screens/cashier/cashier_transfers_screen.h"
#include "screens/expenses/expense_dialog.h"
#include "screens/expenses/expenses_screen.h"
#include "screens/money/cash_view.h"
#include "screens/money/entry_detail.h"
#include "screens/money/journal.h"
#include "theme/orv_theme.h"

#include <QDir>

namespace cashbook_snapshots_test {

using namespace orv;
using namespace orv::test;

// Empty when the variable is unset, which is what SetUp skips on.
QString cashbookSnapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

void saveSnap(QWidget *w, const QString &name)
{
    // Pending layout and paint events are handled first, or the picture could show the widget's
    // earlier state. `name` comes without an extension; the added one selects the PNG format.
    QCoreApplication::processEvents();
    w->grab().save(QDir(cashbookSnapDir()).filePath(name + QStringLiteral(".png")));
}

// One page of the journal with rows that differ in look: a customer's payment, a bank expense, a
// reversed salary, a payment from another source and a negative reversal. The totals are fixed
// text and must be changed by hand with the rows.
Json journalAnswer()
{
    Json body = Json::object();
    body["data"] = listOf(
        {moneyJson(101, "customer_in", "in", "12500000.00",
                   Json::parse(R"({"counterparty": {"type": "customer", "id": 3, "name": "Qurilish Savdo MChJ"},
                                   "category": {"id": 1, "name": "Mijoz toʻlovi"}})")),
         moneyJson(102, "expense_out", "out", "4500000.00",
                   Json::parse(R"({"category": {"id": 4, "name": "Ijara"}, "comment": "Mart ijarasi",
                                   "method": "bank", "account": {"type": "bank", "id": 2, "name": "Kapitalbank"}})")),
         moneyJson(103, "salary_out", "out", "2750000.50",
                   Json::parse(R"({"counterparty": {"type": "employee", "id": 8, "name": "Dilnoza Abdurahmonova"},
                                   "status": "reversed"})")),
         moneyJson(104, "other_in", "in", "350000.00", Json::parse(R"({"source": "click", "method": "click"})")),
         moneyJson(105, "customer_in", "in", "-12500000.00", Json::parse(R"({"status": "reversal"})"))});
    // The page's `in` is 12500000.00 + 350000.00 = 12850000.00, without the negative row 105, and
    // its `out` is 4500000.00 + 2750000.50 = 7250000.50. `totals` holds larger sums, so the two
    // can be told apart in the picture.
    body["meta"] = Json::parse(R"({"page": 1, "per_page": 25, "total": 5,
        "page_totals": {"in": "12850000.00", "out": "7250000.50"},
        "totals": {"in": "48850000.00", "out": "17250000.50", "count": 42}})");
    return body;
}

// Adds the routes that the photographed screens load from. They are registered after the base
// SetUp and before the test opens a screen.
class CashbookSnapshots : public CashbookTest
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp here, before a folder is made, a theme applied or a session
        // unlocked, and the test body does not run.
        if (cashbookSnapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        // Creates missing parent folders too, and does no harm when the folder exists.
        QDir().mkpath(cashbookSnapDir());
        OrvTheme::light().apply(*qApp);
        CashbookTest::SetUp();
        // Sends the whole body as built, because `meta` sits beside `data`. The other routes here
        // give only the content and leave the wrapping to ShellApi::data.
        s.server.on(QStringLiteral("GET /v1/accounting/money"),
                    [](const HttpRequest &) { return FakeReply::json(200, journalAnswer()); });
        s.server.on(QStringLiteral("GET /v1/accounting/categories"),
                    [](const HttpRequest &) { return ShellApi::data(Json::array()); });
        s.server.on(QStringLiteral("GET /v1/kassa/config"), [](const HttpRequest &) {
            return ShellApi::data(Json::parse(R"({"employees": [{"id": 7, "name": "Ana Karimova"}]})"));
        });
        // The id in the route must be the one the test opens. The amounts add up: 10000000.00
        // allocated to the order and 2500000.00 unallocated make the entry's 12500000.00. The
        // record also carries a change request and an audit line, so those parts of the page have
        // something to show.
        s.server.on(QStringLiteral("GET /v1/accounting/money/101"), [](const HttpRequest &) {
            return ShellApi::data(moneyJson(
                101, "customer_in", "in", "12500000.00",
                Json::parse(R"({"counterparty": {"type": "customer", "id": 3, "name": "Qurilish Savdo MChJ"},
                    "category": {"id": 1, "name": "Mijoz toʻlovi"}, "doc_number": "PKO-77", "created_by": "Ana Karimova",
                    "comment": "Buyurtma B-1042 uchun oldindan toʻlov",
                    "allocations": [{"order_id": 1042, "order_number": "B-1042", "amount": "10000000.00"}],
                    "unallocated": "2500000.00",
                    "change_request": {"action": "delete", "reason": "Ikki marta kiritilgan", "requested_by_name": "Ana Karimova"},
                    "audit": [{"at": "2025-03-14T04:30:00Z", "action": "created", "actor": "Ana Karimova", "details": "manba: kassa"}]})")));
        });
        // One transfer for each of the three states, each with the fields that belong to it, such
        // as the reason of the rejected one. Amounts come both as numbers and as text, and
        // `pending` agrees with the one pending row.
        s.server.on(QStringLiteral("GET /v1/accounting/cashier-transfers"), [](const HttpRequest &) {
            return ShellApi::data(Json::parse(R"({"items": [
                {"id": 1, "created_at": "2025-03-14T04:30:00Z", "amount": 1500000, "from_account": "Kapitalbank hisobi", "status": "pending", "comment": "Naqd pul uchun"},
                {"id": 2, "created_at": "2025-03-13T09:10:00Z", "amount": "250000.00", "from_account": "Kapitalbank hisobi", "status": "rejected", "rejected_by": "Kassir", "rejected_at": "2025-03-13T10:00:00Z", "reject_reason": "Karta bloklangan"},
                {"id": 3, "created_at": "2025-03-12T09:10:00Z", "amount": 3000000, "from_account": "Kapitalbank hisobi", "status": "accepted", "accepted_by": "Kassir", "accepted_at": "2025-03-12T09:30:00Z"}],
                "pending": 1})"));
        });
    }

    // A member of the derived class, so it is destroyed before the base's window. Screens are
    // given its address, and TearDown deletes the stack before that happens.
    ShellController shell{true};
};

const AppLang kSnapLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

// Runs the same tour once for each language: show a screen, wait for its data, save the picture.
// The language's code ends each file name, so the passes do not overwrite each other.
TEST_F(CashbookSnapshots, JournalCashViewDetailExpenseDialogAndTransfers)
{
    for (AppLang lang : kSnapLangs) {
        // Set before the screens are built, so their texts are made in this language. It lasts for
        // one pass of the loop.
        LangGuard guard(lang);
        const QString suffix = QStringLiteral("-") + code(lang);
        window.resize(1400, 860);

        auto *journal = new MoneyScreen(s.services, &shell, MoneyScreenHooks());
        showRoot(journal);
        // The page and the staff are waited for separately, since either may arrive first; a
        // picture taken after only one of them could show a half-filled screen.
        ASSERT_TRUE(waitUntil([&] { return journal->list()->page() && !journal->staff().empty(); }));
        settle();
        saveSnap(&window, QStringLiteral("cashbook-journal") + suffix);

        auto *cash = buildCashView(s.services, &shell);
        showRoot(cash);
        ASSERT_TRUE(waitUntil([&] { return cash->list()->page() && !cash->accounts().empty(); }));
        settle();
        saveSnap(&window, QStringLiteral("cashbook-cash-view") + suffix);

        auto *detail = new MoneyDetailScreen(s.services, 101);
        showRoot(detail);
        ASSERT_TRUE(waitUntil([&] { return detail->record() != nullptr; }));
        settle();
        saveSnap(&window, QStringLiteral("cashbook-detail") + suffix);
        // Opened only after the plain page is saved, because it changes what the same window
        // shows.
        detail->openRequest(QStringLiteral("edit"));
        settle();
        saveSnap(&window, QStringLiteral("cashbook-detail-request") + suffix);

        auto *transfers = new CashierTransfersScreen(s.services);
        showRoot(transfers);
        ASSERT_TRUE(waitUntil([&] { return !transfers->isLoading(); }));
        settle();
        saveSnap(&window, QStringLiteral("cashbook-cashier-transfers") + suffix);

        std::vector<Category> categories{Category::fromJson(Json::parse(R"({"id": 4, "name": "Ijara"})"))};
        // Returns a task while the dialog is still open, so the dialog has to be looked up.
        // `categories` lives until the task has been awaited below.
        auto task = showExpenseDialog(stack, s.services, categories);
        auto *dialog = waitDialog<ExpenseDialog>();
        ASSERT_TRUE(dialog);
        // Saves with nothing filled in, so that the picture shows how the dialog answers an empty
        // form.
        dialog->save();
        settle();
        saveSnap(dialog, QStringLiteral("cashbook-expense-dialog") + suffix);
        // The task ends only once the dialog is closed; awaiting it first would wait for a dialog
        // that nobody closes.
        dialog->done(QDialog::Rejected);
        awaitTask(std::move(task));
        // Takes the last screen off the stack while this pass's language still holds, so the next
        // pass begins with an empty page.
        stack->setRoot(new QWidget);
        settle();
    }
}

} // namespace cashbook_snapshots_test
