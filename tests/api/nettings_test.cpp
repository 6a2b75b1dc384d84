/*
 * Checks how nettings and reconciliation acts are decoded from JSON, and what a netting draft
 * sends. Much of it concerns precedence: a server's answer against a derived one, an act's own
 * members against its snapshot, and given dates against the current time. Small tables hold the
 * cases where a missing member, a null and a wrong type lead to different results. The period test
 * fixes the clock before decoding, because an act without dates takes the current time.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/nettings.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace nettings_test {

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

// Goes through Money::parse, so expected amounts can be written as text and "1500" equals a
// decoded "1500.00".
Money som(const char *text)
{
    return Money::parse(QString::fromUtf8(text));
}

// Midnight of the day, which is what a date without a time decodes to.
QDateTime localDay(int y, int m, int d)
{
    return firmMoment(QDate(y, m, d), QTime(0, 0));
}

} // namespace

TEST(Netting, ReversibilityFollowsTheServerElseKindAndStatus)
{
    // If can_reverse is present it decides, and a null there means no, not "unknown". Only when it
    // is absent do kind and status count: a reversal or a netting pending approval can't be
    // reversed. The fourth case shows that the server can allow reversing a reversal, which still
    // reports itself as one.
    const struct
    {
        const char *json;
        std::optional<bool> server;
        bool canReverse;
        bool isReversal;
    } cases[] = {
        {R"({})", std::nullopt, true, false},
        {R"({"status": "pending_approval"})", std::nullopt, false, false},
        {R"({"kind": "reversal"})", std::nullopt, false, true},
        {R"({"kind": "reversal", "can_reverse": true})", true, true, true},
        {R"({"can_reverse": false})", false, false, false},
        {R"({"can_reverse": null})", false, false, false},
        {R"({"can_reverse": "1"})", true, true, false},
    };
    for (const auto &c : cases) {
        const Netting n = Netting::fromJson(parse(c.json));
        EXPECT_EQ(n.serverCanReverse, c.server) << c.json;
        EXPECT_EQ(n.canReverse(), c.canReverse) << c.json;
        EXPECT_EQ(n.isReversal(), c.isReversal) << c.json;
    }
}

TEST(Netting, DecodesPartiesAndDocumentReferences)
{
    const Netting n = Netting::fromJson(parse(R"({
        "id": 3, "number": "N-3", "customer": {"id": 1, "name": "Orzu"}, "supplier": 9,
        "amount": "1500.00", "date": "2025-04-01", "created_by": {"full_name": "Aziza"},
        "reversal_of": {"id": 2, "number": "N-2"}, "reversed_by": 4, "approval_id": "x"
    })"));
    // The sample has neither kind nor status, so these are the defaults.
    EXPECT_EQ(n.kind, QStringLiteral("netting"));
    EXPECT_EQ(n.status, QStringLiteral("posted"));
    EXPECT_EQ(n.customer.name, QStringLiteral("Orzu"));
    // A bare 9 is not taken as an id: a party must be an object, else it stays empty with id 0.
    EXPECT_EQ(n.supplier.id, 0);
    EXPECT_EQ(n.amount, som("1500"));
    EXPECT_EQ(n.date, localDay(2025, 4, 1));
    EXPECT_EQ(n.createdBy, QStringLiteral("Aziza"));
    EXPECT_EQ(n.reversalOf, (Ref{2, QStringLiteral("N-2")}));
    // The same holds for document references: the number 4 gives no reference, while the object
    // above gives an id with its number.
    EXPECT_EQ(n.reversedBy, std::nullopt);
    EXPECT_THROW(Netting::fromJson(parse(R"({"amount": "?"})")), BadAmountException);
    // An empty object is an unreadable amount, not a missing one.
    EXPECT_THROW(NettingCandidate::fromJson(parse(R"({"max_amount": {}})")), BadAmountException);
}

TEST(NettingDraft, AlwaysSendsAllFiveMembersInOrder)
{
    // The time 18:40 is dropped from the date, 250.5 is padded to two decimals, and a null reason
    // is sent as an empty string instead of being left out.
    const NettingDraft draft{7, 9, som("250.5"), firmMoment(QDate(2025, 4, 3), QTime(18, 40)), QString()};
    EXPECT_EQ(draft.toJson().dump(),
              R"({"customer_id":7,"supplier_id":9,"amount":"250.50","date":"2025-04-03","reason":""})");
}

TEST(ReconStatus, ParsesExactCodesElseDraft)
{
    EXPECT_EQ(parse<ReconStatus>(Json("confirmed")), ReconStatus::Confirmed);
    // Matching is case-sensitive, so "Sent" is unknown and falls back to Draft.
    EXPECT_EQ(parse<ReconStatus>(Json("Sent")), ReconStatus::Draft);
    EXPECT_EQ(parse<ReconStatus>(Json(2)), ReconStatus::Draft);
    EXPECT_EQ(code(ReconStatus::Disputed), QStringLiteral("disputed"));
}

TEST(ReconAct, StatusIsPreviewWithoutAnId)
{
    // Without an id the act is a preview, whatever status it claims. With one, the status is read,
    // and a missing, null or unknown code gives Draft. An explicit "preview" is still accepted
    // alongside an id.
    const struct
    {
        const char *json;
        ReconStatus status;
    } cases[] = {
        {R"({"status": "sent"})", ReconStatus::Preview},
        {R"({"id": null, "status": "sent"})", ReconStatus::Preview},
        {R"({"id": 4})", ReconStatus::Draft},
        {R"({"id": 4, "status": null})", ReconStatus::Draft},
        {R"({"id": 4, "status": "signed"})", ReconStatus::Draft},
        {R"({"id": 4, "status": "sent"})", ReconStatus::Sent},
        {R"({"id": 4, "status": "preview"})", ReconStatus::Preview},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReconAct::fromJson(parse(c.json)).status, c.status) << c.json;
    EXPECT_EQ(ReconAct::fromJson(parse(R"({"id": "4"})")).id, 4);
    EXPECT_EQ(ReconAct::fromJson(parse(R"({})")).id, std::nullopt);
}

TEST(ReconAct, TopLevelOverridesTheSnapshotUnlessNull)
{
    // Closing is 700.00 at the top and 500.00 in the snapshot, so the top wins. Opening and
    // currency are null at the top, so 100.00 and USD come from the snapshot, as do members
    // missing at the top, such as the turnover and the lines.
    const ReconAct a = ReconAct::fromJson(parse(R"({
        "id": 8, "closing": "700.00", "opening": null, "currency": null, "number": "A-8",
        "snapshot": {"closing": "500.00", "opening": "100.00", "number": "A-old", "currency": "USD",
                     "turnover": {"debit": "900.00", "credit": "300.00"},
                     "lines": [{"date": "2025-01-05", "document": "B-1", "debit": "900.00", "balance": "1000.00",
                                "kind": "order"}],
                     "closing_side": "counterparty_owes", "sign_note": "Signed by both",
                     "stale": true, "comment": "snapshot comment"}
    })"));
    EXPECT_EQ(a.closing, som("700"));
    EXPECT_EQ(a.opening, som("100"));
    EXPECT_EQ(a.number, QStringLiteral("A-8"));
    EXPECT_EQ(a.currency, QStringLiteral("USD"));
    EXPECT_EQ(a.debit, som("900"));
    EXPECT_EQ(a.credit, som("300"));
    ASSERT_EQ(a.lines.size(), 1u);
    // The line's "document" member ends up in doc.
    EXPECT_EQ(a.lines[0].doc, QStringLiteral("B-1"));
    EXPECT_EQ(a.lines[0].balance, som("1000"));
    EXPECT_EQ(a.closingSide, QStringLiteral("counterparty_owes"));
    EXPECT_EQ(a.signNote, QStringLiteral("Signed by both"));
    // Top-level-only members are not read from the snapshot.
    EXPECT_FALSE(a.stale);
    EXPECT_EQ(a.comment, QString());
}

TEST(ReconAct, CounterpartyMergesTopLevelMembersOverTheSnapshot)
{
    // Here the two objects are merged member by member, and null behaves differently from the
    // act's own fields: the top-level null for inn replaces "301" and leaves no such requisite.
    const ReconAct a = ReconAct::fromJson(parse(R"({
        "id": 1, "counterparty": {"phone": "+998 71 200 00 00", "inn": null},
        "snapshot": {"counterparty": {"id": 5, "name": "Orzu", "phone": "old", "inn": "301", "type": "supplier"}}
    })"));
    EXPECT_EQ(a.counterparty.id, 5);
    EXPECT_EQ(a.counterparty.name, QStringLiteral("Orzu"));
    EXPECT_EQ(a.counterparty.phone, QStringLiteral("+998 71 200 00 00"));
    EXPECT_FALSE(a.counterparty.requisites.contains(QStringLiteral("inn")));
    // The act has no type of its own, so it takes the merged counterparty's, which only the
    // snapshot supplied.
    EXPECT_EQ(a.type, QStringLiteral("supplier"));

    // A snapshot counterparty that is not an object is ignored, and the top-level one stands
    // alone.
    const ReconAct plain = ReconAct::fromJson(parse(R"({"counterparty": {"id": 6, "type": "customer"},
                                                        "snapshot": {"counterparty": 5}})"));
    EXPECT_EQ(plain.counterparty.id, 6);
    // The act's own type wins over the counterparty's; with neither, the type is customer.
    EXPECT_EQ(ReconAct::fromJson(parse(R"({"type": "supplier", "counterparty": {"type": "x"}})")).type,
              QStringLiteral("supplier"));
    EXPECT_EQ(ReconAct::fromJson(parse(R"({})")).type, QStringLiteral("customer"));
}

TEST(ReconAct, PeriodDefaultsToNow)
{
    const test::FakeClock clock(firmMoment(QDate(2025, 5, 20), QTime(9, 0)));
    const ReconAct fromOnly = ReconAct::fromJson(parse(R"({"from": "2025-01-01"})"));
    EXPECT_EQ(fromOnly.from, localDay(2025, 1, 1));
    // A missing end takes the start of the period, not the current time. Only when both are
    // missing does the clock supply them, as below.
    EXPECT_EQ(fromOnly.to, localDay(2025, 1, 1));
    const ReconAct none = ReconAct::fromJson(parse(R"({})"));
    EXPECT_EQ(none.from, clock.now());
    EXPECT_EQ(none.to, clock.now());
    // The period may also come under the names period_from and period_to.
    const ReconAct period =
        ReconAct::fromJson(parse(R"({"period_from": "2025-02-01", "period_to": "2025-02-28"})"));
    EXPECT_EQ(period.from, localDay(2025, 2, 1));
    EXPECT_EQ(period.to, localDay(2025, 2, 28));
}

TEST(ReconAct, CheckAndSnapshotFlags)
{
    // A check that is not an object, or is empty, passes. One without ok but with a difference of
    // 12.00 fails. For snapshot_ok absence means true, yet null and 0 mean false. A check inside
    // the snapshot is not consulted, so the last case fails only on its own missing top-level
    // result.
    const struct
    {
        const char *json;
        bool checkOk;
        bool snapshotOk;
    } cases[] = {
        {R"({})", true, true},
        {R"({"check": "bad", "snapshot_ok": true})", true, true},
        {R"({"check": {}, "snapshot_ok": null})", true, false},
        {R"({"check": {"ok": false, "difference": "12.00"}, "snapshot_ok": 0})", false, false},
        {R"({"check": {"difference": "12.00"}})", false, true},
        {R"({"check": {"ok": "true"}})", true, true},
        {R"({"snapshot": {"check": {"ok": false}}})", false, true},
    };
    for (const auto &c : cases) {
        const ReconAct a = ReconAct::fromJson(parse(c.json));
        EXPECT_EQ(a.checkOk, c.checkOk) << c.json;
        EXPECT_EQ(a.snapshotOk, c.snapshotOk) << c.json;
    }
    EXPECT_EQ(ReconAct::fromJson(parse(R"({"check": {"difference": "12.00"}})")).checkDifference, som("12"));
}

TEST(ReconAct, CompanyKeepsNonBlankPlainMembersUntrimmed)
{
    // Null, lists, objects and text of nothing but blanks are dropped. Numbers and booleans become
    // text, so false is kept as "false", and the spaces around the name stay.
    const ReconAct a = ReconAct::fromJson(parse(R"({"company": {
        "name": "  Orvanta MChJ ", "blank": "   ", "inn": 301234567, "nil": null, "bank": {"x": 1},
        "list": [1], "vat": false
    }})"));
    const OrderedMap<QString> want{{QStringLiteral("name"), QStringLiteral("  Orvanta MChJ ")},
                                   {QStringLiteral("inn"), QStringLiteral("301234567")},
                                   {QStringLiteral("vat"), QStringLiteral("false")}};
    EXPECT_EQ(a.company, want);
}

TEST(ReconAct, UnreadableAmountsFailTheAct)
{
    // The bad amount may sit at the top, in the snapshot, in an event or in a line; each place
    // rejects the whole act.
    for (const char *json :
         {R"({"closing": "x"})", R"({"snapshot": {"opening": "x"}})", R"({"events": [{"difference": "x"}]})",
          R"({"lines": [{"credit": true}]})", R"({"current_closing": "x"})"})
        EXPECT_THROW(ReconAct::fromJson(parse(json)), BadAmountException) << json;
}

} // namespace nettings_test
