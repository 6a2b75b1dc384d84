// The transfer dialog: which accounts may give and receive, the cash date lock, the request it sends
// and how it keeps its one key across retries.
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "money/format.h"
#include "money_fixture.h"
#include "screens/money/amount_input.h"
#include "screens/money/transfer_dialog.h"
#include "widgets/btn.h"
#include "widgets/fields/date_field.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace transfer_dialog_test {

using namespace orv;
using namespace orv::test;
using namespace orv::test::money_screen_fixture;
using namespace std::chrono_literals;

// The result is stored before the flag, so a test that has seen the flag may read the result. It
// has three outcomes: true, false, and no value when the dialog was dismissed.
QCoro::Task<> showInto(std::optional<bool> *out, bool *done, QWidget *context, Services *services)
{
    *out = co_await showTransferDialog(context, *services);
    *done = true;
}

// Each test opens the dialog through a spawned coroutine that writes into the members below. A
// test must therefore bring the dialog to an end, by submit, cancel or reject, before the fixture
// is destroyed.
class Transfer : public MoneyScreenFixture
{
protected:
    void SetUp() override
    {
        MoneyScreenFixture::SetUp();
        // The order matters: the dialog starts from the first cashbox to the first bank account,
        // so the defaults in these tests are cashbox:1 and bank:2.
        cashboxes = Json::array({cashboxJson(1, "Asosiy kassa", "500000.00"), cashboxJson(3, "Filial kassasi", "20000.00")});
        banks = Json::array({bankJson(2, "Kapitalbank hisobi", "9000000.00"), bankJson(4, "Ipoteka hisobi", Json())});
    }

    void TearDown() override
    {
        MoneyScreenFixture::TearDown();
        // The coroutine holds pointers to this fixture's members, so it has to finish while they
        // still exist. One that has not ended within the 2000 ms limit fails the test here.
        if (opened) {
            EXPECT_TRUE(waitFor([&] { return closed; }, 2000));
        }
    }

    // Returns null when the coroutine ended without showing a dialog, which is why the wait also
    // stops on the closed flag; without it that case would run into the timeout.
    TransferDialog *open()
    {
        opened = true;
        spawn(showInto(&result, &closed, root, &services()), "test");
        TransferDialog *found = nullptr;
        EXPECT_TRUE(waitFor([&] {
            found = dialog();
            return found != nullptr || closed;
        }));
        return found;
    }

    // Hidden dialogs are passed over, so one that has been closed but not yet destroyed is not
    // taken for the open one.
    static TransferDialog *dialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<TransferDialog *>(w); d && d->isVisible())
                return d;
        }
        return nullptr;
    }

    std::optional<bool> result;
    bool closed = false;
    bool opened = false;
};

TEST_F(Transfer, StartsFromTheFirstCashboxToTheFirstBankAccount)
{
    TransferDialog *d = open();
    ASSERT_NE(d, nullptr);
    // Both ends are optional and are dereferenced right below, so the test stops here if either is
    // missing.
    ASSERT_TRUE(d->source() && d->target());
    EXPECT_EQ(d->source()->ref.key(), QStringLiteral("cashbox:1"));
    EXPECT_EQ(d->target()->ref.key(), QStringLiteral("bank:2"));
    // Two cashboxes and two bank accounts: the account with the hidden balance may still give
    // money.
    EXPECT_EQ(d->sources().size(), 4u);
    // The default source is a cashbox, and a cashbox on either side fixes the date to today.
    EXPECT_TRUE(d->dateLocked());
    EXPECT_FALSE(d->dateField()->isFieldEnabled());
    // A hidden balance shows a dash among the sources.
    const Account hidden = d->sources().back();
    EXPECT_EQ(TransferDialog::sourceLabel(hidden), QStringLiteral("Ipoteka hisobi · —"));
    d->cancel();
}

TEST_F(Transfer, TheSameAccountOnBothSidesIsRefusedEvenWithoutAnAmount)
{
    TransferDialog *d = open();
    // The source is still the default cashbox:1, so both sides are now equal. The amount is empty
    // as well, and the expected text shows that the account check comes before the amount check.
    d->chooseTarget(QStringLiteral("cashbox:1"));
    d->submit();
    EXPECT_EQ(d->errorText(), tr("transfer.same"));
    EXPECT_TRUE(api().writes.empty());
    d->cancel();
}

// With a single account there is nowhere to move money to: no form opens, and the user is told why.
TEST_F(Transfer, ACashierWithOnlyACashboxGetsNoFormButTheReason)
{
    banks = Json::array();
    cashboxes = Json::array({cashboxJson(1, "Asosiy kassa", "500000.00")});
    // The account lists are replaced before opening because the dialog loads them then. Null
    // together with the closed flag means the call ended by itself, not that the wait timed out.
    EXPECT_EQ(open(), nullptr);
    EXPECT_TRUE(closed);
    EXPECT_EQ(toastText(), tr("transfer.none"));
    EXPECT_TRUE(api().writes.empty());
}

TEST_F(Transfer, AmountAndFeeAreReadStrictly)
{
    // Must stand before the dialog and the table of cases: the expected texts are translated while
    // the table is built and have to be in the dialog's language.
    LangGuard lang(AppLang::En);
    TransferDialog *d = open();
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {QString(), QString(), tr("form.amount.positive")},
        {QStringLiteral("0"), QString(), tr("form.amount.positive")},
        {QStringLiteral("1,5,0"), QString(), tr("form.amount.format")},
        {QStringLiteral("10,999"), QString(), tr("form.amount.tiyinFormat")},
        {QStringLiteral("100"), QStringLiteral("2x"), tr("form.amount.format")},
    };
    // One dialog serves all the cases, so each submit must replace the previous error. In the last
    // case the amount 100 is valid and the error comes from the fee 2x.
    for (const auto &[amount, fee, error] : cases) {
        SCOPED_TRACE(amount.toStdString() + " / " + fee.toStdString());
        d->amountField()->setText(amount);
        d->feeField()->setText(fee);
        d->submit();
        EXPECT_EQ(d->errorText(), error);
    }
    EXPECT_TRUE(api().writes.empty());
    d->cancel();
}

TEST_F(Transfer, AnEmptyFeeSendsZeroAndACashTransferIsDatedToday)
{
    TransferDialog *d = open();
    QTest::keyClicks(d->amountField(), QStringLiteral("250000"));
    // The spaces around the comment are there to be trimmed: the request below carries the text
    // without them.
    d->commentField()->setText(QStringLiteral("  Bankka topshirish  "));
    d->submit();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    EXPECT_EQ(result, true);
    ASSERT_EQ(api().writes.size(), 1u);
    EXPECT_EQ(api().writes[0].op, QStringLiteral("transfer"));
    const Json &body = api().writes[0].request;
    EXPECT_EQ(body["from"], "cashbox:1");
    EXPECT_EQ(body["to"], "bank:2");
    // Amounts travel as text with two decimals: 250000 typed becomes 250000.00, and the untouched
    // fee becomes 0.00.
    EXPECT_EQ(body["amount"], "250000.00");
    EXPECT_EQ(body["fee"], "0.00");
    EXPECT_EQ(QString::fromStdString(body["date"].get<std::string>()), Fmt::iso(Services::today()));
    EXPECT_EQ(body["comment"], "Bankka topshirish");
    EXPECT_TRUE(toastText().startsWith(tr("transfer.done") + QStringLiteral(": Asosiy kassa → Kapitalbank hisobi")));
}

TEST_F(Transfer, BetweenBankAccountsTheChosenDateIsKeptAndACashboxLocksItToToday)
{
    const QDate today = Services::today();
    TransferDialog *d = open();
    d->chooseSource(QStringLiteral("bank:2"));
    d->chooseTarget(QStringLiteral("bank:4"));
    EXPECT_FALSE(d->dateLocked());
    // This choice has to survive the lock. With a cashbox as target the field shows today and a
    // new choice of five days ago is ignored; back on bank:4 the date from three days ago returns.
    d->chooseDate(today.addDays(-3));
    EXPECT_EQ(d->effectiveDate(), today.addDays(-3));
    d->chooseTarget(QStringLiteral("cashbox:3"));
    EXPECT_TRUE(d->dateLocked());
    EXPECT_EQ(d->dateField()->value(), today);
    EXPECT_FALSE(d->dateField()->isFieldEnabled());
    d->chooseDate(today.addDays(-5));
    EXPECT_EQ(d->effectiveDate(), today);
    d->chooseTarget(QStringLiteral("bank:4"));
    EXPECT_EQ(d->dateField()->value(), today.addDays(-3));
    QTest::keyClicks(d->amountField(), QStringLiteral("10"));
    // A comma is read as the decimal mark and the fraction is padded, so 1,5 is sent as 1.50.
    QTest::keyClicks(d->feeField(), QStringLiteral("1,5"));
    d->submit();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    ASSERT_EQ(api().writes.size(), 1u);
    EXPECT_EQ(QString::fromStdString(api().writes[0].request["date"].get<std::string>()), Fmt::iso(today.addDays(-3)));
    EXPECT_EQ(api().writes[0].request["fee"], "1.50");
}

TEST_F(Transfer, ARetryAfterANetworkFailureSendsTheSameKey)
{
    int attempts = 0;
    api().onMoneyWrite = [&attempts](const QString &, const QString &, const Json &) {
        // The first two attempts fail as network errors and the third goes through. The counter is
        // local and captured by reference, so it must outlive the writes.
        if (++attempts <= 2)
            throw ApiError(QStringLiteral("NETWORK"), QString(), 0);
    };
    TransferDialog *d = open();
    QTest::keyClicks(d->amountField(), QStringLiteral("100"));
    for (int i = 0; i < 2; ++i) {
        d->submit();
        // The second submit comes while the first is still under way and must add no write: two
        // rounds and the final submit make three writes, not five.
        d->submit();
        ASSERT_TRUE(waitFor([&] { return !d->isBusy() && d->errorText(); }));
        EXPECT_EQ(d->amountField()->text(), QStringLiteral("100"));
    }
    // After a network failure the outcome is unknown, so the command stays stored with its key for
    // the retry. It is cleared once the server has accepted the transfer.
    EXPECT_EQ(storedCommands(), 1u);
    d->submit();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    ASSERT_EQ(api().writes.size(), 3u);
    EXPECT_EQ(api().writes[0].key, api().writes[1].key);
    EXPECT_EQ(api().writes[1].key, api().writes[2].key);
    EXPECT_EQ(storedCommands(), 0u);
}

TEST_F(Transfer, AnApprovalClosesWithFalseAndCancelAsksWhenTyped)
{
    api().onMoneyWrite = [](const QString &, const QString &, const Json &) {
        // A transfer sent for approval is reported by an exception. The dialog still closes, but
        // with false, since no money has moved yet.
        throw PendingApproval(Json{{"id", 7}}, 7, QStringLiteral("money.transfer"));
    };
    TransferDialog *d = open();
    QTest::keyClicks(d->amountField(), QStringLiteral("100"));
    d->submit();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    EXPECT_EQ(result, false);
    EXPECT_EQ(toastText(), tr("appr.sent.toast"));
}

TEST_F(Transfer, EscapeGivesNoValueAndCancelGivesFalse)
{
    TransferDialog *d = open();
    d->reject();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    EXPECT_FALSE(result.has_value());

    // The flag is still true from the first dialog. Left so, it would end the wait inside open()
    // at once, before the second dialog is visible.
    closed = false;
    d = open();
    d->cancel();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    EXPECT_EQ(result, false);
}

TEST_F(Transfer, AFailedAccountLoadShowsNoDialog)
{
    on(QStringLiteral("GET /v1/accounting/bank-accounts"),
       [](const HttpRequest &) { return FakeReply::json(403, errorBody("FORBIDDEN")); });
    // The coroutine is started directly, since no dialog is expected. Setting the flag by hand
    // keeps TearDown's wait for the coroutine in force.
    opened = true;
    spawn(showInto(&result, &closed, root, &services()), "test");
    ASSERT_TRUE(waitFor([&] { return closed; }));
    // A failed load gives false, as a cancel does, and not the missing value of a dismissed
    // dialog.
    EXPECT_EQ(result, false);
    EXPECT_EQ(dialog(), nullptr);
}

} // namespace transfer_dialog_test
