/*
 * Follows a money write whose outcome may stay unknown. The session stores a command before it
 * calls the server and drops it once the answer settles the matter; after an unlock checkPending
 * asks for the status of what is left, and a kept command can be handed out again with its first
 * key or discarded. The tests drive this through SessionRig with a scripted server and an
 * in-memory store, then take PendingCommands alone: decoding, writing back and rebuilding
 * requests. Held writes, a second stored list, get the same treatment. A stored text that can't be
 * read must never be taken for an empty list and written over.
 */
#include "session_rig.h"
#include "write_keys.h"

#include "l10n/tr.h"
#include "session/parted_secure_store.h"
#include "session/secure_store.h"

#include <gtest/gtest.h>

namespace money_commands_test {

using namespace orv;

namespace {

using test::apiError;
using test::Gate;
using test::SessionRig;

// Only the amount varies, so two drafts of the same amount compare equal as JSON. The comment has
// letters outside ASCII, which takes the encoding of the stored text into the comparison.
MoneyDraft draftOf(int amountSom)
{
    MoneyDraft d;
    d.operationType = OperationType::CustomerIn;
    d.account = *AccountRef::parseKey(QStringLiteral("cashbox:3"));
    d.amount = Money::som(amountSom);
    d.date = QDate(2025, 3, 10);
    d.method = PayMethod::Cash;
    d.customerId = 12;
    d.comment = QStringLiteral("to‘lov «A»");
    return d;
}

// Leaves the user and the creation time unset. The session fills them in for writes that go
// through it; a test that calls PendingCommands::add directly has to set userId itself or the add
// is refused.
PendingCommand commandOf(const QString &key, const MoneyDraft &draft)
{
    PendingCommand c;
    c.key = key;
    c.op = QStringLiteral("money.create");
    c.title = QStringLiteral("Kirim");
    c.amount = draft.amount;
    c.args = draft.toJson();
    return c;
}

// Goes through decode, so expired and unreadable entries don't show up here, and an absent text
// gives the same empty list as one without readable commands. A test that has to tell these apart
// looks at the raw stored text.
QStringList storedKeys(const SessionRig &rig)
{
    QStringList keys;
    const std::optional<QString> text = rig.stored("orv.pending_commands");
    if (!text)
        return keys;
    for (const PendingCommand &c : PendingCommands::decode(*text, rig.clock.now()))
        keys << c.key;
    return keys;
}

// Runs one createMoney through the session with its command marked; the call's failure, if any.
std::exception_ptr post(SessionRig &rig, const QString &key, int som = 100)
{
    const MoneyDraft draft = draftOf(som);
    OrvApi &api = rig.api;
    // The failure is returned instead of thrown, so the caller can go on to look at the store
    // after it; a null pointer means the call succeeded.
    try {
        rig.run(KeyedWriteTestAccess::money(rig.session, [&api, draft, key] { return api.createMoney(draft, testWriteKey(key)); },
                                  commandOf(key, draft)));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// One way the server call can end: fail runs inside the scripted write and either returns or
// throws, and kept tells whether the command must still be stored afterwards.
struct Answer
{
    const char *name;
    std::function<void()> fail;
    bool kept;
};

TEST(MoneyCommands, KeptOnlyWhenTheAnswerWasLostOrTheServerFailed)
{
    // An answer below 500 settles the command, whether it is a success, a refusal or a 202, and
    // the command goes. Status 0, a 5xx or a foreign exception leaves open whether the money was
    // booked, so the command stays with its key.
    const Answer answers[] = {
        {"success", [] {}, false},
        {"409 business refusal", [] { throw apiError("CONFLICT", 409); }, false},
        {"422 validation", [] { throw apiError("VALIDATION_FAILED", 422); }, false},
        {"202 queued for approval", [] { throw PendingApproval(Json::object(), 5, QStringLiteral("money")); }, false},
        {"202 phone confirmation", [] { throw PendingPhoneConfirm(9); }, false},
        {"network failure", [] { throw apiError("NETWORK", 0); }, true},
        {"time-out", [] { throw apiError("TIMEOUT", 0); }, true},
        {"500", [] { throw apiError("INTERNAL", 500); }, true},
        {"503", [] { throw apiError("UNAVAILABLE", 503); }, true},
        {"not an ApiError", [] { throw std::runtime_error("socket gone"); }, true},
    };
    for (const Answer &a : answers) {
        SCOPED_TRACE(a.name);
        SessionRig rig;
        rig.unlockNow();
        bool storedDuringCall = false;
        // The hook runs while the request is under way, so what it finds in the store was written
        // before the call. A command stored only afterwards would be lost if the program ended in
        // between.
        rig.api.onMoneyWrite = [&](const QString &, const QString &, const Json &) {
            storedDuringCall = storedKeys(rig) == QStringList{"k-1"};
            a.fail();
        };
        const std::exception_ptr failure = post(rig, QStringLiteral("k-1"));
        EXPECT_TRUE(storedDuringCall) << "stored before the call";
        EXPECT_EQ(storedKeys(rig), a.kept ? QStringList{"k-1"} : QStringList{});
        EXPECT_EQ(rig.session.busy(), 0);
        // The two 202 answers also reach the caller as exceptions, though nothing failed and their
        // commands are gone; only the plain success returns without one.
        EXPECT_EQ(failure == nullptr, std::string(a.name) == "success");
    }
}

TEST(MoneyCommands, TheStoredCommandCarriesItsUserTimeAndArguments)
{
    SessionRig rig;
    rig.unlockNow();
    // A time-out leaves the command in the store, where it can be inspected after the call.
    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) { throw apiError("TIMEOUT", 0); };
    post(rig, QStringLiteral("k-1"), 250);
    const std::vector<PendingCommand> all = rig.run(testStoredCommands(rig.session).all());
    ASSERT_EQ(all.size(), 1u);
    // commandOf set neither of these two: the user id and the time come from the session and its
    // clock.
    EXPECT_EQ(all[0].userId, 7);
    EXPECT_EQ(all[0].createdAt, rig.clock.now());
    EXPECT_EQ(all[0].amount, Money::som(250));
    EXPECT_EQ(all[0].args, draftOf(250).toJson());
    // The stored text keeps the keys in their order.
    const Json stored = Json::parse(rig.stored("orv.pending_commands")->toStdString());
    std::vector<std::string> keys;
    // This needs a Json that keeps the order of insertion; one that sorts its keys would start
    // with "amount" instead of "key".
    for (auto it = stored[0].begin(); it != stored[0].end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"key", "op", "title", "amount", "user_id", "created_at", "args"}));
}

TEST(MoneyCommands, NothingIsStoredWithoutAUserButTheWriteGoesOut)
{
    SessionRig rig;
    rig.storeSession();
    // Changes the map behind the store directly, without a store write. Together with the
    // capabilities below, which carry no user, it leaves the session unlocked without knowing who
    // is signed in.
    const_cast<std::map<QString, QString> &>(rig.memory.values())[QStringLiteral("orv.user")] = QStringLiteral("x");
    rig.api.onCapabilities = [] {
        Capabilities c = test::ScriptedOrvApi::defaultCaps();
        c.user.reset();
        return c;
    };
    rig.run(rig.session.start());
    rig.run(rig.session.unlock(QStringLiteral("258013")));
    ASSERT_EQ(rig.stage(), "unlocked");
    ASSERT_FALSE(rig.session.user());
    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) { throw apiError("TIMEOUT", 0); };
    post(rig, QStringLiteral("k-1"));
    // A missing user stops the keeping but not the sending: the one write went out, and even its
    // time-out left no command behind.
    EXPECT_EQ(rig.api.writes.size(), 1u);
    EXPECT_FALSE(rig.stored("orv.pending_commands"));
}

TEST(MoneyCommands, TwentyOverlappingCallsLeaveExactlyTheUnansweredOnes)
{
    SessionRig rig;
    rig.unlockNow();
    // The number after "k-" picks the outcome by its remainder: 0 is a lost answer, 1 a refusal, 2
    // a success. Of k-0 to k-19 only the multiples of three may stay, k-0 to k-18, seven in all.
    rig.api.onMoneyWrite = [](const QString &, const QString &key, const Json &) {
        if (key.mid(2).toInt() % 3 == 0)
            throw apiError("NETWORK", 0);
        if (key.mid(2).toInt() % 3 == 1)
            throw apiError("CONFLICT", 409);
    };
    // All calls are started before the first is awaited, so their adds and removes on the one
    // stored list overlap. A change that worked from an outdated copy of the list would lose or
    // revive a key.
    std::vector<QCoro::Task<MoneyRecord>> calls;
    OrvApi &api = rig.api;
    for (int i = 0; i < 20; ++i) {
        const QString key = QStringLiteral("k-%1").arg(i);
        const MoneyDraft draft = draftOf(100 + i);
        // The draft and the key are captured by value, since both go out of scope at the end of
        // the loop pass while the call is still open.
        calls.push_back(KeyedWriteTestAccess::money(rig.session,
            [&api, draft, key] { return api.createMoney(draft, testWriteKey(key)); }, commandOf(key, draft)));
    }
    EXPECT_EQ(rig.session.busy(), 20);
    for (auto &call : calls) {
        try {
            // Only ApiError is expected here, from the refused and the lost calls; another
            // exception would end the test.
            test::awaitTask(std::move(call));
        } catch (const ApiError &) {
        }
    }
    rig.drain();
    QStringList expected;
    for (int i = 0; i < 20; i += 3)
        expected << QStringLiteral("k-%1").arg(i);
    QStringList kept = storedKeys(rig);
    // Both lists are sorted as text, where "k-12" comes before "k-3". The order in which
    // overlapping calls end up in the store is not part of the check.
    kept.sort();
    expected.sort();
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(rig.api.writes.size(), 20u);
    EXPECT_EQ(rig.session.busy(), 0);
}

TEST(MoneyCommands, BusyCountsCallsAndOpenDialogs)
{
    SessionRig rig;
    rig.unlockNow();
    Gate gate;
    // The gate holds createMoney back until it is opened, which gives the test a moment with the
    // call certainly under way.
    rig.api.gates[QStringLiteral("createMoney")] = &gate;
    OrvApi &api = rig.api;
    const MoneyDraft draft = draftOf(1);
    // No command is passed this time: a call counts as busy whether or not it is kept.
    auto call = KeyedWriteTestAccess::money(rig.session,
        [&api, draft] { return api.createMoney(draft, testWriteKey(QStringLiteral("k"))); });
    EXPECT_TRUE(rig.session.isBusy());
    gate.open();
    test::awaitTask(std::move(call));
    EXPECT_FALSE(rig.session.isBusy());
    // With no call open, a dirty mark in the draft store is enough to make the session busy.
    rig.session.drafts().markDirty(QStringLiteral("expense-dialog"), true);
    EXPECT_TRUE(rig.session.isBusy());
}

TEST(PendingCommandsStore, AFailedReadFailsTheChangeAndWritesNothing)
{
    SessionRig rig;
    PendingCommands pending(rig.store);
    PendingCommand a = commandOf(QStringLiteral("a"), draftOf(1));
    a.userId = 7;
    rig.run(pending.add(a));
    const QString before = *rig.stored("orv.pending_commands");
    rig.store.failReads = true;
    // The log is emptied after the add of "a", so its own write is not counted below.
    rig.store.log.clear();
    PendingCommand b = commandOf(QStringLiteral("b"), draftOf(2));
    b.userId = 7;
    // An add has to read the list before it can write the longer one. If it took the failed read
    // for an empty list, it would store "b" alone and the key of "a" would be gone.
    EXPECT_THROW(rig.run(pending.add(b)), SecureStoreError);
    EXPECT_THROW(rig.run(pending.remove(QStringLiteral("a"))), SecureStoreError);
    EXPECT_EQ(rig.store.log.filter(QStringLiteral("write")).size() + rig.store.log.filter(QStringLiteral("remove")).size(), 0);
    // all() answers a failed read with an empty list instead of an exception, so an empty result
    // doesn't prove that nothing is stored.
    EXPECT_TRUE(rig.run(pending.all()).empty());
    rig.store.failReads = false;
    EXPECT_EQ(*rig.stored("orv.pending_commands"), before);
}

TEST(PendingCommandsStore, ACommandWithoutAUserIsRefused)
{
    SessionRig rig;
    PendingCommands pending(rig.store);
    // commandOf leaves the user unset. An entry without one is offered to nobody by checkPending,
    // so it is refused here instead of being stored.
    EXPECT_THROW(rig.run(pending.add(commandOf(QStringLiteral("a"), draftOf(1)))), std::invalid_argument);
    EXPECT_FALSE(rig.stored("orv.pending_commands"));
}

TEST(PendingCommandsStore, BadEntriesAreDroppedOneByOne)
{
    // The age cases count from this moment: 7 February 09:00 is exactly 31 days earlier and is
    // dropped, 9 February is 29 days earlier and stays.
    const QDateTime now(QDate(2025, 3, 10), QTime(9, 0));
    const QString good = QStringLiteral(R"({"key":"g1","op":"transfer","title":"T","user_id":7,"args":{}})");
    // Has its user id as text and neither title nor args; the checks after the loop show that it
    // still decodes to user 7 and an empty args object.
    const QString good2 = QStringLiteral(R"({"key":"g2","op":"money.create","user_id":"7","amount":"12.50"})");
    // 200 nested arrays: well-formed JSON, but deeper than decode accepts.
    const QString deep = QStringLiteral(R"({"key":"d","op":"x","args":)") + QString(200, u'[') + QString(200, u']') + u'}';
    // A title of 2 << 20 = 2,097,152 characters, also well-formed, which makes this entry larger
    // than decode accepts.
    const QString huge = QStringLiteral(R"({"key":"h","op":"x","title":")") + QString(2 << 20, u'a') + QStringLiteral("\"}");
    struct Case
    {
        const char *name;
        QString text;
        QStringList keys;
    };
    // A bad entry costs only itself: good ones before and after it are still read, in their stored
    // order. A text cut in the middle keeps the whole entries before the cut, but a text that is
    // no array yields nothing, even if it is a valid command by itself. A date in the future does
    // not count as expired.
    const Case cases[] = {
        {"valid", u'[' + good + u',' + good2 + u']', {"g1", "g2"}},
        {"not an object and no op", u'[' + good + QStringLiteral(R"(,17,"x",{"key":"n"},)") + good2 + u']', {"g1", "g2"}},
        {"wrong types", u'[' + QStringLiteral(R"({"key":5,"op":"x"},{"key":"w","op":["x"]},)") + good + u']', {"g1"}},
        {"broken entry", u'[' + good + QStringLiteral(R"(,{"key":"b","op":tru},)") + good2 + u']', {"g1", "g2"}},
        {"too deep", u'[' + good + u',' + deep + u',' + good2 + u']', {"g1", "g2"}},
        {"too large", u'[' + good + u',' + huge + u',' + good2 + u']', {"g1", "g2"}},
        {"cut short", u'[' + good + u',' + good2.left(20), {"g1"}},
        {"not JSON", QStringLiteral("garbage"), {}},
        {"an object", QStringLiteral(R"({"key":"g1","op":"x"})"), {}},
        {"31 days old", u'[' + QStringLiteral(R"({"key":"old","op":"x","created_at":"2025-02-07T09:00:00.000"},)") + good + u']', {"g1"}},
        {"29 days old and future", u'[' + QStringLiteral(R"({"key":"new","op":"x","created_at":"2025-02-09T09:00:00.000"},{"key":"fut","op":"x","created_at":"2026-01-01T00:00:00.000"})") + u']', {"new", "fut"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList keys;
        for (const PendingCommand &p : PendingCommands::decode(c.text, now))
            keys << p.key;
        EXPECT_EQ(keys, c.keys);
    }
    const std::vector<PendingCommand> decoded = PendingCommands::decode(u'[' + good2 + u']', now);
    EXPECT_EQ(decoded[0].userId, 7);
    EXPECT_EQ(decoded[0].amount, Money::tryParse(u"12.50"));
    EXPECT_TRUE(decoded[0].args.is_object());
}

// Expired commands leave with the next write; an entry this build does not read (a newer build's, a
// broken one) is written back as it was, so its key is never forgotten.
TEST(PendingCommandsStore, ExpiredEntriesLeaveWithTheNextWriteAndUnreadOnesStay)
{
    SessionRig rig;
    auto &values = const_cast<std::map<QString, QString> &>(rig.memory.values());
    // Its key and op sit one level down under "command", so this build finds neither at the place
    // where it looks.
    const QString newer = QStringLiteral(R"({"v":2,"command":{"key":"k-newer","op":"refund.v2"},"user_id":7})");
    // The bare tru is not valid JSON, so this entry can only survive as its original text; parsing
    // it and writing it out again is impossible.
    const QString broken = QStringLiteral(R"({"key":"b","op":tru})");
    values[QStringLiteral("orv.pending_commands")] =
        QStringLiteral(R"([{"key":"old","op":"x","user_id":7,"created_at":"2025-02-08T08:00:00.000"},7, )") + newer +
        u',' + broken + u']';
    PendingCommands pending(rig.store);
    PendingCommand fresh = commandOf(QStringLiteral("new"), draftOf(1));
    fresh.userId = 7;
    rig.run(pending.add(fresh));
    // The entries that were carried along don't appear here, since decode skips them; the raw text
    // below shows that they are there.
    EXPECT_EQ(storedKeys(rig), QStringList{"new"});
    const QString after = *rig.stored("orv.pending_commands");
    EXPECT_FALSE(after.contains(QLatin1String("\"old\"")));
    // The commas on both sides make the search find the bare entry 7 and not the 7 in "user_id":7.
    for (const QString &kept : {QStringLiteral(",7,"), newer, broken})
        EXPECT_TRUE(after.contains(kept)) << kept.toStdString() << " dropped from " << after.toStdString();

    // Now no readable command is left. The stored text may be deleted only if the unread entries
    // are gone too, and here three of them remain, in their old order.
    rig.run(pending.remove(QStringLiteral("new")));
    const std::optional<QString> left = rig.stored("orv.pending_commands");
    ASSERT_TRUE(left) << "the unread entries were removed with the last command this build reads";
    EXPECT_EQ(*left, QStringLiteral("[7,") + newer + u',' + broken + u']');
}

// A stored text that is not one whole array is not an empty list: reads fail as a store that does not
// answer, and no add or remove writes over it.
TEST(PendingCommandsStore, ATextThatIsNoListIsNeverWrittenOver)
{
    const QString good = QStringLiteral(R"({"key":"g1","op":"transfer","title":"T","user_id":7,"args":{}})");
    // In the last two texts g1 itself is readable, and decode would return it from the cut one.
    // The calls below are stricter: writing back only what was readable would drop the rest for
    // good.
    const QString texts[] = {
        QStringLiteral("\x01garbage"),
        QStringLiteral(R"({"key":"g1","op":"x","user_id":7})"),
        u'[' + good + QStringLiteral(R"(,{"key":"g2","op)"),
        u'[' + good + QStringLiteral("] trailing"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        SessionRig rig;
        auto &values = const_cast<std::map<QString, QString> &>(rig.memory.values());
        values[QStringLiteral("orv.pending_commands")] = text;
        PendingCommands pending(rig.store);
        PendingCommand fresh = commandOf(QStringLiteral("new"), draftOf(1));
        fresh.userId = 7;
        EXPECT_THROW(rig.run(pending.read()), SecureStoreError);
        EXPECT_THROW(rig.run(pending.add(fresh)), SecureStoreError);
        // Removing fails even for a key that can be seen in the text, because a removal too would
        // have to write the whole list again.
        EXPECT_THROW(rig.run(pending.remove(QStringLiteral("g1"))), SecureStoreError);
        EXPECT_EQ(rig.stored("orv.pending_commands"), text);
    }
}

TEST(PendingCommandsStore, TenCommandsSurviveTheWindowsValueLimit)
{
    // Counts the refused adds instead of stopping at the first, so the same run serves a store
    // that is too small and one that is not.
    auto tenCommands = [](PendingCommands &pending) -> QCoro::Task<int> {
        int failures = 0;
        for (int i = 0; i < 10; ++i) {
            // Two padded digits complete a key of 36 characters, the length of a UUID, so the
            // stored text is as long as with real keys.
            PendingCommand c = commandOf(QStringLiteral("9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb%1").arg(i, 2, 10, QChar(u'0')),
                                         draftOf(1000 + i));
            c.userId = 7;
            c.createdAt = QDateTime(QDate(2025, 3, 10), QTime(9, 0));
            try {
                co_await pending.add(c);
            } catch (const SecureStoreError &) {
                ++failures;
            }
        }
        co_return failures;
    };
    test::FakeClock clock{QDateTime(QDate(2025, 3, 10), QTime(9, 0))};

    MemorySecureStore windows(true, MemorySecureStore::kWindowsValueLimit);
    PendingCommands plain(windows);
    // The list is stored as one value, which grows with each command until the store refuses it;
    // at least one of the ten adds must fail.
    EXPECT_GT(test::awaitTask(tenCommands(plain)), 0) << "ten commands do not fit one Windows credential";

    // The same value limit applies underneath, so the difference in the result comes from
    // PartedSecureStore alone.
    auto inner = std::make_unique<MemorySecureStore>(true, MemorySecureStore::kWindowsValueLimit);
    PartedSecureStore parted(std::move(inner));
    PendingCommands split(parted);
    EXPECT_EQ(test::awaitTask(tenCommands(split)), 0);
    // Since all() hides a failed read behind an empty list, the count of ten shows that the value
    // was put together again.
    EXPECT_EQ(test::awaitTask(split.all()).size(), 10u);
}

TEST(PendingCheck, EveryStatusAnswerMapsToItsState)
{
    // What the status request returns or throws, the state it must lead to, and whether the stored
    // command is gone after the check.
    struct Case
    {
        const char *name;
        std::function<CommandStatus()> answer;
        PendingState state;
        bool removed;
    };
    // Only Done and Approval remove the command, as the server has it then. A 404 means the server
    // knows no such key and counts as not done, like a reported failure; a 500 or a network error
    // says nothing about the write and stays unknown. In both groups the command is kept with its
    // key.
    const Case cases[] = {
        {"succeeded",
         [] {
             CommandStatus s;
             s.succeeded = true;
             s.responseStatus = 200;
             return s;
         },
         PendingState::Done, true},
        {"queued for approval",
         [] {
             CommandStatus s;
             s.succeeded = true;
             s.responseStatus = 202;
             s.data = Json::parse(R"({"status":"pending_approval","approval":{"id":31,"kind":"money"}})");
             return s;
         },
         PendingState::Approval, true},
        {"202 without an approval",
         [] {
             // The 202 alone does not make it an approval: the data says "done" and names no
             // approval, so the command counts as finished.
             CommandStatus s;
             s.succeeded = true;
             s.responseStatus = 202;
             s.data = Json::parse(R"({"status":"done"})");
             return s;
         },
         PendingState::Done, true},
        {"failed",
         [] {
             CommandStatus s;
             s.failed = true;
             return s;
         },
         PendingState::NotDone, false},
        {"no word it knows", [] { return CommandStatus(); }, PendingState::Unknown, false},
        {"404", []() -> CommandStatus { throw apiError("NOT_FOUND", 404); }, PendingState::NotDone, false},
        {"500", []() -> CommandStatus { throw apiError("INTERNAL", 500); }, PendingState::Unknown, false},
        {"network", []() -> CommandStatus { throw apiError("NETWORK", 0); }, PendingState::Unknown, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig;
        rig.unlockNow();
        // The timed-out post puts exactly one command into the store, so the check below has one
        // outcome to give.
        rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) { throw apiError("TIMEOUT", 0); };
        post(rig, QStringLiteral("k-1"));
        rig.api.onCommandStatus = [&](const QString &) { return c.answer(); };
        const std::vector<PendingOutcome> outcomes = rig.run(rig.session.checkPending());
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].state, c.state);
        EXPECT_EQ(storedKeys(rig).isEmpty(), c.removed);
    }
}

TEST(PendingCheck, OnlyTheSignedInUsersOwnCommandsAreOfferedOrHandedOut)
{
    SessionRig rig;
    rig.unlockNow();
    auto &values = const_cast<std::map<QString, QString> &>(rig.memory.values());
    // Three entries that differ in their owner: the signed-in user 7, another user, and none at
    // all.
    values[QStringLiteral("orv.pending_commands")] = QStringLiteral(
        R"([{"key":"mine","op":"money.create","user_id":7},{"key":"theirs","op":"money.create","user_id":8},)"
        R"({"key":"nobody","op":"money.create"}])");
    const std::vector<PendingOutcome> outcomes = rig.run(rig.session.checkPending());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(KeyedWriteTestAccess::offeredKey(rig.session, outcomes[0].command.id), std::optional<QString>("mine"));
    // The other two are not even asked about: the server sees a status request for "mine" only.
    EXPECT_EQ(rig.api.calls.filter(QStringLiteral("commandStatus")), QStringList{"commandStatus mine"});

    // The others have no number to be named by: whatever number a caller makes up names nothing.
    for (const int id : {outcomes[0].command.id + 1, outcomes[0].command.id + 2, 0, -1}) {
        SCOPED_TRACE(id);
        OfferedCommand named = outcomes[0].command;
        // Everything but the number is copied from a genuine offer, so a refusal can only come
        // from the number.
        named.id = id;
        EXPECT_THROW(rig.run(KeyedWriteTestAccess::storedCommand(rig.session, named)), PendingCommandError);
        EXPECT_THROW(rig.run(rig.session.discardPending(named)), PendingCommandError);
    }
    EXPECT_TRUE(rig.api.writes.empty());
    // The refused calls neither sent nor removed anything; all three entries are still stored.
    EXPECT_EQ(storedKeys(rig).size(), 3);
}

// The held writes of a signed-in user kept by an earlier run: a read that fails leaves them as they are
// in the store. Nothing of this run is written over them (on a failed read the list held in memory is
// not the kept one), and the next call reads again; once a read succeeds the earlier and the new writes
// are both held and both kept.
TEST(HeldList, AKeptListThatDoesNotReadIsNeverWrittenOver)
{
    SessionRig rig;
    rig.unlockNow();
    // The key ends in the user id, so each user has a list of their own.
    const QString storeKey = QStringLiteral("orv.held_writes.7");
    const QString kept = QStringLiteral(
        R"({"held":[{"scope":"refund:42","payload":"p-1","key":"k-lost","title":"Qaytarish","amount":"150.00"}],)"
        R"("booked":[]})");
    auto &values = const_cast<std::map<QString, QString> &>(rig.memory.values());
    values[storeKey] = kept;
    // The counter drops only when the operation and the key match, because && stops before it
    // otherwise. The first two loads use up the two failures; another read of this key in between
    // would take one, and the second load would then succeed.
    int failing = 2;
    rig.store.failWhen = [&](const QString &op, const QString &key) {
        return op == QLatin1String("read") && key == storeKey && failing-- > 0;
    };

    EXPECT_FALSE(rig.run(rig.session.loadHeld()));
    // A write of this run ends unclear meanwhile: the session holds it.
    testHeldWrites(rig.session).hold(HeldWrite{QStringLiteral("transfer"), QStringLiteral("p-2"),
                                            QStringLiteral("k-new"), QStringLiteral("Oʻtkazma"),
                                            Money::som(5), rig.clock.now()});
    // Lets work that hold may have queued run to its end, so that a write over the kept list would
    // show in the next comparison.
    rig.drain();
    EXPECT_EQ(rig.stored("orv.held_writes.7"), kept) << "written over from a list that was never read";
    EXPECT_FALSE(rig.run(rig.session.loadHeld())) << "a failed read is tried again";
    EXPECT_EQ(rig.stored("orv.held_writes.7"), kept);
    EXPECT_FALSE(testHeldWrites(rig.session).holdsKey(QStringLiteral("k-lost")));

    // The third read gets through. The kept list is joined with what this run holds, and after the
    // drain the joined list is in the store.
    EXPECT_TRUE(rig.run(rig.session.loadHeld()));
    rig.drain();
    EXPECT_TRUE(testHeldWrites(rig.session).holdsKey(QStringLiteral("k-lost")));
    EXPECT_TRUE(testHeldWrites(rig.session).holdsKey(QStringLiteral("k-new")));
    const std::optional<QString> text = rig.stored("orv.held_writes.7");
    ASSERT_TRUE(text.has_value());
    const Json list = Json::parse(text->toStdString());
    QStringList keys;
    for (const Json &w : list.at("held"))
        keys << QString::fromStdString(w.at("key").get<std::string>());
    // The order of the joined entries is left open, so the keys are sorted before they are
    // compared.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("k-lost"), QStringLiteral("k-new")}));
    EXPECT_TRUE(rig.run(rig.session.loadHeld())) << "read once: known from then on";
}

// A kept list that does not parse is no empty list: it stays as it is and counts as unread, as after a
// failed read, so nothing of this run is written over it.
TEST(HeldList, AKeptListThatDoesNotParseIsNeverWrittenOver)
{
    // The first two are not valid JSON. The others parse but have the wrong shape: an array at the
    // top, and an object where "held" should be a list. All four count as unread.
    const QString texts[] = {
        QStringLiteral(R"({"held":[{"scope":"refund:42","key":"k-lost")"),
        QStringLiteral("\x01garbage"),
        QStringLiteral(R"([{"scope":"refund:42","payload":"p-1","key":"k-lost"}])"),
        QStringLiteral(R"({"held":{"scope":"refund:42","payload":"p-1","key":"k-lost"},"booked":[]})"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        SessionRig rig;
        rig.unlockNow();
        auto &values = const_cast<std::map<QString, QString> &>(rig.memory.values());
        values[QStringLiteral("orv.held_writes.7")] = text;
        EXPECT_FALSE(rig.run(rig.session.loadHeld()));
        testHeldWrites(rig.session).hold(HeldWrite{QStringLiteral("transfer"), QStringLiteral("p-2"),
                                                QStringLiteral("k-new"), QStringLiteral("Oʻtkazma"),
                                                Money::som(5), rig.clock.now()});
        // Hold and release give two occasions to save, the second with nothing of this run left to
        // hold. Neither may replace or remove the text.
        testHeldWrites(rig.session).release(QStringLiteral("k-new"));
        rig.drain();
        EXPECT_EQ(rig.stored("orv.held_writes.7"), text);
        EXPECT_FALSE(rig.run(rig.session.loadHeld())) << "still unread";
    }
}

// Entries a newer build wrote that this one does not read go back with the list as they were, and the
// list is not removed while they are in it.
TEST(HeldList, EntriesThisBuildDoesNotReadAreKept)
{
    SessionRig rig;
    rig.unlockNow();
    // Scope and key are nested under "write", so this build can't read them as a held write. The
    // booked entry below is built the same way.
    const Json newerHeld = Json::parse(R"({"v":2,"write":{"scope":"refund:42","key":"k-newer"}})");
    const Json newerBooked = Json::parse(R"({"v":2,"write":{"scope":"handover:3","key":"k-seen"}})");
    Json kept = Json::object();
    kept["held"] = Json::array({Json::parse(R"({"scope":"transfer","payload":"p-1","key":"k-old"})"), newerHeld});
    kept["booked"] = Json::array({newerBooked});
    // A member of the list itself, not of an entry: it has to come back too when the list is
    // written.
    kept["version"] = 2;
    auto &values = const_cast<std::map<QString, QString> &>(rig.memory.values());
    values[QStringLiteral("orv.held_writes.7")] = QString::fromStdString(kept.dump());

    ASSERT_TRUE(rig.run(rig.session.loadHeld()));
    // k-old was the only entry this build could read. With it gone the list looks empty from here,
    // but the unread entries must still keep it in the store.
    testHeldWrites(rig.session).release(QStringLiteral("k-old"));
    rig.drain();
    const std::optional<QString> text = rig.stored("orv.held_writes.7");
    ASSERT_TRUE(text) << "the list was removed with entries still in it";
    const Json after = Json::parse(text->toStdString());
    EXPECT_EQ(after.at("held"), Json::array({newerHeld}));
    EXPECT_EQ(after.at("booked"), Json::array({newerBooked}));
    EXPECT_EQ(after.at("version"), 2);
}

// The stored commands that do not read are no empty list: the check after an unlock fails instead of
// reporting that nothing is left to check.
TEST(PendingCheck, StoredCommandsThatDoNotReadAreNotReportedAsNone)
{
    SessionRig rig;
    rig.unlockNow();
    auto &values = const_cast<std::map<QString, QString> &>(rig.memory.values());
    values[QStringLiteral("orv.pending_commands")] =
        QStringLiteral(R"([{"key":"k-1","op":"money.create","user_id":7}])");
    // Fails only the reads of the command list; other keys still answer, so the exception can be
    // put down to this one.
    rig.store.failWhen = [](const QString &op, const QString &key) {
        return op == QLatin1String("read") && key == QLatin1String("orv.pending_commands");
    };
    EXPECT_THROW(rig.run(rig.session.checkPending()), SecureStoreError);
    // Made by hand, since the failed check offered nothing. The error has to say that the kept
    // commands were not read, not that the number is unknown.
    OfferedCommand named;
    named.id = 1;
    named.op = QStringLiteral("money.create");
    try {
        rig.run(KeyedWriteTestAccess::storedCommand(rig.session, named));
        ADD_FAILURE() << "a command handed out from a store that did not read";
    } catch (const PendingCommandError &e) {
        EXPECT_EQ(e.message(), tr("c.write.keptUnread"));
    }
    EXPECT_TRUE(rig.api.calls.filter(QStringLiteral("commandStatus")).isEmpty());
    // The failure is not remembered: as soon as the store answers, the next check reads the list
    // again and finds the command.
    rig.store.failWhen = nullptr;
    ASSERT_EQ(rig.run(rig.session.checkPending()).size(), 1u);
}

TEST(PendingCheck, ATimedOutWriteIsFoundNotDoneAndKeptWithItsKey)
{
    SessionRig rig;
    rig.unlockNow();
    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) { throw apiError("TIMEOUT", 0); };
    post(rig, QStringLiteral("k-7"), 420);
    // The command is in the store and not just in memory, so it outlives the lock and can be
    // checked after the unlock.
    rig.session.lock();
    rig.run(rig.session.unlock(QStringLiteral("258013")));

    rig.api.onCommandStatus = [](const QString &) -> CommandStatus { throw apiError("NOT_FOUND", 404); };
    const std::vector<PendingOutcome> outcomes = rig.run(rig.session.checkPending());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].state, PendingState::NotDone);

    // What goes again is the store's: the key and the arguments of the first send, whatever the
    // offered command handed back says besides its number.
    OfferedCommand named = outcomes[0].command;
    // Claims another operation than the stored one. The result below still says money.create, so
    // only the number was used to find the command.
    named.op = QStringLiteral("transfer");
    const PendingCommand kept = rig.run(KeyedWriteTestAccess::storedCommand(rig.session, named));
    EXPECT_EQ(kept.key, "k-7");
    EXPECT_EQ(kept.op, "money.create");
    EXPECT_EQ(kept.args, draftOf(420).toJson());
    named.id += 1;
    EXPECT_THROW(rig.run(KeyedWriteTestAccess::storedCommand(rig.session, named)), PendingCommandError)
        << "a number nobody offered";
    // Still the first send alone: neither the check nor handing the command out wrote anything to
    // the server.
    EXPECT_EQ(rig.api.writes.size(), 1u);
    EXPECT_EQ(storedKeys(rig), QStringList{QStringLiteral("k-7")});
    // Takes k-7 out of the store, so that the next check has k-8 as its only outcome.
    rig.run(rig.session.discardPending(outcomes[0].command));

    // Discarding removes a command without sending it.
    rig.api.onMoneyWrite = [](const QString &, const QString &, const Json &) { throw apiError("TIMEOUT", 0); };
    post(rig, QStringLiteral("k-8"));
    const std::vector<PendingOutcome> again = rig.run(rig.session.checkPending());
    ASSERT_EQ(again.size(), 1u);
    rig.run(rig.session.discardPending(again.at(0).command));
    EXPECT_TRUE(storedKeys(rig).isEmpty());
}

// Builds a command as it would come out of the store. The key is made from the operation,
// "key-transfer" for example, so each case can check that its own key is the one sent.
PendingCommand stored(const char *op, Json args)
{
    PendingCommand c;
    c.key = QStringLiteral("key-") + QString::fromLatin1(op);
    c.op = QString::fromLatin1(op);
    c.userId = 7;
    c.args = std::move(args);
    return c;
}

TEST(PendingExecute, EveryResendableOperationRebuildsItsRequest)
{
    PayDraft pay;
    pay.account = *AccountRef::parseKey(QStringLiteral("bank:2"));
    pay.amount = Money::som(50);
    pay.date = QDate(2025, 3, 9);
    pay.method = PayMethod::Card;
    pay.comment = QStringLiteral("x");
    // Payments are kept as the id of what is paid plus the pay draft; the expense, the salary and
    // the advance return cases share this one object.
    Json payArgs = Json::object();
    payArgs["id"] = 41;
    payArgs["pay"] = pay.toJson();

    OwnerMoneyDraft owner;
    owner.kind = Direction::Outflow;
    owner.account = *AccountRef::parseKey(QStringLiteral("cashbox:1"));
    owner.amount = Money::som(70);
    owner.date = QDate(2025, 3, 8);
    owner.stakeholderId = 3;
    owner.comment = QStringLiteral("o");
    TransferDraft transfer(*AccountRef::parseKey(QStringLiteral("cashbox:1")), *AccountRef::parseKey(QStringLiteral("bank:2")),
                           Money::som(10), QDate(2025, 3, 7), QStringLiteral("t"), Money::som(1));
    ExpenseDraft expense;
    expense.expenseCategoryId = 9;
    expense.amount = Money::som(30);
    expense.date = QDate(2025, 3, 6);
    expense.dueDate = QDate(2025, 4, 6);
    expense.supplierId = 2;
    expense.description = QStringLiteral("rent");
    AdvanceDraft advance;
    advance.userId = 15;
    advance.amount = Money::som(200);
    advance.account = *AccountRef::parseKey(QStringLiteral("cashbox:1"));
    advance.date = QDate(2025, 3, 5);
    advance.periodYear = 2025;
    advance.periodMonth = 3;
    advance.method = PayMethod::Cash;
    Json batch = Json::parse(R"({"month":"2025-02","account":"bank:2","date":"2025-03-01","method":"bank",
        "items":[{"salary_id":5,"amount":"100.00"},{"salary_id":6,"amount":"250.50"}]})");
    // The id is text here, while the expected request below carries the number 77: rebuilding
    // accepts both forms and sends a number.
    Json shift = Json::parse(R"({"id":"77","comment":"ok"})");

    struct Case
    {
        PendingCommand command;
        const char *call;
        Json request;
    };
    // The stored batch has no preview member. The rebuilt request must state preview as false, so
    // the expected one is the stored batch with that added.
    Json batchRequest = batch;
    batchRequest["preview"] = false;
    Json shiftRequest = Json::parse(R"({"id":77,"comment":"ok"})");
    const Case cases[] = {
        {stored("money.create", draftOf(5).toJson()), "createMoney", draftOf(5).toJson()},
        {stored("owner_money", owner.toJson()), "ownerMoney", owner.toJson()},
        {stored("transfer", transfer.toJson()), "transfer", transfer.toJson()},
        {stored("expense.create", expense.toJson()), "createExpense", expense.toJson()},
        {stored("expense.pay", payArgs), "payExpense", payArgs},
        {stored("salary.pay", payArgs), "paySalary", payArgs},
        {stored("advance.give", advance.toJson()), "giveAdvance", advance.toJson()},
        {stored("advance.return", payArgs), "returnAdvance", payArgs},
        {stored("payroll.pay_batch", batch), "payBatch", batchRequest},
        {stored("shift.diff_approve", shift), "approveShiftDiff", shiftRequest},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.op.toStdString());
        EXPECT_TRUE(c.command.resendable());
        test::ScriptedOrvApi api;
        // Rebuilding and sending are two steps: this one reads the arguments and returns a
        // function, and the request goes out only when that function is called with a key.
        const PendingCommands::Resend resend = PendingCommands::rebuild(api, c.command);
        EXPECT_TRUE(api.writes.empty()) << "rebuilding sends nothing";
        test::awaitTask(test::finished(resend(testWriteKey(c.command.key))));
        ASSERT_EQ(api.writes.size(), 1u);
        EXPECT_EQ(api.writes[0].op, c.call);
        // The repeat carries the key of the first send, so both attempts go by one key at the
        // server.
        EXPECT_EQ(api.writes[0].key, c.command.key);
        EXPECT_EQ(api.writes[0].request, c.request);
    }
}

TEST(PendingExecute, UnreadableArgumentsFailBeforeAnythingIsSent)
{
    struct Case
    {
        PendingCommand command;
        QString text;
    };
    // One unreadable part per case: an amount with a letter, an account of an unknown kind, a date
    // that is no date, and an operation that can't be sent again at all. Each has its own message,
    // and the amount error quotes the text it could not read.
    const Case cases[] = {
        {stored("payroll.pay_batch", Json::parse(R"({"month":"2025-02","account":"bank:2","date":"2025-03-01",
             "items":[{"salary_id":5,"amount":"12a"}]})")),
         tr("c.money.parseError", {{QStringLiteral("raw"), QStringLiteral("12a")}})},
        {stored("transfer", Json::parse(R"({"from":"safe:1","to":"bank:2","amount":"1","date":"2025-03-01"})")),
         tr("c.pending.badAccount")},
        {stored("expense.pay", Json::parse(R"({"id":4,"pay":{"account":"bank:2","amount":"1","date":"soon"}})")),
         tr("c.pending.badDate")},
        {stored("handover.record", Json::object()), tr("c.pending.notResendable", {{QStringLiteral("op"), QStringLiteral("handover.record")}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.op.toStdString());
        test::ScriptedOrvApi api;
        try {
            // The exception must come from rebuild itself, before there is a function that could
            // send anything; the line after it is reached only if none was thrown.
            PendingCommands::rebuild(api, c.command);
            ADD_FAILURE() << "no error";
        } catch (const PendingCommandError &e) {
            // The expected text is looked up through tr as well, so the comparison doesn't depend
            // on the wording of the messages.
            EXPECT_EQ(e.message(), c.text);
        }
        EXPECT_TRUE(api.writes.empty());
    }
}

} // namespace
} // namespace money_commands_test
