// The audit log's two text rules: the details line and the action label.
#include "api/models/security_records.h"
#include "l10n/tr.h"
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
        {"empty note and an amount", Json::parse(R"({"note":"","amount":150000})"), "amount: 150000"},
        {"nested map", Json::parse(R"({"changes":{"name":"Kassa","old":"","limit":5},"by":"ana"})"),
         "changes: name: Kassa, limit: 5 \u00B7 by: ana"},
        {"list", Json::parse(R"({"ids":[3,4,5]})"), "ids: 3, 4, 5"},
        {"every kind of empty", Json::parse(R"({"a":null,"b":"","c":{},"d":[]})"), ""},
        {"order kept", Json::parse(R"({"z":1,"a":true})"), "z: 1 \u00B7 a: true"},
        {"not a map", Json::parse(R"([1,2])"), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(auditDetails(c.details), QString::fromUtf8(c.expected)) << c.what;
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
