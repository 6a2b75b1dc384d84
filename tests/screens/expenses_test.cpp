/*
 * Drives the expenses screen, the new-expense dialog and the pay dialog against a fake server and
 * checks what the user sees next to what is sent. The fixture answers the list and category
 * requests and records each list query; the dialog tests instead hook money writes, collecting
 * keys and request bodies. A hook that throws stands for a failed write, and the key of the
 * following send shows whether the dialog took it for a retry or a new write. Dialogs run as
 * tasks: a test opens one, waits for its widget, operates it, then awaits the task, which yields
 * true after a successful write and false after a cancel.
 */
#include "api/api_error.h"
#include "api/models/capabilities.h"
#include "api/models/money_drafts.h"
#include "cashbook_fixture.h"
#include "fake_clock.h"
#include "l10n/l10n.h"
#include "money/firm_clock.h"
#include "money/firm_day_watch.h"
#include "money/money_input.h"
#include "screens/expenses/expense_dialog.h"
#include "screens/expenses/expenses_screen.h"
#include "screens/expenses/pay_dialog.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/money_line_edit.h"
#include "widgets/stat_tile.h"

#include <QPlainTextEdit>
#include <QScopeGuard>

namespace expenses_test {

using namespace orv;
using namespace orv::test;

// Builds one list row. Only the id, the remaining sum, the payable flag and the status vary, so
// differences between rows on screen come from these four.
Json expenseJson(qint64 id, const char *remaining, bool payable, const char *status = "approved")
{
    Json j = Json::object();
    j["id"] = id;
    j["category"] = Json::parse(R"({"id": 4, "name": "Ijara"})");
    j["amount"] = "2000000.00";
    j["paid"] = "0.00";
    j["remaining"] = remaining;
    // Derived from the exact text "0.00": "500000.00" gives "unpaid", while another spelling of
    // zero such as "0" would also give "unpaid".
    j["payment_status"] = std::string(remaining) == "0.00" ? "paid" : "unpaid";
    j["date"] = "2025-03-01";
    j["due_date"] = "2025-03-10";
    j["description"] = "Mart ijarasi";
    j["status"] = status;
    j["payable"] = payable;
    return j;
}

// Shared setup for the screen and dialog tests; the dialog tests use the services without opening
// the screen.
class ExpensesTest : public CashbookTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first, since the routes below are added on top of it.
        CashbookTest::SetUp();
        s.server.on(QStringLiteral("GET /v1/accounting/expenses"), [this](const HttpRequest &r) {
            // Recorded before the reply is built, so a query is already in the list when the
            // screen receives its rows.
            queries.push_back(queryOf(r));
            Json body = Json::object();
            // One row for each case: payable with money owing, a draft that owes but can't be
            // paid, and a settled one.
            body["data"] = listOf({expenseJson(1, "2000000.00", true), expenseJson(2, "500000.00", false, "draft"),
                                   expenseJson(3, "0.00", false)});
            // The totals agree with the rows: three amounts of 2000000.00 make 6000000.00, the
            // remaining sums 2000000.00 and 500000.00 make 2500000.00, and the difference of
            // 3500000.00 is paid.
            body["meta"] = Json::parse(
                R"({"page": 1, "per_page": 25, "total": 3, "totals": {"amount": "6000000.00", "paid": "3500000.00", "remaining": "2500000.00"}})");
            return FakeReply::json(200, body);
        });
        s.server.on(QStringLiteral("GET /v1/accounting/categories"), [](const HttpRequest &) {
            return ShellApi::data(Json::parse(R"([{"id": 4, "name": "Ijara", "direction": "out"}])"));
        });
    }

    ExpensesScreen *open()
    {
        auto *screen = new ExpensesScreen(s.services, nullptr);
        showRoot(screen);
        // Rows and categories come from separate requests, so both must have arrived before a test
        // looks at the screen. EXPECT is used because ASSERT can't return from a function that has
        // a result.
        EXPECT_TRUE(waitUntil([&] { return screen->list()->page() != nullptr && !screen->categories().empty(); }));
        settle();
        return screen;
    }

    // Arguments for paying expense 1, with the given maximum as the largest sum accepted.
    PayDialogArgs payArgs(Money maximum)
    {
        PayDialogArgs a;
        a.op = QStringLiteral("expense.pay");
        a.recordId = 1;
        a.commandTitle = QStringLiteral("XAR-1");
        a.maximum = maximum;
        // Binds the real API call, so a submit passes through the money write hook as
        // "payExpense".
        a.submit = payOperation(s.services.api, &OrvApi::payExpense);
        a.title = QStringLiteral("XAR-1 · Ijara");
        return a;
    }

    // Filter queries of the list requests in order of arrival; the last one is the newest.
    std::vector<std::map<QString, QString>> queries;
};

TEST_F(ExpensesTest, RowsOfferPayOrTheDraftPillAndTheUnpaidTileFilters)
{
    ExpensesScreen *screen = open();
    EXPECT_TRUE(screen->findChild<Btn *>(QStringLiteral("exp-pay-1")));
    EXPECT_FALSE(screen->findChild<Btn *>(QStringLiteral("exp-pay-2")));
    EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("exp-draft-2")));
    EXPECT_FALSE(screen->findChild<Btn *>(QStringLiteral("exp-pay-3")));
    EXPECT_FALSE(screen->findChild<QWidget *>(QStringLiteral("exp-draft-3")));
    // Due 10 March, today 14 March: red only while something remains.
    EXPECT_EQ(screen->findChildren<QWidget *>(QStringLiteral("exp-due-late")).size(), 2);
    EXPECT_TRUE(buttonKeys(screen).contains(QStringLiteral("exp-new")));
    auto *unpaid = screen->findChild<StatTile *>(QStringLiteral("exp-unpaid"));
    ASSERT_TRUE(unpaid);
    QTest::mouseClick(unpaid, Qt::LeftButton);
    // Opening the screen made the first query, so the click is proved by a second one; waiting for
    // loading to end keeps the reply from arriving after the checks.
    ASSERT_TRUE(waitUntil([&] { return queries.size() >= 2 && !screen->list()->isLoading(); }));
    // Partly paid expenses still owe money, so the tile asks for both statuses.
    EXPECT_EQ(queries.back()[QStringLiteral("filter[payment_status]")], QStringLiteral("unpaid,partial"));
}

TEST_F(ExpensesTest, WithoutTheCreateFlagThereIsNoNewExpense)
{
    Feature f;
    f.enabled = true;
    f.flags.insert(QStringLiteral("can_create"), false);
    caps.features.insert(QStringLiteral("expenses"), f);
    Feature money;
    money.enabled = true;
    money.flags.insert(QStringLiteral("can_create"), false);
    caps.features.insert(QStringLiteral("money"), money);
    // The capabilities are replaced before the screen opens, so it is built without the create
    // right.
    s.refreshCaps(caps);
    ExpensesScreen *screen = open();
    const QStringList keys = buttonKeys(screen);
    EXPECT_FALSE(keys.contains(QStringLiteral("exp-new")));
    EXPECT_FALSE(keys.contains(QStringLiteral("exp-out-form")));
    // Row 1 is still payable according to the server; the missing right alone removes its button.
    EXPECT_FALSE(screen->findChild<Btn *>(QStringLiteral("exp-pay-1")));
}

// Each save reports only the first missing item, in the order category, amount, description.
// Nothing reaches the hook until all three are filled in.
TEST_F(ExpensesTest, TheExpenseDialogChecksInOrderAndRetriesWithItsKey)
{
    QStringList keys;
    int refusals = 1;
    s.server.api.onMoneyWrite = [&](const QString &op, const QString &key, const Json &) {
        if (op != QLatin1String("createExpense"))
            return;
        keys << key;
        // A failed server: the expense may have been recorded, so it goes again under its key.
        if (refusals-- > 0)
            throw ApiError(QStringLiteral("UNAVAILABLE"), QStringLiteral("Rad"), 503);
    };
    showRoot(new QWidget);
    std::vector<Category> categories{Category::fromJson(Json::parse(R"({"id": 4, "name": "Ijara"})"))};
    auto task = showExpenseDialog(stack, s.services, categories);
    auto *d = waitDialog<ExpenseDialog>();
    ASSERT_TRUE(d);
    // The proposed due date is five days after today: 14 March gives 19 March.
    EXPECT_EQ(d->dueField()->value(), QDate(2025, 3, 19));
    d->save();
    EXPECT_EQ(d->errorText(), orv::tr("form.category.required"));
    d->chooseCategory(4);
    d->save();
    EXPECT_EQ(d->errorText(), orv::tr("form.amount.positive"));
    d->amountField()->setText(QStringLiteral("100"));
    d->save();
    EXPECT_EQ(d->errorText(), orv::tr("a.exp.descRequired"));
    d->descriptionField()->setPlainText(QStringLiteral("Elektr"));
    d->save();
    // The key is recorded before the failure gets back to the dialog, so the test also waits for
    // the dialog to stop being busy before reading its error.
    ASSERT_TRUE(waitUntil([&] { return keys.size() == 1 && !d->isBusy(); }));
    // A server fault leaves it unknown whether the expense was booked: the one text of that end says so.
    EXPECT_EQ(d->errorText(), ApiError(QStringLiteral("UNAVAILABLE"), QStringLiteral("Rad"), 503).userMessage() +
                                  QLatin1Char('\n') + orv::tr("c.write.unknown"));
    // The repeat goes out under the same key, so its content must not change in between.
    EXPECT_FALSE(d->amountField()->isEnabled()) << "what was sent stays as it was";
    d->save();
    EXPECT_EQ(awaitTask(std::move(task)), true);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0], keys[1]);
}

// A new expense left open over the firm's midnight: the date and due date it proposed move to the new
// day, and the amount and description typed stay; a date the user chose is kept.
TEST_F(ExpensesTest, TheExpenseDialogLeftOpenOverTheFirmsMidnightMovesItsProposedDates)
{
    using namespace std::chrono_literals;
    std::vector<Json> sent;
    s.server.api.onMoneyWrite = [&](const QString &op, const QString &, const Json &request) {
        if (op == QLatin1String("createExpense"))
            sent.push_back(request);
    };
    FakeClock clock(firmMoment(QDate(2025, 3, 14), QTime(23, 58)));
    // The poll interval is shared by the whole process. It is shortened so that the watch notices
    // the new day within the wait, and the guard restores it even when an ASSERT leaves the test
    // early.
    FirmDayWatch::setPollInterval(2ms);
    auto restore = qScopeGuard([] { FirmDayWatch::setPollInterval(60s); });
    // Today now follows the firm's day instead of staying fixed, so it moves along with the fake
    // clock.
    env.today = [] { return firmToday(); };
    showRoot(new QWidget);
    std::vector<Category> categories{Category::fromJson(Json::parse(R"({"id": 4, "name": "Ijara"})"))};
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "a due date chosen" : "as proposed");
        clock.set(firmMoment(QDate(2025, 3, 14), QTime(23, 58)));
        // The first pass leaves the clock on 15 March. After winding it back, the watch is told at
        // once, so the second dialog opens on the 14th and sees its own midnight.
        FirmDayWatch::instance().check();
        auto task = showExpenseDialog(stack, s.services, categories);
        auto *d = waitDialog<ExpenseDialog>();
        ASSERT_TRUE(d);
        ASSERT_EQ(d->dateField()->value(), QDate(2025, 3, 14));
        d->chooseCategory(4);
        d->amountField()->setText(QStringLiteral("100"));
        d->descriptionField()->setPlainText(QStringLiteral("Elektr"));
        if (chosen) {
            DatePopup *picker = d->dueField()->openPicker();
            ASSERT_NE(picker, nullptr);
            picker->pick(QDate(2025, 4, 1));
            settle();
        }

        clock.set(firmMoment(QDate(2025, 3, 15), QTime(0, 1)));
        EXPECT_TRUE(waitUntil([&] { return d->dateField()->value() == QDate(2025, 3, 15); }))
            << "the date stayed on the old day";
        // An untouched due date keeps its five days, 15 March giving 20 March, while a picked 1
        // April stays. The expense date moves in both passes, as choosing one field doesn't hold
        // the other.
        EXPECT_EQ(d->dueField()->value(), chosen ? QDate(2025, 4, 1) : QDate(2025, 3, 20));
        // The list of requests spans both passes, so the count is compared with its size before
        // this save.
        const std::size_t before = sent.size();
        d->save();
        EXPECT_EQ(awaitTask(std::move(task)), true);
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back()["date"], "2025-03-15");
        EXPECT_EQ(sent.back()["amount"], "100.00");
        EXPECT_EQ(sent.back()["due_date"], chosen ? "2025-04-01" : "2025-03-20");
        EXPECT_EQ(sent.back()["description"], "Elektr");
    }
}

// The maximum of 150050 minor units is 1500.50, so 1500.51 is the smallest sum that must be
// refused. The test then follows the date through account changes and a refused payment through to
// its second send.
TEST_F(ExpensesTest, ThePayDialogRefusesOneTiyinAboveTheMaximum)
{
    int pays = 0;
    QStringList keys;
    std::vector<Json> requests;
    s.server.api.onMoneyWrite = [&](const QString &op, const QString &key, const Json &request) {
        if (op != QLatin1String("payExpense"))
            return;
        ++pays;
        keys << key;
        requests.push_back(request);
        // Only the first payment is refused; its request and key are already stored, so index 1
        // below is the accepted one.
        if (pays == 1)
            throw ApiError(QStringLiteral("VALIDATION_ERROR"), QString(), 422);
    };
    showRoot(new QWidget);
    const Money maximum = Money::fromMinor(150050);
    auto task = showPayDialog(stack, s.services, payArgs(maximum));
    auto *d = waitDialog<PayDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->amountField()->text(), MoneyInputFormatter::textOf(maximum));
    // The cashbox with an open shift is chosen: cash, today, the date locked.
    ASSERT_TRUE(d->account());
    EXPECT_EQ(d->account()->type, AccountType::Cashbox);
    EXPECT_FALSE(d->dateField()->isFieldEnabled());

    d->amountField()->setText(QStringLiteral("1 500,51"));
    // Setting text from code doesn't raise Qt's textEdited signal, so it is emitted by hand to act
    // as typing and update the line under the amount.
    Q_EMIT d->amountField()->edit()->textEdited(d->amountField()->text());
    settle();
    EXPECT_EQ(d->amountLine(), orv::tr("pay.exceeds"));
    d->submit();
    EXPECT_EQ(d->errorText(), orv::tr("pay.exceeds"));
    // Gives a wrongly sent payment time to reach the hook before the count is checked.
    settle();
    EXPECT_EQ(pays, 0);

    d->fillMaximum();
    EXPECT_EQ(d->amountField()->text(), MoneyInputFormatter::textOf(maximum));
    EXPECT_TRUE(d->amountLine().isEmpty());

    // A bank account brings the method and the chosen date; the cashbox fixes them again.
    d->chooseAccount(*AccountRef::parseKey(QStringLiteral("bank:2")));
    d->chooseDate(QDate(2025, 3, 11));
    EXPECT_TRUE(d->dateField()->isFieldEnabled());
    EXPECT_EQ(d->dateField()->value(), QDate(2025, 3, 11));
    d->chooseAccount(*AccountRef::parseKey(QStringLiteral("cashbox:1")));
    EXPECT_EQ(d->dateField()->value(), QDate(2025, 3, 14));
    d->chooseAccount(*AccountRef::parseKey(QStringLiteral("bank:2")));
    // The date chosen for the bank survives the detour: the cashbox showed today, 14 March, and
    // going back brings 11 March again.
    EXPECT_EQ(d->dateField()->value(), QDate(2025, 3, 11));

    d->submit();
    // A second submit must wait until the first has been answered and the dialog is free again.
    ASSERT_TRUE(waitUntil([&] { return pays == 1 && !d->isBusy(); }));
    // The refusal carries an empty message, yet the dialog must still show some text.
    EXPECT_FALSE(d->errorText().isEmpty());
    d->submit();
    EXPECT_EQ(awaitTask(std::move(task)), true);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_NE(keys[0], keys[1]) << "a refusal is a definite answer: the next send is a new write";
    EXPECT_EQ(requests[1]["pay"]["amount"], "1500.50");
    EXPECT_EQ(requests[1]["pay"]["account"], "bank:2");
    EXPECT_EQ(requests[1]["pay"]["date"], "2025-03-11");
    // The method was never set by the test; it follows from the bank account.
    EXPECT_EQ(requests[1]["pay"]["method"], "bank");
}

TEST_F(ExpensesTest, OwnCashboxPaymentsOfferOnlyCashboxes)
{
    showRoot(new QWidget);
    PayDialogArgs args = payArgs(Money::som(100));
    // Limits the picker to cashboxes, although the fixture also has the bank account used in the
    // previous test.
    args.cashOnly = true;
    auto task = showPayDialog(stack, s.services, std::move(args));
    auto *d = waitDialog<PayDialog>();
    ASSERT_TRUE(d);
    for (AccountCard *card : d->picker()->cards())
        EXPECT_EQ(card->account().ref.type, AccountType::Cashbox);
    d->cancel();
    // Cancelling ends the task with false, which tells the caller that nothing was paid.
    EXPECT_EQ(awaitTask(std::move(task)), false);
}

} // namespace expenses_test
