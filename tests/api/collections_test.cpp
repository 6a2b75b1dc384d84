/*
 * Fixes the decoding of debt collection cases with their customer, orders, reminders and contact
 * log, and the exact request body of a new log entry. Case decoding is tested from the parts up:
 * party and document reference first, then whole cases built from them. Odd shapes are expected to
 * fall back to defaults or be skipped, while an unreadable amount has to fail the whole case.
 * Expected amounts and days are built with som() and localDay().
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/collections.h"

#include <gtest/gtest.h>

namespace collections_test {

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

Money som(const char *text)
{
    return Money::parse(QString::fromUtf8(text));
}

// Midnight of the given day as firmMoment builds it, which is what a wire date without a time is
// expected to decode to.
QDateTime localDay(int y, int m, int d)
{
    return firmMoment(QDate(y, m, d), QTime(0, 0));
}

} // namespace

TEST(PackParty, FlattensRequisitesTrimmedWithNestedOverridingTopLevel)
{
    // Mixes value kinds on purpose. The blank note, the null, the array and the extra object must
    // vanish from the requisites, while the number and the boolean become text. The party's own
    // id, type and names are kept out, also when they appear inside the nested block.
    const PackParty p = PackParty::fromJson(parse(R"({
        "id": 12, "type": "customer", "full_name": "Orzu MChJ", "name": "Orzu",
        "phone": "  +998 90 123 45 67 ", "inn": 301234567, "bank": "Kapital",
        "note": "   ", "empty": null, "tags": ["a"], "extra": {"x": 1}, "vat": true,
        "requisites": {"bank": " Ipoteka ", "mfo": "00873", "id": 99, "full_name": "x"}
    })"));
    EXPECT_EQ(p.id, 12);
    EXPECT_EQ(p.name, QStringLiteral("Orzu MChJ"));
    // The phone field keeps its spaces as sent; trimming applies to the copy in requisites.
    EXPECT_EQ(p.phone, QStringLiteral("  +998 90 123 45 67 "));

    // bank is sent twice, "Kapital" at the top level and " Ipoteka " nested; the nested one wins
    // and is trimmed.
    const OrderedMap<QString> want{{QStringLiteral("phone"), QStringLiteral("+998 90 123 45 67")},
                                   {QStringLiteral("inn"), QStringLiteral("301234567")},
                                   {QStringLiteral("bank"), QStringLiteral("Ipoteka")},
                                   {QStringLiteral("vat"), QStringLiteral("true")},
                                   {QStringLiteral("mfo"), QStringLiteral("00873")}};
    EXPECT_EQ(p.requisites, want);
}

TEST(PackParty, AnyNonObjectDecodesAsEmpty)
{
    for (const Json &v : {Json(5), Json("Orzu"), Json(), Json::array({1, 2})}) {
        const PackParty p = PackParty::fromJson(v);
        EXPECT_EQ(p.id, 0) << v.dump();
        EXPECT_TRUE(p.name.isEmpty());
        EXPECT_TRUE(p.phone.isEmpty());
        EXPECT_TRUE(p.requisites.isEmpty());
    }
    // A full_name that is present but empty does not fall through to "name".
    EXPECT_EQ(PackParty::fromJson(parse(R"({"full_name": "", "name": "Main"})")).name, QString());
    // Null counts as missing, so here the name is used.
    EXPECT_EQ(PackParty::fromJson(parse(R"({"full_name": null, "name": "Main"})")).name,
              QStringLiteral("Main"));
}

TEST(DocumentRef, TakesIdAndNumberOfAnObjectOnly)
{
    // An id sent as text is read as 4, and the label comes from number even though name is present
    // too.
    EXPECT_EQ(documentRef(parse(R"({"id": "4", "number": "B-4", "name": "x"})")),
              (Ref{4, QStringLiteral("B-4")}));
    // A bare id is no document reference, unlike the responsible field, where a plain number is
    // accepted.
    EXPECT_EQ(documentRef(Json(4)), std::nullopt);
    EXPECT_EQ(documentRef(Json("B-4")), std::nullopt);
}

TEST(CollectionItem, EmptyObjectIsAnOpenCaseWithDefaults)
{
    // Null and a plain number have to decode just like an empty object, without throwing.
    for (const Json &v : {Json::object(), Json(), Json(3)}) {
        const CollectionItem c = CollectionItem::fromJson(v);
        EXPECT_EQ(c.status, QStringLiteral("open"));
        EXPECT_FALSE(c.done());
        EXPECT_TRUE(c.overdueAmount.isZero());
        // A missing debt stays unset, while a missing overdue amount becomes zero, so callers must
        // check debt before using it.
        EXPECT_EQ(c.debt, std::nullopt);
        EXPECT_EQ(c.responsible, std::nullopt);
        EXPECT_TRUE(c.orders.empty());
        EXPECT_TRUE(c.logs.empty());
        EXPECT_FALSE(c.promiseBroken);
    }
    EXPECT_TRUE(CollectionItem::fromJson(parse(R"({"status": "done"})")).done());
}

TEST(CollectionItem, DecodesAFullCase)
{
    // No "logs" key is given here, so the log has to come from "history". Ids and amounts are sent
    // partly as text and partly as numbers to show that both forms read the same.
    const CollectionItem c = CollectionItem::fromJson(parse(R"({
        "id": "31", "customer": {"id": 5, "name": "Orzu"},
        "orders": [{"id": 8, "number": "B-8", "debt": "120.50", "payment_due_date": "2025-03-01",
                    "days_overdue": 14.9, "due_state": "overdue"}, 7, null],
        "overdue_amount": 120.5, "debt": "300", "days_overdue": 14,
        "stage": "d8_30", "last_contact_at": "2025-03-10", "last_channel": "call",
        "promised_date": "2025-03-20", "promised_amount": "50.00", "promise_broken": "1",
        "next_action": "call again", "opened_at": "2025-02-01", "close_reason": 7,
        "reminders": [{"order": {"id": 8, "number": "B-8"}, "stage": "d+3", "attempts": 2,
                       "scheduled_at": "2025-03-04", "reason": "no route"}],
        "history": [{"created_at": "2025-03-10", "channel": "call", "created_by": {"full_name": "Aziza"},
                     "promised_amount": 50}]
    })"));
    EXPECT_EQ(c.id, 31);
    EXPECT_EQ(c.customer.id, 5);
    EXPECT_EQ(c.customer.name, QStringLiteral("Orzu"));
    // The elements 7 and null are skipped, leaving one order of three. ASSERT stops the test here
    // if the count is wrong, since indexing an empty vector below would be undefined.
    ASSERT_EQ(c.orders.size(), 1u);
    EXPECT_EQ(c.orders[0].number, QStringLiteral("B-8"));
    EXPECT_EQ(c.orders[0].debt, som("120.50"));
    EXPECT_EQ(c.orders[0].paymentDueDate, localDay(2025, 3, 1));
    // 14.9 is cut to 14, not rounded to 15.
    EXPECT_EQ(c.orders[0].daysOverdue, 14);
    EXPECT_EQ(c.overdueAmount, som("120.50"));
    EXPECT_EQ(c.debt, som("300"));
    EXPECT_EQ(c.stage, QStringLiteral("d8_30"));
    EXPECT_EQ(c.lastContactAt, localDay(2025, 3, 10));
    EXPECT_EQ(c.promisedAmount, som("50"));
    EXPECT_TRUE(c.promiseBroken);
    ASSERT_EQ(c.reminders.size(), 1u);
    const CollectionReminder &r = c.reminders[0];
    EXPECT_EQ(r.order, (Ref{8, QStringLiteral("B-8")}));
    // The reminder names no channel, so this is the default.
    EXPECT_EQ(r.channel, QStringLiteral("sms"));
    // The time is taken from scheduled_at, and the error text below from reason.
    EXPECT_EQ(r.at, localDay(2025, 3, 4));
    EXPECT_EQ(r.error, QStringLiteral("no route"));
    // Unset is not the same as false: a reminder with no delivery answer yet must not count as
    // failed.
    EXPECT_EQ(r.delivered, std::nullopt);
    ASSERT_EQ(c.logs.size(), 1u);
    // The entry carries created_at and a created_by object, which supply the time and the author's
    // name.
    EXPECT_EQ(c.logs[0].at, localDay(2025, 3, 10));
    EXPECT_EQ(c.logs[0].by, QStringLiteral("Aziza"));
    EXPECT_EQ(c.logs[0].promisedAmount, som("50"));
}

TEST(CollectionItem, LogsFallBackToHistoryOnlyWhenMissingOrNull)
{
    // The fallback depends on whether logs is present, not on whether it is usable. An empty array
    // or the text "x" still blocks history and gives 0 entries. In the last row the two logs win
    // over the single history entry.
    const struct
    {
        const char *json;
        size_t logs;
    } cases[] = {
        {R"({"history": [{"channel": "sms"}]})", 1},
        {R"({"logs": null, "history": [{"channel": "sms"}]})", 1},
        {R"({"logs": [], "history": [{"channel": "sms"}]})", 0},
        {R"({"logs": "x", "history": [{"channel": "sms"}]})", 0},
        {R"({"logs": [{"channel": "call"}, {"channel": "visit"}], "history": [{}]})", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CollectionItem::fromJson(parse(c.json)).logs.size(), c.logs) << c.json;
}

TEST(CollectionItem, ResponsibleIsAPartyReference)
{
    // A plain number is taken as an id with an empty name. The text "7" is not, although ids
    // inside objects may be text.
    EXPECT_EQ(CollectionItem::fromJson(parse(R"({"responsible": 7})")).responsible, (Ref{7, QString()}));
    EXPECT_EQ(CollectionItem::fromJson(parse(R"({"responsible": "7"})")).responsible, std::nullopt);
    EXPECT_EQ(
        CollectionItem::fromJson(parse(R"({"responsible": {"id": 7, "full_name": "Aziza"}})")).responsible,
        (Ref{7, QStringLiteral("Aziza")}));
}

TEST(CollectionItem, AnUnreadableAmountAnywhereFailsTheCase)
{
    // Covers amounts at the top level, inside an order and inside a log entry. The boolean true is
    // as unreadable as bad text.
    for (const char *json : {R"({"overdue_amount": "abc"})", R"({"debt": true})",
                             R"({"orders": [{"debt": "1.2.3"}]})", R"({"logs": [{"promised_amount": "x"}]})"})
        EXPECT_THROW(CollectionItem::fromJson(parse(json)), BadAmountException) << json;
}

TEST(CollectionReminder, OkAndFailedFollowStatusAndDelivery)
{
    // A delivered flag of false means failed unless the status is queued or pending, which are
    // still under way. Statuses such as skipped and undelivered mean failed without the flag. The
    // two answers are worked out separately: delivered true with status failed gives both, and a
    // plain sent with no flag gives neither, so one cannot be derived by negating the other.
    const struct
    {
        const char *json;
        bool ok;
        bool failed;
    } cases[] = {
        {R"({"delivered": false, "status": "sent"})", false, true},
        {R"({"delivered": false, "status": "queued"})", false, false},
        {R"({"delivered": false, "status": "pending"})", false, false},
        {R"({"status": "sent"})", false, false},
        {R"({"delivered": null, "status": "sent"})", false, false},
        {R"({"delivered": true, "status": "failed"})", true, true},
        {R"({"status": "delivered"})", true, false},
        {R"({"delivered": 1, "status": "sent"})", true, false},
        {R"({"status": "skipped"})", false, true},
        {R"({"status": "undelivered"})", false, true},
        {R"({"delivered": "no", "status": ""})", false, true},
    };
    for (const auto &c : cases) {
        const CollectionReminder r = CollectionReminder::fromJson(parse(c.json));
        // The JSON is added to the message because the rows share one loop and a failure would not
        // otherwise show which row it was.
        EXPECT_EQ(r.ok(), c.ok) << c.json;
        EXPECT_EQ(r.failed(), c.failed) << c.json;
    }
}

TEST(CollectionLogDraft, BodiesAreExact)
{
    const struct
    {
        // Filled by position in the rows below: channel, result, promised date, promised amount,
        // next action time, next action, comment. Reordering the struct's fields would shift these
        // values.
        CollectionLogDraft draft;
        const char *body;
    } cases[] = {
        {{QStringLiteral("call"), QStringLiteral("Promised to pay"), localDay(2025, 3, 20), som("150.5"),
          firmMoment(QDate(2025, 3, 21), QTime(15, 30)), QStringLiteral("  call back "),
          QStringLiteral(" ok ")},
         R"({"channel":"call","result":"Promised to pay","promised_date":"2025-03-20","promised_amount":"150.50","next_action_at":"2025-03-21","next_action":"call back","comment":"ok"})"},
        {{QStringLiteral("sms"), QStringLiteral("No answer"), localDay(2025, 3, 20), std::nullopt,
          localDay(2025, 3, 22), QString(), QStringLiteral(" \t ")},
         R"({"channel":"sms","result":"No answer","next_action_at":"2025-03-22"})"},
        {{QStringLiteral("visit"), QString(), std::nullopt, som("10"), localDay(2025, 1, 2),
          QStringLiteral("x"), QString()},
         R"({"channel":"visit","result":"","next_action_at":"2025-01-02","next_action":"x"})"},
    };
    // A promise is sent only as a pair: the second row has a date without an amount, the third an
    // amount without a date, and both bodies leave out the two keys. Blank texts are dropped after
    // trimming, but result is sent even when empty. The next action keeps its day and loses its
    // time, so 15:30 on 21 March becomes "2025-03-21", and 150.5 is written as "150.50".
    for (const auto &c : cases)
        EXPECT_EQ(c.draft.toJson().dump(), c.body);
}

} // namespace collections_test
