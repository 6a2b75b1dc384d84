/*
 * Feeds hand-written JSON to the money entry decoder and compares the decoded fields with expected
 * values, covering defaults, fallbacks and refusals as well as full input. Most tests run a table
 * of cases through MoneyRecord::fromJson and print the offending JSON on failure. Where a missing
 * time is filled from the current one, the test puts a FakeClock on its stack before decoding, so
 * the expected moment is fixed. Later tests take a decoded or hand-built value further: the signed
 * amount, link lookup, a copy with another method, the JSON sent back and the cash order kind.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/money_record.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace money_record_test {

using namespace orv;

namespace {

// Samples have to be well-formed JSON even when their values are nonsense, since the refusals
// under test are the decoder's and not the parser's.
Json parseJson(const char *text)
{
    return Json::parse(text);
}

// Hour and minute default to midnight, which is what a date without a time decodes to:
// "2024-03-05" is expected as local(2024, 3, 5).
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0)
{
    return firmMoment(QDate(y, mo, d), QTime(h, mi));
}

// A wall-clock time in Tashkent (UTC+5), whatever the zone the tests run in.
QDateTime tashkent(int y, int mo, int d, int h, int mi)
{
    // The offset is given in seconds, so 5 * 3600 is 18000. QDateTime equality compares instants,
    // so a decoded value matches even if it is held in another zone.
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::OffsetFromUTC, 5 * 3600);
}

// The values mix the forms a member may take: amounts as strings and as a bare number, an id as
// the string "12", a flag as 1, and people as objects with two names. Two tests read this text, so
// a changed value has to be followed through both.
const char *kFullEntry = R"({
  "id": 501, "number": "K-501", "operation_type": "customer_in", "operation_label": "Mijozdan",
  "direction": "in", "amount": "1250000.50", "currency": "UZS", "method": "transfer",
  "account": {"type": "bank", "id": 3, "name": "Asaka"},
  "date": "2024-03-05", "paid_at": "2024-03-05T14:30:00+05:00",
  "counterparty": {"type": "customer", "id": 77, "name": "Baraka MCHJ", "phone": "+998901112233"},
  "category": {"id": 4, "full_name": "Sotuv", "name": "sales"},
  "allocations": [{"order_id": 9, "order_number": "B-9", "amount": "1000000"},
                  {"order_id": 10, "order_number": "B-10", "amount": 250000}],
  "unallocated": "0.50", "links": {"salary_id": 42}, "status": "reversed",
  "reversal": {"id": 502, "number": "K-502", "reason": "xato", "created_at": "2024-03-06", "created_by": "Ali"},
  "reversal_of_id": null, "cash_shift_id": "12", "doc_number": "PP-7", "comment": "mart",
  "is_legacy": 1, "change": {"status": "deleted"}, "change_request": null,
  "created_by": {"full_name": "Ali Valiyev", "name": "ali"}, "created_at": "2024-03-05T09:00:00Z",
  "audit": [{"at": "2024-03-05T09:00:00+05:00", "action": "create", "actor": {"name": "Ali"},
             "details": {"from": "cash", "to": null}}],
  "source": "web"
})";

} // namespace

TEST(MoneyRecord, DecodesAFullEntry)
{
    // The ASSERT lines below guard what follows them: an empty optional or a short list ends the
    // test there instead of being dereferenced or indexed.
    const MoneyRecord r = MoneyRecord::fromJson(parseJson(kFullEntry));
    EXPECT_EQ(r.id, 501);
    EXPECT_EQ(r.number, u"K-501");
    EXPECT_EQ(r.operationType, OperationType::CustomerIn);
    EXPECT_EQ(r.operationLabel, u"Mijozdan");
    EXPECT_EQ(r.direction, Direction::Inflow);
    // Minor units are hundredths: 1250000.50 becomes 1250000 * 100 + 50 = 125000050.
    EXPECT_EQ(r.amount, Money::fromMinor(125000050));
    // The sample says "transfer", which reads as the bank method.
    EXPECT_EQ(r.method, PayMethod::Bank);
    EXPECT_EQ(r.account.type, AccountType::Bank);
    EXPECT_EQ(r.account.id, 3);
    EXPECT_EQ(r.account.name, u"Asaka");
    EXPECT_EQ(r.date, local(2024, 3, 5));
    ASSERT_TRUE(r.paidAt);
    EXPECT_EQ(*r.paidAt, tashkent(2024, 3, 5, 14, 30));
    ASSERT_TRUE(r.counterparty);
    EXPECT_EQ(r.counterparty->type, CounterpartyType::Customer);
    EXPECT_EQ(r.counterparty->id, 77);
    EXPECT_EQ(r.counterparty->name, u"Baraka MCHJ");
    ASSERT_TRUE(r.category);
    // The category carries both names, and full_name "Sotuv" wins over name "sales".
    EXPECT_EQ(*r.category, (Ref{4, QStringLiteral("Sotuv")}));
    ASSERT_EQ(r.allocations.size(), 2u);
    EXPECT_EQ(r.allocations[0].orderId, 9);
    EXPECT_EQ(r.allocations[0].orderNumber, u"B-9");
    // This amount is a bare JSON number, and it counts whole som just as the string form does.
    EXPECT_EQ(r.allocations[1].amount, Money::som(250000));
    EXPECT_EQ(r.unallocated, Money::fromMinor(50));
    EXPECT_EQ(r.status, MoneyStatus::Reversed);
    ASSERT_TRUE(r.reversal);
    EXPECT_EQ(r.reversal->number, u"K-502");
    EXPECT_EQ(r.reversal->reason, u"xato");
    EXPECT_FALSE(r.reversalOfId);
    EXPECT_EQ(r.cashShiftId, 12);
    EXPECT_EQ(r.docNumber, u"PP-7");
    EXPECT_EQ(r.comment, u"mart");
    // The sample holds the number 1, not a JSON true.
    EXPECT_TRUE(r.isLegacy);
    ASSERT_TRUE(r.change);
    // The change map is kept as JSON rather than decoded into fields, so it is compared by its
    // dump.
    EXPECT_EQ(r.change->dump(), R"({"status":"deleted"})");
    EXPECT_FALSE(r.changeRequest);
    EXPECT_EQ(r.createdBy, u"Ali Valiyev");
    // The trailing Z makes this nine o'clock UTC, five hours later than the audit time below,
    // which has the same digits with +05:00.
    EXPECT_EQ(r.createdAt, QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC));
    ASSERT_EQ(r.audit.size(), 1u);
    EXPECT_EQ(r.audit[0].at, tashkent(2024, 3, 5, 9, 0));
    EXPECT_EQ(r.audit[0].action, u"create");
    EXPECT_EQ(r.audit[0].actor, u"Ali");
    // An object of details is flattened to "key: value" pairs joined by commas, and a JSON null is
    // written as the word null.
    EXPECT_EQ(r.audit[0].details, u"from: cash, to: null");
    EXPECT_EQ(r.source, u"web");
}

TEST(MoneyRecord, AnythingButAnObjectDecodesAsEmpty)
{
    // The date of an empty entry is the current time, so the clock must be fixed before the loop
    // and stay alive through it.
    test::FakeClock clock(local(2024, 6, 1, 12, 0));
    for (const char *text : {"null", "[]", "\"x\"", "{}", "5"}) {
        const MoneyRecord r = MoneyRecord::fromJson(parseJson(text));
        EXPECT_EQ(r.id, 0) << text;
        EXPECT_TRUE(r.amount.isZero()) << text;
        EXPECT_EQ(r.currency, u"UZS") << text;
        EXPECT_EQ(r.method, PayMethod::Cash) << text;
        EXPECT_EQ(r.account.type, AccountType::Cashbox) << text;
        EXPECT_EQ(r.account.id, 0) << text;
        // With neither a type nor a direction the entry counts as incoming, hence the incoming
        // legacy type.
        EXPECT_EQ(r.operationType, OperationType::LegacyIn) << text;
        EXPECT_EQ(r.status, MoneyStatus::Posted) << text;
        EXPECT_EQ(r.date, local(2024, 6, 1, 12, 0)) << text;
        EXPECT_FALSE(r.counterparty || r.category || r.unallocated || r.reversal || r.change) << text;
        // The links stay an empty object, not a JSON null, even when the entry itself is an array
        // or a number.
        EXPECT_TRUE(r.links.is_object() && r.links.empty()) << text;
    }
}

TEST(MoneyRecord, DateFallsBackToPaidAtThenToNow)
{
    test::FakeClock clock(local(2024, 6, 1, 12, 0));
    // An unreadable date is treated like a missing one. In the third case "soon" is passed over
    // and paid_at "07.03.2024", read day first, supplies 7 March. In the last case "" and 17 both
    // fail, so the clock decides.
    const struct
    {
        const char *json;
        QDateTime date;
        std::optional<QDateTime> paidAt;
    } cases[] = {
        {R"({"date": "2024-03-05", "paid_at": "2024-03-07"})", local(2024, 3, 5), local(2024, 3, 7)},
        {R"({"paid_at": "2024-03-07T10:15:00"})", local(2024, 3, 7, 10, 15), local(2024, 3, 7, 10, 15)},
        {R"({"date": "soon", "paid_at": "07.03.2024"})", local(2024, 3, 7), local(2024, 3, 7)},
        {R"({"date": null})", local(2024, 6, 1, 12, 0), std::nullopt},
        {R"({"date": "", "paid_at": 17})", local(2024, 6, 1, 12, 0), std::nullopt},
    };
    for (const auto &c : cases) {
        const MoneyRecord r = MoneyRecord::fromJson(parseJson(c.json));
        EXPECT_EQ(r.date, c.date) << c.json;
        // The fallback to the current time fills the date only; paidAt stays empty when it can't
        // be read.
        EXPECT_EQ(r.paidAt, c.paidAt) << c.json;
    }
}

TEST(MoneyRecord, NumberDefaultsToTheRawId)
{
    // A missing or null number becomes "#" and the id as it was written. An empty string is a
    // number in its own right and is kept, and a numeric 18 turns into text.
    const struct
    {
        const char *json;
        const char *number;
    } cases[] = {
        {R"({"id": 17})", "#17"},
        {R"({"id": "17"})", "#17"},
        {R"({"id": " 17 ", "number": null})", "# 17 "},
        {R"({"id": 17, "number": ""})", ""},
        {R"({"id": 17, "number": 18})", "18"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MoneyRecord::fromJson(parseJson(c.json)).number, QString::fromUtf8(c.number)) << c.json;
    // The same id that gives "# 17 " with its spaces still decodes to the integer 17, so the label
    // and the id treat the blanks differently.
    EXPECT_EQ(MoneyRecord::fromJson(parseJson(R"({"id": " 17 "})")).id, 17);
}

TEST(MoneyRecord, StatusAndOperationTypeReadExactCodes)
{
    // Codes are case-sensitive. An unknown status falls back to Posted, and an unknown operation
    // type to the legacy type of the direction. "OUT" is not a known direction either and counts
    // as incoming, so the fourth case ends as LegacyIn.
    const struct
    {
        const char *json;
        MoneyStatus status;
        OperationType type;
    } cases[] = {
        {R"({"status": "reversal", "operation_type": "expense_out", "direction": "out"})",
         MoneyStatus::Reversal, OperationType::ExpenseOut},
        {R"({"status": "REVERSED", "operation_type": "mystery", "direction": "out"})", MoneyStatus::Posted,
         OperationType::LegacyOut},
        {R"({"status": "", "operation_type": "mystery", "direction": "in"})", MoneyStatus::Posted,
         OperationType::LegacyIn},
        {R"({"status": "void", "operation_type": "Customer_in", "direction": "OUT"})", MoneyStatus::Posted,
         OperationType::LegacyIn},
        {R"({"status": 1, "operation_type": 3, "direction": "out"})", MoneyStatus::Posted,
         OperationType::LegacyOut},
    };
    for (const auto &c : cases) {
        const MoneyRecord r = MoneyRecord::fromJson(parseJson(c.json));
        EXPECT_EQ(r.status, c.status) << c.json;
        EXPECT_EQ(r.operationType, c.type) << c.json;
    }
}

TEST(MoneyRecord, KeepsOnlyObjectItemsOfItsLists)
{
    const MoneyRecord r = MoneyRecord::fromJson(parseJson(
        R"({"allocations": [5, {"order_id": "3", "amount": "12,5"}, null, {"order_id": 4}],
            "audit": ["x", {"action": "b"}, {"action": "a"}]})"));
    // Of the four items the 5 and the null are dropped, and the two objects keep their order.
    ASSERT_EQ(r.allocations.size(), 2u);
    EXPECT_EQ(r.allocations[0].orderId, 3);
    // A comma works as the decimal separator: "12,5" is 12.50, or 1250 minor units.
    EXPECT_EQ(r.allocations[0].amount, Money::fromMinor(1250));
    EXPECT_EQ(r.allocations[1].orderId, 4);
    // An allocation without an amount is kept with zero; it is not dropped and does not throw.
    EXPECT_TRUE(r.allocations[1].amount.isZero());
    ASSERT_EQ(r.audit.size(), 2u);
    // Events stay in the order received, so "b" comes before "a".
    EXPECT_EQ(r.audit[0].action, u"b");
    EXPECT_EQ(r.audit[1].action, u"a");

    // An object in place of the list is not taken for a list of one item.
    const MoneyRecord asMap =
        MoneyRecord::fromJson(parseJson(R"({"allocations": {"order_id": 1, "amount": 5}})"));
    EXPECT_TRUE(asMap.allocations.empty());
}

TEST(MoneyRecord, ChangeMapsArePresentOnlyWhenObjects)
{
    const MoneyRecord text =
        MoneyRecord::fromJson(parseJson(R"({"change": "edited", "change_request": []})"));
    EXPECT_FALSE(text.change);
    EXPECT_FALSE(text.changeRequest);

    // An empty object still counts as present, unlike the string and the array above, so callers
    // can tell "no change" from "a change with no members".
    const MoneyRecord empty =
        MoneyRecord::fromJson(parseJson(R"({"change": {}, "change_request": {"b": 1, "a": 2}})"));
    ASSERT_TRUE(empty.change);
    EXPECT_TRUE(empty.change->empty());
    ASSERT_TRUE(empty.changeRequest);
    // Members keep the order they came in: "b" stays ahead of "a".
    EXPECT_EQ(empty.changeRequest->dump(), R"({"b":1,"a":2})");
}

TEST(MoneyRecord, UnreadableAmountsFailTheWholeEntry)
{
    // One bad amount rejects the entry, even when it sits inside a single allocation. Booleans,
    // lists and objects are refused like unreadable text.
    for (const char *json : {
             R"({"amount": "abc"})",
             R"({"amount": true})",
             R"({"amount": [1]})",
             R"({"amount": {"v": 1}})",
             R"({"unallocated": "x"})",
             R"({"unallocated": false})",
             R"({"allocations": [{"order_id": 1, "amount": "bir ming"}]})",
         })
        EXPECT_THROW(MoneyRecord::fromJson(parseJson(json)), BadAmountException) << json;

    // Null is not an unreadable amount: the required amount becomes zero, while the optional
    // unallocated one stays empty.
    const MoneyRecord ok = MoneyRecord::fromJson(parseJson(R"({"amount": null, "unallocated": null})"));
    EXPECT_TRUE(ok.amount.isZero());
    EXPECT_FALSE(ok.unallocated);
    // Amounts inside members the entry does not read as amounts are no concern of the decoder.
    EXPECT_NO_THROW(
        MoneyRecord::fromJson(parseJson(R"({"reversal": {"amount": "x"}, "links": {"amount": "y"}})")));
}

TEST(MoneyRecord, SignedFollowsTheDirection)
{
    // Outgoing flips the sign and incoming keeps it, so an outgoing -20.00 yields +2000 minor
    // units. Without a direction the entry counts as incoming, and 7 yields 700.
    const struct
    {
        const char *json;
        qint64 minor;
    } cases[] = {
        {R"({"direction": "out", "amount": "150.00"})", -15000},
        {R"({"direction": "in", "amount": "-20.00"})", -2000},
        {R"({"direction": "out", "amount": "-20.00"})", 2000},
        {R"({"amount": 7})", 700},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MoneyRecord::fromJson(parseJson(c.json)).signedAmount(), Money::fromMinor(c.minor))
            << c.json;
}

TEST(MoneyRecord, LinkReadsOptionalIntegers)
{
    // A link is read as an integer where that is possible: "42" gives 42 and 4.9 is cut to 4. Text
    // without a number, null, a boolean and an absent key all give nothing.
    const MoneyRecord r = MoneyRecord::fromJson(parseJson(
        R"({"links": {"salary_id": 42, "expense_id": "42", "purchase_order_id": "abc",
                      "salary_advance_id": null, "other": 4.9, "flag": true}})"));
    EXPECT_EQ(r.link("salary_id"), 42);
    EXPECT_EQ(r.link("expense_id"), 42);
    EXPECT_EQ(r.link("purchase_order_id"), std::nullopt);
    EXPECT_EQ(r.link("salary_advance_id"), std::nullopt);
    EXPECT_EQ(r.link("missing"), std::nullopt);
    EXPECT_EQ(r.link("other"), 4);
    EXPECT_EQ(r.link("flag"), std::nullopt);
    // When links is an array it is not indexed by the text "0"; the lookup finds nothing.
    EXPECT_EQ(MoneyRecord::fromJson(parseJson(R"({"links": [1]})")).link("0"), std::nullopt);
}

TEST(MoneyRecord, WithMethodDropsOnlyTheChangeMaps)
{
    const MoneyRecord r = MoneyRecord::fromJson(parseJson(kFullEntry));
    // The sample has a change but a null change_request, so one is added to a copy. Otherwise the
    // check that both maps are dropped would hold for the second without proving it.
    MoneyRecord withRequest = r;
    withRequest.changeRequest = Json::object({{"action", "edit"}});
    const MoneyRecord c = withRequest.withMethod(PayMethod::Click);
    EXPECT_EQ(c.method, PayMethod::Click);
    EXPECT_FALSE(c.change);
    EXPECT_FALSE(c.changeRequest);
    EXPECT_EQ(c.id, r.id);
    EXPECT_EQ(c.number, r.number);
    EXPECT_EQ(c.amount, r.amount);
    EXPECT_EQ(c.account, r.account);
    EXPECT_EQ(c.date, r.date);
    ASSERT_EQ(c.allocations.size(), r.allocations.size());
    EXPECT_EQ(c.allocations[1].amount, r.allocations[1].amount);
    ASSERT_EQ(c.audit.size(), 1u);
    EXPECT_EQ(c.audit[0].details, r.audit[0].details);
    EXPECT_EQ(c.reversal->number, r.reversal->number);
    EXPECT_EQ(c.links, r.links);
    EXPECT_EQ(c.source, r.source);
    // The original is left as it was.
    EXPECT_EQ(withRequest.method, PayMethod::Bank);
    EXPECT_TRUE(withRequest.change && withRequest.changeRequest);
}

TEST(Allocation, SendsOrderIdAndAmountOnly)
{
    // The order number is set here yet must be absent from the output. The amount goes out as a
    // string with two decimals.
    const Allocation a{7, QStringLiteral("B-7"), Money::fromMinor(125000050)};
    EXPECT_EQ(a.toJson().dump(), R"({"order_id":7,"amount":"1250000.50"})");
    // At -5 minor units the whole part is zero, so this checks that the minus sign survives.
    const Allocation negative{0, {}, Money::fromMinor(-5)};
    EXPECT_EQ(negative.toJson().dump(), R"({"order_id":0,"amount":"-0.05"})");
}

TEST(AuditEvent, DecodesDetailsAndDefaultsTheTime)
{
    test::FakeClock clock(local(2024, 6, 1, 12, 0));
    // Values inside the details keep their JSON form, so 1.0 does not become 1 and a list is
    // written without spaces. Details that are plain text or a number are used as they are, and
    // null gives an empty string.
    const struct
    {
        const char *json;
        const char *details;
    } cases[] = {
        {R"({"details": {"from": "cash", "to": null}})", "from: cash, to: null"},
        {R"({"details": {"b": 1.0, "a": [1, 2], "c": true}})", "b: 1.0, a: [1,2], c: true"},
        {R"({"details": {}})", ""},
        {R"({"details": "edited"})", "edited"},
        {R"({"details": 5})", "5"},
        {R"({"details": null})", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AuditEvent::fromJson(parseJson(c.json)).details, QString::fromUtf8(c.details)) << c.json;

    // An unreadable time becomes the current one, and the actor may be a plain string instead of
    // an object.
    const AuditEvent e = AuditEvent::fromJson(parseJson(R"({"at": "yesterday", "actor": "Ali"})"));
    EXPECT_EQ(e.at, local(2024, 6, 1, 12, 0));
    EXPECT_EQ(e.actor, u"Ali");
}

// The cash order of an entry is the way its cash moved: a cash desk's cash only, a reversal the
// opposite order of what it reverses.
TEST(CashOrderKind, FromTheWayTheCashMoved)
{
    // A kind needs a cashbox account, the cash or unset method and an amount other than zero.
    // Direction and sign then combine: an outflow of -1250000 is cash coming back, so it is
    // MoneyIn.
    const struct
    {
        const char *name;
        AccountType account;
        PayMethod method;
        Direction direction;
        const char *amount;
        std::optional<CashOrderKind> kind;
    } cases[] = {
        {"cash taken in", AccountType::Cashbox, PayMethod::Cash, Direction::Inflow, "1250000",
         CashOrderKind::MoneyIn},
        {"cash paid out", AccountType::Cashbox, PayMethod::Cash, Direction::Outflow, "1250000",
         CashOrderKind::MoneyOut},
        {"the reversal of cash taken in", AccountType::Cashbox, PayMethod::Cash, Direction::Inflow,
         "-1250000", CashOrderKind::MoneyOut},
        {"the reversal of cash paid out", AccountType::Cashbox, PayMethod::Cash, Direction::Outflow,
         "-1250000", CashOrderKind::MoneyIn},
        {"an older entry without a method", AccountType::Cashbox, PayMethod::Unset, Direction::Inflow, "5",
         CashOrderKind::MoneyIn},
        {"a bank inflow", AccountType::Bank, PayMethod::Bank, Direction::Inflow, "1250000", std::nullopt},
        {"a bank outflow", AccountType::Bank, PayMethod::Bank, Direction::Outflow, "1250000", std::nullopt},
        {"a card payment", AccountType::Bank, PayMethod::Card, Direction::Inflow, "1250000", std::nullopt},
        {"a Click payment at the desk", AccountType::Cashbox, PayMethod::Click, Direction::Inflow, "1250000",
         std::nullopt},
        {"nothing moved", AccountType::Cashbox, PayMethod::Cash, Direction::Inflow, "0", std::nullopt},
    };
    for (const auto &c : cases) {
        // The record is filled by hand, so the result depends on these four fields and not on the
        // decoder's defaults.
        MoneyRecord r;
        r.account.type = c.account;
        r.method = c.method;
        r.direction = c.direction;
        r.amount = Money::parse(QString::fromLatin1(c.amount));
        EXPECT_EQ(cashOrderKind(r), c.kind) << c.name;
    }
}

} // namespace money_record_test
