// The demo's collections queue over the seeded cases: filters and the unfiltered summary, the
// contact log with promises and next actions, assignment, and refused input.
#include "money/firm_clock.h"
#include "api/demo/demo_pack_state.h"
#include "api/models/collections.h"
#include "api/models/debts.h"
#include "api/models/installments.h"
#include "demo_fixture.h"
#include "write_keys.h"

namespace collections_test {

using namespace orv;
using namespace orv::test;

// Fixture for the collections tests, which work on the seeded cases through the api. Most of them
// change or read case 901: list() gives the page and its summary, api.collection gives one case
// with its log, and call() supplies a valid contact that a test then alters.
class DemoCollections : public DemoTest
{
protected:
    // The day the expected results are reckoned from; promise and instalment dates are set
    // relative to it.
    const QDate today{2026, 3, 18};
    // The seeded case with a promise to pay and a logged call.
    static constexpr qint64 kPromised = 901;

    // Both filters are sent even when empty, and an empty responsible narrows nothing. The search
    // is read as UTF-8 because customer names may hold letters outside Latin-1, while statuses and
    // ids are plain ASCII.
    Paged<CollectionItem> list(const char *status, const char *responsible = "", const char *search = "")
    {
        ListQuery q(1, 100);
        q.filters.insert(QStringLiteral("status"), QLatin1String(status));
        q.filters.insert(QStringLiteral("responsible"), QLatin1String(responsible));
        q.search = QString::fromUtf8(search);
        return awaitTask(api.collections(q));
    }
    // A draft that is accepted as it stands: a call with the given result and a next action
    // tomorrow at 10:00, but no promise. Tests spoil or extend one field at a time, so a refusal
    // can be put down to that field.
    CollectionLogDraft call(const char *result)
    {
        CollectionLogDraft d;
        d.channel = QStringLiteral("call");
        d.result = QString::fromUtf8(result);
        d.nextActionAt = firmMoment(today.addDays(1), QTime(10, 0));
        return d;
    }
    // Gives -1 for a missing key, a value no real count can have, so a summary that lost the key
    // fails the comparison.
    qint64 summary(const Paged<CollectionItem> &page, const char *key)
    {
        return page.meta.at("summary").value(key, qint64(-1));
    }
};

TEST_F(DemoCollections, FiltersNarrowThePageButNeverTheSummary)
{
    const Paged<CollectionItem> open = list("open");
    ASSERT_GE(open.total, 2);
    EXPECT_EQ(summary(open, "open"), open.total);
    // Rows come with the largest overdue amount first; equal amounts may stand in either order.
    for (std::size_t i = 1; i < open.rows.size(); ++i)
        EXPECT_GE(open.rows[i - 1].overdueAmount, open.rows[i].overdueAmount);
    // The list carries neither reminders nor the log.
    EXPECT_TRUE(open.rows[0].reminders.empty());
    EXPECT_TRUE(open.rows[0].logs.empty());

    for (const auto &[status, responsible] :
         {std::pair{"done", ""}, std::pair{"open", "none"}, std::pair{"open", "abc"}}) {
        const Paged<CollectionItem> page = list(status, responsible);
        EXPECT_EQ(page.total, 0) << status << "/" << responsible;
        EXPECT_EQ(summary(page, "open"), open.total) << status << "/" << responsible;
    }

    const CollectionItem first = open.rows[0];
    ASSERT_TRUE(first.responsible);
    // The pointer from constData() belongs to a temporary byte array that lives until the end of
    // this full expression, long enough for list() to copy the text. Keeping the pointer in a
    // variable first would leave it dangling.
    const Paged<CollectionItem> byId = list("all", QString::number(first.responsible->id).toLatin1().constData());
    EXPECT_GE(byId.total, 1);
    for (const CollectionItem &i : byId.rows)
        EXPECT_EQ(i.responsible->id, first.responsible->id);
    const Paged<CollectionItem> byName = list("open", "", first.customer.name.toUtf8().constData());
    ASSERT_GE(byName.total, 1);
    EXPECT_EQ(byName.rows[0].customer.name, first.customer.name);
}

TEST_F(DemoCollections, LoggingKeepsAnEarlierPromiseUntilANewOneIsGiven)
{
    // The state before any logging, against which the later answers are compared: a promise of 1
    // 500 000 som, two log entries and two reminders.
    const CollectionItem seeded = awaitTask(api.collection(kPromised));
    ASSERT_TRUE(seeded.promisedAmount);
    EXPECT_EQ(*seeded.promisedAmount, Money::som(1500000));
    ASSERT_EQ(seeded.logs.size(), 2u);
    EXPECT_EQ(seeded.logs[0].channel, QStringLiteral("call")); // newest first
    EXPECT_EQ(seeded.reminders.size(), 2u);

    CollectionLogDraft first = call("Telefonni olmadi");
    first.nextAction = QStringLiteral("Qayta qoʻngʻiroq");
    const CollectionItem a =
        awaitTask(api.logCollection(kPromised, first, testWriteKey(QStringLiteral("l-1"))));
    // The draft held no promise, so amount and date stay as seeded, while the last result and next
    // action come from the new entry.
    EXPECT_EQ(a.promisedAmount, seeded.promisedAmount);
    EXPECT_EQ(a.promisedDate, seeded.promisedDate);
    EXPECT_EQ(a.lastResult, QStringLiteral("Telefonni olmadi"));
    EXPECT_EQ(a.nextAction, QStringLiteral("Qayta qoʻngʻiroq"));
    ASSERT_EQ(a.logs.size(), 3u);
    EXPECT_EQ(a.logs[0].result, QStringLiteral("Telefonni olmadi"));

    // The same key replays the answer without a second entry.
    EXPECT_EQ(awaitTask(api.logCollection(kPromised, first, testWriteKey(QStringLiteral("l-1")))).logs.size(),
              3u);

    CollectionLogDraft promise = call("Vaʼda berdi");
    promise.promisedDate = firmMoment(today, QTime(0, 0));
    promise.promisedAmount = Money::som(700000);
    // Blank text does not erase the next action: the earlier wording stays, though the time set on
    // the next line does replace the old one.
    promise.nextAction = QStringLiteral("   ");
    promise.nextActionAt = firmMoment(today.addDays(3), QTime(9, 0));
    const CollectionItem b =
        awaitTask(api.logCollection(kPromised, promise, testWriteKey(QStringLiteral("l-2"))));
    // A promise in the draft replaces the earlier one completely: 700 000 instead of 1 500 000,
    // with its own date.
    EXPECT_EQ(b.promisedAmount, Money::som(700000));
    EXPECT_EQ(b.promisedDate, promise.promisedDate);
    EXPECT_FALSE(b.promiseBroken); // due today, not broken
    EXPECT_EQ(b.nextAction, QStringLiteral("Qayta qoʻngʻiroq"));
    EXPECT_EQ(b.nextActionAt, promise.nextActionAt);

    // The same draft is sent again with yesterday's date under a fresh key, so it is logged as a
    // new contact. One day past is enough to make the promise broken.
    promise.promisedDate = firmMoment(today.addDays(-1), QTime(0, 0));
    const CollectionItem c =
        awaitTask(api.logCollection(kPromised, promise, testWriteKey(QStringLiteral("l-3"))));
    EXPECT_TRUE(c.promiseBroken);
    EXPECT_GE(summary(list("open"), "promises_due"), 1);
}

TEST_F(DemoCollections, BadContactsAreRefusedAndLogNothing)
{
    // Counted first so that the last line of the test can show that no refused contact left an
    // entry.
    const std::size_t entries = awaitTask(api.collection(kPromised)).logs.size();
    struct Case
    {
        const char *what;
        CollectionLogDraft draft;
        const char *code;
        const char *field;
    };
    CollectionLogDraft fax = call("Yuborildi");
    fax.channel = QStringLiteral("fax");
    CollectionLogDraft blank = call("   ");
    // A promise needs both date and amount. A missing amount is a validation failure, while an
    // amount of zero has its own code, INVALID_AMOUNT; both are reported on promised_amount.
    CollectionLogDraft dateOnly = call("Vaʼda");
    dateOnly.promisedDate = firmMoment(today.addDays(2), QTime(0, 0));
    CollectionLogDraft zero = call("Vaʼda");
    zero.promisedDate = firmMoment(today.addDays(2), QTime(0, 0));
    zero.promisedAmount = Money();
    CollectionLogDraft longComment = call("Gaplashdik");
    // With 501 characters the comment is over the length limit.
    longComment.comment = QString(501, u'z');
    const Case cases[] = {
        {"channel", fax, "VALIDATION_FAILED", "channel"},
        {"blank result", blank, "VALIDATION_FAILED", "result"},
        {"date without amount", dateOnly, "VALIDATION_FAILED", "promised_amount"},
        {"zero promise", zero, "INVALID_AMOUNT", "promised_amount"},
        {"long comment", longComment, "VALIDATION_FAILED", "comment"},
    };
    for (const Case &c : cases) {
        // All cases share the key "k", yet each gets its own code and field. A refusal is
        // therefore not stored under the key and replayed to the next request.
        const ApiError e = refusal(api.logCollection(kPromised, c.draft, testWriteKey(QStringLiteral("k"))));
        EXPECT_EQ(e.code, QLatin1String(c.code)) << c.what;
        EXPECT_EQ(e.status, 422) << c.what;
        EXPECT_FALSE(fieldErrors(e, QLatin1String(c.field)).isEmpty()) << c.what;
    }
    EXPECT_EQ(
        refusal(api.logCollection(999999, call("Gaplashdik"), testWriteKey(QStringLiteral("k")))).status,
        404);
    EXPECT_EQ(refusal(api.collection(999999)).code, QStringLiteral("NOT_FOUND"));
    EXPECT_EQ(awaitTask(api.collection(kPromised)).logs.size(), entries);
}

TEST_F(DemoCollections, AssignmentNamesTheNewPersonAndRefusesUnknownIds)
{
    const CollectionItem toEmployee =
        awaitTask(api.assignCollection(kPromised, testWriteKey(QStringLiteral("a-1")), 505));
    ASSERT_TRUE(toEmployee.responsible);
    EXPECT_EQ(toEmployee.responsible->id, 505);
    EXPECT_EQ(toEmployee.responsible->name, ledger().employee(505)->name);
    // An assignment also writes to the log, as the newest entry, with the channel "system" and the
    // new person's name in the result.
    EXPECT_EQ(toEmployee.logs[0].channel, QStringLiteral("system"));
    EXPECT_EQ(uz(toEmployee.logs[0].result), QStringLiteral("Masʼul: ") + toEmployee.responsible->name);

    // The director is a user, not an employee of the seed: named by the user list.
    const CollectionItem toDirector =
        awaitTask(api.assignCollection(kPromised, testWriteKey(QStringLiteral("a-2")), 1));
    EXPECT_EQ(toDirector.responsible->name, FakeData::directorName());

    const ApiError e = refusal(api.assignCollection(kPromised, testWriteKey(QStringLiteral("a-3")), 999999));
    EXPECT_EQ(e.code, QStringLiteral("NOT_FOUND"));
    // The refused assignment changed nothing: the director from the step before is still
    // responsible.
    EXPECT_EQ(awaitTask(api.collection(kPromised)).responsible->id, 1);

    // "me" stands for the signed-in user. User 1 was made responsible for the case above, so at
    // least that one is counted as mine.
    frame().currentUserId = 1;
    EXPECT_GE(summary(list("open", "me"), "mine"), 1);
    // The number of own cases is the same whether it is read from the filtered page or from the
    // summary of the full one.
    EXPECT_EQ(list("open", "me").total, summary(list("open"), "mine"));
}

TEST_F(DemoCollections, ViewAndManageNeedTheirPermissions)
{
    frame().currentUserId = FakeData::kCashierId;
    EXPECT_EQ(refusal(api.collections(ListQuery(1, 25))).status, 403);
    // Person 505 is accepted in the assignment test, so it is the cashier's missing permission
    // that refuses this request.
    EXPECT_EQ(refusal(api.assignCollection(kPromised, testWriteKey(QStringLiteral("p")), 505)).status, 403);
}

} // namespace collections_test

namespace collections_test {

// A case reads its customer's debts as the books hold them now: an instalment plan that moves an
// overdue order's due date ahead takes that order out of the case's overdue amount, as it does in
// the debts list and on the dashboard.
TEST_F(DemoCollections, AnInstalmentPlanTakesItsOrderOutOfTheOverdue)
{
    frame().currentUserId = 1; // the director may plan instalments
    const CollectionItem before = awaitTask(api.collection(kPromised));
    ASSERT_FALSE(before.orders.empty());
    const CollectionOrder planned = before.orders.front();
    const Money debt = planned.debt.value_or(Money());
    // Halving drops an odd minor unit, so the second instalment takes debt - half: a debt of 101
    // splits into 50 and 51. The parts then add up to the whole debt.
    const Money half = Money::fromMinor(debt.minor() / 2);
    awaitTask(api.saveInstallments(
        planned.id, testWriteKey(QStringLiteral("k-plan-coll")),
        {InstallmentDue{today.addDays(10), half}, InstallmentDue{today.addDays(40), debt - half}},
        QStringLiteral("Mijoz soʻradi")));

    const CollectionItem after = awaitTask(api.collection(kPromised));
    EXPECT_EQ(after.overdueAmount, before.overdueAmount - debt);
    for (const CollectionOrder &o : after.orders)
        EXPECT_NE(o.id, planned.id) << "a planned order is not overdue before its first instalment";
    // The debts list has to agree with the case on the same customer, both in the overdue amount
    // and in the whole debt.
    for (const CustomerDebt &row : awaitTask(api.customerDebts(ListQuery(1, 100))).rows)
        if (row.customer.id == after.customer.id) {
            EXPECT_EQ(row.overdue, after.overdueAmount);
            EXPECT_EQ(row.debt, after.debt.value_or(Money()));
        }
    const Paged<CollectionItem> open = list("open");
    // Adds up the rows of the open page and compares with the summary's decimal string. This holds
    // only while the open cases fit on one page of 100.
    Money overdue;
    for (const CollectionItem &c : open.rows)
        overdue += c.overdueAmount;
    EXPECT_EQ(open.meta.at("summary").value("overdue_amount", std::string()),
              overdue.toDecimalString().toStdString());
}

} // namespace collections_test
