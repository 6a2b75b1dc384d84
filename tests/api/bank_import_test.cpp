/*
 * Feeds hand-written JSON to BankImport, ImportValidation and BankImportRow and compares the
 * decoded members. Each test parses a literal, passes it to a static fromJson and reads the
 * result; needsConsent alone is run on a value built by hand. Decoding is lenient for most
 * members, so a missing or wrongly typed one falls back to a default. The statement amounts inside
 * the validation part are the exception: unreadable ones throw BadAmountException, and the throw
 * passes up through BankImport::fromJson.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/bank_import.h"

#include <gtest/gtest.h>

namespace bank_import_test {

using namespace orv;

namespace {

Json parsed(const char *text)
{
    return Json::parse(text);
}

// Comparing a vector of pairs checks the order of the entries as well as their content.
std::vector<std::pair<QString, QString>> entries(const OrderedMap<QString> &m)
{
    return m.entries();
}

// Gives a real QString for the optional, list and pair comparisons; plain QString members are
// compared with u"" literals directly.
QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(BankImport, EmptyObjectGivesAFailedImportWithEmptyParts)
{
    // An array and a bare number must decode just like an empty object, without throwing.
    for (const Json &given : {parsed("{}"), parsed("[]"), parsed("12")}) {
        const BankImport b = BankImport::fromJson(given);
        EXPECT_EQ(b.id, 0);
        // A missing status reads as Failed, so an answer without one cannot pass for a parsed or
        // committed import.
        EXPECT_EQ(b.status, BankImportStatus::Failed);
        EXPECT_EQ(b.account.type, AccountType::Bank);
        EXPECT_EQ(b.account.id, 0);
        EXPECT_TRUE(b.account.name.isEmpty());
        EXPECT_TRUE(b.format.isEmpty() && b.fileName.isEmpty() && b.sha256.isEmpty() &&
                    b.createdBy.isEmpty());
        EXPECT_EQ(b.rows.total + b.rows.valid + b.rows.rejected + b.rows.duplicate + b.rows.committed, 0);
        EXPECT_TRUE(b.progress.stage.isEmpty());
        EXPECT_EQ(b.progress.done, 0);
        // An unknown total stays unset, which keeps it apart from a total of zero; done has no
        // such state and starts at 0.
        EXPECT_FALSE(b.progress.total.has_value());
        const ImportValidation &v = b.validation;
        // These two checks have worded defaults instead of empty text. "unconfirmed" does not ask
        // for consent in needsConsent, unlike "mismatch".
        EXPECT_EQ(v.bankSignature, u"not_present");
        EXPECT_EQ(v.balanceCheck, u"unconfirmed");
        // Each operand is an optional, so this tests whether a value is held. A flag holding false
        // would fail here too, as it should: nothing was sent.
        EXPECT_FALSE(v.fileAccountMasked || v.scanStatus || v.accountMatch || v.currencyOk || v.periodFrom ||
                     v.periodTo || v.opening || v.closing || v.movementsIn || v.movementsOut);
        EXPECT_TRUE(v.issues.empty());
        EXPECT_TRUE(b.headers.isEmpty() && b.fields.isEmpty() && b.sample.empty());
        EXPECT_TRUE(b.mapping.isEmpty() && b.suggestedMapping.isEmpty());
        // An empty object, not a JSON null.
        EXPECT_EQ(b.mappingOptions, Json::object());
        EXPECT_FALSE(b.partialAccepted);
        EXPECT_FALSE(b.createdAt.has_value());
        EXPECT_FALSE(b.error.has_value());
    }
}

TEST(BankImport, DecodesAFullImport)
{
    // Mixes numbers, numeric text, nulls and wrongly typed elements, so that one document covers
    // the conversions as well as the plain copying.
    const BankImport b = BankImport::fromJson(parsed(R"({
        "id": 41, "account": {"ref": "bank:3", "name": "Kapital"}, "status": "committing",
        "format": "1c", "file_name": "vypiska.txt", "sha256": "ab12", "size": 2048, "statement_id": 9,
        "rows": {"total": 10, "valid": "8", "rejected": 1, "duplicate": 1, "committed": 4.9},
        "progress": {"stage": "commit", "done": 4, "total": "8"},
        "validation": {"file_account_masked": "2020****0001", "bank_signature": "valid",
                       "scan": {"status": "clean"}, "account_match": true, "currency_ok": false,
                       "period": {"from": "2026-01-01", "to": "2026-01-31"},
                       "opening": "100.00", "closing": 150, "movements_in": "80.50", "movements_out": 30.5,
                       "balance_check": "ok"},
        "headers": ["Sana", 5, null], "fields": ["date", "amount"],
        "sample": [{"row_no": "12", "cells": ["01.01.2026", null, 5.0]}, "skip", {"row_no": "x", "cells": "a"}],
        "partial_accepted": "true", "created_by": {"full_name": null, "name": "Olim"},
        "created_at": "2026-02-01T10:00:00Z", "error": ""})"));
    EXPECT_EQ(b.id, 41);
    // Equality passes with an empty name although the decoded name is "Kapital", so AccountRef
    // comparison leaves the name out. That is why the name needs its own check.
    EXPECT_EQ(b.account, (AccountRef{AccountType::Bank, 3, {}}));
    EXPECT_EQ(b.account.name, u"Kapital");
    EXPECT_EQ(b.status, BankImportStatus::Committing);
    EXPECT_EQ(b.format, u"1c");
    EXPECT_EQ(b.fileName, u"vypiska.txt");
    EXPECT_EQ(b.sha256, u"ab12");
    EXPECT_EQ(b.rows.total, 10);
    // Sent as the text "8"; counts are read from numeric text too.
    EXPECT_EQ(b.rows.valid, 8);
    // 4.9 is cut to 4, not rounded to 5.
    EXPECT_EQ(b.rows.committed, 4);
    EXPECT_EQ(b.progress.stage, u"commit");
    EXPECT_EQ(b.progress.total, 8);
    const ImportValidation &v = b.validation;
    EXPECT_EQ(v.fileAccountMasked, q("2020****0001"));
    EXPECT_EQ(v.bankSignature, u"valid");
    EXPECT_EQ(v.scanStatus, q("clean"));
    EXPECT_EQ(v.accountMatch, true);
    // Comparing with false requires a held false; an unset flag would not be equal to it.
    EXPECT_EQ(v.currencyOk, false);
    // A date without a time becomes midnight on the firm's clock, while created_at below carries a
    // Z and is read as UTC.
    EXPECT_EQ(v.periodFrom, firmMoment(QDate(2026, 1, 1), QTime(0, 0)));
    // The period end is the start of its last day, not the end of it. Code that filters by this
    // range has to allow for that.
    EXPECT_EQ(v.periodTo, firmMoment(QDate(2026, 1, 31), QTime(0, 0)));
    // The amounts arrive as text ("100.00") and as numbers (150); both give the same kind of
    // Money. In minor units "80.50" is 8050.
    EXPECT_EQ(v.opening, Money::som(100));
    EXPECT_EQ(v.closing, Money::som(150));
    EXPECT_EQ(v.movementsIn, Money::fromMinor(8050));
    EXPECT_EQ(v.movementsOut, Money::fromMinor(3050));
    EXPECT_EQ(v.balanceCheck, u"ok");
    // Odd headers are turned into text instead of being dropped, so the list keeps its length and
    // each header its position.
    EXPECT_EQ(b.headers, (QStringList{q("Sana"), q("5"), q("null")}));
    EXPECT_EQ(b.fields, (QStringList{q("date"), q("amount")}));
    // Three elements give two rows: the bare text "skip" is not an object and is left out.
    ASSERT_EQ(b.sample.size(), 2u);
    // Unlike a null header, a null cell becomes empty text. The cell 5.0 keeps its decimal part as
    // "5.0", and row_no is read from the text "12".
    EXPECT_EQ(b.sample[0], (ImportSampleRow{12, {q("01.01.2026"), QString(), q("5.0")}}));
    // An object with unusable members still makes a row: "x" reads as number 0, and cells that are
    // not an array give no cells.
    EXPECT_EQ(b.sample[1], (ImportSampleRow{0, {}}));
    EXPECT_TRUE(b.partialAccepted);
    // full_name is null, so the name is used.
    EXPECT_EQ(b.createdBy, u"Olim");
    EXPECT_EQ(b.createdAt, QDateTime(QDate(2026, 2, 1), QTime(10, 0), Qt::UTC));
    // Empty error text counts as no error.
    EXPECT_FALSE(b.error.has_value());
}

TEST(BankImport, AccountFallsBackToTheBankAccountIdOnlyWhenAbsent)
{
    // The top-level bank_account_id is used when account is missing or null. An account of 9 is
    // present though unusable, so the id is 0 and not 7. Inside the object, "card:3" is not a
    // valid key, so the id 6 is taken instead.
    const struct
    {
        const char *json;
        qint64 id;
        const char *name;
    } cases[] = {
        {R"({"bank_account_id": 7})", 7, ""},
        {R"({"account": null, "bank_account_id": "7"})", 7, ""},
        {R"({"account": {"id": 4, "name": "Ipak"}, "bank_account_id": 7})", 4, "Ipak"},
        {R"({"account": {"bank_account_id": 5}, "bank_account_id": 7})", 5, ""},
        {R"({"account": {"ref": "card:3", "id": 6}})", 6, ""},
        {R"({"account": 9, "bank_account_id": 7})", 0, ""},
    };
    for (const auto &c : cases) {
        const AccountRef a = BankImport::fromJson(parsed(c.json)).account;
        EXPECT_EQ(a.type, AccountType::Bank) << c.json;
        EXPECT_EQ(a.id, c.id) << c.json;
        EXPECT_EQ(a.name, q(c.name)) << c.json;
    }
    // A valid account key wins, whatever its kind.
    EXPECT_EQ(BankImport::fromJson(parsed(R"({"account": {"ref": "cashbox:2", "id": 6}})")).account,
              (AccountRef{AccountType::Cashbox, 2, {}}));
}

TEST(BankImport, NestedMappingKeepsOptionsApartFlatMappingDoesNot)
{
    // With an object under "columns", its entries become the mapping and the members beside it
    // become options.
    const BankImport nested = BankImport::fromJson(parsed(R"({"mapping": {
        "debit_is": "out",
        "columns": {"date": "Sana", "amount": 12, "purpose": "", "skip1": null, "skip2": [1], "skip3": {}},
        "encoding": "cp1251"}})"));
    // Empty text, null, arrays and objects are dropped; the number 12 is kept as "12".
    EXPECT_EQ(entries(nested.mapping),
              (std::vector<std::pair<QString, QString>>{{q("date"), q("Sana")}, {q("amount"), q("12")}}));
    EXPECT_EQ(nested.mappingOptions.dump(), R"({"debit_is":"out","encoding":"cp1251"})");

    const BankImport flat = BankImport::fromJson(parsed(R"({"mapping": {
        "date": "Sana", "amount": 12, "purpose": "", "debit_is": "out", "x": [1], "y": {"a": 1}, "z": true}})"));
    // Without "columns" nothing marks a member as an option, so debit_is lands among the columns.
    // The boolean is kept as the text "true".
    EXPECT_EQ(
        entries(flat.mapping),
        (std::vector<std::pair<QString, QString>>{
            {q("date"), q("Sana")}, {q("amount"), q("12")}, {q("debit_is"), q("out")}, {q("z"), q("true")}}));
    EXPECT_EQ(flat.mappingOptions, Json::object());

    // "columns" that is not an object: the flat form, where the member itself is skipped.
    const BankImport odd = BankImport::fromJson(parsed(
        R"({"mapping": {"columns": ["date"], "date": "D"}, "suggested_mapping": {"columns": {"date": 3}}})"));
    EXPECT_EQ(entries(odd.mapping), (std::vector<std::pair<QString, QString>>{{q("date"), q("D")}}));
    EXPECT_EQ(odd.mappingOptions, Json::object());
    // The suggested mapping goes through the same nested form, here turning 3 into "3".
    EXPECT_EQ(entries(odd.suggestedMapping), (std::vector<std::pair<QString, QString>>{{q("date"), q("3")}}));
}

TEST(BankImport, StatusCodesCompareExactly)
{
    // Each status is JSON text, quotes included, so the last row can send a number. Different
    // case, a leading space or a number all end as Failed.
    const struct
    {
        const char *status;
        BankImportStatus want;
    } cases[] = {
        {R"("needs_mapping")", BankImportStatus::NeedsMapping},
        {R"("parsed")", BankImportStatus::Parsed},
        {R"("committed")", BankImportStatus::Committed},
        {R"("cancelled")", BankImportStatus::Cancelled},
        {R"("PARSED")", BankImportStatus::Failed},
        {R"(" parsed")", BankImportStatus::Failed},
        {"1", BankImportStatus::Failed},
    };
    for (const auto &c : cases) {
        Json j = Json::object();
        j["status"] = parsed(c.status);
        EXPECT_EQ(BankImport::fromJson(j).status, c.want) << c.status;
    }
}

TEST(BankImport, UnreadableStatementBalanceFailsTheWholeImport)
{
    // The bad amount sits two levels down, yet no import is returned. Callers of fromJson must be
    // ready for the exception.
    EXPECT_THROW(BankImport::fromJson(parsed(R"({"validation": {"closing": "twelve"}})")),
                 BadAmountException);
    // An object in place of an amount throws as well, instead of reading as not sent.
    EXPECT_THROW(ImportValidation::fromJson(parsed(R"({"movements_in": {"v": 1}})")), BadAmountException);
}

TEST(ImportValidation, TriStateFlags)
{
    // Null and missing mean unknown. Any other value settles the flag: 1 and "1" are true, while
    // "yes" and 2 are false rather than unknown.
    const struct
    {
        const char *json;
        std::optional<bool> want;
    } cases[] = {
        {"{}", std::nullopt},
        {R"({"account_match": null, "currency_ok": null})", std::nullopt},
        {R"({"account_match": false, "currency_ok": false})", false},
        {R"({"account_match": true, "currency_ok": true})", true},
        {R"({"account_match": 1, "currency_ok": "1"})", true},
        {R"({"account_match": "yes", "currency_ok": 2})", false},
    };
    for (const auto &c : cases) {
        const ImportValidation v = ImportValidation::fromJson(parsed(c.json));
        EXPECT_EQ(v.accountMatch, c.want) << c.json;
        EXPECT_EQ(v.currencyOk, c.want) << c.json;
    }
    // The status is read from a scan object; bare text there, or an empty status, leaves it unset.
    EXPECT_FALSE(ImportValidation::fromJson(parsed(R"({"scan": "clean"})")).scanStatus);
    EXPECT_FALSE(ImportValidation::fromJson(parsed(R"({"scan": {"status": ""}})")).scanStatus);
}

TEST(ImportValidation, IssuesFromObjectsAndPlainValues)
{
    const ImportValidation v = ImportValidation::fromJson(parsed(R"({"issues": [
        "Row 4 has no date",
        {"code": "DUP_ROWS"},
        {"code": "ACCOUNT_MISMATCH", "level": "blocker", "message": "Another account"},
        {"level": "error", "message": ""},
        7, null]})"));
    // Six elements in, six issues out: unlike sample rows, elements that are not objects are kept,
    // as messages.
    ASSERT_EQ(v.issues.size(), 6u);
    // A missing message falls back to the code, as with DUP_ROWS. The level "error" is not a known
    // one and reads as Info, so it does not block.
    const struct
    {
        const char *code;
        CheckLevel level;
        const char *message;
    } want[] = {
        {"", CheckLevel::Info, "Row 4 has no date"},
        {"DUP_ROWS", CheckLevel::Info, "DUP_ROWS"},
        {"ACCOUNT_MISMATCH", CheckLevel::Blocker, "Another account"},
        {"", CheckLevel::Info, ""},
        {"", CheckLevel::Info, "7"},
        {"", CheckLevel::Info, "null"},
    };
    for (std::size_t k = 0; k < v.issues.size(); ++k) {
        EXPECT_EQ(v.issues[k].code, q(want[k].code)) << k;
        EXPECT_EQ(v.issues[k].level, want[k].level) << k;
        EXPECT_EQ(v.issues[k].message, q(want[k].message)) << k;
    }
    // A lone object is not taken as a list of one.
    EXPECT_TRUE(ImportValidation::fromJson(parsed(R"({"issues": {"code": "X"}})")).issues.empty());
}

TEST(ImportValidation, NeedsConsentForRejectedRowsOrAnUnbalancedStatement)
{
    // One rejected row is enough, even with a balance that is "ok". Otherwise the text must be
    // exactly "mismatch"; "Mismatch" asks for nothing.
    const struct
    {
        qint64 rejected;
        const char *balanceCheck;
        bool want;
    } cases[] = {
        {1, "ok", true},  {0, "mismatch", true},  {0, "unconfirmed", false},
        {0, "ok", false}, {0, "Mismatch", false}, {3, "mismatch", true},
    };
    for (const auto &c : cases) {
        ImportValidation v;
        v.balanceCheck = q(c.balanceCheck);
        ImportRowCounts counts;
        counts.rejected = c.rejected;
        // Valid rows are present in each case, to show that they do not ask for consent by
        // themselves.
        counts.valid = 5;
        EXPECT_EQ(v.needsConsent(counts), c.want) << c.rejected << " " << c.balanceCheck;
    }
}

TEST(BankImportRow, GettersReadTheNormalizedValues)
{
    const BankImportRow r = BankImportRow::fromJson(parsed(R"({
        "row_no": 4, "reason": "no date", "status": "rejected", "line_id": null,
        "raw": {"Sana": "05.03.2024", "Summa": 1500.5, "Izoh": null},
        "normalized": {"date": "05.03.2024", "amount": "1 250 000,50", "direction": "out",
                       "counterparty": "OOO Baraka", "purpose": 17}})"));
    EXPECT_EQ(r.rowNo, 4);
    EXPECT_EQ(r.reason, q("no date"));
    // Dotted dates are day first: 05.03 is 5 March.
    EXPECT_EQ(r.date(), firmMoment(QDate(2024, 3, 5), QTime(0, 0)));
    // Spaces group the digits and the comma is the decimal mark, so "1 250 000,50" is 125000050
    // minor units.
    EXPECT_EQ(r.amount(), Money::fromMinor(125000050));
    EXPECT_EQ(r.direction(), Direction::Outflow);
    EXPECT_EQ(r.counterparty(), u"OOO Baraka");
    EXPECT_EQ(r.purpose(), u"17");
    // The pairs keep the order in which they were sent, not an alphabetical one, and a null value
    // is shown as "null".
    EXPECT_EQ(r.rawText(), QStringLiteral("Sana: 05.03.2024 \u00B7 Summa: 1500.5 \u00B7 Izoh: null"));
}

TEST(BankImportRow, MissingOrOddNormalizedValues)
{
    // Here an unreadable amount gives no value instead of throwing as the validation does. The
    // sign is kept: -12.5 is -1250. For the direction, null means unset, while an unknown text or
    // a number reads as Inflow.
    const struct
    {
        const char *normalized;
        std::optional<Money> amount;
        std::optional<Direction> direction;
    } cases[] = {
        {"{}", std::nullopt, std::nullopt},
        {R"({"amount": "twelve", "direction": null})", std::nullopt, std::nullopt},
        {R"({"amount": 250, "direction": "in"})", Money::som(250), Direction::Inflow},
        {R"({"amount": -12.5, "direction": "OUT"})", Money::fromMinor(-1250), Direction::Inflow},
        {R"({"amount": true, "direction": 1})", std::nullopt, Direction::Inflow},
    };
    for (const auto &c : cases) {
        Json j = Json::object();
        j["normalized"] = parsed(c.normalized);
        const BankImportRow r = BankImportRow::fromJson(j);
        EXPECT_EQ(r.amount(), c.amount) << c.normalized;
        EXPECT_EQ(r.direction(), c.direction) << c.normalized;
        EXPECT_FALSE(r.date().has_value());
    }
    const BankImportRow empty = BankImportRow::fromJson(parsed(R"({"raw": [1], "normalized": "x"})"));
    // A raw part that is not an object is replaced by an empty one, which makes rawText empty.
    EXPECT_EQ(empty.raw, Json::object());
    EXPECT_EQ(empty.rawText(), QString());
    EXPECT_FALSE(empty.reason.has_value());
    EXPECT_TRUE(empty.counterparty().isEmpty());
}

} // namespace bank_import_test
