/*
 * Runs the customer detail screen and its due-date dialog against a fake server and checks what
 * they show and send. The fixture registers its routes once, and the handlers read card, history
 * and patchReply when a request arrives, so a test sets those members before the step that
 * triggers the request. Requests leave their traces in cardLoads, keys and bodies. The dialog
 * tests open the screen, open the dialog for order 11, act on it, and then look at those records
 * or at the dialog's state.
 */
#include "customers_fixture.h"
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "screens/customers/customer_detail.h"
#include "screens/customers/due_date_dialog.h"
#include "widgets/async_view.h"
#include "widgets/fields/date_field.h"
#include "widgets/info_banner.h"
#include "widgets/list/orv_table.h"
#include "widgets/page_header.h"
#include "widgets/panel_header.h"

#include <QPlainTextEdit>

namespace customer_detail_test {

using namespace orv;
using namespace orv::test;

// Only the debt and the due date shape the result: the status follows from the debt, while the due
// state and the 12 overdue days stay fixed even for a settled order.
Json orderJson(qint64 id, const char *debt, const char *due = nullptr)
{
    Json o = Json::object();
    o["order_id"] = id;
    o["number"] = "BT-" + std::to_string(id);
    o["created_at"] = "2025-02-01";
    o["total"] = "1000000.00";
    o["paid"] = "0.00";
    o["debt"] = debt;
    // The debt is compared as text, so "0.00" gives paid, but "0" would give unpaid.
    o["payment_status"] = std::string(debt) == "0.00" ? "paid" : "unpaid";
    if (due)
        o["payment_due_date"] = due;
    o["due_state"] = "overdue";
    o["days_overdue"] = 12;
    return o;
}

class CustomerDetailTest : public CustomersTest
{
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        s.server.on(QStringLiteral("GET /v1/accounting/debts/customers/7"), [this](const HttpRequest &) {
            ++cardLoads;
            return ShellApi::data(card);
        });
        s.server.on(QStringLiteral("GET /v1/accounting/orders/11/payment-due-history"),
                    [this](const HttpRequest &) { return history; });
        s.server.on(QStringLiteral("PATCH /v1/accounting/orders/11/payment-due"),
                    [this](const HttpRequest &r) {
                        // Key and body are appended together, so keys[i] and bodies[i] describe
                        // the same attempt.
                        keys << FakeTransport::header(r, "Idempotency-Key");
                        bodies.push_back(Json::parse(r.body.toStdString()));
                        return patchReply;
                    });
        card = Json::object();
        card["summary"] = customerDebtJson(7, "Anvar Savdo", "1000000.00", "1000000.00", 12);
        card["summary"]["customer"]["inn"] = "301234567";
        card["orders"] = listOf({orderJson(10, "0.00"), orderJson(11, "1000000.00")});
        card["payments"] = Json::array();
    }

    // Returns once the card has loaded and its content is built, so callers can look up widgets at
    // once. The wait uses EXPECT because ASSERT can't be used in a function that returns a value.
    CustomerDetailScreen *open()
    {
        auto *screen = new CustomerDetailScreen(s.services, 7, shell);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->view()->hasData() && screen->view()->content(); }));
        settle();
        return screen;
    }

    // Calls changeDue with an order built here, not one from the card, so no button is involved.
    // Callers keep the result in a QPointer and accept a null pointer as closed, because the
    // dialog may be deleted when it closes.
    DueDateDialog *openDue(CustomerDetailScreen *screen)
    {
        DebtOrder order = DebtOrder::fromJson(orderJson(11, "1000000.00", dueDate));
        screen->changeDue(order);
        return waitDialog<DueDateDialog>();
    }

    void typeReason(DueDateDialog *d, const QString &text)
    {
        d->reasonEdit()->setPlainText(text);
        settle();
    }

    Json card;
    FakeReply history = ShellApi::data(Json::array());
    FakeReply patchReply = ShellApi::data(orderJson(11, "1000000.00", "2025-04-01"));
    const char *dueDate = nullptr;
    QStringList keys;
    std::vector<Json> bodies;
    int cardLoads = 0;
};

TEST_F(CustomerDetailTest, SubtitleNamesOnlyWhatTheCustomerHas)
{
    LangGuard lang(AppLang::En);
    open();
    auto *header = find<PageHeader>(QStringLiteral("cust-detail-header"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->title(), QStringLiteral("Anvar Savdo"));
    EXPECT_EQ(header->subtitle(),
              QStringLiteral("+998 90 111 22 33 · TIN 301234567 · Manager: Dilshod Karimov"));
}

// Order 11 has debt and order 10 has none, so just one row and one button appear. When all eight
// orders are settled, the table falls back to five of them and shows no button.
TEST_F(CustomerDetailTest, OpenOrdersGetTheChangeButtonAndSettledCustomersShowTheirFirstFive)
{
    open();
    EXPECT_NE(find<QWidget>(QStringLiteral("cust-change-due-11")), nullptr);
    EXPECT_EQ(find<QWidget>(QStringLiteral("cust-change-due-10")), nullptr);
    auto *orders = find<OrvTableBase>(QStringLiteral("cust-detail-orders"));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->rowCount(), 1);

    Json settled = Json::array();
    for (qint64 i = 1; i <= 8; ++i)
        settled.push_back(orderJson(100 + i, "0.00"));
    card["orders"] = settled;
    clearStack();
    open();
    orders = find<OrvTableBase>(QStringLiteral("cust-detail-orders"));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->rowCount(), 5);
    for (QWidget *w : window.findChildren<QWidget *>(QRegularExpression(QStringLiteral("^cust-change-due-"))))
        EXPECT_FALSE(w->isVisibleTo(&window)) << w->objectName().toStdString();
}

TEST_F(CustomerDetailTest, PaymentsShowFifteenAndSayHowManyThereAre)
{
    LangGuard lang(AppLang::En);
    // Both sides of the limit: 15 payments fit and leave the subtitle empty, while 16 still give
    // 15 rows but add "Last 15 of 16".
    for (int n : {15, 16}) {
        SCOPED_TRACE(n);
        Json payments = Json::array();
        for (int i = 1; i <= n; ++i)
            payments.push_back(moneyJson(i, "customer_in", "in", "100000.00"));
        card["payments"] = payments;
        clearStack();
        open();
        auto *table = find<OrvTableBase>(QStringLiteral("cust-detail-payments"));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rowCount(), 15);
        PanelHeader *head = nullptr;
        for (PanelHeader *h : window.findChildren<PanelHeader *>())
            if (h->title() == orv::tr("cust.detail.payments"))
                head = h;
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->subtitle(), n == 16 ? QStringLiteral("Last 15 of 16") : QString());
    }
}

// dueDate is null here, so the order carries no date, and both the dialog and its field begin at
// 14 March 2025.
TEST_F(CustomerDetailTest, AnOrderWithoutDueDateStartsOnTodayAndSaysUnknown)
{
    LangGuard lang(AppLang::En);
    auto *screen = open();
    QPointer<DueDateDialog> d = openDue(screen);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->date(), QDate(2025, 3, 14));
    auto *current = d->findChild<PlainLabel *>(QStringLiteral("due-current"));
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->text().contains(QStringLiteral("Unknown"), Qt::CaseInsensitive) ||
                current->text().contains(orv::tr("due.unknown")));
    EXPECT_EQ(d->dateField()->value(), QDate(2025, 3, 14));
}

// The length counts after trimming: "  abcd  " has eight characters but only four that count, so
// it is refused without a request. " abcde " has five, passes, and is sent without its spaces.
TEST_F(CustomerDetailTest, ReasonsShorterThanFiveCharactersStayHere)
{
    auto *screen = open();
    QPointer<DueDateDialog> d = openDue(screen);
    ASSERT_NE(d, nullptr);
    typeReason(d, QStringLiteral("  abcd  "));
    d->save();
    // Gives a wrongly sent request time to reach the server, so the empty bodies below mean
    // something.
    settle();
    EXPECT_EQ(d->errorText(), ApiError::known(QStringLiteral("REASON_REQUIRED")).value());
    EXPECT_TRUE(bodies.empty());
    typeReason(d, QStringLiteral(" abcde "));
    EXPECT_EQ(d->errorText(), QString()) << "the message spoke of the old reason";
    d->save();
    ASSERT_TRUE(waitUntil([&] { return !bodies.empty(); }));
    EXPECT_EQ(bodies.front()["reason"], "abcde");
    EXPECT_EQ(bodies.front()["payment_due_date"], "2025-03-14");
}

// After a receive timeout the client can't know whether the server applied the change. The retry
// therefore repeats the same content under the same idempotency key, and the inputs are locked so
// that the content can't drift from the key.
TEST_F(CustomerDetailTest, AnUnclearSaveGoesAgainUnderItsKeyAndLocksTheInputs)
{
    LangGuard lang(AppLang::En);
    auto *screen = open();
    QPointer<DueDateDialog> d = openDue(screen);
    ASSERT_NE(d, nullptr);
    typeReason(d, QStringLiteral("Mijoz bilan kelishildi"));
    patchReply = FakeReply::fail(TransportFailure::ReceiveTimeout);
    d->save();
    ASSERT_TRUE(waitUntil([&] { return !d->isBusy() && !d->errorText().isEmpty(); }));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->reasonEdit()->toPlainText(), QStringLiteral("Mijoz bilan kelishildi"));
    EXPECT_TRUE(d->reasonEdit()->isReadOnly());
    EXPECT_FALSE(d->dateField()->isFieldEnabled());

    patchReply = ShellApi::data(orderJson(11, "1000000.00", "2025-04-01"));
    const int loads = cardLoads;
    d->save();
    ASSERT_TRUE(waitUntil([&] { return !d || !d->isVisible(); }));
    ASSERT_GE(keys.size(), 2);
    for (const QString &k : keys)
        EXPECT_EQ(k, keys.front());
    EXPECT_TRUE(waitUntil([&] { return cardLoads > loads; }));
    EXPECT_EQ(toastText(), orv::tr("cust.due.done"));
}

// A 422 is a definite answer, unlike a timeout: the change was refused, so the inputs stay
// editable and the next save is a new request with its own key.
TEST_F(CustomerDetailTest, ARefusedSaveFreesTheInputsAndTheNextChangeGetsAnotherKey)
{
    auto *screen = open();
    QPointer<DueDateDialog> d = openDue(screen);
    ASSERT_NE(d, nullptr);
    typeReason(d, QStringLiteral("Birinchi sabab"));
    Json refusal = errorBody("VALIDATION_FAILED");
    refusal["error"]["message"] = "<b>Sana</b> notoʻgʻri";
    patchReply = FakeReply::json(422, refusal);
    d->save();
    ASSERT_TRUE(waitUntil([&] { return !d->isBusy() && !d->errorText().isEmpty(); }));
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->reasonEdit()->isReadOnly());
    auto *banner = d->findChild<InfoBanner *>(QStringLiteral("due-error"));
    ASSERT_NE(banner, nullptr);
    // The server's text stands as it was sent, never as markup.
    for (QLabel *l : banner->findChildren<QLabel *>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText);

    typeReason(d, QStringLiteral("Ikkinchi sabab"));
    d->setDate(QDate(2025, 4, 2));
    patchReply = ShellApi::data(orderJson(11, "1000000.00", "2025-04-02"));
    d->save();
    ASSERT_TRUE(waitUntil([&] { return !d || !d->isVisible(); }));
    // Exactly two: the refusal isn't repeated automatically, and so bodies[1] is the second save.
    ASSERT_EQ(keys.size(), 2);
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_EQ(bodies[1]["payment_due_date"], "2025-04-02");
}

// The history is fetched again when the dialog reopens, so one screen can show both cases: a 500
// gives a dialog without the history block, and six entries give four lines.
TEST_F(CustomerDetailTest, HistoryFailureStillOpensTheDialogWithoutHistory)
{
    history = FakeReply::json(500, errorBody("INTERNAL"));
    auto *screen = open();
    QPointer<DueDateDialog> d = openDue(screen);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QWidget *>(QStringLiteral("due-history")), nullptr);
    // The first dialog must be closed, or the wait for the next one could find it again.
    d->done(QDialog::Rejected);
    settle();

    Json entries = Json::array();
    // The null old date becomes a dash and 2025-03-20 becomes 20.03.2025, while the tags in the
    // reason must appear literally.
    for (int i = 0; i < 6; ++i)
        entries.push_back(Json::parse(
            R"({"old_date": null, "new_date": "2025-03-20", "reason": "<i>kech</i>", "changed_by": {"full_name": "Olim"}})"));
    history = ShellApi::data(entries);
    d = openDue(screen);
    ASSERT_NE(d, nullptr);
    const auto lines = d->findChildren<PlainLabel *>(QStringLiteral("due-history-line"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.front()->text(), QStringLiteral("— → 20.03.2025 · <i>kech</i> · Olim"));
    EXPECT_EQ(lines.front()->textFormat(), Qt::PlainText);
}

TEST_F(CustomerDetailTest, CancelChangesNothing)
{
    auto *screen = open();
    QPointer<DueDateDialog> d = openDue(screen);
    ASSERT_NE(d, nullptr);
    const int loads = cardLoads;
    ASSERT_TRUE(clickKey(QStringLiteral("due-cancel")));
    ASSERT_TRUE(waitUntil([&] { return !d || !d->isVisible(); }));
    // A late PATCH or reload would have to show up here, before the counts are compared.
    settle();
    EXPECT_TRUE(bodies.empty());
    EXPECT_EQ(cardLoads, loads);
}

} // namespace customer_detail_test
