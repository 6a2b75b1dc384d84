// A write that may have reached the server stays held until a definite answer: "still in progress" is
// no answer, the key outlives the form that sent it, and after a restart the unsent operations show a
// command the server still works on as such and offer nothing for it.
#include "write_keys.h"
#include "session/session_rig.h"

#include "api/http/qt_transport.h"
#include "api/models/outflow.h"
#include "api/models/session.h"
#include "api/write_key_wire.h"
#include "app/pending_dialog.h"
#include "l10n/tr.h"
#include "fake_transport.h"
#include "gate.h"
#include "lang_guard.h"
#include "money/format.h"
#include "raw_http_server.h"
#include "screens/keyed_write.h"
#include "screens/pack/pack_form.h"
#include "wait.h"
#include "widgets/btn.h"
#include "widgets/status_pill.h"

#include <QCoro/QCoroTimer>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>

namespace held_write_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

// Runs the event loop until `condition` holds, each turn waiting for the program's next event (the
// follow's short timer, an answer): never for a time, so a slow machine cannot fail a wait.
bool until(const std::function<bool()> &condition)
{
    return waitOn(condition, [] { return true; }, 0, 100000);
}

// The status check of a followed write asks again at once in these tests.
struct QuickChecks
{
    QuickChecks()
    {
        KeyedWrite::setCheckInterval(5ms);
        PendingDialog::setRecheckInterval(5ms);
    }
    ~QuickChecks()
    {
        KeyedWrite::setCheckInterval(2000ms);
        PendingDialog::setRecheckInterval(3000ms);
    }
};

struct Rig : SessionRig
{
    Rig() { unlockNow(); }
    QuickChecks quick;
};

QStringList storedKeys(const SessionRig &rig)
{
    QStringList keys;
    if (const std::optional<QString> text = rig.stored("orv.pending_commands"))
        for (const PendingCommand &c : PendingCommands::decode(*text, rig.clock.now()))
            keys << c.key;
    return keys;
}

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

QCoro::Task<WriteAnswer<MoneyRecord>> pressMoney(KeyedWrite &write, OrvApi &api, int som)
{
    const MoneyDraft draft = draftOf(som);
    PendingCommand c;
    c.op = QStringLiteral("money.create");
    c.title = QStringLiteral("Kirim");
    c.amount = draft.amount;
    c.args = draft.toJson();
    return write.send(
        requestPayload(c.op, c.args), [&api, draft](WriteKey key) { return api.createMoney(draft, std::move(key)); }, c);
}

} // namespace

TEST(HeldWrite, StillInProgressIsNoAnswerAndIsFollowedUntilTheServerDecides)
{
    struct Case
    {
        const char *name;
        // The status answers after the "in progress" ones.
        bool carriedOut;
    };
    for (const Case c : {Case{"carried out", true}, Case{"failed", false}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) {
            throw apiError("IDEMPOTENCY_IN_PROGRESS", 409);
        };
        int asked = 0;
        rig.api.onCommandStatus = [&](const QString &) {
            CommandStatus s;
            s.inProgress = ++asked < 3;
            s.succeeded = !s.inProgress && c.carriedOut;
            s.failed = !s.inProgress && !c.carriedOut;
            return s;
        };
        KeyedWrite write(rig.session, nullptr);
        QSignalSpy settled(&write, &KeyedWrite::settled);
        const WriteAnswer<MoneyRecord> end = rig.run(pressMoney(write, rig.api, 100));
        EXPECT_EQ(end.end, WriteEnd::Unclear) << "the server's \"in progress\" is never a refusal";
        EXPECT_TRUE(end.inProgress);
        ASSERT_TRUE(testKeyOf(write).has_value());
        const QString key = *testKeyOf(write);
        EXPECT_TRUE(write.isLocked());

        ASSERT_TRUE(until([&] { return settled.count() == 1; }));
        EXPECT_EQ(settled.at(0).at(0).toBool(), c.carriedOut);
        EXPECT_EQ(asked, 3) << "asked until the server decided";
        EXPECT_FALSE(write.isChecking());
        EXPECT_FALSE(write.isLocked());
        EXPECT_FALSE(testHeldWrites(rig.session).holdsKey(key));
        rig.drain();
        EXPECT_EQ(storedKeys(rig), QStringList{}) << "settled either way, the write is offered nowhere";
        EXPECT_EQ(rig.api.writes.size(), 1u);
    }
}

// One kind of write as its screen sends it through the keyed-write piece, for an input.
struct Kind
{
    const char *name;
    bool storesCommand;
    std::function<QCoro::Task<WriteReport>(KeyedWrite *, std::function<QCoro::Task<int>(WriteKey)>, int)>
        press;
};

// A server that books each key once and answers a repeat with what it booked; it can lose the answer
// of a booking, and say that it still works on a key.
struct Books
{
    std::map<QString, int> byKey;
    QStringList keysSeen;
    int applied = 0;
    int loseAnswers = 0;
    bool working = false;

    QCoro::Task<int> book(QString key)
    {
        co_await QCoro::sleepFor(0ms);
        keysSeen << key;
        if (const auto it = byKey.find(key); it != byKey.end())
            co_return it->second;
        byKey[key] = ++applied;
        if (loseAnswers > 0) {
            --loseAnswers;
            throw apiError("TIMEOUT", 0);
        }
        co_return applied;
    }
    CommandStatus status(const QString &key) const
    {
        CommandStatus s;
        s.inProgress = working;
        s.succeeded = !working && byKey.count(key) > 0;
        // Only the server's word that it never saw the key frees it.
        if (!working && !s.succeeded)
            throw apiError("NOT_FOUND", 404);
        return s;
    }
};

QCoro::Task<WriteReport> asReport(QCoro::Task<WriteAnswer<int>> task)
{
    const WriteAnswer<int> answer = co_await std::move(task);
    co_return static_cast<const WriteReport &>(answer);
}

// Each kind sends the whole request as its payload, as its screen does: two inputs that differ in
// anything the server receives (here the record and the text, never only the amount) are two writes.
Json requestOf(const char *record, int som, int recordId)
{
    return Json{{record, recordId},
                {"amount", Money::som(som).toDecimalString().toStdString()},
                {"comment", QStringLiteral("input %1/%2").arg(recordId).arg(som).toStdString()}};
}

const Kind kKinds[] = {
    {"pack form (a netting)", true,
     [](KeyedWrite *w, std::function<QCoro::Task<int>(WriteKey)> call, int som) {
         PendingCommand c;
         c.key = testReservedKey(*w);
         c.op = QStringLiteral("netting.create");
         c.title = orv::tr("c.write.bookedOperation");
         c.amount = Money::som(som);
         return packdetail::sendAs<int>(w, std::move(call), c, QStringLiteral("netting.create:11:21"),
                                        requestOf("supplier_id", som, 21),
                                        std::make_shared<std::optional<int>>());
     }},
    {"pack form (a handover)", true,
     [](KeyedWrite *w, std::function<QCoro::Task<int>(WriteKey)> call, int som) {
         PendingCommand c;
         c.key = testReservedKey(*w);
         c.op = QStringLiteral("handover.record");
         c.title = orv::tr("c.write.bookedOperation");
         c.amount = Money::som(som);
         return packdetail::sendAs<int>(w, std::move(call), c, QStringLiteral("handover.record:11"),
                                        requestOf("order_id", som, 5),
                                        std::make_shared<std::optional<int>>());
     }},
    {"supplier create", true,
     [](KeyedWrite *w, std::function<QCoro::Task<int>(WriteKey)> call, int som) {
         SupplierDraft d;
         d.name = QStringLiteral("Taʼminotchi %1").arg(som);
         PendingCommand c;
         c.op = QStringLiteral("supplier.create");
         c.title = d.name;
         c.args = d.toJson();
         return asReport(w->send(requestPayload(c.op, d.toJson()), std::move(call), c));
     }},
    {"payout page", true,
     [](KeyedWrite *w, std::function<QCoro::Task<int>(WriteKey)> call, int som) {
         w->setScope(QStringLiteral("referral.settle:5"));
         PendingCommand c;
         c.op = QStringLiteral("referral.settle");
         c.title = QStringLiteral("Payout · 5");
         c.amount = Money::som(som);
         c.args = requestOf("id", som, 5);
         return asReport(w->send(requestPayload(c.op, c.args), std::move(call), c));
     }},
    {"money form", true,
     [](KeyedWrite *w, std::function<QCoro::Task<int>(WriteKey)> call, int som) {
         const MoneyDraft d = draftOf(som);
         PendingCommand c;
         c.op = QStringLiteral("money.create");
         c.title = QStringLiteral("Kirim");
         c.amount = d.amount;
         c.args = d.toJson();
         return asReport(w->send(requestPayload(c.op, c.args), std::move(call), c));
     }},
    {"a scoped action without a stored command", false,
     [](KeyedWrite *w, std::function<QCoro::Task<int>(WriteKey)> call, int som) {
         w->setScope(QStringLiteral("storno:42"));
         return asReport(w->send(reasonPayload(QStringLiteral("storno:42"), QString::number(som)), std::move(call)));
     }},
};

// Close the form after a lost answer and open it again: the same input goes under the held key and is
// booked once; another input waits until the held write is settled, then goes as a new write.
TEST(HeldWrite, AFormClosedAfterALostAnswerLeavesItsWriteHeld)
{
    for (const Kind &kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Rig rig;
        Books books;
        rig.api.onCommandStatus = [&books](const QString &key) { return books.status(key); };
        auto call = [&books](WriteKey key) { return books.book(wireText(key)); };

        books.loseAnswers = 1;
        auto first = std::make_unique<KeyedWrite>(rig.session, nullptr);
        EXPECT_EQ(rig.run(kind.press(first.get(), call, 100)).end, WriteEnd::Unclear);
        ASSERT_TRUE(testKeyOf(*first).has_value());
        const QString held = *testKeyOf(*first);
        first.reset(); // the form is closed
        EXPECT_TRUE(testHeldWrites(rig.session).holdsKey(held));
        EXPECT_EQ(storedKeys(rig), kind.storesCommand ? QStringList{held} : QStringList{})
            << "kept among the unsent operations";

        // Another input while the server still works on the held one: nothing goes.
        books.working = true;
        KeyedWrite other(rig.session, nullptr);
        EXPECT_EQ(rig.run(kind.press(&other, call, 150)).end, WriteEnd::Held);
        EXPECT_EQ(books.keysSeen.size(), 1);

        // The same input in a new form takes the held key: the server answers the first send.
        books.working = false;
        KeyedWrite again(rig.session, nullptr);
        EXPECT_EQ(rig.run(kind.press(&again, call, 100)).end, WriteEnd::Done);
        EXPECT_EQ(books.keysSeen.last(), held);
        EXPECT_EQ(books.applied, 1) << "booked exactly once";
        EXPECT_FALSE(testHeldWrites(rig.session).holdsKey(held));
        EXPECT_EQ(storedKeys(rig), QStringList{});

        // Settled now, the other input is a new write under a new key.
        EXPECT_EQ(rig.run(kind.press(&other, call, 150)).end, WriteEnd::Done);
        EXPECT_NE(books.keysSeen.last(), held);
        EXPECT_EQ(books.applied, 2);
    }
}

// A server that works on a keyed write for 40 s of its own time. Every request moves its clock on by
// 5 s; the first send of a key is never answered (the client's receive limit ends it), repeats are
// answered "in progress", and so is the status question, until the 40 s are over and the write is
// booked. A repeat after that gets the booked answer.
struct SlowServer
{
    static constexpr int kWindowSeconds = 40;
    static constexpr int kStepSeconds = 5;
    static inline const QString kCommands = QStringLiteral("/v1/accounting/commands/");

    RawHttpServer raw;
    int now = 0;
    int applied = 0;
    std::map<QString, int> startedAt;
    std::map<QString, int> booked;
    QStringList postKeys;

    SlowServer()
    {
        raw.handler = [this](const RawRequest &r) { return answer(r); };
    }

    void tick(const QString &key)
    {
        const auto started = startedAt.find(key);
        if (started != startedAt.end() && !booked.count(key) && now - started->second >= kWindowSeconds)
            booked[key] = ++applied;
    }

    RawAction answer(const RawRequest &r)
    {
        now += kStepSeconds;
        if (r.path().startsWith(kCommands)) {
            const QString key = r.path().mid(kCommands.size());
            tick(key);
            if (const auto it = booked.find(key); it != booked.end())
                return RawAction::answer(200, QStringLiteral(R"({"data":{"status":"succeeded","response_status":201,"data":{"id":%1}}})")
                                                  .arg(it->second)
                                                  .toUtf8());
            if (startedAt.count(key))
                return RawAction::answer(200, R"({"data":{"status":"in_progress"}})");
            return RawAction::answer(404, R"({"error":{"code":"NOT_FOUND"}})");
        }
        const QString key = r.header("Idempotency-Key");
        postKeys << key;
        tick(key);
        if (const auto it = booked.find(key); it != booked.end())
            return RawAction::answer(201, QStringLiteral(R"({"data":{"id":%1}})").arg(it->second).toUtf8());
        if (!startedAt.count(key)) {
            startedAt[key] = now;
            return RawAction::hold();
        }
        return RawAction::answer(409, R"({"error":{"code":"IDEMPOTENCY_IN_PROGRESS"}})");
    }
};

ApiTimings slowServerTimings()
{
    ApiTimings t = fastTimings();
    t.defaults = TransportTimeouts{3000ms, 3000ms, 250ms};
    return t;
}

TEST(HeldWrite, ASlowServerBooksOnceOverRealSockets)
{
    struct Case
    {
        const char *name;
        // The form is closed after the "in progress" end and a new one sends the same write.
        bool reopen;
    };
    for (const Case c : {Case{"the form follows it", false}, Case{"closed and opened again", true}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        SlowServer server;
        FrameHarness wire(std::make_shared<QtTransport>(), server.raw.baseUrl(), slowServerTimings());
        rig.api.commandStatusVia = [&wire](QString key) { return wire.commandStatus(std::move(key)); };
        auto post = [&wire](WriteKey key) -> QCoro::Task<Json> {
            return wire.envelope("POST", "/v1/accounting/nettings", ApiCall().withKey(std::move(key)));
        };
        PendingCommand command;
        command.op = QStringLiteral("netting.create");
        command.title = QStringLiteral("Netting");
        command.amount = Money::som(20000);

        auto form = std::make_unique<KeyedWrite>(rig.session, nullptr);
        QSignalSpy settled(form.get(), &KeyedWrite::settled);
        // Not drained: a form closed at once must not see its status check run meanwhile.
        const WriteAnswer<Json> end = awaitTask(form->send(QStringLiteral("20000"), post, command));
        EXPECT_EQ(end.end, WriteEnd::Unclear);
        EXPECT_TRUE(end.inProgress);
        ASSERT_TRUE(testKeyOf(*form).has_value());
        const QString key = *testKeyOf(*form);
        EXPECT_EQ(storedKeys(rig), QStringList{key});
        EXPECT_EQ(server.applied, 0) << "the server was still at work when the attempts ran out";

        if (c.reopen) {
            form.reset();
            KeyedWrite again(rig.session, nullptr);
            WriteAnswer<Json> done;
            // Pressed until the server has an answer; every press goes under the held key.
            for (int i = 0; i < 10 && done.end != WriteEnd::Done; ++i)
                done = rig.run(again.send(QStringLiteral("20000"), post, command));
            EXPECT_EQ(done.end, WriteEnd::Done);
        } else {
            ASSERT_TRUE(until([&] { return settled.count() == 1; }));
            EXPECT_TRUE(settled.at(0).at(0).toBool());
        }
        rig.drain();
        EXPECT_EQ(server.applied, 1) << "booked exactly once";
        for (const QString &sent : server.postKeys)
            EXPECT_EQ(sent, key) << "no send under another key";
        EXPECT_FALSE(testHeldWrites(rig.session).holdsKey(key));
        EXPECT_EQ(storedKeys(rig), QStringList{});
        rig.api.commandStatusVia = nullptr;
    }
}

// After a crash the next session lists every held write, creates included; one the server still
// works on is shown as such, offers no resend or discard, and is asked about again until it ends.
TEST(HeldWrite, AfterARestartTheUnsentOperationsFollowWhatTheServerStillWorksOn)
{
    Rig rig;
    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) { throw apiError("TIMEOUT", 0); };
    KeyedWrite money(rig.session, nullptr);
    rig.run(pressMoney(money, rig.api, 100));
    const QString moneyKey = *testKeyOf(money);
    KeyedWrite supplier(rig.session, nullptr);
    PendingCommand create;
    create.op = QStringLiteral("supplier.create");
    create.title = QStringLiteral("Taʼminotchi");
    auto lost = [](WriteKey) -> QCoro::Task<int> {
        co_await QCoro::sleepFor(0ms);
        throw apiError("NETWORK", 0);
        co_return 0;
    };
    EXPECT_EQ(rig.run(supplier.send(QStringLiteral("{}"), lost, create)).end, WriteEnd::Unclear);
    const QString supplierKey = *testKeyOf(supplier);

    // kill -9: a new session over the same store.
    SessionController restarted(rig.api, rig.store);
    rig.run(restarted.start());
    rig.run(restarted.unlock(QStringLiteral("258013")));
    ASSERT_EQ(restarted.stage(), SessionStage::Unlocked);
    int asked = 0;
    rig.api.onCommandStatus = [&](const QString &key) {
        CommandStatus s;
        if (key == supplierKey) {
            s.succeeded = true;
        } else {
            s.inProgress = ++asked < 3;
            s.succeeded = !s.inProgress;
        }
        return s;
    };
    const std::vector<PendingOutcome> outcomes = rig.run(restarted.checkPending());
    ASSERT_EQ(outcomes.size(), 2u) << "every held write is listed, the create too";
    EXPECT_EQ(KeyedWriteTestAccess::offeredKey(restarted, outcomes[0].command.id), std::optional<QString>(moneyKey));
    EXPECT_EQ(outcomes[0].state, PendingState::Processing);
    EXPECT_EQ(KeyedWriteTestAccess::offeredKey(restarted, outcomes[1].command.id), std::optional<QString>(supplierKey));
    EXPECT_EQ(outcomes[1].state, PendingState::Done);
    EXPECT_EQ(storedKeys(rig), QStringList{moneyKey}) << "still worked on: kept, never dropped";

    PendingDialog dialog(nullptr, restarted, outcomes);
    const int moneyRow = outcomes[0].command.id;
    const QString row = QString::number(moneyRow);
    EXPECT_EQ(dialog.findChild<Btn *>(QStringLiteral("pending-resend-") + row), nullptr);
    EXPECT_EQ(dialog.findChild<Btn *>(QStringLiteral("pending-discard-") + row), nullptr);
    auto pillText = [&] {
        auto *pill = dialog.findChild<StatusPill *>(QStringLiteral("pending-state-") + row);
        return pill ? pill->label() : QString();
    };
    EXPECT_EQ(pillText(), tr("pending.processing"));
    ASSERT_TRUE(until([&] { return dialog.state(moneyRow) == PendingState::Done; }))
        << "asked again until the server ended it";
    EXPECT_TRUE(until([&] { return pillText() == tr("pending.done"); }));
    EXPECT_EQ(dialog.findChild<Btn *>(QStringLiteral("pending-resend-") + row), nullptr);
    rig.drain();
    EXPECT_EQ(storedKeys(rig), QStringList{});
}

// A resend from the unsent operations whose answer is lost as well may have been booked: its row says the
// status is not known, offers no discarding (that would forget the key), and the command stays kept. The
// resend is in the kept list before the server sees it, whatever the list held before, so a form of its
// kind in the next run sends the same entry under the same key.
TEST(HeldWrite, AResendWhoseAnswerIsLostIsNeverDiscardedAndKeepsItsKey)
{
    Rig rig;
    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) { throw apiError("TIMEOUT", 0); };
    KeyedWrite form(rig.session, nullptr);
    EXPECT_EQ(rig.run(pressMoney(form, rig.api, 100)).end, WriteEnd::Unclear);
    const QString key = *testKeyOf(form);
    rig.drain();

    SessionController second(rig.api, rig.store);
    rig.run(second.start());
    rig.run(second.unlock(QStringLiteral("258013")));
    ASSERT_EQ(second.stage(), SessionStage::Unlocked);
    // The list of held writes is gone from the store; only the stored command names the key now.
    const_cast<std::map<QString, QString> &>(rig.memory.values()).erase(QStringLiteral("orv.held_writes.7"));
    rig.api.onCommandStatus = [](const QString &) -> CommandStatus { throw apiError("NOT_FOUND", 404); };
    const std::vector<PendingOutcome> outcomes = rig.run(second.checkPending());
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_EQ(outcomes[0].state, PendingState::NotDone);
    QStringList keptWhenSent;
    rig.api.onMoneyWrite = [&](const QString &, const QString &sent, const Json &) {
        keptWhenSent << (rig.stored("orv.held_writes.7").value_or(QString()).contains(sent) ? sent : QString());
        throw apiError("NETWORK", 0);
    };
    const int id = outcomes[0].command.id;
    const QString row = QString::number(id);
    PendingDialog dialog(nullptr, second, outcomes);
    dialog.open();
    auto *resend = dialog.findChild<Btn *>(QStringLiteral("pending-resend-") + row);
    ASSERT_NE(resend, nullptr);
    QTest::mouseClick(resend, Qt::LeftButton, {}, resend->rect().center());
    ASSERT_TRUE(until([&] { return !dialog.isSending(id) && rig.api.writes.size() == 2; }));
    EXPECT_EQ(keptWhenSent, QStringList{key}) << "the resend went before the store kept its key";
    EXPECT_EQ(dialog.state(id), PendingState::Unknown);
    auto *pill = dialog.findChild<StatusPill *>(QStringLiteral("pending-state-") + row);
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->label(), tr("pending.unknown"));
    EXPECT_EQ(dialog.findChild<Btn *>(QStringLiteral("pending-discard-") + row), nullptr)
        << "a write that may be booked is offered for discarding";
    rig.drain();
    EXPECT_EQ(storedKeys(rig), QStringList{key}) << "kept, to be asked about at the next unlock";
    dialog.done(QDialog::Accepted);

    SessionController third(rig.api, rig.store);
    rig.run(third.start());
    rig.run(third.unlock(QStringLiteral("258013")));
    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) {};
    KeyedWrite reopened(third, nullptr);
    EXPECT_EQ(rig.run(pressMoney(reopened, rig.api, 100)).end, WriteEnd::Done);
    ASSERT_EQ(rig.api.writes.size(), 3u);
    for (const auto &w : rig.api.writes)
        EXPECT_EQ(w.key, key) << "one entry, one key";
}

// A write the server took to wait for an approval or a phone confirmation is not booked, and may still
// be turned down: a form of its kind says it waits (not that it was booked), books nothing new, and
// sends the same again only as a new operation the user confirms.
TEST(HeldWrite, AWriteFoundQueuedIsToldAsWaitingNotAsBooked)
{
    for (const char *queued : {"pending_approval", "pending_phone_confirm"}) {
        SCOPED_TRACE(queued);
        LangGuard lang(AppLang::En);
        Rig rig;
        rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) { throw apiError("TIMEOUT", 0); };
        KeyedWrite form(rig.session, nullptr);
        EXPECT_EQ(rig.run(pressMoney(form, rig.api, 100)).end, WriteEnd::Unclear);
        const QString key = *testKeyOf(form);
        rig.api.onCommandStatus = [&](const QString &) {
            return CommandStatus{true, 202, Json{{"status", queued}, {"approval_id", 4}, {"confirmation_id", 4}},
                                 false, false};
        };
        int announced = 0;
        QObject::connect(&rig.session.books(), &BookChanges::touched, [&announced] { ++announced; });
        QSignalSpy settled(&form, &KeyedWrite::settled);
        EXPECT_EQ(rig.run(form.settle()), std::optional<bool>(true));
        EXPECT_FALSE(form.isLocked()) << "the server has it: the key is not the form's to send again";
        EXPECT_EQ(announced, 0) << "a queued write changed no book";
        EXPECT_EQ(settled.count(), 0) << "the form was told a queued write was done";

        std::vector<WriteSummary> shown;
        KeyedWrite next(rig.session, nullptr);
        next.setConfirmNew([&](std::vector<WriteSummary> summaries) -> QCoro::Task<bool> {
            shown = summaries;
            co_return false;
        });
        const WriteAnswer<MoneyRecord> again = rig.run(pressMoney(next, rig.api, 100));
        EXPECT_EQ(again.end, WriteEnd::Booked);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown.front().queued);
        EXPECT_TRUE(again.text().contains(QStringLiteral("sent for approval"))) << again.text().toStdString();
        EXPECT_FALSE(again.text().contains(QStringLiteral("was booked"))) << again.text().toStdString();
        EXPECT_EQ(rig.api.writes.size(), 1u) << "nothing went again unasked";
        EXPECT_EQ(key, rig.api.writes[0].key);
    }
}

// The form's own status check and the following of a write the server still works on never run side by
// side: the write is settled, and its books announced, once.
TEST(HeldWrite, AStatusCheckBesideTheFollowingOneSettlesOnce)
{
    Rig rig;
    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) { throw apiError("TIMEOUT", 0); };
    KeyedWrite form(rig.session, nullptr);
    EXPECT_EQ(rig.run(pressMoney(form, rig.api, 100)).end, WriteEnd::Unclear);
    rig.api.onCommandStatus = [](const QString &) { return CommandStatus{true, 201, std::nullopt, false, false}; };
    Gate answer;
    rig.api.gates[QStringLiteral("commandStatus")] = &answer;
    int announced = 0;
    QObject::connect(&rig.session.books(), &BookChanges::touched, [&announced] { ++announced; });
    QSignalSpy settled(&form, &KeyedWrite::settled);
    auto following = form.settle();
    ASSERT_TRUE(until([&] { return answer.waiting() == 1; }));
    auto beside = form.checkStatus();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(answer.waiting(), 1) << "a second question went beside the first";
    answer.open();
    EXPECT_EQ(awaitTask(std::move(following)), std::optional<bool>(true));
    EXPECT_EQ(awaitTask(std::move(beside)), std::nullopt);
    rig.drain();
    EXPECT_EQ(settled.count(), 1);
    EXPECT_EQ(announced, 1) << "the books were announced once";
}

// A handover of another order with the same amount is another write: it never takes the held key of
// the lost one (the server would answer with the first handover and book nothing). The held one is
// settled first and shown as booked; the new one goes after the user confirms it as a new operation.
TEST(HeldWrite, AnotherWriteOfTheSameAmountIsNeverTakenForTheHeldOne)
{
    Rig rig;
    Books books;
    rig.api.onCommandStatus = [&books](const QString &key) { return books.status(key); };
    auto call = [&books](WriteKey key) { return books.book(wireText(key)); };
    const auto handover = [&call](KeyedWrite *w, int order) {
        PendingCommand c;
        c.key = testReservedKey(*w);
        c.op = QStringLiteral("handover.record");
        c.title = orv::tr("c.write.bookedOperation");
        c.amount = Money::som(20000);
        return packdetail::sendAs<int>(w, call, c, QStringLiteral("handover.record:11"),
                                       requestOf("order_id", 20000, order),
                                       std::make_shared<std::optional<int>>());
    };

    books.loseAnswers = 1;
    auto first = std::make_unique<KeyedWrite>(rig.session, nullptr);
    EXPECT_EQ(rig.run(handover(first.get(), 5)).end, WriteEnd::Unclear);
    const QString held = *testKeyOf(*first);
    first.reset();

    struct Case
    {
        const char *name;
        bool confirms;
    };
    for (const Case c :
         {Case{"the user says it is not new", false}, Case{"the user confirms a new one", true}}) {
        SCOPED_TRACE(c.name);
        KeyedWrite other(rig.session, nullptr);
        std::vector<WriteSummary> shown;
        other.setConfirmNew([&](std::vector<WriteSummary> booked) -> QCoro::Task<bool> {
            shown = booked;
            co_return c.confirms;
        });
        const WriteReport end = rig.run(handover(&other, 6));
        ASSERT_EQ(shown.size(), 1u) << "the held handover is settled and shown first";
        EXPECT_EQ(shown.front().scope, QStringLiteral("handover.record:11"));
        EXPECT_EQ(shown.front().amount, std::optional<Money>(Money::som(20000)));
        if (!c.confirms) {
            EXPECT_EQ(end.end, WriteEnd::Booked);
            EXPECT_TRUE(end.text().contains(Fmt::som(Money::som(20000)))) << end.text().toStdString();
            EXPECT_EQ(books.applied, 1) << "nothing went";
        } else {
            EXPECT_EQ(end.end, WriteEnd::Done);
            EXPECT_NE(books.keysSeen.last(), held);
            EXPECT_EQ(books.applied, 2) << "the second handover is booked, once";
        }
    }
    // Seen and confirmed: the booked handover is not shown again.
    KeyedWrite third(rig.session, nullptr);
    third.setConfirmNew([](std::vector<WriteSummary>) -> QCoro::Task<bool> {
        ADD_FAILURE() << "asked again";
        co_return false;
    });
    EXPECT_EQ(rig.run(handover(&third, 7)).end, WriteEnd::Done);
}

// Two entries of one kind whose answers were lost are both held: each form reopened with its input
// goes under its own key, and neither is booked twice.
TEST(HeldWrite, ManyHeldWritesOfOneScopeAreEachKept)
{
    Rig rig;
    Books books;
    rig.api.onCommandStatus = [&books](const QString &key) { return books.status(key); };
    auto call = [&books](WriteKey key) { return books.book(wireText(key)); };
    const Kind &money = kKinds[4];
    books.loseAnswers = 2;
    auto a = std::make_unique<KeyedWrite>(rig.session, nullptr);
    auto b = std::make_unique<KeyedWrite>(rig.session, nullptr);
    // Sent at once from two forms: neither saw the other held. The held writes are read first, so
    // neither press waits on that read while the other's answer is already lost.
    rig.run(rig.session.loadHeld());
    auto sendingA = money.press(a.get(), call, 100);
    auto sendingB = money.press(b.get(), call, 150);
    EXPECT_EQ(rig.run(std::move(sendingA)).end, WriteEnd::Unclear);
    EXPECT_EQ(rig.run(std::move(sendingB)).end, WriteEnd::Unclear);
    const QString keyA = *testKeyOf(*a);
    const QString keyB = *testKeyOf(*b);
    a.reset();
    b.reset();
    EXPECT_TRUE(testHeldWrites(rig.session).holdsKey(keyA));
    EXPECT_TRUE(testHeldWrites(rig.session).holdsKey(keyB));
    // Both kept; which was stored first depends on which send's store write ran first.
    QStringList kept = storedKeys(rig);
    kept.sort();
    QStringList both{keyA, keyB};
    both.sort();
    EXPECT_EQ(kept, both);

    for (const auto &[som, key] : {std::pair{150, keyB}, std::pair{100, keyA}}) {
        KeyedWrite again(rig.session, nullptr);
        EXPECT_EQ(rig.run(money.press(&again, call, som)).end, WriteEnd::Done);
        EXPECT_EQ(books.keysSeen.last(), key);
    }
    EXPECT_EQ(books.applied, 2);
    EXPECT_EQ(storedKeys(rig), QStringList{});
}

// Only a definite word is an answer: "succeeded", "failed", or the server's own NOT_FOUND for a key it
// never saw. Any other word or none, and a 404 the server did not word itself (a proxy's, a wrong
// route's), keep the key and the stored command, to be asked about again. The question goes over the
// live client's frame, so the answers are as they come off the wire.
TEST(HeldWrite, OnlyADefiniteStatusWordSettlesAHeldWrite)
{
    struct Case
    {
        int status;
        const char *body;
        PendingState state;
        bool kept;
    };
    const Case cases[] = {
        {200, R"({"data":{"status":"succeeded","response_status":201}})", PendingState::Done, false},
        // Taken but waiting for a second person or the owner's phone: queued, never "done".
        {200,
         R"({"data":{"status":"succeeded","response_status":202,"data":{"status":"pending_approval","approval_id":4}}})",
         PendingState::Approval, false},
        {200,
         R"({"data":{"status":"succeeded","response_status":202,"data":{"status":"pending_phone_confirm","confirmation_id":9}}})",
         PendingState::Approval, false},
        {200, R"({"data":{"status":"failed"}})", PendingState::NotDone, true},
        {200, R"({"data":{"status":"in_progress"}})", PendingState::Processing, true},
        {200, R"({"data":{"status":"queued"}})", PendingState::Unknown, true},
        {200, R"({"data":{"status":"SUCCEEDED"}})", PendingState::Unknown, true},
        {200, R"({"data":{"status":""}})", PendingState::Unknown, true},
        {200, R"({})", PendingState::Unknown, true},
        {404, R"({"error":{"code":"NOT_FOUND","message":"Buyruq topilmadi"}})", PendingState::NotDone, true},
        {404, "", PendingState::Unknown, true},
        {404, "<html><body><h1>404 Not Found</h1>nginx</body></html>", PendingState::Unknown, true},
        {404, R"({"message":"Not Found"})", PendingState::Unknown, true},
        {404, R"({"error":{"message":"no such route"}})", PendingState::Unknown, true},
        {404, R"({"error":{"code":"ROUTE_NOT_FOUND"}})", PendingState::Unknown, true},
        {410, R"({"error":{"code":"NOT_FOUND"}})", PendingState::Unknown, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        Rig rig;
        rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) {
            throw apiError("TIMEOUT", 0);
        };
        KeyedWrite write(rig.session, nullptr);
        EXPECT_EQ(rig.run(pressMoney(write, rig.api, 100)).end, WriteEnd::Unclear);
        const QString key = *testKeyOf(write);
        ScriptedOrvApi &api = rig.api;
        api.commandStatusVia = [&api](QString k) { return api.HttpOrvApi::commandStatus(std::move(k)); };
        int asked = 0;
        const QString path = QStringLiteral("/v1/accounting/commands/") + key;
        api.transport->handler = [&](const HttpRequest &r) {
            if (r.method == "GET" && r.url.path() == path)
                ++asked;
            return FakeReply::text(c.status, QByteArray(c.body));
        };
        EXPECT_EQ(rig.run(KeyedWriteTestAccess::checkCommand(rig.session, key)), c.state);
        EXPECT_EQ(asked, 1) << "the question went over the wire";
        EXPECT_EQ(storedKeys(rig).contains(key), c.kept);
        // The form's own check: only a definite word frees or retires its key.
        KeyedWrite::setCheckInterval(5ms);
        const std::optional<bool> settled = rig.run(write.checkStatus());
        const bool definite =
            c.state == PendingState::Done || c.state == PendingState::Approval || c.state == PendingState::NotDone;
        EXPECT_EQ(settled.has_value(), definite);
        EXPECT_EQ(write.isLocked(), !definite) << "an unclear answer keeps the key";
    }
}

// While the held writes kept by an earlier run cannot be read, no write of a held kind goes: one of them
// may be booked already. The user is told they cannot be checked yet; the next press reads again.
TEST(HeldWrite, AKeptListThatDoesNotReadHoldsEveryWriteOfAHeldKind)
{
    Rig rig;
    int failing = 1;
    rig.store.failWhen = [&failing](const QString &op, const QString &key) {
        return op == QLatin1String("read") && key.startsWith(QLatin1String("orv.held_writes.")) &&
               failing-- > 0;
    };
    KeyedWrite write(rig.session, nullptr);
    const WriteAnswer<MoneyRecord> first = rig.run(pressMoney(write, rig.api, 100));
    EXPECT_EQ(first.end, WriteEnd::Held);
    EXPECT_TRUE(first.earlierUnchecked);
    EXPECT_EQ(first.text(), tr("c.write.keptUnread"));
    EXPECT_TRUE(rig.api.writes.empty()) << "nothing went";
    EXPECT_EQ(storedKeys(rig), QStringList{});
    EXPECT_FALSE(write.isBusy());

    const WriteAnswer<MoneyRecord> second = rig.run(pressMoney(write, rig.api, 100));
    EXPECT_EQ(second.end, WriteEnd::Done);
    EXPECT_FALSE(second.earlierUnchecked);
    EXPECT_EQ(rig.api.writes.size(), 1u);
}

// A write of a held kind goes only once the store keeps the record of it: were its answer lost and the
// program ended before the record was written, the next run would not know the key and would send the
// same again under a new one. A record the store does not take sends nothing; the next press goes, and
// its record is in the store by the time the server sees the write.
TEST(HeldWrite, AWriteGoesOnlyOnceTheStoreKeepsItsRecord)
{
    Rig rig;
    ASSERT_TRUE(rig.run(rig.session.loadHeld()));
    int failing = 1;
    rig.store.failWhen = [&failing](const QString &op, const QString &key) {
        return op != QLatin1String("read") && key.startsWith(QLatin1String("orv.held_writes.")) && failing-- > 0;
    };
    QStringList keptAtTheServer;
    rig.api.onMoneyWrite = [&rig, &keptAtTheServer](const QString &, const QString &key, const Json &) {
        keptAtTheServer << (rig.stored("orv.held_writes.7").value_or(QString()).contains(key) ? key : QString());
    };
    KeyedWrite write(rig.session, nullptr);
    const WriteAnswer<MoneyRecord> first = rig.run(pressMoney(write, rig.api, 100));
    EXPECT_EQ(first.end, WriteEnd::Held);
    EXPECT_TRUE(first.notKept);
    EXPECT_EQ(first.text(), tr("c.write.notKept"));
    EXPECT_TRUE(rig.api.writes.empty()) << "a write the store could not record went";
    EXPECT_EQ(storedKeys(rig), QStringList{});
    EXPECT_FALSE(write.isBusy());
    EXPECT_FALSE(write.isLocked()) << "nothing went: the form is free";

    const WriteAnswer<MoneyRecord> second = rig.run(pressMoney(write, rig.api, 100));
    EXPECT_EQ(second.end, WriteEnd::Done);
    ASSERT_EQ(rig.api.writes.size(), 1u);
    EXPECT_EQ(keptAtTheServer, QStringList{rig.api.writes[0].key}) << "sent before its record was kept";
}

// A stored command goes again only through the keyed-write piece and only as the store keeps it: under
// the key it was stored with and with its stored arguments, whatever the offered command handed back
// says. A number the session did not offer sends nothing.
TEST(HeldWrite, AStoredCommandGoesAgainOnlyAsTheStoreKeepsIt)
{
    Rig rig;
    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) {
        throw apiError("TIMEOUT", 0);
    };
    KeyedWrite form(rig.session, nullptr);
    EXPECT_EQ(rig.run(pressMoney(form, rig.api, 420)).end, WriteEnd::Unclear);
    const QString key = *testKeyOf(form);
    ASSERT_EQ(rig.api.writes.size(), 1u);
    auto &values = const_cast<std::map<QString, QString> &>(rig.memory.values());
    Json stored = Json::parse(values[QStringLiteral("orv.pending_commands")].toStdString());
    Json theirs = stored.at(0);
    theirs["key"] = "k-theirs";
    theirs["user_id"] = 8;
    stored.push_back(theirs);
    values[QStringLiteral("orv.pending_commands")] = QString::fromStdString(stored.dump());

    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) {};
    rig.api.onCommandStatus = [](const QString &) -> CommandStatus { throw apiError("NOT_FOUND", 404); };
    const std::vector<PendingOutcome> offered = rig.run(rig.session.checkPending());
    ASSERT_EQ(offered.size(), 1u) << "another user's command is never offered";
    // A number the session did not give names nothing: there is no way to name another user's command,
    // nor a key of one's choosing.
    for (const int id : {offered[0].command.id + 1, 0}) {
        SCOPED_TRACE(id);
        OfferedCommand named = offered[0].command;
        named.id = id;
        KeyedWrite resender(rig.session, nullptr);
        EXPECT_THROW(rig.run(resender.resend(named)), PendingCommandError);
        EXPECT_FALSE(resender.isBusy());
    }
    EXPECT_EQ(rig.api.writes.size(), 1u) << "nothing went";

    OfferedCommand named = offered[0].command;
    named.op = QStringLiteral("transfer");
    KeyedWrite resender(rig.session, nullptr);
    const WriteAnswer<void> again = rig.run(resender.resend(named));
    EXPECT_EQ(again.end, WriteEnd::Done);
    ASSERT_EQ(rig.api.writes.size(), 2u);
    EXPECT_EQ(rig.api.writes[1].key, key);
    EXPECT_EQ(rig.api.writes[1].request, rig.api.writes[0].request) << "the stored arguments and operation";
    EXPECT_EQ(storedKeys(rig), QStringList{QStringLiteral("k-theirs")});
    EXPECT_FALSE(testHeldWrites(rig.session).holdsKey(key));
}

// A resend waits on the session (the kept lists, the store): a session that goes meanwhile (the program
// ends under the pending dialog) is never reached again, whether the resend's own dialog went with it
// or not. Under the sanitizers a reach into the gone session fails this test.
TEST(HeldWrite, AResendOutlivedByNoSessionNeverReachesIt)
{
    for (const bool writeGoesToo : {false, true}) {
        SCOPED_TRACE(writeGoesToo ? "the dialog goes with the session" : "the dialog stays");
        Rig rig;
        rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) { throw apiError("TIMEOUT", 0); };
        KeyedWrite form(rig.session, nullptr);
        EXPECT_EQ(rig.run(pressMoney(form, rig.api, 420)).end, WriteEnd::Unclear);
        const QString key = *testKeyOf(form);
        rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) {};
        rig.api.onCommandStatus = [](const QString &) -> CommandStatus { throw apiError("NOT_FOUND", 404); };

        // The program again, over the same store: its session offers the kept command.
        auto later = std::make_unique<SessionController>(rig.api, rig.store);
        rig.run(later->start());
        rig.run(later->unlock(QStringLiteral("258013")));
        ASSERT_EQ(later->stage(), SessionStage::Unlocked);
        const std::vector<PendingOutcome> offered = rig.run(later->checkPending());
        ASSERT_EQ(offered.size(), 1u);

        auto resender = std::make_unique<KeyedWrite>(*later, nullptr);
        QCoro::Task<WriteAnswer<void>> resending = resender->resend(offered[0].command);
        // It waits for the kept list to take the resend before it goes.
        ASSERT_TRUE(until([&] { return testHeldWrites(*later).isFlying(key); }));
        if (writeGoesToo)
            resender.reset();
        later.reset();
        const WriteAnswer<void> end = rig.run(std::move(resending));
        EXPECT_EQ(end.end, WriteEnd::Skipped);
        EXPECT_EQ(rig.api.writes.size(), 1u) << "nothing went for a session that is gone";
        if (resender) {
            EXPECT_FALSE(resender->isBusy());
        }
    }
}

// A held write is named by its operation and record, never by a shown text: after a language switch
// the same handover reopened goes under the key it first went with.
TEST(HeldWrite, ALanguageSwitchDoesNotRenameAHeldWrite)
{
    Rig rig;
    Books books;
    rig.api.onCommandStatus = [&books](const QString &key) { return books.status(key); };
    auto call = [&books](WriteKey key) { return books.book(wireText(key)); };
    const auto handover = [&call](KeyedWrite *w) {
        PendingCommand c;
        c.key = testReservedKey(*w);
        c.op = QStringLiteral("handover.record");
        c.title = orv::tr("c.write.bookedTitle");
        c.amount = Money::som(300);
        return packdetail::sendAs<int>(w, call, c, QStringLiteral("handover.record:11"),
                                       requestOf("order_id", 300, 5), std::make_shared<std::optional<int>>());
    };
    QString held;
    {
        LangGuard uz(AppLang::Uz);
        books.loseAnswers = 1;
        KeyedWrite first(rig.session, nullptr);
        EXPECT_EQ(rig.run(handover(&first)).end, WriteEnd::Unclear);
        held = *testKeyOf(first);
    }
    LangGuard ru(AppLang::Ru);
    KeyedWrite again(rig.session, nullptr);
    EXPECT_EQ(rig.run(handover(&again)).end, WriteEnd::Done);
    EXPECT_EQ(books.keysSeen.last(), held);
    EXPECT_EQ(books.applied, 1);
}

// A write whose answer was lost, found booked by the status check, is never sent again unasked: not
// from the form that sent it, nor after a restart.
TEST(HeldWrite, AWriteFoundBookedIsShownAndNeverSentAgainUnasked)
{
    Rig rig;
    Books books;
    rig.api.onCommandStatus = [&books](const QString &key) { return books.status(key); };
    auto call = [&books](WriteKey key) { return books.book(wireText(key)); };
    const Kind &payout = kKinds[3];
    books.loseAnswers = 1;
    KeyedWrite write(rig.session, nullptr);
    EXPECT_EQ(rig.run(payout.press(&write, call, 20000)).end, WriteEnd::Unclear);
    EXPECT_EQ(rig.run(write.settle()), std::optional<bool>(true));
    EXPECT_FALSE(write.isLocked());

    int asked = 0;
    write.setConfirmNew([&](std::vector<WriteSummary>) -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    });
    const WriteReport again = rig.run(payout.press(&write, call, 20000));
    EXPECT_EQ(again.end, WriteEnd::Booked);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(books.keysSeen.size(), 1) << "nothing went";
    EXPECT_TRUE(again.text().contains(Fmt::som(Money::som(20000))));

    // After a restart the booked payout is still shown before anything goes.
    SessionController restarted(rig.api, rig.store);
    rig.run(restarted.start());
    rig.run(restarted.unlock(QStringLiteral("258013")));
    KeyedWrite reopened(restarted, nullptr);
    reopened.setConfirmNew([&](std::vector<WriteSummary>) -> QCoro::Task<bool> {
        ++asked;
        co_return true;
    });
    EXPECT_EQ(rig.run(payout.press(&reopened, call, 20000)).end, WriteEnd::Done);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(books.applied, 2) << "sent again only as the new payout the user confirmed";
}

// A write is held while it flies, not only after an unclear end: another form of its kind with the same
// entry, opened meanwhile or after the program ended under the write, sends it under the same key.
TEST(HeldWrite, AWriteInFlightIsHeldForTheNextFormAndAfterARestart)
{
    Rig rig;
    Gate answer;
    rig.api.gates[QStringLiteral("createMoney")] = &answer;
    KeyedWrite first(rig.session, nullptr);
    auto sending = pressMoney(first, rig.api, 100);
    ASSERT_TRUE(until([&] { return answer.waiting() == 1; }));
    ASSERT_TRUE(testKeyOf(first).has_value());
    const QString key = *testKeyOf(first);
    rig.drain();

    KeyedWrite second(rig.session, nullptr);
    auto again = pressMoney(second, rig.api, 100);
    ASSERT_TRUE(until([&] { return answer.waiting() == 2; }));
    EXPECT_EQ(testKeyOf(second), std::optional<QString>(key));

    SessionController restarted(rig.api, rig.store);
    rig.run(restarted.start());
    rig.run(restarted.unlock(QStringLiteral("258013")));
    KeyedWrite third(restarted, nullptr);
    auto thrice = pressMoney(third, rig.api, 100);
    ASSERT_TRUE(until([&] { return answer.waiting() == 3; }));
    EXPECT_EQ(testKeyOf(third), std::optional<QString>(key));

    answer.open();
    awaitTask(std::move(sending));
    awaitTask(std::move(again));
    awaitTask(std::move(thrice));
    ASSERT_EQ(rig.api.writes.size(), 3u);
    for (const auto &w : rig.api.writes)
        EXPECT_EQ(w.key, key) << "one entry, one key";
}

// A write that went through after its form went away (Escape or a close while it ran) was shown to
// nobody: the next form of its kind shows it booked before the same goes again, also after a restart.
TEST(HeldWrite, AWriteThatWentThroughAfterItsFormWentAwayIsShownBeforeItGoesAgain)
{
    Rig rig;
    Gate answer;
    rig.api.gates[QStringLiteral("createMoney")] = &answer;
    auto form = std::make_unique<KeyedWrite>(rig.session, nullptr);
    auto sending = pressMoney(*form, rig.api, 100);
    ASSERT_TRUE(until([&] { return answer.waiting() == 1; }));
    form.reset();
    answer.open();
    EXPECT_EQ(awaitTask(std::move(sending)).end, WriteEnd::Done);
    rig.drain();
    ASSERT_EQ(rig.api.writes.size(), 1u);

    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "after a restart" : "in the same run");
        std::unique_ptr<SessionController> restarted;
        SessionController *session = &rig.session;
        if (restart) {
            restarted = std::make_unique<SessionController>(rig.api, rig.store);
            rig.run(restarted->start());
            rig.run(restarted->unlock(QStringLiteral("258013")));
            session = restarted.get();
        }
        KeyedWrite again(*session, nullptr);
        std::vector<WriteSummary> shown;
        again.setConfirmNew([&](std::vector<WriteSummary> booked) -> QCoro::Task<bool> {
            shown = booked;
            co_return false;
        });
        const WriteAnswer<MoneyRecord> end = rig.run(pressMoney(again, rig.api, 100));
        EXPECT_EQ(end.end, WriteEnd::Booked);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown.front().amount, std::optional<Money>(Money::som(100)));
        EXPECT_EQ(rig.api.writes.size(), 1u) << "the same entry did not go again unasked";
    }
}

namespace {

UserInfo otherUser()
{
    UserInfo u;
    u.id = 8;
    u.fullName = QStringLiteral("Bob Aliyev");
    u.username = QStringLiteral("bob");
    u.roles = QStringList{QStringLiteral("cashier")};
    return u;
}

// The signed-in user leaves (the lock screen's "another account") and another user signs in and unlocks
// on the same computer. The leaving user's forms are gone before this is called.
void signInAsOtherUser(SessionRig &rig)
{
    rig.session.switchAccount();
    rig.drain();
    rig.api.onLogin = [](const QString &, const QString &) {
        LoginResult r;
        r.token = QStringLiteral("tok-bob");
        r.user = otherUser();
        return r;
    };
    rig.api.onCapabilities = [] {
        Capabilities c = ScriptedOrvApi::defaultCaps();
        c.user = otherUser();
        return c;
    };
    rig.run(rig.session.login(QStringLiteral("bob"), QStringLiteral("bob-pass-1")));
    rig.run(rig.session.unlock(QStringLiteral("258013")));
    ASSERT_EQ(rig.session.user()->id, 8);
}

// Whether a restart could find the key again: in the user's kept list or the stored commands.
bool findableAfterRestart(const SessionRig &rig, const QString &key, const char *list = "orv.held_writes.7")
{
    const std::optional<QString> kept = rig.stored(list);
    return (kept && kept->contains(key)) || storedKeys(rig).contains(key);
}

// A server whose keys are idempotent (a key's repeat answers what it booked, whatever the payload),
// counting what it booked.
struct KeyBooks
{
    std::set<QString> keys;
    int applied = 0;
    void book(const QString &key)
    {
        if (keys.insert(key).second)
            ++applied;
    }
    // The server's word on a key: booked, or never seen.
    CommandStatus status(const QString &key) const
    {
        CommandStatus s;
        s.succeeded = keys.count(key) > 0;
        if (!s.succeeded)
            throw apiError("NOT_FOUND", 404);
        return s;
    }
};

// The user confirms every new operation the write asks about; `asked` counts the questions.
void confirmEveryNew(KeyedWrite &write, int &asked)
{
    write.setConfirmNew([&asked](std::vector<WriteSummary>) -> QCoro::Task<bool> {
        ++asked;
        co_return true;
    });
}

// The server's record of a money draft, holding the key its post goes (or went) under.
FakeReply draftReply(const QString &id, const QString &key)
{
    Json d = Json::object();
    d["id"] = id.toStdString();
    d["kind"] = "money";
    d["title"] = "Kirim · Mijoz";
    d["amount"] = "100.00";
    d["idempotency_key"] = key.toStdString();
    Json body = Json::object();
    body["data"] = d;
    return FakeReply::json(200, body);
}

// A draft's save as the server takes it: the key it carries is noted.
QCoro::Task<DraftInfo> saveDraftCarrying(QStringList *carried, WriteKey key)
{
    carried->append(wireText(key));
    DraftInfo saved;
    saved.id = QStringLiteral("d1");
    co_return saved;
}

} // namespace

// A write of user A still in flight when A signs out (the lock screen's "another account", a 401, the
// top bar's sign-out) and ends in user B's session stays A's: B's form of the same kind never takes A's
// key, never asks about it with B's token, and A's stored command stays for A.
TEST(HeldWrite, AWriteEndingAfterASignOutStaysWithItsUser)
{
    for (const bool sameInput : {true, false}) {
        SCOPED_TRACE(sameInput ? "B enters the same input" : "B enters another input");
        Rig rig;
        Gate gate;
        rig.api.gates[QStringLiteral("createMoney")] = &gate;
        auto a = std::make_unique<KeyedWrite>(rig.session, nullptr);
        auto sending = pressMoney(*a, rig.api, 100);
        ASSERT_TRUE(until([&] { return gate.waiting() == 1; }));
        const QString keyA = *testKeyOf(*a);
        ASSERT_TRUE(findableAfterRestart(rig, keyA));

        // A leaves (the shell and its forms go), B signs in on the same computer.
        a.reset();
        ASSERT_NO_FATAL_FAILURE(signInAsOtherUser(rig));

        // A's write reaches the server; its answer is lost.
        rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) {
            throw apiError("NETWORK", 0);
        };
        gate.open();
        EXPECT_EQ(awaitTask(std::move(sending)).end, WriteEnd::Unclear);
        rig.drain();
        rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) {};

        KeyedWrite b(rig.session, nullptr);
        const WriteAnswer<MoneyRecord> end = rig.run(pressMoney(b, rig.api, sameInput ? 100 : 250));
        EXPECT_EQ(end.end, WriteEnd::Done);
        ASSERT_FALSE(rig.api.writes.empty());
        EXPECT_NE(rig.api.writes.back().key, keyA) << "B's write went under A's key";
        const std::optional<QString> bobs = rig.stored("orv.held_writes.8");
        EXPECT_FALSE(bobs && bobs->contains(keyA)) << "A's key is kept in B's list: " << bobs->toStdString();
        EXPECT_TRUE(storedKeys(rig).contains(keyA)) << "A's stored command (answer lost) was removed in B's session";
    }
}

// A's write that went through after A signed out is never shown to B as B's own earlier write.
TEST(HeldWrite, AnotherUsersBookedWriteIsNeverShownAsOnesOwn)
{
    Rig rig;
    Gate gate;
    rig.api.gates[QStringLiteral("createMoney")] = &gate;
    auto a = std::make_unique<KeyedWrite>(rig.session, nullptr);
    auto sending = pressMoney(*a, rig.api, 100);
    ASSERT_TRUE(until([&] { return gate.waiting() == 1; }));
    a.reset();
    ASSERT_NO_FATAL_FAILURE(signInAsOtherUser(rig));
    gate.open();
    EXPECT_EQ(awaitTask(std::move(sending)).end, WriteEnd::Done);
    rig.drain();

    KeyedWrite b(rig.session, nullptr);
    int asked = 0;
    b.setConfirmNew([&asked](std::vector<WriteSummary>) -> QCoro::Task<bool> {
        ++asked;
        co_return false; // "that one is mine"
    });
    const std::size_t before = rig.api.writes.size();
    const WriteAnswer<MoneyRecord> end = rig.run(pressMoney(b, rig.api, 100));
    EXPECT_EQ(asked, 0) << "B was shown A's write as B's earlier one";
    EXPECT_EQ(end.end, WriteEnd::Done);
    EXPECT_EQ(rig.api.writes.size(), before + 1) << "B's write was never sent";
}

// The follow of a write the server still works on hears "failed" while the user's repeat of the same
// input flies under the same key: the answer is about the earlier send, so the key, its held write and
// its stored command stay, and the form is not freed while the repeat is on its way.
TEST(HeldWrite, AStatusAnswerNeverForgetsAKeyASendFliesUnder)
{
    Rig rig;
    Gate statusGate;
    Gate writeGate;
    int sends = 0;
    rig.api.onMoneyWrite = [&sends](const QString &, const QString &, const Json &) {
        if (++sends == 1)
            throw apiError("IDEMPOTENCY_IN_PROGRESS", 409);
    };
    KeyedWrite a(rig.session, nullptr);
    QSignalSpy settled(&a, &KeyedWrite::settled);
    rig.api.gates[QStringLiteral("commandStatus")] = &statusGate;
    EXPECT_EQ(rig.run(pressMoney(a, rig.api, 100)).end, WriteEnd::Unclear);
    const QString key = *testKeyOf(a);
    ASSERT_TRUE(until([&] { return statusGate.waiting() == 1; })) << "the follow asks";
    EXPECT_TRUE(a.isChecking());

    // The user presses again with the same input: it goes under the held key and flies.
    rig.api.gates[QStringLiteral("createMoney")] = &writeGate;
    auto repeat = pressMoney(a, rig.api, 100);
    ASSERT_TRUE(until([&] { return writeGate.waiting() == 1; }));
    EXPECT_TRUE(findableAfterRestart(rig, key)) << "kept before it went";

    // The first send failed on the server: the status says so (the repeat has not arrived yet).
    rig.api.onCommandStatus = [](const QString &) {
        CommandStatus s;
        s.failed = true;
        return s;
    };
    statusGate.open();
    ASSERT_TRUE(until([&] { return !a.isChecking(); }));
    rig.drain();
    EXPECT_TRUE(findableAfterRestart(rig, key)) << "a key a send flies under was forgotten";
    EXPECT_EQ(settled.count(), 0) << "the form was told \"not carried out\" while its repeat flies";

    // The repeat reaches the server and is booked; its answer is lost too.
    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) { throw apiError("NETWORK", 0); };
    writeGate.open();
    EXPECT_EQ(awaitTask(std::move(repeat)).end, WriteEnd::Unclear);
    rig.drain();
    EXPECT_TRUE(storedKeys(rig).contains(key)) << "an unclear money write without its stored command";
    EXPECT_TRUE(a.isLocked()) << "the form's inputs are free although its last send is unclear";
}

// From another form: form A's write went unclear (lost before the server saw it), A sends it again and
// closes; form B of the same kind meets A's held key while A's repeat is on its way and hears "never
// seen": that answer says nothing of the repeat, so the key, its kept entry and its stored command stay,
// and B's other write waits until A's is settled.
TEST(HeldWrite, AMeetingNeverForgetsAKeyASendFliesUnder)
{
    Rig rig;
    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) { throw apiError("NETWORK", 0); };
    auto a = std::make_unique<KeyedWrite>(rig.session, nullptr);
    EXPECT_EQ(rig.run(pressMoney(*a, rig.api, 100)).end, WriteEnd::Unclear);
    const QString key = *testKeyOf(*a);

    Gate writeGate;
    rig.api.gates[QStringLiteral("createMoney")] = &writeGate;
    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) {};
    auto repeat = pressMoney(*a, rig.api, 100);
    ASSERT_TRUE(until([&] { return writeGate.waiting() == 1; }));
    a.reset(); // A closed while its repeat flies

    rig.api.onCommandStatus = [](const QString &) -> CommandStatus { throw apiError("NOT_FOUND", 404); };
    KeyedWrite b(rig.session, nullptr);
    EXPECT_EQ(rig.run(pressMoney(b, rig.api, 250)).end, WriteEnd::Held);
    rig.drain();
    EXPECT_TRUE(findableAfterRestart(rig, key)) << "a key a send flies under was forgotten";
    EXPECT_EQ(writeGate.waiting(), 1) << "B's write went beside A's unsettled one";

    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) { throw apiError("NETWORK", 0); };
    writeGate.open();
    awaitTask(std::move(repeat));
    rig.drain();
    EXPECT_TRUE(storedKeys(rig).contains(key)) << "an unclear money write without its stored command";
}

// A kept key (the cashier transfer) whose unclear send the follow found booked is never the key of the
// next, different write the user confirmed as a new operation: the server would answer the booked one
// and book nothing new.
TEST(HeldWrite, ANewWriteConfirmedAfterABookedOneNeverTakesItsKey)
{
    Rig rig;
    KeyBooks books;
    int sends = 0;
    rig.api.onMoneyWrite = [&](const QString &, const QString &key, const Json &) {
        books.book(key);
        if (++sends == 1)
            throw apiError("IDEMPOTENCY_IN_PROGRESS", 409);
    };
    rig.api.onCommandStatus = [&books](const QString &key) { return books.status(key); };
    KeyedWrite transfer(rig.session, nullptr);
    transfer.setScope(QStringLiteral("cashier.transfer"));
    transfer.keepKey();
    transfer.setConfirmNew([](std::vector<WriteSummary>) -> QCoro::Task<bool> { co_return true; });
    QSignalSpy settled(&transfer, &KeyedWrite::settled);
    EXPECT_EQ(rig.run(pressMoney(transfer, rig.api, 500)).end, WriteEnd::Unclear);
    ASSERT_TRUE(until([&] { return settled.count() == 1; }));
    EXPECT_TRUE(settled.at(0).at(0).toBool());
    EXPECT_EQ(books.applied, 1);

    // A second transfer of another amount, confirmed by the user as a new one.
    EXPECT_EQ(rig.run(pressMoney(transfer, rig.api, 700)).end, WriteEnd::Done);
    EXPECT_EQ(books.applied, 2) << "the new transfer went under the booked key and was answered with it";
}

// A continued server draft whose post went unclear and was then found booked: the user changes the
// amount, is told the earlier entry was booked and confirms a new operation; it goes under a new key,
// never the draft's booked one.
TEST(HeldWrite, ANewWriteConfirmedAfterABookedOneNeverTakesTheDraftsKey)
{
    Rig rig;
    KeyBooks books;
    rig.api.onMoneyWrite = [&](const QString &, const QString &key, const Json &) { books.book(key); };
    rig.api.onCommandStatus = [&books](const QString &key) { return books.status(key); };
    const QString draftKey = QStringLiteral("0d7a1c9e-draft-key");
    rig.api.transport->handler = [draftKey](const HttpRequest &r) {
        if (r.url.path().startsWith(QLatin1String("/v1/accounting/drafts/")))
            return draftReply(QStringLiteral("d1"), draftKey);
        return FakeReply::json(501, Json::object());
    };
    // The first post of the draft, in an earlier form: its answer was lost; the server booked it.
    {
        KeyedWrite first(rig.session, nullptr);
        first.continueDraft(QStringLiteral("d1"));
        rig.api.onMoneyWrite = [&](const QString &, const QString &key, const Json &) {
            books.book(key);
            throw apiError("NETWORK", 0);
        };
        EXPECT_EQ(rig.run(pressMoney(first, rig.api, 100)).end, WriteEnd::Unclear);
        EXPECT_EQ(*testKeyOf(first), draftKey);
    }
    rig.api.onMoneyWrite = [&](const QString &, const QString &key, const Json &) { books.book(key); };
    ASSERT_EQ(books.applied, 1);

    // The draft opened again, the amount changed, the earlier one shown booked, "a new one".
    KeyedWrite again(rig.session, nullptr);
    again.continueDraft(QStringLiteral("d1"));
    int asked = 0;
    confirmEveryNew(again, asked);
    const WriteAnswer<MoneyRecord> end = rig.run(pressMoney(again, rig.api, 180));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(end.end, WriteEnd::Done);
    EXPECT_EQ(books.applied, 2) << "the confirmed new entry went under the booked key "
                                << rig.api.writes.back().key.toStdString();
}

// A draft left on the server after its post was booked and told done (the deletion that followed was
// lost) still carries the post's key. Continued and changed, it is never posted under that spent key,
// where a server would answer the booked entry (or refuse the changed request): the user is told the
// draft's entry was booked and nothing goes; only a new operation the user confirms goes, under a key
// of its own. A draft whose key the server never saw posts under it, as a retry of that draft.
TEST(HeldWrite, AContinuedDraftWhosePostWasBookedNeverPostsUnderItsKey)
{
    Rig rig;
    KeyBooks books;
    rig.api.onMoneyWrite = [&](const QString &, const QString &key, const Json &) { books.book(key); };
    rig.api.onCommandStatus = [&books](const QString &key) { return books.status(key); };
    const QString spentKey = QStringLiteral("5b0e8c1a-spent-draft-key");
    const QString freshKey = QStringLiteral("5b0e8c1a-fresh-draft-key");
    rig.api.transport->handler = [&](const HttpRequest &r) {
        const QString id = r.url.path().section(QLatin1Char('/'), -1);
        return draftReply(id, id == u"spent" ? spentKey : freshKey);
    };
    // The draft's entry was posted and told done in an earlier form; the deletion of the draft was lost.
    books.book(spentKey);

    KeyedWrite again(rig.session, nullptr);
    again.continueDraft(QStringLiteral("spent"));
    std::vector<WriteSummary> shown;
    bool answer = false;
    again.setConfirmNew([&](std::vector<WriteSummary> booked) -> QCoro::Task<bool> {
        shown = std::move(booked);
        co_return answer;
    });
    const WriteAnswer<MoneyRecord> declined = rig.run(pressMoney(again, rig.api, 180));
    EXPECT_EQ(declined.end, WriteEnd::Booked) << "a changed post went under the spent key of its draft";
    ASSERT_EQ(shown.size(), 1u) << "the user was not told the draft's entry was booked";
    EXPECT_EQ(shown[0].title, QStringLiteral("Kirim · Mijoz"));
    EXPECT_EQ(shown[0].amount, Money::som(100));
    EXPECT_FALSE(shown[0].queued);
    EXPECT_TRUE(rig.api.writes.empty()) << "nothing goes unless the user confirms a new operation";
    EXPECT_FALSE(declined.text().isEmpty());

    shown.clear();
    answer = true;
    const WriteAnswer<MoneyRecord> fresh = rig.run(pressMoney(again, rig.api, 180));
    EXPECT_EQ(shown.size(), 1u) << "asked again: the first press was not confirmed";
    EXPECT_EQ(fresh.end, WriteEnd::Done);
    ASSERT_EQ(rig.api.writes.size(), 1u);
    EXPECT_NE(rig.api.writes[0].key, spentKey);
    EXPECT_EQ(books.applied, 2) << "the confirmed new entry was booked";

    // A draft whose key the server never saw: its post goes under that key, asking nothing.
    KeyedWrite unposted(rig.session, nullptr);
    unposted.continueDraft(QStringLiteral("fresh"));
    shown.clear();
    EXPECT_EQ(rig.run(pressMoney(unposted, rig.api, 250)).end, WriteEnd::Done);
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(rig.api.writes.size(), 2u);
    EXPECT_EQ(rig.api.writes[1].key, freshKey);
}

// A continued draft whose key cannot be asked about (the line is down, or the server still works on the
// key) sends nothing: a changed post under that key whose answer is lost would be settled by a question
// the draft's earlier booked post answers, and the user would be told "done" with nothing new booked.
TEST(HeldWrite, AContinuedDraftWhoseKeyCannotBeAskedSendsNothing)
{
    struct Case
    {
        const char *name;
        std::function<CommandStatus(const QString &)> status;
        const char *code;
    };
    const std::vector<Case> cases{
        {"down", [](const QString &) -> CommandStatus { throw apiError("NETWORK", 0); }, "NETWORK"},
        {"working",
         [](const QString &) {
             CommandStatus s;
             s.inProgress = true;
             return s;
         },
         "IDEMPOTENCY_IN_PROGRESS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        KeyBooks books;
        const QString draftKey = QStringLiteral("9c41e2d0-booked-draft-key");
        books.book(draftKey);
        rig.api.onMoneyWrite = [&](const QString &, const QString &key, const Json &) { books.book(key); };
        rig.api.onCommandStatus = c.status;
        rig.api.transport->handler = [&](const HttpRequest &) { return draftReply(QStringLiteral("d1"), draftKey); };
        KeyedWrite again(rig.session, nullptr);
        again.continueDraft(QStringLiteral("d1"));
        int asked = 0;
        confirmEveryNew(again, asked);
        const WriteAnswer<MoneyRecord> unasked = rig.run(pressMoney(again, rig.api, 180));
        EXPECT_EQ(unasked.end, WriteEnd::Refused);
        ASSERT_TRUE(unasked.error);
        EXPECT_EQ(unasked.error->code, QString::fromLatin1(c.code));
        EXPECT_TRUE(rig.api.writes.empty()) << "a changed post went under a key nobody could ask about";

        // The line back: the draft's entry is shown booked and the new one goes under a key of its own.
        rig.api.onCommandStatus = [&books](const QString &key) { return books.status(key); };
        EXPECT_EQ(rig.run(pressMoney(again, rig.api, 180)).end, WriteEnd::Done);
        EXPECT_EQ(asked, 1);
        ASSERT_EQ(rig.api.writes.size(), 1u);
        EXPECT_NE(rig.api.writes[0].key, draftKey);
        EXPECT_EQ(books.applied, 2);
    }
}

// A continued draft is posted under its own key until a post of it is booked, whatever ended the presses
// before (the server refused one, or never saw one whose answer was lost): only a post under the draft's
// key spends the draft in the step that books it. Under another key the draft keeps a key nothing was
// booked under, and when its deletion after the post is lost, the draft opened again posts the same
// entry a second time without a word.
TEST(HeldWrite, AContinuedDraftIsPostedUnderItsOwnKeyAfterAPressThatBookedNothing)
{
    struct Case
    {
        const char *name;
        ApiError failure;
        WriteEnd end;
    };
    const std::vector<Case> cases{
        {"refused", apiError("INSUFFICIENT_FUNDS", 422), WriteEnd::Refused},
        {"never seen", apiError("NETWORK", 0), WriteEnd::Unclear},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        KeyBooks books;
        rig.api.onCommandStatus = [&books](const QString &key) { return books.status(key); };
        const QString draftKey = QStringLiteral("7e2b4f10-draft-key");
        // The server keeps the draft: the deletion after its post is lost.
        rig.api.transport->handler = [&](const HttpRequest &) {
            return draftReply(QStringLiteral("d1"), draftKey);
        };

        KeyedWrite form(rig.session, nullptr);
        form.continueDraft(QStringLiteral("d1"));
        rig.api.onMoneyWrite = [&](const QString &, const QString &, const Json &) { throw c.failure; };
        ASSERT_EQ(rig.run(pressMoney(form, rig.api, 100)).end, c.end);
        if (c.end == WriteEnd::Unclear) {
            ASSERT_EQ(rig.run(form.checkStatus()), std::optional<bool>(false));
        }
        ASSERT_EQ(books.applied, 0);

        // The input mended, the draft posted.
        rig.api.onMoneyWrite = [&](const QString &, const QString &key, const Json &) { books.book(key); };
        ASSERT_EQ(rig.run(pressMoney(form, rig.api, 180)).end, WriteEnd::Done);
        ASSERT_EQ(books.applied, 1);
        EXPECT_EQ(rig.api.writes.back().key, draftKey) << "the draft's post went under a key of its own";

        // The draft opened again: its entry is shown booked, and nothing goes unless the user says so.
        KeyedWrite again(rig.session, nullptr);
        again.continueDraft(QStringLiteral("d1"));
        int asked = 0;
        again.setConfirmNew([&asked](std::vector<WriteSummary>) -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        });
        EXPECT_EQ(rig.run(pressMoney(again, rig.api, 180)).end, WriteEnd::Booked);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(books.applied, 1) << "the draft's entry was booked twice";
    }
}

// A draft whose post was booked (its deletion was lost), continued and saved again, is not quietly saved
// under a new key: that would wipe out the only sign that its entry is on the books, and its next post
// would go unasked. The user is shown the booked entry and decides; declined, nothing is saved.
TEST(HeldWrite, ASpentDraftIsSavedAgainOnlyAsANewOperationTheUserConfirms)
{
    Rig rig;
    KeyBooks books;
    rig.api.onCommandStatus = [&books](const QString &key) { return books.status(key); };
    const QString spentKey = QStringLiteral("a41c7e55-spent-draft-key");
    rig.api.transport->handler = [&](const HttpRequest &) {
        return draftReply(QStringLiteral("d1"), spentKey);
    };
    books.book(spentKey);

    KeyedWrite form(rig.session, nullptr);
    form.continueDraft(QStringLiteral("d1"));
    int asked = 0;
    bool confirm = false;
    form.setConfirmNew([&](std::vector<WriteSummary>) -> QCoro::Task<bool> {
        ++asked;
        co_return confirm;
    });
    QStringList carried;
    const auto save = [&carried](WriteKey key) { return saveDraftCarrying(&carried, std::move(key)); };

    const WriteAnswer<DraftInfo> declined = rig.run(form.sendCarryingKey(save));
    EXPECT_EQ(asked, 1) << "the draft's booked entry was not shown";
    EXPECT_EQ(declined.end, WriteEnd::Booked);
    EXPECT_FALSE(declined.text().isEmpty());
    EXPECT_TRUE(carried.isEmpty()) << "saved under " << carried.join(u',').toStdString();

    confirm = true;
    EXPECT_EQ(rig.run(form.sendCarryingKey(save)).end, WriteEnd::Done);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(carried.size(), 1);
    EXPECT_NE(carried[0], spentKey);
    EXPECT_EQ(books.applied, 1);
}

// A session whose stored user did not read and whose start-up capabilities call failed learns the user
// at the unlock; and a write of a held kind never goes without a record a restart could find.
TEST(HeldWrite, AWriteWithoutAUserIsNotSentUnkept)
{
    QuickChecks quick;
    SessionRig rig;
    auto &values = const_cast<std::map<QString, QString> &>(rig.memory.values());
    values[QStringLiteral("orv.device_uid")] = QStringLiteral("uid-1");
    values[QStringLiteral("orv.token")] = QStringLiteral("tok-stored");
    int capsCalls = 0;
    rig.api.onCapabilities = [&capsCalls] {
        if (++capsCalls == 1)
            throw apiError("SERVER_ERROR", 503);
        return ScriptedOrvApi::defaultCaps();
    };
    rig.run(rig.session.start());
    rig.run(rig.session.unlock(QStringLiteral("258013")));
    ASSERT_EQ(rig.stage(), "unlocked");
    EXPECT_TRUE(rig.session.user().has_value()) << "unlocked with no user though the capabilities name one";

    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) { throw apiError("NETWORK", 0); };
    KeyedWrite a(rig.session, nullptr);
    const WriteAnswer<MoneyRecord> end = rig.run(pressMoney(a, rig.api, 100));
    if (end.end == WriteEnd::Unclear) {
        const QString key = *testKeyOf(a);
        bool kept = storedKeys(rig).contains(key);
        for (const auto &[name, value] : rig.memory.values())
            kept = kept || (name.startsWith(QLatin1String("orv.held_writes.")) && value.contains(key));
        EXPECT_TRUE(kept) << "a write whose answer was lost went with no record a restart could find";
    }
}

// While the session does not know whose it is (no stored user, none named by the server), a write of a
// held kind does not go: its record could be kept for nobody, and a lost answer would then book it twice.
TEST(HeldWrite, NoWriteOfAHeldKindGoesForNobody)
{
    QuickChecks quick;
    SessionRig rig;
    auto &values = const_cast<std::map<QString, QString> &>(rig.memory.values());
    values[QStringLiteral("orv.device_uid")] = QStringLiteral("uid-1");
    values[QStringLiteral("orv.token")] = QStringLiteral("tok-stored");
    rig.api.onCapabilities = [] {
        Capabilities c = ScriptedOrvApi::defaultCaps();
        c.user.reset();
        return c;
    };
    rig.run(rig.session.start());
    rig.run(rig.session.unlock(QStringLiteral("258013")));
    ASSERT_EQ(rig.stage(), "unlocked");
    ASSERT_FALSE(rig.session.user().has_value());
    KeyedWrite write(rig.session, nullptr);
    const WriteAnswer<MoneyRecord> end = rig.run(pressMoney(write, rig.api, 100));
    EXPECT_EQ(end.end, WriteEnd::Held);
    EXPECT_TRUE(rig.api.writes.empty()) << "a write went that no restart could find";
    EXPECT_FALSE(write.isBusy());
}

// A write still flying when its user signs out and back in, whose answer then comes: nobody saw it, so
// its held record stays kept, and the same entry typed again goes under its key (the server answers the
// booked one) instead of a new one.
TEST(HeldWrite, AWriteEndingAfterItsUserSignedBackInStaysHeld)
{
    Rig rig;
    Gate gate;
    rig.api.gates[QStringLiteral("createMoney")] = &gate;
    auto form = std::make_unique<KeyedWrite>(rig.session, nullptr);
    auto sending = pressMoney(*form, rig.api, 100);
    ASSERT_TRUE(until([&] { return gate.waiting() == 1; }));
    const QString key = *testKeyOf(*form);
    rig.session.switchAccount();
    form.reset();
    rig.drain();
    rig.run(rig.session.login(QStringLiteral("aziza"), QStringLiteral("aziza-pass-1")));
    rig.run(rig.session.unlock(QStringLiteral("258013")));
    ASSERT_EQ(rig.session.user()->id, 7);
    ASSERT_TRUE(rig.run(rig.session.loadHeld()));

    gate.open();
    EXPECT_EQ(awaitTask(std::move(sending)).end, WriteEnd::Done);
    rig.drain();
    EXPECT_TRUE(findableAfterRestart(rig, key)) << "an answer nobody saw freed its key";

    rig.api.gates.clear();
    rig.api.onCommandStatus = [](const QString &) { return CommandStatus{true, 201, std::nullopt, false, false}; };
    KeyedWrite again(rig.session, nullptr);
    rig.run(pressMoney(again, rig.api, 100));
    for (const auto &w : rig.api.writes)
        EXPECT_EQ(w.key, key) << "the same entry went under a second key";
}

} // namespace held_write_test
