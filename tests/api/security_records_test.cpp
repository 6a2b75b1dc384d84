/*
 * Checks the decoding of audit log rows, salary approvals and the records for two-factor setup,
 * confirmation and status. Two themes run through it: values the server has masked must stay
 * recognisable as hidden instead of turning into wrong amounts, and secrets must not reach debug
 * output. Several fields can arrive under more than one key, so the tests also fix which key wins.
 * A confirmed setup can carry a token, from which a login result is built.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/security_records.h"

#include <gtest/gtest.h>

namespace security_records_test {

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

// Reads whole units, unlike Money::fromMinor, so "300" means three hundred units and not three
// hundred minor ones.
Money som(const char *text)
{
    return Money::parse(QString::fromUtf8(text));
}

template<class T> QString debugText(const T &value)
{
    QString out;
    // The temporary QDebug writes its buffered text into the string when it is destroyed at the
    // end of this statement, so the string is complete before it is returned.
    QDebug(&out) << value;
    return out;
}

} // namespace

TEST(AuditLogRow, MaskIsFlaggedListedOrSeenInTextDetails)
{
    // A mask in text needs a run of signs: three asterisks in a row count, but "**" and the
    // separate ones in "a*b*c" do not. Four bullets count and two do not. Only text directly
    // inside details is searched, so the nested object and the list are ignored. In the last row
    // neither value has the right shape, a list for masked_fields and an object for details, so
    // both are passed over.
    const struct
    {
        const char *json;
        bool mask;
    } cases[] = {
        {R"({"details": {"amount": "**", "note": "a*b*c"}})", false},
        {R"({"details": {"amount": "****"}})", true},
        {R"({"details": {"amount": "***"}})", true},
        {R"({"details": {"card": "8600 •••• 1234"}})", true},
        {R"({"details": {"card": "8600 •• 1234"}})", false},
        {R"({"details": {"n": 1000, "nested": {"x": "****"}, "list": ["****"]}})", false},
        {R"({"masked": true})", true},
        {R"({"masked": "1"})", true},
        {R"({"masked_fields": ["salary"]})", true},
        {R"({"masked_fields": "salary", "details": "****"})", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AuditLogRow::fromJson(parse(c.json)).hasMask(), c.mask) << c.json;
}

TEST(AuditLogRow, DecodesFieldsAndMaskedFieldTexts)
{
    const AuditLogRow r = AuditLogRow::fromJson(parse(R"({
        "id": 4, "action": "salary.approve", "actor": {"full_name": "Aziza"}, "entity_type": "salary",
        "entity_id": "12", "created_at": "2025-04-01", "masked_fields": ["amount", 5, null, true], "ip": "10.0.0.1",
        "details": {"b": 1, "a": "x"}
    })"));
    EXPECT_EQ(r.actor, QStringLiteral("Aziza"));
    EXPECT_EQ(r.entityId, 12);
    // A date without a time is read as midnight on the firm's clock.
    EXPECT_EQ(r.at, firmMoment(QDate(2025, 4, 1), QTime(0, 0)));
    // Entries that are not text keep their place as their JSON text, so null becomes "null"
    // instead of being dropped.
    EXPECT_EQ(r.maskedFields, (QStringList{QStringLiteral("amount"), QStringLiteral("5"),
                                           QStringLiteral("null"), QStringLiteral("true")}));
    // Keys keep the order in which they arrived, b before a, and are not sorted.
    EXPECT_EQ(r.details.dump(), R"({"b":1,"a":"x"})");
    // Details of any other shape are replaced by an object, so code that walks the keys need not
    // check the type first.
    EXPECT_TRUE(AuditLogRow::fromJson(parse(R"({"details": [1]})")).details.is_object());
}

TEST(SalaryApprovalRow, MaskedAccruedAndAlternatives)
{
    // The first key that is neither absent nor null is the one read. A masked accrued therefore
    // gives no amount even beside a readable total, because showing the total in its place would
    // present another figure as the accrued one. Two asterisks are enough here, as in "1 2**",
    // unlike the three that the audit log needs.
    const struct
    {
        const char *json;
        std::optional<Money> accrued;
    } cases[] = {
        {R"({"accrued": "***", "total": "5000000.00"})", std::nullopt},
        {R"({"accrued": "1 2**", "total": "?"})", std::nullopt},
        // The mask applies to whichever key is read.
        {R"({"total": "***"})", std::nullopt},
        {R"({"accrued": null, "total": "5 000 0**"})", std::nullopt},
        {R"({"accrued": "300", "total": "***"})", som("300")},
        {R"({"total": "5000000.00"})", som("5000000")},
        {R"({"accrued": null, "total": 300})", som("300")},
        {R"({"accrued": "4000000.00", "total": "5000000.00"})", som("4000000")},
        {R"({})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SalaryApprovalRow::fromJson(parse(c.json)).accrued, c.accrued) << c.json;

    // Text that is neither masked nor a number throws, which keeps a broken amount apart from a
    // hidden one.
    EXPECT_THROW(SalaryApprovalRow::fromJson(parse(R"({"accrued": "abc"})")), BadAmountException);
    EXPECT_THROW(SalaryApprovalRow::fromJson(parse(R"({"total": "abc"})")), BadAmountException);

    const SalaryApprovalRow r = SalaryApprovalRow::fromJson(parse(R"({
        "id": 8, "status": "prepared", "employee": {"id": 3, "full_name": "Bek", "position": "Driver"},
        "prepared_by": 5, "prepared_by_name": "Aziza", "revision": 4
    })"));
    EXPECT_EQ(r.salaryId, 8);
    EXPECT_EQ(r.status, QStringLiteral("prepared"));
    EXPECT_EQ(r.employee.id, 3);
    EXPECT_EQ(r.employee.name, QStringLiteral("Bek"));
    // The id and the name come from two separate keys and are joined into one reference.
    EXPECT_EQ(r.preparedBy, (Ref{5, QStringLiteral("Aziza")}));
    EXPECT_EQ(r.revision, 4);

    // When both ids are present salary_id wins over id. An absent status means a draft, and
    // revisions count from 1.
    const SalaryApprovalRow empty = SalaryApprovalRow::fromJson(parse(R"({"salary_id": 2, "id": 8})"));
    EXPECT_EQ(empty.salaryId, 2);
    EXPECT_EQ(empty.status, QStringLiteral("draft"));
    EXPECT_EQ(empty.revision, 1);
    EXPECT_EQ(empty.preparedBy, std::nullopt);
    EXPECT_EQ(SalaryApprovalRow::fromJson(parse(R"({"salary_status": "approved", "status": "x"})")).status,
              QStringLiteral("approved"));
}

TEST(TotpSetup, UriAlternativesAndGrouping)
{
    // The three checks together fix the order otpauth_url, then otpauth_uri, then qr_url. In the
    // same way pending_expires_at wins over expires_at.
    EXPECT_EQ(TotpSetup::fromJson(parse(R"({"qr_url": "otpauth://c"})")).otpauthUri,
              QStringLiteral("otpauth://c"));
    EXPECT_EQ(
        TotpSetup::fromJson(parse(R"({"otpauth_uri": "otpauth://b", "qr_url": "otpauth://c"})")).otpauthUri,
        QStringLiteral("otpauth://b"));
    EXPECT_EQ(TotpSetup::fromJson(parse(R"({"otpauth_url": "otpauth://a", "otpauth_uri": "otpauth://b"})"))
                  .otpauthUri,
              QStringLiteral("otpauth://a"));
    EXPECT_EQ(
        TotpSetup::fromJson(parse(R"({"expires_at": "2025-04-01", "pending_expires_at": "2025-04-02"})"))
            .expiresAt,
        firmMoment(QDate(2025, 4, 2), QTime(0, 0)));

    // Existing spaces are removed before the text is cut into fours, so grouping a grouped secret
    // changes nothing. " AB CD E " first becomes ABCDE and then "ABCD E". No space is left at the
    // end when the length is a multiple of four.
    const struct
    {
        const char *secret;
        const char *grouped;
    } cases[] = {
        {"JBFHX9CSUMMI2IFV", "JBSW Y3DP EHPK 3PXP"},
        {"JBSWY3DPEH", "JBSW Y3DP EH"},
        {"JBSW Y3DP EH", "JBSW Y3DP EH"},
        {" AB CD E ", "ABCD E"},
        {"ABCD", "ABCD"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ((TotpSetup{QString::fromUtf8(c.secret), {}, {}}.grouped()), QString::fromUtf8(c.grouped))
            << c.secret;
}

TEST(TotpConfirmResult, LoginOnlyWithAToken)
{
    const TotpConfirmResult noToken =
        TotpConfirmResult::fromJson(parse(R"({"recovery_codes": ["a1b2-c3d4", 123456], "user": "x"})"));
    EXPECT_EQ(noToken.recoveryCodes, (QStringList{QStringLiteral("a1b2-c3d4"), QStringLiteral("123456")}));
    EXPECT_FALSE(noToken.user.has_value());
    EXPECT_FALSE(noToken.login().has_value());
    // An empty token counts as no token, so no login is built from it.
    EXPECT_FALSE(TotpConfirmResult::fromJson(parse(R"({"token": ""})")).login().has_value());

    const TotpConfirmResult r = TotpConfirmResult::fromJson(parse(R"({
        "recovery_codes": "x", "token": "tok-123", "expires_at": "2025-04-02",
        "user": {"id": 7, "full_name": "Aziza"}, "enabled": true
    })"));
    // Recovery codes that are not a list give an empty list, not a single code.
    EXPECT_TRUE(r.recoveryCodes.isEmpty());
    const std::optional<LoginResult> login = r.login();
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->token, QStringLiteral("tok-123"));
    EXPECT_EQ(login->expiresAt, firmMoment(QDate(2025, 4, 2), QTime(0, 0)));
    ASSERT_TRUE(login->user.has_value());
    EXPECT_EQ(login->user->id, 7);
    // The login built here is already complete, so nothing in it may send the user back to a
    // challenge or to setup: both flags are off and the related fields are empty.
    EXPECT_FALSE(login->twoFactorRequired);
    EXPECT_FALSE(login->totpSetupRequired);
    EXPECT_EQ(login->challenge, std::nullopt);
    EXPECT_EQ(login->setupTicket, std::nullopt);
    EXPECT_EQ(login->setupExpiresAt, std::nullopt);
}

TEST(TotpStatus, RecoveryCountIsNullWhenAbsent)
{
    const TotpStatus empty = TotpStatus::fromJson(parse(R"({})"));
    EXPECT_FALSE(empty.enabled);
    // Empty means the server did not say, while 0 means every code is used up. Merging the two
    // would give a false warning or hide a real one.
    EXPECT_EQ(empty.recoveryCodesLeft, std::nullopt);
    const TotpStatus s = TotpStatus::fromJson(parse(R"({
        "enabled": true, "enabled_at": "2025-01-10", "required": "1", "pending_setup": 0, "recovery_codes_left": 0
    })"));
    EXPECT_TRUE(s.enabled);
    EXPECT_TRUE(s.required);
    EXPECT_FALSE(s.pendingSetup);
    EXPECT_EQ(s.recoveryCodesLeft, 0);
    EXPECT_EQ(s.enabledAt, firmMoment(QDate(2025, 1, 10), QTime(0, 0)));
}

TEST(TotpRecords, DebugOutputNeverShowsSecretsCodesOrTokens)
{
    // The secret appears twice, on its own and inside the address, so both fields have to be
    // redacted.
    const TotpSetup setup = TotpSetup::fromJson(parse(R"({
        "secret": "JBFHX9CSUMMI2IFV",
        "otpauth_url": "otpauth://totp/Orvanta:aziza?secret=JBFHX9CSUMMI2IFV&issuer=Orvanta"
    })"));
    const QString setupText = debugText(setup);
    EXPECT_FALSE(setupText.contains(QStringLiteral("JBSW"))) << setupText.toStdString();
    EXPECT_FALSE(setupText.contains(QStringLiteral("otpauth://"))) << setupText.toStdString();
    EXPECT_TRUE(setupText.contains(QStringLiteral("<redacted>"))) << setupText.toStdString();

    const TotpConfirmResult result = TotpConfirmResult::fromJson(parse(R"({
        "recovery_codes": ["rc-11111", "rc-22222"], "token": "tok-secret-value", "user": {"id": 7}
    })"));
    const QString resultText = debugText(result);
    EXPECT_FALSE(resultText.contains(QStringLiteral("rc-1"))) << resultText.toStdString();
    EXPECT_FALSE(resultText.contains(QStringLiteral("rc-2"))) << resultText.toStdString();
    EXPECT_FALSE(resultText.contains(QStringLiteral("tok-secret"))) << resultText.toStdString();
    EXPECT_TRUE(resultText.contains(QStringLiteral("<redacted>"))) << resultText.toStdString();
    // The number of codes may be shown, which keeps the output useful without giving away a code.
    EXPECT_TRUE(resultText.contains(QStringLiteral("recoveryCodes: 2"))) << resultText.toStdString();
}

} // namespace security_records_test
