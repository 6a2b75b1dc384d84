/*
 * Pins how approval requests, their summary counters and the answer to a decision are read from
 * JSON. Each test parses literal text, hands it to the type's fromJson and compares members, with
 * as much weight on defaults as on values sent. Unknown statuses and unreadable revisions fall
 * back to a default, but an unreadable amount throws BadAmountException. ApprovalDecision applies
 * that same check to the request inside the answer, although it hands on only the result.
 */
#include "api/json_rules.h"
#include "api/models/approvals.h"

#include <gtest/gtest.h>

namespace approvals_test {

using namespace orv;

namespace {

Json parsed(const char *text)
{
    return Json::parse(text);
}

// Gives a real QString where the expected side is compared with an optional or goes into a Ref or
// a list.
QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(Approval, EmptyObjectGivesAPendingRequestWithNothingElse)
{
    const Approval a = Approval::fromJson(parsed("{}"));
    EXPECT_EQ(a.id, 0);
    EXPECT_TRUE(a.kind.isEmpty() && a.kindLabel.isEmpty() && a.label().isEmpty() && a.subject.isEmpty());
    EXPECT_EQ(a.status, ApprovalStatus::Pending);
    // A request without a revision is the first one, so the default is 1 and not 0.
    EXPECT_EQ(a.revision, 1);
    EXPECT_FALSE(a.supersedesId || a.amount || a.account || a.counterparty || a.requestedBy || a.decidedBy);
    EXPECT_FALSE(a.amountHidden);
    EXPECT_FALSE(a.requestedAt || a.expiresAt || a.decidedAt || a.decisionComment || a.result);
    EXPECT_TRUE(a.details.isEmpty());
    EXPECT_TRUE(a.reason.isEmpty() && a.payloadHash.isEmpty());
    EXPECT_FALSE(a.canDecide || a.canCancel);
}

TEST(Approval, DecodesAFullRequest)
{
    // The account's ref disagrees with its type and id on purpose: the key must be "bank:3", not
    // "cashbox:9". The supersedes_id comes as text and still reads as 11, and both 1 and "true"
    // switch a permission on.
    const Approval a = Approval::fromJson(parsed(R"({
        "id": 12, "kind": "money.large_out", "kind_label": "Large payment", "status": "approved",
        "revision": 2, "supersedes_id": "11", "subject": "Payment to OOO Baraka", "amount": "15000000.00",
        "amount_hidden": false, "account": {"ref": "bank:3", "type": "cashbox", "id": 9, "name": "Kapital"},
        "counterparty": {"type": "supplier", "id": 4, "full_name": "OOO Baraka"},
        "reason": "Monthly goods", "details": ["Order Z-7", 15000000, null],
        "requested_by": {"id": 2, "full_name": "Olim"}, "requested_at": "2026-03-01T09:00:00Z",
        "expires_at": "2026-03-04T09:00:00Z", "decided_by": {"id": 3, "name": "Aziza"},
        "decided_at": "2026-03-01T10:00:00Z", "decision_comment": "OK",
        "result": {"payment_ids": [88], "reopened_months": []}, "payload_hash": "9f2c",
        "can_decide": 1, "can_cancel": "true", "op": "create", "entity": {"type": "payment", "key": "x"},
        "currency": "UZS", "consumed_at": null})"));
    EXPECT_EQ(a.id, 12);
    EXPECT_EQ(a.label(), u"Large payment");
    EXPECT_EQ(a.status, ApprovalStatus::Approved);
    EXPECT_EQ(a.revision, 2);
    EXPECT_EQ(a.supersedesId, 11);
    EXPECT_EQ(a.amount, Money::som(15000000));
    ASSERT_TRUE(a.account.has_value());
    EXPECT_EQ(a.account->key, u"bank:3");
    EXPECT_EQ(a.account->name, q("Kapital"));
    ASSERT_TRUE(a.counterparty.has_value());
    EXPECT_EQ(a.counterparty->type, CounterpartyType::Supplier);
    EXPECT_EQ(a.counterparty->name, u"OOO Baraka");
    EXPECT_EQ(a.reason, u"Monthly goods");
    // Every entry is kept as text, even null, so the list has as many lines as were sent.
    EXPECT_EQ(a.details, (QStringList{q("Order Z-7"), q("15000000"), q("null")}));
    EXPECT_EQ(a.requestedBy, (Ref{2, q("Olim")}));
    // The trailing Z makes this a UTC moment.
    EXPECT_EQ(a.requestedAt, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    EXPECT_EQ(a.expiresAt, QDateTime(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC));
    // The decider has no full_name, so name is used in its place.
    EXPECT_EQ(a.decidedBy, (Ref{3, q("Aziza")}));
    EXPECT_TRUE(a.decidedAt.has_value());
    EXPECT_EQ(a.decisionComment, q("OK"));
    ASSERT_TRUE(a.result.has_value());
    // The result is kept as JSON, so its members can be compared only through the dumped text.
    EXPECT_EQ(a.result->dump(), R"({"payment_ids":[88],"reopened_months":[]})");
    EXPECT_EQ(a.payloadHash, u"9f2c");
    EXPECT_TRUE(a.canDecide);
    EXPECT_TRUE(a.canCancel);
}

TEST(Approval, LabelFallsBackToKindOnlyWhenEmpty)
{
    // An empty or missing label gives way to the kind. The test is for emptiness, not for blanks,
    // so a label of one space is kept.
    EXPECT_EQ(Approval::fromJson(parsed(R"({"kind": "period.unlock", "kind_label": ""})")).label(),
              u"period.unlock");
    EXPECT_EQ(Approval::fromJson(parsed(R"({"kind": "period.unlock"})")).label(), u"period.unlock");
    EXPECT_EQ(Approval::fromJson(parsed(R"({"kind": "x", "kind_label": " "})")).label(), u" ");
}

TEST(Approval, StatusRevisionAndResultDefaults)
{
    // Statuses match exactly and in lower case; unknown text and "Expired" with a capital both
    // leave the request pending.
    EXPECT_EQ(Approval::fromJson(parsed(R"({"status": "done"})")).status, ApprovalStatus::Pending);
    EXPECT_EQ(Approval::fromJson(parsed(R"({"status": "Expired"})")).status, ApprovalStatus::Pending);
    EXPECT_EQ(Approval::fromJson(parsed(R"({"status": "expired"})")).status, ApprovalStatus::Expired);
    // A zero that was sent is kept; only an unreadable revision falls back to 1.
    EXPECT_EQ(Approval::fromJson(parsed(R"({"revision": 0})")).revision, 0);
    EXPECT_EQ(Approval::fromJson(parsed(R"({"revision": "second"})")).revision, 1);
    // Only an object counts as a result. An empty object is still a result and differs from having
    // none.
    EXPECT_FALSE(Approval::fromJson(parsed(R"({"result": [1, 2]})")).result.has_value());
    EXPECT_FALSE(Approval::fromJson(parsed(R"({"result": "ok"})")).result.has_value());
    EXPECT_EQ(Approval::fromJson(parsed(R"({"result": {}})")).result, Json::object());
    // A person given as bare text yields no reference, and a numeric counterparty does not make
    // the decoder throw.
    EXPECT_FALSE(Approval::fromJson(parsed(R"({"requested_by": "Olim", "counterparty": 4})")).requestedBy);
    EXPECT_THROW(Approval::fromJson(parsed(R"({"amount": "a lot"})")), BadAmountException);
}

TEST(ApprovalAccount, KeyFromRefElseTypeAndId)
{
    const struct
    {
        // Raw JSON for the account member, so a text value needs its own quotes inside the row.
        const char *account;
        bool present;
        // A ref that is text wins even when empty, so the last row gives an empty key and not
        // "bank:5". With a null or missing ref the key is type, colon, id, which for an empty
        // object leaves just ":".
        const char *key;
        // An empty name is treated as no name.
        std::optional<QString> name;
    } cases[] = {
        {"7", false, "", std::nullopt},
        {"\"bank:3\"", false, "", std::nullopt},
        {R"({"ref": "bank:3", "type": "cashbox", "id": 2})", true, "bank:3", std::nullopt},
        {R"({"type": "cashbox", "id": 2, "name": "Main"})", true, "cashbox:2", q("Main")},
        {R"({"ref": null, "type": "bank", "id": "5"})", true, "bank:5", std::nullopt},
        {R"({})", true, ":", std::nullopt},
        {R"({"ref": "", "type": "bank", "id": 5, "name": ""})", true, "", std::nullopt},
    };
    for (const auto &c : cases) {
        // The temporary string lives until the end of the full expression, so the pointer from
        // c_str stays valid while it is parsed.
        const Approval a =
            Approval::fromJson(parsed((std::string(R"({"account": )") + c.account + "}").c_str()));
        // Must stop the test on a mismatch, because the lines below dereference the account.
        ASSERT_EQ(a.account.has_value(), c.present) << c.account;
        if (!c.present)
            continue;
        EXPECT_EQ(a.account->key, q(c.key)) << c.account;
        EXPECT_EQ(a.account->name, c.name) << c.account;
    }
}

TEST(ApprovalsSummary, ReadsTheCounters)
{
    const ApprovalsSummary s = ApprovalsSummary::fromJson(
        parsed(R"({"pending_to_me": 3, "mine_pending": "1", "can_decide": true})"));
    EXPECT_EQ(s.pendingToMe, 3);
    EXPECT_EQ(s.minePending, 1);
    EXPECT_TRUE(s.canDecide);
    // An answer that is not an object gives zero counters and no permission instead of an
    // exception.
    const ApprovalsSummary none = ApprovalsSummary::fromJson(parsed("[]"));
    EXPECT_EQ(none.pendingToMe + none.minePending, 0);
    EXPECT_FALSE(none.canDecide);
}

TEST(ApprovalDecision, KeepsOnlyTheResultButValidatesTheRequest)
{
    // A result that is an object is kept; without one, or with text in its place, there is none.
    const ApprovalDecision withResult = ApprovalDecision::fromJson(
        parsed(R"({"approval": {"id": 12, "status": "approved"}, "result": {"payment_ids": [88]}})"));
    ASSERT_TRUE(withResult.result.has_value());
    EXPECT_EQ(withResult.result->dump(), R"({"payment_ids":[88]})");
    EXPECT_FALSE(ApprovalDecision::fromJson(parsed(R"({"approval": {"id": 12}})")).result.has_value());
    EXPECT_FALSE(ApprovalDecision::fromJson(parsed(R"({"result": "done"})")).result.has_value());

    // The result here is fine, yet the unreadable amount in the request still fails the whole
    // answer.
    EXPECT_THROW(ApprovalDecision::fromJson(parsed(R"({"approval": {"amount": "x"}, "result": {}})")),
                 BadAmountException);
    // Without an "approval" object the answer itself is the request.
    EXPECT_THROW(ApprovalDecision::fromJson(parsed(R"({"approval": 12, "amount": "x"})")),
                 BadAmountException);
    // With one, the answer's own members are not a request.
    EXPECT_NO_THROW(ApprovalDecision::fromJson(parsed(R"({"approval": {"id": 1}, "amount": "x"})")));
}

} // namespace approvals_test
