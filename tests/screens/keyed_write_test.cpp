/*
 * Exercises KeyedWrite against a fake API and checks how each answer becomes an end, when the key
 * is kept and when the inputs lock. Equal amounts give equal payloads, so pressing with the same
 * amount repeats a command and another amount makes a different one. The fake API either parks a
 * call at a gate, to look at it in flight, or throws from its write hook. After an unclear end the
 * key and the stored command stay until a repeat or a status check settles them. The last test
 * covers only the report shown to the user, with no write behind it.
 */
#include "session/session_rig.h"
#include "write_keys.h"

#include "api/models/session.h"
#include "l10n/tr.h"
#include "screens/keyed_write.h"
#include "widgets/toast.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace keyed_write_test {

using namespace orv;

namespace {

using test::apiError;
using test::Gate;
using test::SessionRig;

// Everything but the amount is fixed, so two calls with the same number dump to the same JSON, and
// 100 against 150 differ in the amount alone. The tests rely on this to tell a repeat from a
// changed form.
MoneyDraft draftOf(int som)
{
    MoneyDraft d;
    d.operationType = OperationType::CustomerIn;
    d.account = *AccountRef::parseKey(QStringLiteral("cashbox:3"));
    d.amount = Money::som(som);
    d.date = QDate(2025, 3, 10);
    d.method = PayMethod::Cash;
    return d;
}

// The arguments are the same JSON as the payload. No key is set here; the tests later read the one
// found in the stored command.
PendingCommand commandOf(const MoneyDraft &draft)
{
    PendingCommand c;
    c.op = QStringLiteral("money.create");
    c.title = QStringLiteral("Kirim");
    c.amount = draft.amount;
    c.args = draft.toJson();
    return c;
}

// One press of a money form: the draft's JSON is the payload.
QCoro::Task<WriteAnswer<MoneyRecord>> press(KeyedWrite &write, OrvApi &api, int som)
{
    // The draft is captured by value because the returned task outlives this call. The API is
    // captured by reference and must live until the task ends. The key comes from KeyedWrite, so
    // the form never chooses it.
    const MoneyDraft draft = draftOf(som);
    return write.send(
        QString::fromStdString(draft.toJson().dump()),
        [&api, draft](WriteKey key) { return api.createMoney(draft, std::move(key)); }, commandOf(draft));
}

// Reads what would survive a restart of the screen: the keys decoded from the session's store at
// the rig's current time. A missing entry and an entry without commands both give an empty list.
QStringList storedKeys(const SessionRig &rig)
{
    QStringList keys;
    if (const std::optional<QString> text = rig.stored("orv.pending_commands"))
        for (const PendingCommand &c : PendingCommands::decode(*text, rig.clock.now()))
            keys << c.key;
    return keys;
}

// The session belongs to the base, so it exists before "write" is built and outlives it. The
// constructor body unlocks the session after both are in place.
struct Rig : SessionRig
{
    Rig() { unlockNow(); }
    KeyedWrite write{session, nullptr};
};

TEST(KeyedWrite, OneSendFliesAtATimeAndMarksTheSessionBusy)
{
    Rig rig;
    Gate gate;
    // The gate holds createMoney open, so the first press stays in flight until gate.open().
    rig.api.gates[QStringLiteral("createMoney")] = &gate;
    QSignalSpy changed(&rig.write, &KeyedWrite::changed);
    auto first = press(rig.write, rig.api, 100);
    // No event loop has run yet: the write must be marked busy as soon as the press returns, or a
    // quick second press could slip through.
    EXPECT_TRUE(rig.write.isBusy());
    EXPECT_TRUE(rig.write.inputsLocked());
    EXPECT_TRUE(rig.session.isBusy());
    EXPECT_EQ(changed.count(), 1);

    // Even an identical press is skipped while one is in flight. It returns without waiting for
    // the gate, which is still closed here.
    const WriteAnswer<MoneyRecord> second = rig.run(press(rig.write, rig.api, 100));
    EXPECT_EQ(second.end, WriteEnd::Skipped);
    EXPECT_FALSE(second.sent());

    gate.open();
    const WriteAnswer<MoneyRecord> done = rig.run(std::move(first));
    EXPECT_EQ(done.end, WriteEnd::Done);
    EXPECT_TRUE(done.value.has_value());
    EXPECT_EQ(rig.api.writes.size(), 1u);
    EXPECT_FALSE(rig.write.isBusy());
    EXPECT_FALSE(rig.session.isBusy());
    // One signal at the start and one at the end; the skipped press in between adds none.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(storedKeys(rig), QStringList{});
}

TEST(KeyedWrite, AnUnclearEndLocksTheInputsToWhatWasSent)
{
    Rig rig;
    // The count drops on each write: the first sees 1 and throws, the next sees 0 and passes, so
    // only the first press loses its answer.
    int failures = 1;
    rig.api.onMoneyWrite = [&](const QString &, const QString &, const Json &) {
        if (failures-- > 0)
            throw apiError("TIMEOUT", 0);
    };
    const WriteAnswer<MoneyRecord> lost = rig.run(press(rig.write, rig.api, 100));
    EXPECT_EQ(lost.end, WriteEnd::Unclear);
    EXPECT_FALSE(lost.text().isEmpty());
    ASSERT_TRUE(testKeyOf(rig.write).has_value());
    // Copied now, because the key is retired once the repeat succeeds and could not be compared
    // afterwards.
    const QString key = *testKeyOf(rig.write);
    EXPECT_TRUE(rig.write.isLocked());
    EXPECT_TRUE(rig.write.inputsLocked());
    EXPECT_EQ(storedKeys(rig), QStringList{key}) << "kept for the check after the next unlock";

    // The 100 may already be booked, so 150 is held back. Sending it under the old key would mix
    // two requests, and under a new one both could be booked.
    const WriteAnswer<MoneyRecord> changed = rig.run(press(rig.write, rig.api, 150));
    EXPECT_EQ(changed.end, WriteEnd::Held);
    EXPECT_FALSE(changed.sent());
    EXPECT_EQ(changed.text(), tr("c.write.held"));
    EXPECT_FALSE(rig.write.accepts(QString::fromStdString(draftOf(150).toJson().dump())));
    EXPECT_TRUE(rig.write.accepts(QString::fromStdString(draftOf(100).toJson().dump())));
    EXPECT_EQ(rig.api.writes.size(), 1u) << "nothing else goes under a key whose write may have landed";

    const WriteAnswer<MoneyRecord> again = rig.run(press(rig.write, rig.api, 100));
    EXPECT_EQ(again.end, WriteEnd::Done);
    ASSERT_EQ(rig.api.writes.size(), 2u);
    // The repeat must carry the first key, so that the server can recognise it if the lost attempt
    // did land. The fake records failed attempts too, which is why this is the second write.
    EXPECT_EQ(rig.api.writes[1].key, key);
    EXPECT_FALSE(rig.write.isLocked());
    EXPECT_EQ(storedKeys(rig), QStringList{});
}

TEST(KeyedWrite, EachEndReachesTheScreenAsItsKind)
{
    // One answer of the server and what it must turn into. "locked" stands for both the held key
    // and the locked form, and in this table it is true only for unclear ends.
    struct Case
    {
        const char *name;
        std::function<void()> fail;
        WriteEnd end;
        bool locked;
    };
    // What decides is whether the write may have landed: 422 is a definite refusal and frees the
    // form, while 502 and a network error leave it open, so the key is kept.
    const Case cases[] = {
        {"success", [] {}, WriteEnd::Done, false},
        {"approval", [] { throw PendingApproval(Json::object(), 5, QStringLiteral("money")); },
         WriteEnd::Approval, false},
        {"phone", [] { throw PendingPhoneConfirm(9); }, WriteEnd::PhoneConfirm, false},
        {"422", [] { throw apiError("VALIDATION_FAILED", 422); }, WriteEnd::Refused, false},
        {"network", [] { throw apiError("NETWORK", 0); }, WriteEnd::Unclear, true},
        {"502", [] { throw apiError("BAD_GATEWAY", 502); }, WriteEnd::Unclear, true},
        // The server holds another request under the key: this one was refused and booked nothing, and
        // the key is spent (no "Done" from the status check, which would answer for the other one).
        {"409 another payload under the key", [] { throw apiError("IDEMPOTENCY_PAYLOAD_MISMATCH", 409); },
         WriteEnd::Refused, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.api.onMoneyWrite = [&](const QString &, const QString &, const Json &) { c.fail(); };
        const WriteAnswer<MoneyRecord> a = rig.run(press(rig.write, rig.api, 100));
        EXPECT_EQ(a.end, c.end);
        // The extra data goes with its own end only: an approval, a phone confirmation or an error
        // is present exactly when the end calls for it, so a screen can rely on them.
        EXPECT_EQ(a.approval.has_value(), c.end == WriteEnd::Approval);
        EXPECT_EQ(a.phone.has_value(), c.end == WriteEnd::PhoneConfirm);
        EXPECT_EQ(a.error.has_value(), a.failed());
        EXPECT_EQ(rig.write.isLocked(), c.locked);
        EXPECT_EQ(testKeyOf(rig.write).has_value(), c.locked) << "a definite answer retires the key";
        // The session's busy count must return to zero on every path, including those where the
        // call threw.
        EXPECT_EQ(rig.session.busy(), 0);
    }
}

// The server answers that another request holds the key (a draft's key its post already spent, a kept
// key): nothing of this request was booked, and the status of the key, which answers for the other
// request, is never asked on this one's behalf. The key is spent, also for a screen that keeps its key:
// the next press goes under a new one, and the user reads the server's word for it.
TEST(KeyedWrite, AKeyHeldForAnotherRequestIsSpentAndNothingIsToldBooked)
{
    // The same steps run with and without keepKey(), since a kept key must be given up here just
    // like a form's.
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "a kept key" : "a form's key");
        Rig rig;
        if (kept)
            rig.write.keepKey();
        int sends = 0;
        rig.api.onMoneyWrite = [&](const QString &, const QString &, const Json &) {
            if (++sends == 1)
                throw apiError("IDEMPOTENCY_PAYLOAD_MISMATCH", 409);
        };
        int asked = 0;
        // The answer is deliberately a success: if the check were made after all, the other
        // request's 201 could pass for this one's, and the counter would show it.
        rig.api.onCommandStatus = [&asked](const QString &) {
            ++asked;
            return CommandStatus{true, 201, Json::object(), false, false};
        };
        QSignalSpy settled(&rig.write, &KeyedWrite::settled);
        const WriteAnswer<MoneyRecord> refused = rig.run(press(rig.write, rig.api, 999000));
        EXPECT_EQ(refused.end, WriteEnd::Refused);
        EXPECT_EQ(refused.text(), tr("c.err.IDEMPOTENCY_PAYLOAD_MISMATCH"));
        EXPECT_FALSE(rig.write.inputsLocked());
        EXPECT_EQ(asked, 0) << "the other request's status was asked as this one's";
        EXPECT_EQ(settled.count(), 0);
        EXPECT_EQ(storedKeys(rig), QStringList{}) << "nothing of it is offered as unsent or done";

        // The same payload is pressed again and the hook now lets it pass. It must go through as a
        // new write under a new key, not as a repeat.
        const WriteAnswer<MoneyRecord> again = rig.run(press(rig.write, rig.api, 999000));
        EXPECT_EQ(again.end, WriteEnd::Done);
        ASSERT_EQ(rig.api.writes.size(), 2u);
        EXPECT_NE(rig.api.writes[1].key, rig.api.writes[0].key) << "the spent key went again";
    }
}

TEST(KeyedWrite, TheStatusCheckSettlesAnUnclearEnd)
{
    struct Case
    {
        const char *name;
        std::function<CommandStatus()> status;
        // True means carried out, false means not carried out, and empty means still unknown. Only
        // the empty result keeps the key and the lock.
        std::optional<bool> carriedOut;
    };
    // A 404 is an answer, as the server knows no such key, so it settles as false. A lost check
    // settles nothing. The 202 counts as carried out although it is not yet booked, which frees
    // the form without a resend.
    const Case cases[] = {
        {"carried out",
         [] {
             return CommandStatus{true, 200, Json::object(), false, false};
         },
         true},
        {"failed",
         [] {
             return CommandStatus{false, std::nullopt, std::nullopt, false, true};
         },
         false},
        // A status word the client does not know, or none, is no answer: the key stays.
        {"no word it knows",
         [] {
             return CommandStatus{false, std::nullopt, std::nullopt, false, false};
         },
         std::nullopt},
        // Taken and waiting for the owner's phone: not booked, but never to go again under a new key.
        {"queued for a phone confirmation",
         [] {
             return CommandStatus{true, 202,
                                  Json{{"status", "pending_phone_confirm"}, {"confirmation_id", 5}}, false, false};
         },
         true},
        {"no record of the key", []() -> CommandStatus { throw apiError("NOT_FOUND", 404); }, false},
        {"the check's answer was lost too", []() -> CommandStatus { throw apiError("NETWORK", 0); },
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) {
            throw apiError("TIMEOUT", 0);
        };
        // Only the unclear end matters here, so the answer is dropped. The key is copied before
        // the check, which may retire it.
        rig.run(press(rig.write, rig.api, 100));
        const QString key = *testKeyOf(rig.write);
        rig.api.onCommandStatus = [&](const QString &) { return c.status(); };
        EXPECT_EQ(rig.run(rig.write.checkStatus()), c.carriedOut);
        // The check must ask about exactly the key of the lost write.
        EXPECT_TRUE(rig.api.calls.contains(QStringLiteral("commandStatus ") + key));
        EXPECT_EQ(rig.write.isLocked(), !c.carriedOut.has_value());
        EXPECT_FALSE(rig.write.isBusy());
    }
}

// Without a key the server cannot recognise a repeat, so the in-flight guard is what stops a
// double press from booking twice.
TEST(KeyedWrite, AKeylessCreateIsSentOnceWhileInFlight)
{
    Rig rig;
    Gate gate;
    rig.api.gates[QStringLiteral("createMoney")] = &gate;
    OrvApi &api = rig.api;
    const MoneyDraft draft = draftOf(5);
    const auto call = [&api, draft] { return api.createMoney(draft, testWriteKey(QString())); };
    // The gate keeps the first call open, so the second finds the write busy and is skipped before
    // it reaches the API.
    auto first = rig.write.sendOnce(call);
    const WriteAnswer<MoneyRecord> second = rig.run(rig.write.sendOnce(call));
    EXPECT_EQ(second.end, WriteEnd::Skipped);
    gate.open();
    EXPECT_EQ(rig.run(std::move(first)).end, WriteEnd::Done);
    EXPECT_EQ(rig.api.writes.size(), 1u);
    EXPECT_FALSE(testKeyOf(rig.write).has_value()) << "a keyless write makes no key";
}

// A write taken to wait for the owner's phone, reported over a widget no page stack holds (a dialog's
// window): the page that follows the phone cannot go there, and the user is told in the phone's words
// instead of seeing the form close without one.
TEST(KeyedWrite, AWriteWaitingForThePhoneIsToldWhereNoPageCanFollowIt)
{
    // The muting is shared by all tests in the process, so its old value is kept and put back at
    // the end.
    const bool muted = Toast::isMuted();
    Toast::setMuted(false);
    QWidget window;
    window.resize(800, 600);
    window.show();
    WriteReport report;
    report.end = WriteEnd::PhoneConfirm;
    report.phone = PendingPhoneConfirm(9);
    // The result is true even though no page could open: the report counts as handled once the
    // toast has told the user.
    EXPECT_TRUE(report.followPhone(&window));
    QWidget *toast = Toast::current();
    ASSERT_NE(toast, nullptr) << "closed without a word";
    QWidget *message = toast->findChild<QWidget *>(QStringLiteral("toast-message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString(), orv::tr("acc.pc.sent"));
    // Hidden while the window it was raised for still exists, and before the old muting returns.
    Toast::hide();
    Toast::setMuted(muted);
}

} // namespace
} // namespace keyed_write_test
