// The batch payment dialog's keys against a scripted transport: the preview pays nothing, the pay
// key belongs to what was sent, and a lost answer locks the batch to what was sent.
#include "write_keys.h"
#include "api/models/accounts.h"
#include "api/models/payroll.h"
#include "api/models/session.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "money/money_input.h"
#include "screens/payroll/pay_batch_dialog.h"
#include "session/memory_secure_store.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "widgets/kit_env.h"
#include "wait.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace pay_batch_keys_test {

using namespace orv;
using namespace orv::test;

// Builds an approved row for February 2026, the month every dialog here is opened for. Remaining
// equals accrued, so nothing of the salary counts as paid yet. `name` is read as UTF-8.
PayrollRow batchRow(qint64 id, const char *name, qint64 remaining)
{
    PayrollRow r;
    r.salaryId = id;
    r.year = 2026;
    r.month = 2;
    r.employee.name = QString::fromUtf8(name);
    r.salaryStatus = QStringLiteral("approved");
    r.remaining = Money::som(remaining);
    r.accrued = Money::som(remaining);
    return r;
}

// The balance of 100000000 som is far above the 300 som of the largest batch in these tests.
Account batchBank()
{
    Account a;
    a.ref = AccountRef{AccountType::Bank, 2, QStringLiteral("Kapitalbank")};
    a.balance = Money::som(100000000);
    return a;
}

// Member order matters: `frame` is built on `transport`, and `session` on `frame` and `store`, so
// each must be declared after what it uses. `services` holds bare pointers to these members, so it
// is good only while the fixture lives.
class PayBatchKeys : public ::testing::Test
{
protected:
    PayBatchKeys()
    {
        services.api = &frame;
        services.session = &session;
    }

    void SetUp() override
    {
        // A fixed day keeps the dialog independent of the machine's date.
        env.today = [] { return QDate(2026, 3, 18); };
        services.kitEnv = &env;
        // Paths other than the batch payment get a 404, the requests of the session's start
        // included. `payAnswer` is looked up on each call, so a test can swap it halfway; it is
        // empty until a test sets it, and calling it then would throw.
        transport->handler = [this](const HttpRequest &request) {
            if (request.url.path() != u"/v1/accounting/payroll/pay-batch")
                return FakeReply::json(404, errorBody("NOT_FOUND"));
            const Json body = FakeTransport::jsonBody(request);
            if (body.value("preview", false)) {
                // This preview is canned and not worked out from the request: it says 200.00 for
                // the second row and 300.00 in total even after a test changes that amount to 150.
                Json answer = Json::parse(R"({"data":{"items":[{"salary_id":1,"ok":true,"amount":"100.00"},
                    {"salary_id":2,"ok":true,"amount":"200.00"}],"totals":{"amount":"300.00","ok":2,"failed":0}}})");
                return FakeReply::json(200, answer);
            }
            return payAnswer(request);
        };
        // A user the session knows: a payment's record is kept for the user who sent it.
        UserInfo user;
        user.id = 7;
        user.fullName = QStringLiteral("Aziza Karimova");
        // These entries must be in the store before `session.start()`, which restores the user
        // from them; the assertion below stops the test if it did not.
        test::awaitTask(store.write(QStringLiteral("orv.device_uid"), QStringLiteral("uid-1")));
        test::awaitTask(store.write(QStringLiteral("orv.token"), QStringLiteral("tok-1")));
        test::awaitTask(store.write(QStringLiteral("orv.user"), QString::fromStdString(user.toJson().dump())));
        test::awaitTask(session.start());
        ASSERT_TRUE(session.user().has_value());
        // The start asks for the capabilities once; nothing of the dialog's goes before the test's own.
        ASSERT_TRUE(QTest::qWaitFor([this] { return transport->count() == 1; }, 2000));
        // The baseline for tests that claim nothing was sent: they compare the transport's count
        // with it, not with zero.
        startRequests = transport->count();
    }

    // Runs after the test body, when its local dialogs are already destroyed, so this closes other
    // dialogs still on screen and keeps them out of the next test.
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->done(QDialog::Rejected);
    }

    // Gives one key per payment request in sending order, so a resend adds its key again and the
    // last entry belongs to the latest payment. The default of true for `preview` leaves out POSTs
    // that lack the flag.
    std::vector<QString> payKeysSent() const
    {
        std::vector<QString> keys;
        for (const auto &s : transport->sent())
            if (s.request.method == "POST" && !FakeTransport::jsonBody(s.request).value("preview", true))
                keys.push_back(FakeTransport::header(s.request, "Idempotency-Key"));
        return keys;
    }

    // Runs the event loop until the dialog is idle and returns false after 5 seconds, so callers
    // have to assert on it.
    bool waitIdle(PayBatchDialog &d) { return QTest::qWaitFor([&] { return !d.isBusy(); }, 5000); }

    std::function<FakeReply(const HttpRequest &)> payAnswer;
    std::size_t startRequests = 0;
    KitEnv env;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    FrameHarness frame{transport, QUrl(QStringLiteral("https://api.test")), fastTimings()};
    MemorySecureStore store;
    SessionController session{frame, store};
    Services services;
    QWidget context;
};

TEST_F(PayBatchKeys, ALostAnswerLocksTheBatchAndARefusalFreesANewKey)
{
    // Counts requests that reach the transport, not calls of `pay()`. The first eight fail as lost
    // connections and the ninth is refused with a 409.
    int payCalls = 0;
    payAnswer = [&payCalls](const HttpRequest &) {
        ++payCalls;
        if (payCalls <= 8)
            return FakeReply::fail(TransportFailure::ConnectionError);
        return FakeReply::json(409, errorBody("AMOUNT_EXCEEDS_REMAINING"));
    };
    PayBatchDialog dialog(&context, services, 2026, 2, {batchRow(1, "Aziz", 100), batchRow(2, "Vali", 200)},
                          {batchBank()});
    dialog.check();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.view() == PayBatchDialog::View::Preview; }, 5000));
    ASSERT_TRUE(waitIdle(dialog));
    EXPECT_FALSE(testKeyOf(dialog.payWrite())) << "no key before the first payment";

    dialog.pay();
    ASSERT_TRUE(waitIdle(dialog));
    ASSERT_TRUE(testKeyOf(dialog.payWrite()));
    const QString key = *testKeyOf(dialog.payWrite());
    EXPECT_FALSE(dialog.errorText().isEmpty());
    EXPECT_TRUE(dialog.isLocked()) << "after a lost answer the batch may have been paid";
    dialog.back();
    EXPECT_EQ(dialog.view(), PayBatchDialog::View::Preview) << "no way back to change what was sent";

    // The bound on `payCalls` ends the loop once the refusal has been served, so a dialog that
    // wrongly stays locked fails the check below instead of looping forever.
    while (dialog.isLocked() && payCalls <= 8) {
        dialog.pay();
        ASSERT_TRUE(waitIdle(dialog));
    }
    EXPECT_FALSE(dialog.isLocked()) << "a refusal is a definite answer";
    // Has to run before the changed batch is paid, because that payment adds a different key to
    // the list.
    for (const QString &k : payKeysSent())
        EXPECT_EQ(k, key) << "every resend of the same batch uses its key";

    // Back, change an amount, check again and pay: a new payload under a new key.
    dialog.back();
    ASSERT_EQ(dialog.view(), PayBatchDialog::View::Form);
    // The 2 picks Vali's row by its salary id; the same row is at index 1 of the items sent. The
    // batch becomes 100 + 150 = 250 som.
    dialog.setAmountText(2, MoneyInputFormatter::textOf(Money::som(150)));
    payAnswer = [](const HttpRequest &) {
        return FakeReply::json(200, Json::parse(R"({"data":{"items":[{"salary_id":1,"ok":true},
            {"salary_id":2,"ok":true}],"totals":{"amount":"250.00","ok":2,"failed":0}}})"));
    };
    dialog.check();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.view() == PayBatchDialog::View::Preview; }, 5000));
    ASSERT_TRUE(waitIdle(dialog));
    dialog.pay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.view() == PayBatchDialog::View::Done; }, 5000));
    const std::vector<QString> keys = payKeysSent();
    ASSERT_FALSE(keys.empty());
    EXPECT_NE(keys.back(), key) << "the changed batch went under a new key";
    // Relies on the payment being the last request sent. The amount travels as a string with two
    // decimals, so 150 som is "150.00".
    const Json lastBody = FakeTransport::jsonBody(transport->sent().back().request);
    EXPECT_EQ(lastBody["items"][1]["amount"], "150.00");
}

TEST_F(PayBatchKeys, ValidationStopsBeforeAnythingIsSent)
{
    PayBatchDialog noAccount(&context, services, 2026, 2, {batchRow(1, "Aziz", 100)}, {});
    noAccount.check();
    EXPECT_FALSE(noAccount.errorText().isEmpty()) << "no account";

    PayBatchDialog dialog(&context, services, 2026, 2, {batchRow(1, "Aziz", 100), batchRow(2, "Vali", 200)},
                          {batchBank()});
    // Rows start ticked, so the first toggle clears them all and the second, further down, ticks
    // them again.
    dialog.toggleAll();
    EXPECT_TRUE(dialog.selected().empty());
    dialog.check();
    EXPECT_FALSE(dialog.errorText().isEmpty()) << "nothing ticked";
    dialog.toggleAll();
    dialog.setAmountText(1, QString());
    dialog.check();
    EXPECT_FALSE(dialog.errorText().isEmpty()) << "a ticked row without an amount";
    // One comparison at the end covers all three `check()` calls, as both dialogs share the
    // transport.
    EXPECT_EQ(transport->count(), startRequests) << "something was sent";
    // The ticked row without an amount adds nothing, which leaves Vali's 200.
    EXPECT_EQ(dialog.total(), Money::som(200));
}

TEST_F(PayBatchKeys, OnlyAChangeFromWhatItOpenedWithMakesTheDialogDirty)
{
    // Opening and drawing the dialog (whose fields report their first values) changes nothing; an
    // edit does, and undoing it leaves the dialog clean again, so Cancel asks only when it must.
    PayBatchDialog dialog(&context, services, 2026, 2, {batchRow(1, "Aziz", 100), batchRow(2, "Vali", 200)},
                          {batchBank()});
    dialog.show();
    QApplication::processEvents();
    EXPECT_FALSE(dialog.dirt().isDirty()) << "nothing touched";
    // Row 1 opened with 100 som, so this text matches its opening value.
    dialog.setAmountText(1, QStringLiteral("100"));
    dialog.chooseMethod(dialog.method());
    EXPECT_FALSE(dialog.dirt().isDirty()) << "the same values again";
    dialog.setAmountText(1, QStringLiteral("50"));
    EXPECT_TRUE(dialog.dirt().isDirty());
    dialog.setAmountText(1, QStringLiteral("100"));
    EXPECT_FALSE(dialog.dirt().isDirty()) << "the change undone";
    dialog.toggle(2, false);
    EXPECT_TRUE(dialog.dirt().isDirty());
    EXPECT_TRUE(session.drafts().hasDirty()) << "an open dialog keeps the session busy whether dirty or not";
    dialog.toggle(2, true);
    EXPECT_FALSE(dialog.dirt().isDirty());
    // The dialog is clean at this point, so this check, unlike the one before, shows that being
    // open is enough.
    EXPECT_TRUE(session.drafts().hasDirty());
}

} // namespace pay_batch_keys_test
