// The money entry form: its checks, the spreading of a customer payment over open orders, the single
// post, the answers it must tell apart (refusal, approval), drafts local and on the server, and
// the answers that arrive for a selection the user already left.
#include "write_keys.h"
#include "api/models/money_record.h"
#include "api/write_key_wire.h"
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "fake_clock.h"
#include "money/firm_clock.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "money_fixture.h"
#include "widgets/fields/select_field.h"
#include "screens/money/amount_input.h"
#include "screens/money/money_form.h"
#include "session/app_prefs.h"
#include "shell/phone_confirm_screen.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/fields/date_field.h"
#include "widgets/info_banner.h"
#include "widgets/kit_env.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace money_form_test {

using namespace orv;
using namespace orv::test;
using namespace orv::test::money_screen_fixture;
using namespace std::chrono_literals;

// Fills in the type, id and name, and leaves the other fields at their defaults.
Counterparty customer(qint64 id, const char *name)
{
    Counterparty c;
    c.type = CounterpartyType::Customer;
    c.id = id;
    c.name = QString::fromUtf8(name);
    return c;
}

Counterparty supplier(qint64 id, const char *name)
{
    Counterparty c;
    c.type = CounterpartyType::Supplier;
    c.id = id;
    c.name = QString::fromUtf8(name);
    return c;
}

// Opens a form and writes its answer where the fixture can see it. The result is stored before
// `done` is set, so a test that has seen `closed` may read `result`. The preset is taken by value
// because the coroutine outlives the call, and both pointers must stay valid until it ends.
QCoro::Task<> openInto(std::optional<bool> *out, bool *done, QWidget *context, Services *services, Direction d,
                       MoneyFormPreset preset)
{
    *out = co_await MoneyFormScreen::open(context, *services, d, std::move(preset));
    *done = true;
}

// Opens money forms over the fixture's server and follows them to their end. `opened`, `closed`
// and `result` describe the latest opening; a test that opens a second form sets `closed` back to
// false first, or it would take the first form's end for the second's.
class MoneyForm : public MoneyScreenFixture
{
protected:
    void TearDown() override
    {
        // Deleting the page stack ends a form that is still open. The opening coroutine writes
        // into this object's members, so the test then waits for it to finish before they are
        // destroyed.
        MoneyScreenFixture::TearDown();
        if (opened) {
            EXPECT_TRUE(waitFor([&] { return closed; }, 2000));
        }
    }

    // Returns when the form has loaded its accounts and categories as well as the orders of a
    // preset party, so callers can act on it at once. The result is null if no form came to the
    // top.
    MoneyFormScreen *open(Direction d = Direction::Inflow, MoneyFormPreset preset = {})
    {
        opened = true;
        spawn(openInto(&result, &closed, root, &services(), d, std::move(preset)), "test");
        EXPECT_TRUE(waitFor([&] { return form() && !form()->isLoading() && !form()->isLoadingItems(); }));
        return form();
    }
    // Null while another page, such as the phone confirmation, lies on top.
    MoneyFormScreen *form() const { return qobject_cast<MoneyFormScreen *>(stack->top()); }

    // Types into the amount field as a user does, so the field's rule applies.
    static void typeAmount(AmountInput *field, const QString &text)
    {
        // Selecting everything first makes the typed text replace the old. With an empty text no
        // key is pressed and the old text stays selected, so a caller that wants the field cleared
        // presses Backspace afterwards.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Answers the same rows whichever customer is asked for. The rows are copied into the handler,
    // so the caller's value need not live on.
    void routeOrders(Json rows, std::chrono::milliseconds delay = 0ms)
    {
        on(QStringLiteral("GET /v1/accounting/debts/orders"), [rows, delay](const HttpRequest &) {
            return FakeReply::json(200, pageOf(rows)).after(delay);
        });
    }

    // Empty until the form closes. After that it is true when the entry was posted or sent for
    // approval, and false when the form was left, saved as a draft or refused on the phone.
    std::optional<bool> result;
    bool closed = false;
    bool opened = false;
};

TEST_F(MoneyForm, OpensWithTheDirectionsDefaultsAndTheStoredAccount)
{
    // The preference must be stored before the form opens. Id 1 under "in" is the cashbox, which
    // explains the cash method expected below.
    services().prefs->setLastAccount(QStringLiteral("in"), 1);
    MoneyFormScreen *f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type(), OperationType::CustomerIn);
    ASSERT_TRUE(f->account());
    EXPECT_EQ(f->account()->ref.key(), QStringLiteral("cashbox:1"));
    EXPECT_EQ(f->method(), PayMethod::Cash);
    EXPECT_EQ(f->date(), Services::today());
    // The stored choice selects an account but does not narrow the list: the bank account is still
    // offered.
    EXPECT_EQ(f->shownAccounts().size(), 2u);
    EXPECT_FALSE(f->isDirty());
}

TEST_F(MoneyForm, WithoutAStoredAccountTheFirstBankAccountIsChosenWithBankMethods)
{
    MoneyFormScreen *f = open(Direction::Outflow);
    ASSERT_TRUE(f->account());
    // The cashbox comes first in the shown accounts, yet without a stored choice the bank account
    // is taken.
    EXPECT_EQ(f->account()->ref.key(), QStringLiteral("bank:2"));
    EXPECT_EQ(f->method(), PayMethod::Bank);
    EXPECT_EQ(MoneyFormScreen::methodsFor(*f->account(), false),
              (std::vector<PayMethod>{PayMethod::Bank, PayMethod::Card, PayMethod::Click}));
    // With the second argument true, the same bank account allows nothing but a bank transfer.
    EXPECT_EQ(MoneyFormScreen::methodsFor(*f->account(), true), std::vector<PayMethod>{PayMethod::Bank});
}

// Each row: the type, what is typed or chosen, and the messages expected under the fields.
struct ValidationCase
{
    const char *name;
    OperationType type;
    QString amount;
    // Empty means that the user chose no category.
    std::optional<qint64> category;
    QString comment;
    bool noAccounts;
    // The whole set of messages by field. It is compared as a map, so an error under a field not
    // named here fails the case too.
    std::map<QString, QString> expected;
};

TEST_F(MoneyForm, ValidationTextsPerField)
{
    // Set before the table is built, because the expected texts are translated while the cases are
    // being filled in.
    LangGuard lang(AppLang::En);
    // The limit in the message is taken from the reader of amounts, so the text stays right if the
    // largest amount changes.
    const QString tooLarge = tr("form.amount.tooLarge", {{QStringLiteral("max"), Fmt::som(AmountReading::maxAmount())}});
    const std::vector<ValidationCase> cases = {
        {"empty customer payment", OperationType::CustomerIn, {}, {}, {}, false,
         {{QStringLiteral("counterparty"), tr("form.counterparty.required")},
          {QStringLiteral("amount"), tr("form.amount.required")}}},
        {"zero", OperationType::OtherIn, QStringLiteral("0"), 12, {}, false,
         {{QStringLiteral("amount"), tr("form.amount.positive")}}},
        {"letters", OperationType::OtherIn, QStringLiteral("12a"), 12, {}, false,
         {{QStringLiteral("amount"), tr("form.amount.format")}}},
        {"several commas", OperationType::OtherIn, QStringLiteral("12,345,678"), 12, {}, false,
         {{QStringLiteral("amount"), tr("form.amount.format")}}},
        {"three decimals", OperationType::OtherIn, QStringLiteral("1 500,505"), 12, {}, false,
         {{QStringLiteral("amount"), tr("form.amount.tiyinFormat")}}},
        {"beyond the largest amount", OperationType::OtherIn, QStringLiteral("10000000000000"), 12, {}, false,
         {{QStringLiteral("amount"), tooLarge}}},
        {"no category", OperationType::OtherIn, QStringLiteral("100"), {}, {}, false,
         {{QStringLiteral("category"), tr("form.category.required")}}},
        {"no account", OperationType::OwnerIn, QStringLiteral("100"), {}, {}, true,
         {{QStringLiteral("account"), knownErrorText(QStringLiteral("ACCOUNT_REQUIRED"))}}},
    };
    for (const ValidationCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The form reads its accounts when it opens, so the lists have to be emptied before that.
        if (c.noAccounts) {
            cashboxes = Json::array();
            banks = Json::array();
        }
        MoneyFormScreen *f = open(Direction::Inflow);
        ASSERT_NE(f, nullptr);
        f->chooseType(c.type);
        if (c.category)
            f->chooseCategory(*c.category);
        // The category is chosen after the type, and the amount is set in one step: validate() has
        // to judge the text as it stands, without any key having been pressed.
        f->amountField()->setText(c.amount);
        EXPECT_FALSE(f->validate());
        EXPECT_EQ(f->fieldErrors(), c.expected);
        EXPECT_EQ(api().writes.size(), 0u);
        // Every case gets a form of its own. The wait makes sure that the old one has ended before
        // `closed` is used for the next.
        stack->popToRoot();
        ASSERT_TRUE(waitFor([&] { return closed; }));
        closed = false;
        // Gives the accounts back after the case that took them away, so that the order of the
        // cases does not matter.
        cashboxes = Json::array({cashboxJson(1, "Asosiy kassa", "500000.00")});
        banks = Json::array({bankJson(2, "Kapitalbank hisobi", "9000000.00")});
    }
    // The loop has set `closed` back to false after the last form ended. Without this line
    // TearDown would wait for an end that has already been seen, and fail.
    opened = false;
}

TEST_F(MoneyForm, ACategoryThatNeedsACommentRefusesABlankOne)
{
    MoneyFormScreen *f = open(Direction::Outflow);
    f->chooseType(OperationType::ExpenseOut);
    // Category 11 is the one that the fixture marks as needing a comment.
    f->chooseCategory(11);
    f->amountField()->setText(QStringLiteral("100"));
    // Three spaces are text but say nothing, so they count as no comment.
    f->commentField()->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(f->validate());
    EXPECT_EQ(f->fieldError(QStringLiteral("comment")), tr("form.comment.required"));
    f->commentField()->setPlainText(QStringLiteral("Aprel soligʻi"));
    EXPECT_TRUE(f->validate());
}

// The category list offers the form's own direction only, and a category of the other way (a stale
// choice, a restored draft) is no choice: the server would refuse the entry.
TEST_F(MoneyForm, OnlyCategoriesOfTheFormsDirectionAreOfferedOrTaken)
{
    // Of the fixture's three categories 10 and 11 are "out" and 12 is "in", so a form for money
    // going out may offer two.
    MoneyFormScreen *f = open(Direction::Outflow);
    f->chooseType(OperationType::ExpenseOut);
    auto *select = f->findChild<SelectField<qint64> *>(QStringLiteral("category-field"));
    ASSERT_NE(select, nullptr);
    std::vector<qint64> offered;
    for (const auto &option : select->options())
        offered.push_back(option.first);
    EXPECT_EQ(offered, (std::vector<qint64>{10, 11})) << "the income category 12 is not offered";
    f->amountField()->setText(QStringLiteral("100"));
    // Chosen directly, as a restored draft would do it, and not through the list. The form must
    // treat it as no category at all and give the same error as for an empty choice.
    f->chooseCategory(12);
    EXPECT_FALSE(f->validate());
    EXPECT_EQ(f->fieldError(QStringLiteral("category")), tr("form.category.required"));
    f->chooseCategory(10);
    EXPECT_TRUE(f->validate());
}

TEST_F(MoneyForm, AFieldsErrorGoesWhenThatFieldChangesAndOnlyThen)
{
    // An error speaks of the value that was there: it goes as soon as that field changes, while the
    // other fields keep theirs until they change or the next press.
    MoneyFormScreen *f = open(Direction::Outflow);
    f->chooseType(OperationType::ExpenseOut);
    f->chooseCategory(11);
    // One press gives two errors: zero is no amount to book, and category 11 has no comment yet.
    f->amountField()->setText(QStringLiteral("0"));
    EXPECT_FALSE(f->validate());
    ASSERT_TRUE(f->fieldError(QStringLiteral("amount")));
    ASSERT_TRUE(f->fieldError(QStringLiteral("comment")));

    // Typed with keys, as the error is to go when the user edits the field.
    typeAmount(f->amountField(), QStringLiteral("150"));
    EXPECT_FALSE(f->fieldError(QStringLiteral("amount")));
    EXPECT_TRUE(f->fieldError(QStringLiteral("comment"))) << "another field's error stays";

    f->commentField()->setFocus();
    QTest::keyClicks(f->commentField(), QStringLiteral("Aprel"));
    EXPECT_FALSE(f->fieldError(QStringLiteral("comment")));
    // No error is left anywhere, although validate() has not run again.
    EXPECT_TRUE(f->fieldErrors().empty());

    // A counterparty chosen after the press clears its error.
    f->chooseType(OperationType::SupplierOut);
    // A supplier payment without a supplier: the missing party is now the error to clear.
    EXPECT_FALSE(f->validate());
    ASSERT_TRUE(f->fieldError(QStringLiteral("counterparty")));
    // Inside this test the name hides the helper function supplier(), so the value is filled in by
    // hand.
    Counterparty supplier;
    supplier.id = 7;
    supplier.type = CounterpartyType::Supplier;
    supplier.name = QStringLiteral("Mega Qurilish");
    f->chooseCounterparty(supplier);
    EXPECT_FALSE(f->fieldError(QStringLiteral("counterparty")));
}

TEST_F(MoneyForm, AmountFieldKeepsTextThatIsNoAmountAndShowsItsError)
{
    LangGuard lang(AppLang::En);
    MoneyFormScreen *f = open();
    AmountInput *amount = f->amountField();
    typeAmount(amount, QStringLiteral("1500,5"));
    EXPECT_EQ(amount->text(), QStringLiteral("1\u00A0500,5"));
    // "1500,5" is 1500 and a half, that is 150050 in hundredths.
    EXPECT_EQ(f->amountValue(), Money::fromMinor(150050));
    EXPECT_FALSE(amount->hasError());
    typeAmount(amount, QStringLiteral("12,345,678"));
    EXPECT_EQ(amount->text(), QStringLiteral("12,345,678"));
    EXPECT_TRUE(amount->hasError());
    // Text that is no amount gives a value of zero, the same as an empty field. The value alone
    // cannot tell a mistake from nothing typed; hasError() can.
    EXPECT_EQ(f->amountValue(), Money());
}

TEST_F(MoneyForm, AutoAllocationFillsOrdersInTurnAndAsksAboutTheRest)
{
    // Two orders of 100 each, so the amounts typed below either fall short of the 200 owed or go
    // beyond it.
    routeOrders(Json::array({orderJson(101, "ZK-101", "100.00", "2026-11-01"),
                             orderJson(102, "ZK-102", "100.00", "2026-12-01")}));
    MoneyFormScreen *f = open(Direction::Inflow, {.customer = customer(5, "Barakat MChJ")});
    ASSERT_EQ(f->allocationRowCount(), 2);
    // The customer's filter and sort go to the server.
    const HttpRequest *orders = nullptr;
    // Keeps the last matching request, the one whose answer the form now shows.
    for (std::size_t i = 0; i < api().transport->count(); ++i) {
        if (api().transport->request(i).url.path() == QStringLiteral("/v1/accounting/debts/orders"))
            orders = &api().transport->request(i);
    }
    ASSERT_NE(orders, nullptr);
    // The brackets and the comma of the filter may travel percent-encoded, so the query is decoded
    // before it is searched.
    const QString query = orders->url.query(QUrl::FullyDecoded);
    EXPECT_TRUE(query.contains(QStringLiteral("filter[customer_id]=5"))) << query.toStdString();
    EXPECT_TRUE(query.contains(QStringLiteral("filter[payment_status]=unpaid,partial"))) << query.toStdString();

    // 150 pays the first order's 100 in full and puts the remaining 50 on the second, with nothing
    // left over.
    typeAmount(f->amountField(), QStringLiteral("150"));
    EXPECT_EQ(f->allocationPay(0), Money::som(100));
    EXPECT_EQ(f->allocationPay(1), Money::som(50));
    EXPECT_TRUE(f->unallocated().isZero());

    // 250 covers both orders and leaves 50 that belongs to none.
    typeAmount(f->amountField(), QStringLiteral("250"));
    EXPECT_EQ(f->allocationPay(0), Money::som(100));
    EXPECT_EQ(f->allocationPay(1), Money::som(100));
    EXPECT_EQ(f->unallocated(), Money::som(50));
    // The press is refused because the user has not said what should happen to the 50, and no
    // write reaches the server.
    f->postButton()->click();
    EXPECT_EQ(f->fieldError(QStringLiteral("alloc")), tr("form.alloc.mustChoose"));
    EXPECT_EQ(api().writes.size(), 0u);

    // Keeping the rest as an advance answers that question, and the same entry can now go.
    f->setKeepAdvance(true);
    f->postButton()->click();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    ASSERT_EQ(api().writes.size(), 1u);
    const Json &body = api().writes[0].request;
    // The body carries the full 250.00 while the allocations add up to 200.00; the difference is
    // the advance.
    EXPECT_EQ(body["amount"], "250.00");
    EXPECT_EQ(body["customer_id"], 5);
    EXPECT_EQ(body["allocations"], Json::parse(R"([{"order_id":101,"amount":"100.00"},{"order_id":102,"amount":"100.00"}])"));
    EXPECT_EQ(result, true);
}

TEST_F(MoneyForm, ClearingTheAmountEmptiesEveryPaymentAndOverpayingIsRefused)
{
    routeOrders(Json::array({orderJson(101, "ZK-101", "100.00", "2026-11-01"),
                             orderJson(102, "ZK-102", "100.00", "2026-12-01")}));
    MoneyFormScreen *f = open(Direction::Inflow, {.customer = customer(5, "Barakat MChJ")});
    // 150 is spread as 100 and 50, so both payments have something to lose when the amount is
    // cleared.
    typeAmount(f->amountField(), QStringLiteral("150"));
    typeAmount(f->amountField(), QString());
    // typeAmount() with an empty text leaves the old text selected; this key removes it.
    QTest::keyClick(f->amountField(), Qt::Key_Backspace);
    EXPECT_TRUE(f->allocationField(0)->text().isEmpty());
    EXPECT_TRUE(f->allocationField(1)->text().isEmpty());

    // 120 is spread as 100 and 20. The first payment is then raised to 120 and the second cleared,
    // so the payments still add up to the amount. What is left to refuse is that 120 is more than
    // the 100 owed on the first order.
    typeAmount(f->amountField(), QStringLiteral("120"));
    typeAmount(f->allocationField(0), QStringLiteral("120"));
    typeAmount(f->allocationField(1), QString());
    QTest::keyClick(f->allocationField(1), Qt::Key_Backspace);
    EXPECT_TRUE(f->allocationField(0)->hasError());
    EXPECT_FALSE(f->validate());
    EXPECT_EQ(f->fieldError(QStringLiteral("alloc")), tr("form.alloc.over"));
}

TEST_F(MoneyForm, AnAnswerForAnEarlierCustomerIsDropped)
{
    // Customer 5 is answered after 150 ms and the other customer at once, so the answers come back
    // in the opposite order to the questions.
    on(QStringLiteral("GET /v1/accounting/debts/orders"), [](const HttpRequest &r) {
        const bool first = r.url.query(QUrl::FullyDecoded).contains(QStringLiteral("customer_id]=5"));
        Json rows = first ? Json::array({orderJson(501, "A-501", "70.00", "2026-11-01")})
                          : Json::array({orderJson(601, "B-601", "30.00", "2026-11-01")});
        return FakeReply::json(200, pageOf(rows)).after(first ? 150ms : 0ms);
    });
    MoneyFormScreen *f = open(Direction::Inflow);
    // Both choices are made without a pause, which leaves the first customer's request open when
    // the second is chosen.
    f->chooseCounterparty(customer(5, "Avval"));
    f->chooseCounterparty(customer(6, "Keyin"));
    ASSERT_TRUE(waitFor([&] { return !f->isLoadingItems() && f->allocationRowCount() == 1; }));
    // The first customer's orders answer late.
    ASSERT_TRUE(waitFor([&] { return api().transport->inFlight() == 0; }));
    // The late answer has arrived by now; this gives the form the chance to act on it, so the
    // checks below would notice if it did.
    orv::test::settle();
    ASSERT_EQ(f->allocationRowCount(), 1);
    typeAmount(f->amountField(), QStringLiteral("30"));
    EXPECT_EQ(f->allocationPay(0), Money::som(30));
    // The field's name carries the order's id, which shows whose order the row is: 601 belongs to
    // customer 6.
    EXPECT_EQ(f->allocationField(0)->objectName(), QStringLiteral("alloc-pay-601"));
}

// A write moved the books while a customer was chosen; the user chose another before the figures came
// back: the late read's orders are the first customer's and never take the place of the second's.
TEST_F(MoneyForm, FiguresReadAfterAWriteNeverBringAnEarlierCustomersOrders)
{
    // Counts the reads for customer 5. The first, made on opening, is answered at once; the
    // second, caused by the announcement, takes 200 ms.
    int askedFor5 = 0;
    on(QStringLiteral("GET /v1/accounting/debts/orders"), [&askedFor5](const HttpRequest &r) {
        const bool first = r.url.query(QUrl::FullyDecoded).contains(QStringLiteral("customer_id]=5"));
        const bool late = first && ++askedFor5 > 1;
        Json rows = first ? Json::array({orderJson(501, "A-501", "70.00", "2026-11-01")})
                          : Json::array({orderJson(601, "B-601", "30.00", "2026-11-01")});
        return FakeReply::json(200, pageOf(rows)).after(late ? 200ms : 0ms);
    });
    // The form hears of writes through the books the session announces.
    KitEnv env;
    // Has to be in place before the form opens, since this is how the form comes to hear of
    // changes in the session's books.
    env.books = &services().session->books();
    services().kitEnv = &env;
    // `env` lives on this function's stack. The guard is declared after it and so runs before it
    // is destroyed: the form is closed and the services let go of the pointer, even when an
    // assertion ends the test early.
    const auto unbind = qScopeGuard([this] {
        stack->popToRoot();
        services().kitEnv = nullptr;
    });
    MoneyFormScreen *f = open(Direction::Inflow, {.customer = customer(5, "Avval")});
    ASSERT_TRUE(waitFor([&] { return !f->isLoadingItems() && f->allocationRowCount() == 1; }));
    services().session->books().announce(Book::CustomerDebts);
    // Waits until the second read has been asked for but not answered, so that the other customer
    // is chosen while it is under way.
    ASSERT_TRUE(waitFor([&] { return askedFor5 == 2; }));
    f->chooseCounterparty(customer(6, "Keyin"));
    ASSERT_TRUE(waitFor([&] { return api().transport->inFlight() == 0; }));
    orv::test::settle();
    ASSERT_EQ(f->counterparty()->id, 6);
    ASSERT_EQ(f->allocationRowCount(), 1);
    EXPECT_EQ(f->allocationField(0)->objectName(), QStringLiteral("alloc-pay-601"));
    // The debt must be the 30 of order 601, not the 70 of the first customer's order.
    EXPECT_EQ(f->allocationDebt(0), Money::som(30));
}

TEST_F(MoneyForm, ADoubleClickOnPostSendsOneRequest)
{
    // Holds the write open on the server's side, so that all three attempts fall into the time
    // while the first is running.
    Gate gate;
    api().gates[QStringLiteral("createMoney")] = &gate;
    MoneyFormScreen *f = open(Direction::Outflow);
    f->chooseType(OperationType::OtherOut);
    f->chooseCategory(10);
    typeAmount(f->amountField(), QStringLiteral("100"));
    QTest::mouseClick(f->postButton(), Qt::LeftButton);
    QTest::mouseClick(f->postButton(), Qt::LeftButton);
    // Calls the post directly: the protection must not rest on the button being disabled.
    f->post();
    ASSERT_TRUE(waitFor([&] { return gate.waiting() == 1; }));
    gate.open();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    // Counts the calls as well as the writes, so a second request would be seen even if it had
    // booked nothing.
    EXPECT_EQ(api().calls.filter(QStringLiteral("createMoney")).size(), 1);
    EXPECT_EQ(api().writes.size(), 1u);
    EXPECT_EQ(result, true);
}

// After the post went through the page reads the new balance before it closes: a press meanwhile would
// post the same entry again under a new key.
TEST_F(MoneyForm, APressWhileAPostedFormReadsTheNewBalanceSendsNothing)
{
    MoneyFormScreen *f = open(Direction::Outflow);
    f->chooseType(OperationType::OtherOut);
    f->chooseCategory(10);
    typeAmount(f->amountField(), QStringLiteral("100"));
    // Slowed down after the form has opened, so only the reading of balances after the post takes
    // 400 ms.
    for (const auto &[route, rows] : {std::pair{QStringLiteral("GET /v1/accounting/cashboxes"), &cashboxes},
                                      std::pair{QStringLiteral("GET /v1/accounting/bank-accounts"), &banks}}) {
        // Copies the pointer to the fixture's list into the handler, which lives longer than the
        // loop's variables.
        on(route, [rows = rows](const HttpRequest &) {
            Json body = Json::object();
            body["data"] = *rows;
            return FakeReply::json(200, body).after(400ms);
        });
    }
    QTest::mouseClick(f->postButton(), Qt::LeftButton);
    // The moment under test: the write is done and the form no longer calls itself busy, yet the
    // page is still open. isBusy() alone would therefore not keep a second post out.
    ASSERT_TRUE(waitFor([&] { return api().writes.size() == 1u && !f->isBusy(); }));
    ASSERT_FALSE(closed) << "the page is still reading the new balance";
    QTest::mouseClick(f->postButton(), Qt::LeftButton);
    f->post();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    EXPECT_EQ(api().writes.size(), 1u);
    EXPECT_EQ(result, true);
}

TEST_F(MoneyForm, APostedEntryStoresItsChoicesAndReportsTheNewBalance)
{
    LangGuard lang(AppLang::En);
    MoneyFormScreen *f = open(Direction::Outflow);
    f->chooseType(OperationType::OtherOut);
    f->chooseCategory(10);
    f->chooseAccount(f->shownAccounts().front());
    typeAmount(f->amountField(), QStringLiteral("1 500,50"));
    // Taken before the post, to compare with the key that the write arrives under.
    const QString key = testReservedKey(f->keyedWrite());
    // The balance that the server reports after the entry: 500000.00 less 1500.50 is 498499.50, or
    // 49849950 in hundredths as the toast check has it. The form read the old figure on opening,
    // so the new one can come only from a fresh read.
    cashboxes = Json::array({cashboxJson(1, "Asosiy kassa", "498499.50")});
    f->post();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    EXPECT_EQ(result, true);
    ASSERT_EQ(api().writes.size(), 1u);
    EXPECT_EQ(api().writes[0].key, key);
    const Json &body = api().writes[0].request;
    // The grouped text with a comma goes out as a plain decimal with a point and two places.
    EXPECT_EQ(body["amount"], "1500.50");
    EXPECT_EQ(body["operation_type"], "other_out");
    EXPECT_EQ(body["account"], "cashbox:1");
    EXPECT_EQ(body["method"], "cash");
    EXPECT_EQ(body["expense_category_id"], 10);
    // A booked entry leaves its account and category as the next form's defaults, kept separately
    // for each direction.
    EXPECT_EQ(services().prefs->lastAccount(QStringLiteral("out")), 1);
    EXPECT_EQ(services().prefs->lastCategory(QStringLiteral("out")), 10);
    // The posted entry is kept under "last.out" for repeating, while the unfinished one under
    // "money.out" is gone.
    EXPECT_TRUE(services().session->drafts().peek(QStringLiteral("last.out")).has_value());
    EXPECT_FALSE(services().session->drafts().peek(QStringLiteral("money.out")).has_value());
    EXPECT_TRUE(toastText().contains(Fmt::som(Money::fromMinor(49849950)))) << toastText().toStdString();
    EXPECT_EQ(storedCommands(), 0u);
}

TEST_F(MoneyForm, CommentsOfAnyLengthAndScriptAreSentAsTyped)
{
    MoneyFormScreen *f = open(Direction::Outflow);
    f->chooseType(OperationType::OtherOut);
    f->chooseCategory(10);
    typeAmount(f->amountField(), QStringLiteral("10"));
    QString comment = QStringLiteral("Ijara — аренда — rent 🏠 <b>not markup</b> ");
    // Grows past 40000 characters in several scripts, with an emoji and markup that must go out as
    // plain text.
    while (comment.size() < 40000)
        comment += QStringLiteral("oʻzbekcha русский English ");
    // The repeated phrase ends in a space. The expected comment has none at its ends, because the
    // form is to drop the spaces and the line break added around it below.
    comment = comment.trimmed();
    f->commentField()->setPlainText(QStringLiteral("  ") + comment + QStringLiteral("\n"));
    // 33000 is more than the 32767 characters a QLineEdit holds by default, so the number would
    // arrive cut off if the field kept that limit.
    const QString doc = QString(33000, QChar(u'7'));
    f->docField()->setText(doc);
    f->freeNameField()->setText(QStringLiteral("Аҳмад Ҳасанов"));
    f->post();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    ASSERT_EQ(api().writes.size(), 1u);
    const Json &body = api().writes[0].request;
    EXPECT_EQ(QString::fromStdString(body["comment"].get<std::string>()), comment);
    EXPECT_EQ(QString::fromStdString(body["doc_number"].get<std::string>()), doc);
    EXPECT_EQ(body["counterparty_name"], "Аҳмад Ҳасанов");
}

TEST_F(MoneyForm, PeriodLockedShowsInTheBannerAndUnderTheDate)
{
    const QString message = QStringLiteral("Davr 2026-11-30 gacha yopilgan (oy qulfi) — bu sanaga yozib boʻlmaydi");
    // Refuses every write with the server's code for a closed period and a message in the server's
    // own words, which the form must show unchanged.
    api().onMoneyWrite = [message](const QString &, const QString &, const Json &) {
        throw ApiError(QStringLiteral("PERIOD_LOCKED"), message, 409);
    };
    // Money from the owner needs neither a category nor a party, so the amount alone makes the
    // entry complete and the refusal is the server's.
    MoneyFormScreen *f = open(Direction::Inflow, {.type = OperationType::OwnerIn});
    typeAmount(f->amountField(), QStringLiteral("100"));
    f->post();
    ASSERT_TRUE(waitFor([&] { return !f->isBusy() && f->formError(); }));
    EXPECT_EQ(*f->formError(), message);
    // The code, not a list of fields, tells the form that the date is at fault, so the same
    // message stands in two places.
    EXPECT_EQ(f->fieldError(QStringLiteral("date")), message);
    auto *banner = f->findChild<InfoBanner *>(QStringLiteral("form-error"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), message);
    // The form stays on top, so the user can change the date and post again.
    EXPECT_EQ(form(), f);
    // A final refusal does not stay among the stored commands; the key stays for a corrected post.
    EXPECT_EQ(storedCommands(), 0u);
    // One write was tried and the form did not repeat it by itself.
    EXPECT_EQ(api().writes.size(), 1u);
    EXPECT_EQ(api().writes[0].op, QStringLiteral("ownerMoney"));
}

// A cash form opened at 23:58 and left open over the firm's midnight: it says that its date can no
// longer be booked, refuses to send it, offers today's date (the calendar reaches the new day, and the
// button takes it) and keeps everything typed; the entry then goes with the new day.
TEST_F(MoneyForm, AFormLeftOpenOverTheFirmsMidnightOffersTodayAndKeepsWhatWasTyped)
{
    const QDate evening(2026, 12, 17);
    const QDate morning(2026, 12, 18);
    // Set before the form opens, so that its date is the evening's. The watch is checked right
    // after, so that it too starts from that day.
    FakeClock clock(firmMoment(evening, QTime(23, 58)));
    FirmDayWatch::instance().check();
    // The form is to learn of the new day from the watch's own poll, as in real use, so the poll
    // is made quick and the test makes no check of its own after midnight.
    FirmDayWatch::setPollInterval(2ms);
    // The interval is set for the whole process, so it goes back to a minute however the test
    // ends.
    auto restore = qScopeGuard([] { FirmDayWatch::setPollInterval(60s); });

    MoneyFormScreen *f = open(Direction::Outflow);
    f->chooseType(OperationType::OtherOut);
    f->chooseCategory(10);
    f->chooseAccount(f->shownAccounts().front());
    // The account must be a cash one, as the rule about the day is tested for cash.
    ASSERT_TRUE(f->shownAccounts().front().isCash());
    EXPECT_EQ(f->date(), evening);
    typeAmount(f->amountField(), QStringLiteral("150000"));
    f->commentField()->setPlainText(QStringLiteral("Ijara"));
    auto *banner = f->findChild<InfoBanner *>(QStringLiteral("date-day-changed"));
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisible());

    // Three minutes later by the clock, but the next day for the firm.
    clock.set(firmMoment(morning, QTime(0, 1)));
    ASSERT_TRUE(waitFor([&] { return banner->isVisible(); })) << "the form did not notice the new day";
    EXPECT_TRUE(banner->text().contains(Fmt::date(morning))) << banner->text().toStdString();
    EXPECT_EQ(f->date(), evening) << "the date held changes only when the user takes another";

    // Sent as it stands it would be refused: the form says so and sends nothing.
    f->post();
    settle();
    EXPECT_TRUE(api().writes.empty());
    // The refusal stands under the date, so the user sees which field holds the entry back.
    ASSERT_TRUE(f->fieldError(QStringLiteral("date")));

    // The calendar reaches the new day, and the button takes it; what was typed stays.
    auto *dateField = f->findChild<DateField *>(QStringLiteral("date-field"));
    ASSERT_NE(dateField, nullptr);
    DatePopup *picker = dateField->openPicker();
    ASSERT_NE(picker, nullptr);
    // The new day lies beyond what the calendar could offer when the form opened at 23:58; picking
    // it works only if the limit has moved.
    picker->pick(morning);
    settle();
    EXPECT_EQ(f->date(), morning) << "the day picked in the calendar did not take effect";
    // Goes back to the old day, so that the button has a date to change.
    f->chooseDate(evening);
    auto *take = f->findChild<Btn *>(QStringLiteral("date-take-today"));
    ASSERT_NE(take, nullptr);
    QTest::mouseClick(take, Qt::LeftButton);
    EXPECT_EQ(f->date(), morning);
    // With today's date taken there is nothing left to warn about.
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(f->amountValue(), Money::som(150000));
    EXPECT_EQ(f->commentField()->toPlainText(), QStringLiteral("Ijara"));

    f->post();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    ASSERT_EQ(api().writes.size(), 1u);
    // The entry goes out under the new day with the amount typed the evening before.
    EXPECT_EQ(api().writes[0].request["date"], "2026-12-18");
    EXPECT_EQ(api().writes[0].request["amount"], "150000.00");
}

TEST_F(MoneyForm, ServerFieldErrorsLandUnderTheirFields)
{
    api().onMoneyWrite = [](const QString &, const QString &, const Json &) {
        FieldErrors fields;
        // The server names its own fields: `supplier_id` has to land under the party and
        // `expense_category_id` under the category.
        fields.insert(QStringLiteral("supplier_id"), QStringList{QStringLiteral("Taʼminotchi topilmadi.")});
        // A field named without any message.
        fields.insert(QStringLiteral("expense_category_id"), QStringList{});
        throw ApiError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Xato"), 422, Json(), fields);
    };
    MoneyFormScreen *f = open(Direction::Outflow, {.type = OperationType::ExpenseOut, .supplier = supplier(8, "Oq yoʻl")});
    f->chooseCategory(10);
    typeAmount(f->amountField(), QStringLiteral("100"));
    f->post();
    ASSERT_TRUE(waitFor([&] { return !f->isBusy() && f->formError(); }));
    EXPECT_EQ(f->fieldError(QStringLiteral("counterparty")), QStringLiteral("Taʼminotchi topilmadi."));
    // The field is still marked, with an empty text. That differs from having no error, where
    // fieldError() holds no value at all.
    EXPECT_EQ(f->fieldError(QStringLiteral("category")), QString());
}

TEST_F(MoneyForm, AnApprovalClosesTheFormWithItsToastAndStoresNoPreference)
{
    LangGuard lang(AppLang::En);
    // The server has taken the entry but waits for someone's approval. This arrives as an
    // exception, and the form must not treat it as a failure.
    api().onMoneyWrite = [](const QString &, const QString &, const Json &) {
        throw PendingApproval(Json{{"id", 101}}, 101, QStringLiteral("money.large_out"));
    };
    MoneyFormScreen *f = open(Direction::Outflow);
    f->chooseType(OperationType::OtherOut);
    f->chooseCategory(10);
    typeAmount(f->amountField(), QStringLiteral("100"));
    f->post();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    // True, although nothing is booked yet: the user's part is done.
    EXPECT_EQ(result, true);
    EXPECT_EQ(toastText(), tr("appr.sent.toast"));
    // Unlike a booked entry, one that waits for approval sets no defaults for the next form and is
    // not offered for repeating. The unfinished draft is no longer dirty, as the entry has left
    // the form.
    EXPECT_FALSE(services().prefs->lastAccount(QStringLiteral("out")).has_value());
    EXPECT_FALSE(services().prefs->lastCategory(QStringLiteral("out")).has_value());
    EXPECT_FALSE(services().session->drafts().peek(QStringLiteral("last.out")).has_value());
    EXPECT_FALSE(services().session->drafts().isDirty(QStringLiteral("money.out")));
}

TEST_F(MoneyForm, SavingADraftKeepsItLocallyAndOnTheServerUnderTheFormsKey)
{
    // Answers like a server that stores what it gets: the same body with an id and a version
    // added.
    on(QStringLiteral("POST /v1/accounting/drafts"), [](const HttpRequest &r) {
        Json d = FakeTransport::jsonBody(r);
        d["id"] = "d1";
        d["version"] = 1;
        return ShellApi::data(d);
    });
    MoneyFormScreen *f = open(Direction::Inflow, {.customer = customer(5, "Barakat MChJ")});
    typeAmount(f->amountField(), QStringLiteral("2 000"));
    EXPECT_TRUE(f->isDirty());
    EXPECT_TRUE(services().session->drafts().isDirty(QStringLiteral("money.in")));
    // The key must go with the draft, so that a post made later from it is known as the same
    // entry.
    const QString key = testReservedKey(f->keyedWrite());
    f->saveDraft();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    // False, because saving a draft books nothing.
    EXPECT_EQ(result, false);
    const auto local = services().session->drafts().peek(QStringLiteral("money.in"));
    ASSERT_TRUE(local);
    // The local copy keeps the field's text with its no-break space, so it can be put back as it
    // was; the server gets the plain figure 2000.00 below.
    EXPECT_EQ((*local)["amount"], "2\u00A0000");
    EXPECT_EQ((*local)["cp_id"], 5);
    // The draft is there but no longer dirty: it holds nothing that was not saved.
    EXPECT_FALSE(services().session->drafts().isDirty(QStringLiteral("money.in")));
    const auto sent = bodiesOf(QStringLiteral("POST"), QStringLiteral("/v1/accounting/drafts"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(QString::fromStdString(sent[0]["idempotency_key"].get<std::string>()), key);
    EXPECT_EQ(sent[0]["kind"], "money");
    EXPECT_EQ(sent[0]["payload"]["direction"], "in");
    EXPECT_EQ(sent[0]["amount"], "2000.00");
    EXPECT_EQ(toastText(), tr("form.drafted"));
}

TEST_F(MoneyForm, AFailedServerSaveStillKeepsTheLocalDraftAndSaysSo)
{
    // No answer is routed for saving drafts here, so the server's part fails while the local part
    // goes through.
    MoneyFormScreen *f = open(Direction::Outflow);
    typeAmount(f->amountField(), QStringLiteral("5"));
    f->saveDraft();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    EXPECT_TRUE(services().session->drafts().peek(QStringLiteral("money.out")).has_value());
    EXPECT_EQ(toastText(), tr("a.form.draftLocal"));

    // The next form of the direction offers it.
    closed = false;
    MoneyFormScreen *next = open(Direction::Outflow);
    auto *banner = next->findChild<QWidget *>(QStringLiteral("draft-banner"));
    ASSERT_NE(banner, nullptr);
    // The draft is offered and not filled in unasked; the text comes back with this press.
    next->findChild<Btn *>(QStringLiteral("draft-restore"))->click();
    EXPECT_EQ(next->amountField()->text(), QStringLiteral("5"));
    // A restored draft counts as unsaved work, so leaving the form would ask first.
    EXPECT_TRUE(next->isDirty());
    stack->popToRoot();
}

TEST_F(MoneyForm, CtrlSIsIgnoredWhileAPostRuns)
{
    Gate gate;
    api().gates[QStringLiteral("createMoney")] = &gate;
    MoneyFormScreen *f = open(Direction::Outflow);
    f->chooseType(OperationType::OtherOut);
    f->chooseCategory(10);
    typeAmount(f->amountField(), QStringLiteral("100"));
    f->post();
    // The post has reached the server and is held there, so the shortcut falls into the running
    // post.
    ASSERT_TRUE(waitFor([&] { return gate.waiting() == 1; }));
    QTest::keyClick(f->amountField(), Qt::Key_S, Qt::ControlModifier);
    // Called directly as well, so the refusal does not depend on the shortcut.
    f->saveDraft();
    gate.open();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    EXPECT_EQ(result, true);
    // A draft saved during the post would outlive it and offer an entry that is already booked.
    // Neither the local store nor the server may have one.
    EXPECT_FALSE(services().session->drafts().peek(QStringLiteral("money.out")).has_value());
    EXPECT_EQ(count(QStringLiteral("POST /v1/accounting/drafts")), 0);
}

TEST_F(MoneyForm, CtrlSSavesADraftWhenIdle)
{
    MoneyFormScreen *f = open(Direction::Outflow);
    typeAmount(f->amountField(), QStringLiteral("7"));
    // The shortcut is pressed inside the amount field, so it has to reach the form from a focused
    // child.
    QTest::keyClick(f->amountField(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return closed; }));
    EXPECT_TRUE(services().session->drafts().peek(QStringLiteral("money.out")).has_value());
}

// A continued draft posts under the key the server kept with it, read from the server before the post:
// the copy of the draft the form was handed names no key of its own. A read that fails sends nothing and
// says why; the next press reads again.
TEST_F(MoneyForm, AContinuedServerDraftPostsWithTheKeyTheServerKeptAndIsDeleted)
{
    // Answers the deletion that follows the post, counted at the end.
    on(QStringLiteral("DELETE /v1/accounting/drafts/d9"), [](const HttpRequest &) { return ShellApi::data(Json()); });
    int reads = 0;
    // The first read fails with 503, and the second gives the key. The counter shows that a press
    // reads once and the next press reads again.
    on(QStringLiteral("GET /v1/accounting/drafts/d9"), [&reads](const HttpRequest &) {
        if (++reads == 1)
            return FakeReply::json(503, Json{{"error", {{"code", "UNAVAILABLE"}}}});
        return ShellApi::data(Json{{"id", "d9"}, {"kind", "money"}, {"version", 3},
                                   {"idempotency_key", "key-of-the-draft"}});
    });
    DraftInfo draft;
    draft.id = QStringLiteral("d9");
    draft.kind = QStringLiteral("money");
    draft.version = 3;
    // Differs from the key that the server gives, so a post under the wrong one would show.
    draft.idempotencyKey = draftKeyFromWire(QStringLiteral("key-in-the-form's-hand"));
    // As a form saves it: the amount is the field's text with its no-break space, and the party is
    // null because this kind of entry has none.
    draft.payload = Json{{"type", "other_out"}, {"cp_type", nullptr}, {"cp_id", nullptr}, {"cp_name", nullptr},
                         {"cp_phone", nullptr}, {"amount", "1\u00A0250,75"}, {"account", "bank:2"},
                         {"method", "card"}, {"category", 10}, {"comment", "Ofis ijarasi"}, {"doc", "N-7"},
                         {"cp_free", "Ijara beruvchi"}, {"direction", "out"}};
    MoneyFormScreen *f = open(Direction::Outflow, {.draft = draft});
    EXPECT_EQ(f->type(), OperationType::OtherOut);
    // "1 250,75" is read back as 125075 in hundredths, through the same rule as typed text.
    EXPECT_EQ(f->amountValue(), Money::fromMinor(125075));
    EXPECT_EQ(f->method(), PayMethod::Card);
    EXPECT_EQ(f->categoryId(), 10);
    EXPECT_TRUE(f->isDirty());
    f->post();
    ASSERT_TRUE(waitFor([&] { return !f->isBusy() && f->formError(); }));
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(api().writes.empty()) << "the draft's key was not known: nothing went";
    // Making a key here would be harmful: the next press might send the entry under it, and the
    // server could not tell that it belongs to the draft.
    EXPECT_FALSE(testKeyOf(f->keyedWrite())) << "no key of the form's own was made meanwhile";
    f->post();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    EXPECT_EQ(reads, 2);
    ASSERT_EQ(api().writes.size(), 1u);
    // The key comes from the second read, not from the draft handed to the form.
    EXPECT_EQ(api().writes[0].key, QStringLiteral("key-of-the-draft"));
    const Json &body = api().writes[0].request;
    EXPECT_EQ(body["method"], "card");
    EXPECT_EQ(body["comment"], "Ofis ijarasi");
    EXPECT_EQ(body["doc_number"], "N-7");
    EXPECT_EQ(body["counterparty_name"], "Ijara beruvchi");
    // Waited for, as the deletion may still be on its way when the form has closed.
    EXPECT_TRUE(waitFor([&] { return count(QStringLiteral("DELETE /v1/accounting/drafts/d9")) == 1; }));
}

TEST_F(MoneyForm, EachFormHasItsOwnKeyAndARetryReusesIt)
{
    int attempts = 0;
    // The first attempt ends without an answer, as on a broken connection, so the client cannot
    // know whether the entry was booked.
    api().onMoneyWrite = [&attempts](const QString &, const QString &, const Json &) {
        if (++attempts == 1)
            throw ApiError(QStringLiteral("NETWORK"), QString(), 0);
    };
    MoneyFormScreen *f = open(Direction::Inflow, {.type = OperationType::OwnerIn});
    typeAmount(f->amountField(), QStringLiteral("100"));
    f->post();
    ASSERT_TRUE(waitFor([&] { return !f->isBusy() && f->formError(); }));
    // The answer was lost: the command stays stored for the check after the next unlock.
    EXPECT_EQ(storedCommands(), 1u);
    f->post();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    ASSERT_EQ(api().writes.size(), 2u);
    // The same key on both attempts lets the server see the second as a repeat, so the entry is
    // not booked twice.
    EXPECT_EQ(api().writes[0].key, api().writes[1].key);
    const QString first = api().writes[0].key;

    closed = false;
    MoneyFormScreen *second = open(Direction::Inflow);
    // A form that has not made its key yet passes as well; what it must not have is the first
    // form's key.
    EXPECT_NE(testKeyOf(second->keyedWrite()).value_or(QString()), first);
    stack->popToRoot();
}

TEST_F(MoneyForm, ChoosingAPurchaseOrderFillsAnEmptyAmountOnly)
{
    // Supplier 8 has two purchase orders, and the second has no debt. It is not offered, so the
    // form shows one.
    on(QStringLiteral("GET /v1/accounting/debts/suppliers/8"), [](const HttpRequest &) {
        return ShellApi::data(Json{{"summary", {{"supplier", {{"id", 8}, {"name", "Oq yoʻl"}}}}},
                                   {"pos", Json::array({{{"purchase_order_id", 31}, {"number", "PO-31"}, {"debt", "400.00"}},
                                                        {{"purchase_order_id", 32}, {"number", "PO-32"}, {"debt", "0.00"}}})}});
    });
    MoneyFormScreen *f = open(Direction::Outflow, {.supplier = supplier(8, "Oq yoʻl")});
    ASSERT_EQ(f->purchaseOrders().size(), 1u);
    // The amount is still empty, so choosing the order fills in its debt of 400.
    f->choosePurchaseOrder(31);
    EXPECT_EQ(f->amountValue(), Money::som(400));
    // The user's own 50 stands when the same order is chosen again, which leaves room for paying
    // part of it.
    typeAmount(f->amountField(), QStringLiteral("50"));
    f->choosePurchaseOrder(31);
    EXPECT_EQ(f->amountValue(), Money::som(50));
    // Another type of the same party kind keeps the supplier and drops the orders.
    f->chooseType(OperationType::ExpenseOut);
    // Both types deal with a supplier, so the party stays. An expense does not settle purchase
    // orders, so their list is emptied.
    EXPECT_TRUE(f->counterparty().has_value());
    ASSERT_TRUE(waitFor([&] { return !f->isLoadingItems(); }));
    EXPECT_TRUE(f->purchaseOrders().empty());
    stack->popToRoot();
}

TEST_F(MoneyForm, LeavingADirtyFormAsksAndDiscardKeepsAnEarlierDraft)
{
    // Stored before the form opens, as if left by an earlier visit.
    services().session->drafts().put(QStringLiteral("money.in"), Json{{"amount", "9"}});
    MoneyFormScreen *f = open(Direction::Inflow);
    EXPECT_NE(f->findChild<QWidget *>(QStringLiteral("draft-banner")), nullptr);
    // Makes the form dirty with a value other than the stored 9, so there is something to discard.
    typeAmount(f->amountField(), QStringLiteral("3"));
    // A false answer means that the page did not close. The question appears later, so the test
    // looks for its dialog among the top-level windows.
    EXPECT_FALSE(stack->maybePop());
    QDialog *leave = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("leave-dialog") && w->isVisible())
                leave = qobject_cast<QDialog *>(w);
        return leave != nullptr;
    }));
    leave->findChild<Btn *>(QStringLiteral("leave-discard"))->click();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    EXPECT_EQ(result, false);
    // Discarding drops what was typed this time, not the draft from before, which the user had not
    // taken up.
    EXPECT_TRUE(services().session->drafts().peek(QStringLiteral("money.in")).has_value());
    EXPECT_FALSE(services().session->drafts().isDirty(QStringLiteral("money.in")));
}

TEST_F(MoneyForm, SwitchingFromACustomerPaymentToOtherIncomeDropsTheCustomerAndItsOrders)
{
    routeOrders(Json::array({orderJson(101, "ZK-101", "100.00", "2026-11-01")}));
    MoneyFormScreen *f = open(Direction::Inflow, {.customer = customer(5, "Barakat MChJ")});
    ASSERT_EQ(f->allocationRowCount(), 1);
    // Other income has no customer, so the party and its orders must go together. An order left
    // behind would be paid by an entry that has nothing to do with it.
    f->chooseType(OperationType::OtherIn);
    EXPECT_FALSE(f->counterparty().has_value());
    EXPECT_EQ(f->allocationRowCount(), 0);
    f->chooseCategory(12);
    typeAmount(f->amountField(), QStringLiteral("100"));
    f->post();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    ASSERT_EQ(api().writes.size(), 1u);
    // The server is sent an empty list and a null customer, so no trace of the earlier choice goes
    // with the entry.
    EXPECT_EQ(api().writes[0].request["allocations"], Json::array());
    EXPECT_TRUE(api().writes[0].request["customer_id"].is_null());
}

TEST_F(MoneyForm, RepeatLastRestoresThePostedEntryAndKeepsTheDate)
{
    MoneyFormScreen *f = open(Direction::Outflow);
    f->chooseType(OperationType::OtherOut);
    f->chooseCategory(10);
    // The cashbox is chosen by hand, because the form would start with the bank account. Finding
    // it again in the second form shows that the account was restored.
    f->chooseAccount(f->shownAccounts().front());
    typeAmount(f->amountField(), QStringLiteral("75"));
    f->freeNameField()->setText(QStringLiteral("Bozor"));
    f->post();
    ASSERT_TRUE(waitFor([&] { return closed; }));

    closed = false;
    MoneyFormScreen *next = open(Direction::Outflow);
    auto *copy = next->findChild<Btn *>(QStringLiteral("copy-last"));
    ASSERT_NE(copy, nullptr);
    // Asks whether the button itself was hidden, which does not depend on the windows around it
    // being on screen.
    EXPECT_FALSE(copy->isHidden());
    copy->click();
    EXPECT_EQ(next->type(), OperationType::OtherOut);
    EXPECT_EQ(next->amountValue(), Money::som(75));
    EXPECT_EQ(next->categoryId(), 10);
    EXPECT_EQ(next->account()->ref.key(), QStringLiteral("cashbox:1"));
    EXPECT_EQ(next->freeNameField()->text(), QStringLiteral("Bozor"));
    EXPECT_EQ(next->date(), Services::today());
    stack->popToRoot();
}

// The last entry is kept over days (with the drafts), and it is a pattern, not the day or the split it
// was booked with: repeated the next day it takes today's date, and its amount is spread over the
// customer's orders open now (the one it paid is paid).
TEST_F(MoneyForm, RepeatLastTakesTodaysDateAndTheOrdersOpenNow)
{
    routeOrders(Json::array({orderJson(101, "ZK-101", "100.00", "2026-11-01")}));
    MoneyFormScreen *f = open(Direction::Inflow, {.customer = customer(5, "Barakat MChJ")});
    ASSERT_EQ(f->allocationRowCount(), 1);
    typeAmount(f->amountField(), QStringLiteral("100"));
    ASSERT_EQ(f->allocationPay(0), Money::som(100));
    f->postButton()->click();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    ASSERT_EQ(api().writes.size(), 1u);

    // As kept the day before: the last entry made yesterday.
    DraftStore &drafts = services().session->drafts();
    // The posted entry is changed in the store, so the date to be ignored differs from today's.
    // With the same date the test could not tell a copied day from a new one.
    std::optional<Json> last = drafts.peek(QStringLiteral("last.in"));
    ASSERT_TRUE(last.has_value());
    (*last)["date"] = Services::today().addDays(-1).toString(Qt::ISODate).toStdString();
    drafts.put(QStringLiteral("last.in"), *last);

    // The paid order 101 is gone from the answer, and another one, with a debt of 150, is open.
    routeOrders(Json::array({orderJson(102, "ZK-102", "150.00", "2026-12-01")}));
    closed = false;
    MoneyFormScreen *next = open(Direction::Inflow);
    auto *copy = next->findChild<Btn *>(QStringLiteral("copy-last"));
    ASSERT_NE(copy, nullptr);
    copy->click();
    // The copy brings back the customer, and the orders are then read from the server, so the row
    // comes after a wait.
    ASSERT_TRUE(waitFor([&] { return next->allocationRowCount() == 1; }));
    EXPECT_EQ(next->counterparty()->id, 5);
    EXPECT_EQ(next->amountValue(), Money::som(100));
    EXPECT_EQ(next->date(), Services::today());
    // 100 of the 150 owed on the new order is covered and nothing is left over.
    EXPECT_EQ(next->allocationPay(0), Money::som(100)) << "the amount goes to the order open now";
    EXPECT_TRUE(next->unallocated().isZero());
    stack->popToRoot();
}

TEST_F(MoneyForm, ACashboxWithoutAnOpenShiftIsFlaggedInThePreviewAndAnOverdrawToo)
{
    // A low balance and no open shift, so the two warnings can be raised one after the other.
    cashboxes = Json::array({cashboxJson(1, "Asosiy kassa", "50.00", false)});
    // A server that keeps shifts: it answers their list.
    on(QStringLiteral("GET /v1/accounting/cash-shifts"), [](const HttpRequest &) {
        return ShellApi::data(Json::array());
    });
    MoneyFormScreen *f = open(Direction::Outflow);
    f->chooseAccount(f->shownAccounts().front());
    // Lets the preview catch up with the choice before its parts are looked for.
    QCoreApplication::processEvents();
    EXPECT_NE(f->findChild<QWidget *>(QStringLiteral("pv-shift")), nullptr);
    // Nothing has been typed, so 50 is enough and the one warning is about the shift.
    EXPECT_EQ(f->findChild<QWidget *>(QStringLiteral("pv-insufficient")), nullptr);
    // 60 is more than the 50 in the cashbox.
    typeAmount(f->amountField(), QStringLiteral("60"));
    QCoreApplication::processEvents();
    EXPECT_NE(f->findChild<QWidget *>(QStringLiteral("pv-insufficient")), nullptr);
    stack->popToRoot();
}

// A server without shift operations (their list answers 404) keeps no shifts: the same cashbox asks
// for none, and an overdraw is still flagged.
TEST_F(MoneyForm, ACashboxOfAServerWithoutShiftsAsksForNone)
{
    cashboxes = Json::array({cashboxJson(1, "Asosiy kassa", "50.00", false)});
    // The cashbox and its balance are those of the test above; what differs is that no list of
    // shifts is routed.
    MoneyFormScreen *f = open(Direction::Outflow);
    f->chooseAccount(f->shownAccounts().front());
    QCoreApplication::processEvents();
    // A missing shift is no fault where there is nothing to open.
    EXPECT_EQ(f->findChild<QWidget *>(QStringLiteral("pv-shift")), nullptr);
    typeAmount(f->amountField(), QStringLiteral("60"));
    QCoreApplication::processEvents();
    EXPECT_NE(f->findChild<QWidget *>(QStringLiteral("pv-insufficient")), nullptr);
    stack->popToRoot();
}

TEST_F(MoneyForm, AFirmChangeKeepsOnlyThatFirmsAccounts)
{
    // Splits the two accounts between two firms: the cashbox belongs to firm 1 and the bank
    // account to firm 2.
    Capabilities caps = accountantCaps();
    FirmInfo shop;
    shop.id = 1;
    shop.name = QStringLiteral("Do'kon");
    shop.cashboxIds = {1};
    FirmInfo works;
    works.id = 2;
    works.name = QStringLiteral("Sex");
    works.bankIds = {2};
    caps.security.firmList = {shop, works};
    // Done before the form opens, so that it starts with both firms known.
    session.refreshCaps(caps);
    MoneyFormScreen *f = open(Direction::Outflow);
    // No firm has been selected yet, so the accounts of both are shown.
    ASSERT_EQ(f->shownAccounts().size(), 2u);
    EXPECT_EQ(f->account()->ref.key(), QStringLiteral("bank:2"));
    // The account held, bank:2, is not one of firm 1's. The form must move to one that is and take
    // a method that fits it, as a bank method would not suit a cashbox.
    services().session->selectFirm(1);
    ASSERT_EQ(f->shownAccounts().size(), 1u);
    EXPECT_EQ(f->account()->ref.key(), QStringLiteral("cashbox:1"));
    EXPECT_EQ(f->method(), PayMethod::Cash);
    stack->popToRoot();
}

TEST_F(MoneyForm, AFailedOpeningShowsItsErrorAndRetries)
{
    // The handler looks at this flag on each request, so the same route fails first and answers
    // properly once it is cleared.
    bool broken = true;
    on(QStringLiteral("GET /v1/accounting/categories"), [this, &broken](const HttpRequest &) {
        return broken ? FakeReply::json(422, errorBody("VALIDATION_FAILED")) : ShellApi::data(categories);
    });
    // Opened without open(), as this form is not expected to load. The flag is set by hand so that
    // TearDown still waits for its end.
    opened = true;
    spawn(openInto(&result, &closed, root, &services(), Direction::Outflow, {}), "test");
    // Loading ends with a failure as well; the page stays open and shows the error in place of the
    // form.
    ASSERT_TRUE(waitFor([&] { return form() && !form()->isLoading(); }));
    MoneyFormScreen *f = form();
    auto *error = f->findChild<QWidget *>(QStringLiteral("error-state"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    broken = false;
    auto *retry = error->findChild<Btn *>(QStringLiteral("state-retry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    // An account is chosen only after the accounts and categories have been read, so having one
    // shows that the retry went through.
    ASSERT_TRUE(waitFor([&] { return !f->isLoading() && f->account().has_value(); }));
    EXPECT_TRUE(f->findChild<QWidget *>(QStringLiteral("form-panel"))->isVisible());
    stack->popToRoot();
}

TEST_F(MoneyForm, APhoneConfirmationThatIsRefusedClosesTheFormWithFalse)
{
    // The server holds the entry until it is confirmed on the phone, under confirmation 5, which
    // the route below answers as rejected.
    api().onMoneyWrite = [](const QString &, const QString &, const Json &) { throw PendingPhoneConfirm(5); };
    on(QStringLiteral("GET /v1/accounting/outflow-confirmations/5"), [](const HttpRequest &) {
        return ShellApi::data(Json{{"status", "rejected"}, {"amount", "100.00"}});
    });
    MoneyFormScreen *f = open(Direction::Outflow);
    f->chooseType(OperationType::OtherOut);
    f->chooseCategory(10);
    typeAmount(f->amountField(), QStringLiteral("100"));
    f->post();
    // The confirmation page now lies on top of the form, so the stack is asked for its type
    // directly.
    ASSERT_TRUE(waitFor([&] { return qobject_cast<PhoneConfirmScreen *>(stack->top()) != nullptr; }));
    // The local draft went with the answer; the page under the confirmation is clean.
    EXPECT_FALSE(services().session->drafts().isDirty(QStringLiteral("money.out")));
    // Ends the confirmation with a refusal, which the form under it must pass on as its own
    // result.
    closePage(stack->top(), QVariant(false));
    ASSERT_TRUE(waitFor([&] { return closed; }));
    EXPECT_EQ(result, false);
    // Nothing was booked, so the account does not become the next form's default.
    EXPECT_FALSE(services().prefs->lastAccount(QStringLiteral("out")).has_value());
    // The rejection is a final answer, so no command is left to be checked later.
    EXPECT_EQ(storedCommands(), 0u);
}

// The function gives one payment for each debt, in the same order. It returns no remainder: of 250
// over two debts of 100 it places 200, and the caller works out the other 50.
TEST(MoneyFormAllocation, SpreadsInOrderAndStopsAtTheFirstOrderItCannotCover)
{
    const auto som = [](qint64 n) { return Money::som(n); };
    EXPECT_EQ(MoneyFormScreen::autoAllocation(som(150), {som(100), som(100)}), (std::vector<Money>{som(100), som(50)}));
    EXPECT_EQ(MoneyFormScreen::autoAllocation(som(250), {som(100), som(100)}), (std::vector<Money>{som(100), som(100)}));
    EXPECT_EQ(MoneyFormScreen::autoAllocation(som(0), {som(100)}), (std::vector<Money>{som(0)}));
    // 30 goes to the first debt of 100 and uses up the amount, so the second gets zero although 30
    // would have paid its 10 in full. The order of the debts decides, not the best fit.
    EXPECT_EQ(MoneyFormScreen::autoAllocation(som(30), {som(100), som(10)}), (std::vector<Money>{som(30), som(0)}));
}

} // namespace money_form_test
