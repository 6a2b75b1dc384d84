// The audit log's two text rules: the details line and the action label.
#include "api/models/security_records.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money.h"
#include "screens/security/security_texts.h"

#include <gtest/gtest.h>

namespace audit_text_test {

using namespace orv;

TEST(AuditDetails, SkipsEmptyValuesAndJoinsNestedMapsAndLists)
{
    struct Case
    {
        const char *what;
        Json details;
        const char *expected;
    };
    const std::vector<Case> cases{
        {"empty note and an unknown key", Json::parse(R"({"note":"","weight":150000})"), "weight: 150000"},
        {"nested map", Json::parse(R"({"changes":{"title":"Kassa","old":"","limit":5},"by":"ana"})"),
         "changes: title: Kassa, limit: 5 \u00B7 by: ana"},
        {"list", Json::parse(R"({"ids":[3,4,5]})"), "ids: 3, 4, 5"},
        {"every kind of empty", Json::parse(R"({"a":null,"b":"","c":{},"d":[]})"), ""},
        {"order kept", Json::parse(R"({"z":1,"a":true})"), "z: 1 \u00B7 a: true"},
        {"not a map", Json::parse(R"([1,2])"), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(auditDetails(c.details), QString::fromUtf8(c.expected)) << c.what;
}

// The log's own words read as words: named keys, amounts written as amounts, named codes; a masked
// amount and an unnamed code stay as they came.
TEST(AuditDetails, NamesKeysAmountsAndCodes)
{
    const QString sep = QStringLiteral(" \u00B7 ");
    const auto key = [](const char *k) { return orv::tr(std::string("f2g.audit.key.") + k) + QStringLiteral(": "); };
    struct Case
    {
        const char *json;
        QString expected;
    };
    const std::vector<Case> cases{
        // The figures first and the free text last: a cell cut short cuts the text, not an amount.
        {R"({"number":"KR-1041","amount":"1250000.00"})",
         key("amount") + Fmt::amount(Money::som(1250000)) + sep + key("number") + QStringLiteral("KR-1041")},
        {R"({"reason":"Long words","number":"KR-1","amount":5})",
         key("amount") + Fmt::amount(Money::som(5)) + sep + key("number") + QStringLiteral("KR-1") + sep +
             key("reason") + QStringLiteral("Long words")},
        // A comment the server keeps coded reads in the screen's language.
        {R"({"reason":"orv-text:sys.handoverCash?number=NT-00103"})",
         key("reason") + orv::tr("sys.handoverCash", {{QStringLiteral("number"), QStringLiteral("NT-00103")}})},
        {R"({"amount":150000})", key("amount") + Fmt::amount(Money::som(150000))},
        {R"({"amount":"\u2022\u2022\u2022"})", key("amount") + QStringLiteral("\u2022\u2022\u2022")},
        {R"({"channel":"call"})", key("channel") + orv::tr("f2g.audit.value.channel.call")},
        {R"({"channel":"pigeon"})", key("channel") + QStringLiteral("pigeon")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(auditDetails(Json::parse(c.json)), c.expected) << c.json;
    EXPECT_NE(orv::tr("f2g.audit.key.amount"), QStringLiteral("f2g.audit.key.amount"));
}

TEST(AuditObject, NamesTheTypeAndItsId)
{
    AuditLogRow row;
    EXPECT_EQ(auditObject(row), QStringLiteral("\u2014"));
    row.entityType = QStringLiteral("cashboxes");
    EXPECT_EQ(auditObject(row), orv::tr("f2g.audit.entity.cashboxes"));
    row.entityId = 3;
    EXPECT_EQ(auditObject(row), orv::tr("f2g.audit.entity.cashboxes") + QStringLiteral(" #3"));
    row.entityType = QStringLiteral("spaceships");
    EXPECT_EQ(auditObject(row), QStringLiteral("spaceships #3"));
}

// An object the log names as its own screen does reads by that name, not by its id, and the name is
// not repeated among the details.
TEST(AuditObject, NamesTheObjectAsItsScreenDoes)
{
    AuditLogRow row;
    row.entityType = QStringLiteral("cash_handover");
    row.entityId = 7011;
    row.details = Json::parse(R"({"object":{"number":"NT-00103"},"note":"ok"})");
    EXPECT_EQ(auditObject(row), orv::tr("f2g.audit.entity.cash_handover") + QStringLiteral(" NT-00103"));
    EXPECT_EQ(auditDetails(row.details), orv::tr("f2g.audit.key.note") == QStringLiteral("f2g.audit.key.note")
                                             ? QStringLiteral("note: ok")
                                             : orv::tr("f2g.audit.key.note") + QStringLiteral(": ok"));
    row.details = Json::parse(R"({"object":{"report":"money","format":"csv"}})");
    row.entityType = QStringLiteral("export");
    row.entityId.reset();
    EXPECT_EQ(auditObject(row), orv::tr("f2g.audit.entity.export") + QStringLiteral(" money \u00B7 csv"));
}

TEST(AuditActionLabel, ServerLabelThenTextTableThenTheCode)
{
    AuditLogRow row;
    row.action = QStringLiteral("money.storno");
    row.actionLabel = QStringLiteral("Storno qilindi");
    EXPECT_EQ(auditActionLabel(row), u"Storno qilindi");
    row.actionLabel.clear();
    EXPECT_EQ(auditActionLabel(row), orv::tr("f2g.audit.action.money.storno"));
    row.action = QStringLiteral("weird.unknown_action");
    EXPECT_EQ(auditActionLabel(row), u"weird.unknown_action");
}

TEST(AuditMask, MaskedDetailsAreFlaggedEvenWithoutTheFlag)
{
    struct Case
    {
        const char *json;
        bool masked;
    };
    const std::vector<Case> cases{
        {R"({"id":1,"details":{"card":"8600 **** 1234"}})", true},
        {R"({"id":1,"details":{"card":"8600 \u2022\u2022\u2022 1234"}})", true},
        {R"({"id":1,"details":{"card":"8600 ** 1234"}})", false},
        {R"({"id":1,"masked":true})", true},
        {R"({"id":1,"masked_fields":["amount"]})", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AuditLogRow::fromJson(Json::parse(c.json)).hasMask(), c.masked) << c.json;
}

} // namespace audit_text_test
