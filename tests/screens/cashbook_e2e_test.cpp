// The cash book end to end on the demo server, as a user works it: a customer payment posted from the
// journal's entry form against an open order, found again by its amount in the journal's search, a part
// refunded, the refund and then the payment reversed. Afterwards the account and the order stand where
// they started and every account's balance is its opening plus its signed records.
#include "api/demo/demo_frame.h"
#include "demo_raw_key.h"
#include "api/demo/fake_orv_api.h"
#include "screens/money/amount_input.h"
#include "screens/money/entry_detail.h"
#include "screens/money/entry_detail_refund.h"
#include "screens/money/journal.h"
#include "screens/money/money_form.h"
#include "signed_in_demo.h"
#include "widgets/btn.h"
#include "widgets/fields/money_field.h"
#include "widgets/list/data_list_page.h"
#include "widgets/reason_dialog.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

namespace cashbook_e2e_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

// Every account's balance is its opening plus the signed amounts of its records.
::testing::AssertionResult demoBooksBalance(const FakeData &ledger)
{
    for (const AccountRef &account : ledger.accountRefs(orv::test::raw())) {
        Money sum = ledger.openingOf(orv::test::raw(), account);
        for (const MoneyRecord &r : ledger.records(orv::test::raw()))
            if (r.account == account)
                sum += r.signedAmount();
        if (sum != ledger.balanceOf(orv::test::raw(), account))
            return ::testing::AssertionFailure() << account.key().toStdString() << ": balance "
                                                 << ledger.balanceOf(orv::test::raw(), account).toStdString()
                                                 << ", opening plus records " << sum.toStdString();
    }
    return ::testing::AssertionSuccess();
}

std::map<qint64, Money> paidByOrder(const FakeData &ledger)
{
    std::map<qint64, Money> out;
    for (const FakeOrder &o : ledger.orders)
        out[o.id] = o.paid;
    return out;
}

// The accountant signed in on the demo server, texts in Uzbek.
class CashbookOnTheDemo : public SignedInDemoTest<>
{
protected:
    CashbookOnTheDemo()
        : SignedInDemoTest(AppLang::Uz)
    {}

    void SetUp() override
    {
        SignedInDemoTest::SetUp();
        signIn(QStringLiteral("zevardor"));
    }

    static void clickButton(QWidget *root, const char *key)
    {
        settle();
        auto *b = root ? root->findChild<Btn *>(QString::fromLatin1(key)) : nullptr;
        ASSERT_NE(b, nullptr) << key;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << key;
        ASSERT_FALSE(b->size().isEmpty()) << key;
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }

    // Answers the open reason dialog with `text` and confirms it.
    static void answerReasonDialog(const QString &text)
    {
        QPointer<ReasonDialog> d = waitDialog<ReasonDialog>();
        ASSERT_TRUE(d);
        d->field()->setPlainText(text);
        clickButton(d, "dialog-confirm");
        ASSERT_TRUE(waitUntil([&] { return !d || !d->isVisible(); }));
    }

    MoneyScreenHooks hooks()
    {
        MoneyScreenHooks h;
        Services *svc = &services;
        h.openForm = [svc](QWidget *context, Direction direction, std::optional<DraftInfo> draft) {
            MoneyFormPreset preset;
            preset.draft = std::move(draft);
            return MoneyFormScreen::open(context, *svc, direction, std::move(preset));
        };
        return h;
    }

    const FakeData &ledger() { return api.frame().ledger; }

    template<class W> W *top() const { return qobject_cast<W *>(stack->top()); }

    // Types `text` into the journal's search and waits for the list to show its answer.
    void search(MoneyScreen *journal, const QString &text)
    {
        auto *field = journal->findChild<QLineEdit *>(QStringLiteral("list-search"));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        ASSERT_TRUE(waitUntil([&] {
            // The search waits out its typing pause before it loads: wait for rows of the new query.
            return journal->list()->query().search == text && !journal->list()->isLoading() &&
                   !shownRows(journal).empty();
        })) << "no rows for " << text.toStdString();
        settle();
    }

    // The rows the journal shows now.
    static std::vector<MoneyRecord> shownRows(MoneyScreen *journal)
    {
        const auto &page = journal->list()->page();
        return page ? page->rows : std::vector<MoneyRecord>();
    }

    // Clicks the journal row of record `id` and waits for its detail page.
    MoneyDetailScreen *openRow(MoneyScreen *journal, qint64 id)
    {
        const std::vector<MoneyRecord> rows = shownRows(journal);
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const MoneyRecord &r) { return r.id == id; });
        EXPECT_NE(at, rows.end()) << "record " << id << " is not in the journal";
        if (at == rows.end())
            return nullptr;
        const int index = int(at - rows.begin());
        // The rows are the table body's direct children, top to bottom.
        QWidget *body = journal->findChild<QWidget *>(QStringLiteral("table-body"));
        EXPECT_NE(body, nullptr);
        if (!body)
            return nullptr;
        std::vector<QWidget *> rowWidgets;
        for (QWidget *w : body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible() && !w->size().isEmpty())
                rowWidgets.push_back(w);
        std::sort(rowWidgets.begin(), rowWidgets.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        EXPECT_LT(index, int(rowWidgets.size()));
        if (index >= int(rowWidgets.size()))
            return nullptr;
        QTest::mouseClick(rowWidgets[std::size_t(index)], Qt::LeftButton, {}, rowWidgets[std::size_t(index)]->rect().center());
        MoneyDetailScreen *detail = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            detail = top<MoneyDetailScreen>();
            return detail && detail->record() && detail->record()->id == id;
        }));
        settle();
        return detail;
    }

    // Leaves the detail page and waits for the journal to reload.
    void leaveDetail(MoneyScreen *journal)
    {
        auto *detail = top<MoneyDetailScreen>();
        ASSERT_NE(detail, nullptr);
        detail->leave();
        ASSERT_TRUE(waitUntil([&] { return stack->top() == journal && !journal->list()->isLoading(); }));
        settle();
    }

};

TEST_F(CashbookOnTheDemo, PaymentRefundAndBothReversalsLeaveAccountAndOrderAsTheyWere)
{
    // A customer with one open order that can take the whole payment; the amount is one no record has.
    const Money amount = Money::som(137913);
    const Money refundPart = Money::som(37913);
    for (const MoneyRecord &r : ledger().records(orv::test::raw()))
        ASSERT_NE(r.amount.abs(), amount);
    std::optional<Counterparty> customer;
    std::optional<FakeOrder> order;
    for (const Counterparty &c : ledger().customers) {
        std::vector<FakeOrder> open;
        for (const FakeOrder &o : ledger().orders)
            if (o.custId == c.id && o.open() > Money())
                open.push_back(o);
        if (open.size() == 1 && open.front().open() >= amount) {
            customer = c;
            order = open.front();
            break;
        }
    }
    ASSERT_TRUE(customer && order) << "the demo seed has no customer with one large open order";
    const std::map<qint64, Money> paidAtStart = paidByOrder(ledger());
    ASSERT_TRUE(demoBooksBalance(ledger()));

    auto *journal = new MoneyScreen(services, nullptr, hooks());
    stack->setRoot(journal);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(waitUntil([&] { return !journal->list()->isLoading() && journal->list()->page(); }));

    // The payment, through the form the journal's "in" button opens.
    clickButton(journal, "money-new-in");
    MoneyFormScreen *form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = top<MoneyFormScreen>()) && !form->isLoading(); }));
    settle();
    ASSERT_EQ(form->type(), OperationType::CustomerIn);
    // The counterparty field's pick (its own search popup is covered by the field's tests).
    form->chooseCounterparty(*customer);
    ASSERT_TRUE(waitUntil([&] { return !form->isLoadingItems() && form->allocationRowCount() == 1; }));
    ASSERT_TRUE(form->account().has_value());
    const AccountRef account = form->account()->ref;
    const Money balanceAtStart = ledger().balanceOf(orv::test::raw(), account);
    AmountInput *amountField = form->amountField();
    amountField->setFocus();
    amountField->selectAll();
    QTest::keyClicks(amountField, QStringLiteral("137913"));
    settle();
    EXPECT_EQ(form->allocationPay(0), amount);
    EXPECT_TRUE(form->unallocated().isZero());
    const std::size_t recordsBefore = ledger().records(orv::test::raw()).size();
    clickButton(form, "post-button");
    ASSERT_TRUE(waitUntil([&] { return stack->top() == journal && !journal->list()->isLoading(); }))
        << (form && form->formError() ? form->formError()->toStdString() : std::string());
    ASSERT_EQ(ledger().records(orv::test::raw()).size(), recordsBefore + 1);
    const MoneyRecord payment = ledger().records(orv::test::raw()).back();
    EXPECT_EQ(payment.operationType, OperationType::CustomerIn);
    EXPECT_EQ(payment.amount, amount);
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), account), balanceAtStart + amount);
    EXPECT_EQ(paidByOrder(ledger()).at(order->id), paidAtStart.at(order->id) + amount);
    EXPECT_TRUE(demoBooksBalance(ledger()));

    // Found again by its amount, as a user types it with a group space.
    search(journal, QStringLiteral("137 913"));
    std::vector<MoneyRecord> rows = shownRows(journal);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().id, payment.id);

    // A part goes back to the customer from the same account.
    MoneyDetailScreen *detail = openRow(journal, payment.id);
    ASSERT_NE(detail, nullptr);
    clickButton(detail, "money-refund");
    QPointer<RefundDialog> refund = waitDialog<RefundDialog>();
    ASSERT_TRUE(refund);
    refund->amountField()->setText(QStringLiteral("37913"));
    refund->reasonField()->setPlainText(QStringLiteral("mijoz qisman qaytardi"));
    clickButton(refund, "refund-go");
    ASSERT_TRUE(waitUntil([&] { return !refund || !refund->isVisible(); }))
        << (refund ? refund->errorText().toStdString() : std::string());
    ASSERT_TRUE(waitUntil([&] { return detail->changed() && !detail->isBusy(); }));
    const MoneyRecord refundRecord = ledger().records(orv::test::raw()).back();
    EXPECT_EQ(refundRecord.operationType, OperationType::CustomerRefund);
    EXPECT_EQ(refundRecord.amount, refundPart);
    EXPECT_EQ(refundRecord.account, account);
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), account), balanceAtStart + amount - refundPart);
    EXPECT_TRUE(demoBooksBalance(ledger()));
    leaveDetail(journal);

    // The refund is reversed from its own page.
    search(journal, QStringLiteral("37913"));
    detail = openRow(journal, refundRecord.id);
    ASSERT_NE(detail, nullptr);
    clickButton(detail, "money-storno");
    answerReasonDialog(QStringLiteral("qaytarish xato kiritildi"));
    ASSERT_TRUE(waitUntil([&] { return detail->changed() && !detail->isBusy(); }));
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), account), balanceAtStart + amount);
    EXPECT_TRUE(demoBooksBalance(ledger()));
    leaveDetail(journal);

    // Then the payment itself.
    search(journal, QStringLiteral("137913"));
    detail = openRow(journal, payment.id);
    ASSERT_NE(detail, nullptr);
    clickButton(detail, "money-storno");
    answerReasonDialog(QStringLiteral("toʻlov xato kiritildi"));
    ASSERT_TRUE(waitUntil([&] { return detail->changed() && !detail->isBusy(); }));
    ASSERT_NE(detail->record(), nullptr);
    EXPECT_EQ(detail->record()->status, MoneyStatus::Reversed);
    leaveDetail(journal);

    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), account), balanceAtStart);
    EXPECT_EQ(paidByOrder(ledger()), paidAtStart);
    EXPECT_TRUE(demoBooksBalance(ledger()));
    // The journal now shows the payment and its reversal under the amount.
    rows = shownRows(journal);
    EXPECT_EQ(rows.size(), 2u);
}

} // namespace cashbook_e2e_test
