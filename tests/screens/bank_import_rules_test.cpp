// The pure rules of the statement import: size texts, stage labels, the mapping's readiness and the
// options sent with it, column choices, the earlier import a refusal names, the progress bar's share,
// and the commit's permission.
#include "api/models/bank_import.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "screens/bank/import/import_rules.h"

#include <gtest/gtest.h>

namespace bank_import_rules_test {

using namespace orv;
using namespace orv::test;

// A statement's size is the program's one file size text: a small file in bytes, never rounded up.
TEST(ImportSizeText, IsTheProgramsFileSize)
{
    // Units are powers of 1024: 1043 bytes is about 1.02 KB and shows as 1 KB, and 20971520 is 20
    // * 1024 * 1024, shown with a decimal comma.
    EXPECT_EQ(importSizeText(318), QStringLiteral("318 B"));
    EXPECT_EQ(importSizeText(1043), QStringLiteral("1 KB"));
    EXPECT_EQ(importSizeText(20971520), QStringLiteral("20,0 MB"));
    // The guard changes the language from here to the end of the test, so just the last check
    // expects Cyrillic units: 1572864 / 1048576 = 1.5.
    LangGuard russian(AppLang::Ru);
    EXPECT_EQ(importSizeText(1572864), QStringLiteral("1,5 МБ"));
}

// A code with no text of its own comes back unchanged and an empty one becomes a dash, so the
// label is not left blank.
TEST(ImportStageLabel, KnownCodesTheirTextOthersAsTheyStand)
{
    LangGuard lang(AppLang::En);
    EXPECT_EQ(importStageLabel(QStringLiteral("matching")), tr("imp.stage.match"));
    EXPECT_EQ(importStageLabel(QStringLiteral("parsing")), tr("imp.stage.parse"));
    EXPECT_EQ(importStageLabel(QStringLiteral("committed")), tr("imp.stage.done"));
    EXPECT_EQ(importStageLabel(QString()), QStringLiteral("—"));
    EXPECT_EQ(importStageLabel(QStringLiteral("rebalance")), QStringLiteral("rebalance"));
}

TEST(ImportStatus, UnknownCodeReadsAsFailedInDanger)
{
    // The status goes through fromJson instead of being set by hand, so decoding is covered too:
    // an unknown code must not throw, and it leads to step 4, not back to a step where the import
    // can be edited.
    const BankImport imp = BankImport::fromJson(Json::parse(R"({"id":1,"status":"exploded"})"));
    const auto [label, tone] = importStatus(imp.status);
    EXPECT_EQ(label, tr("imp.st.failed"));
    EXPECT_EQ(tone, Tone::Danger);
    EXPECT_EQ(importStep(&imp, false), 4);
}

// With no import the step is 1 even when the edit flag is set; for a parsed import the flag moves
// the step from 3 back to 2.
TEST(ImportStep, FollowsStatusAndTheEditFlag)
{
    BankImport imp;
    EXPECT_EQ(importStep(nullptr, true), 1);
    imp.status = BankImportStatus::NeedsMapping;
    EXPECT_EQ(importStep(&imp, false), 2);
    imp.status = BankImportStatus::Parsed;
    EXPECT_EQ(importStep(&imp, false), 3);
    EXPECT_EQ(importStep(&imp, true), 2);
    imp.status = BankImportStatus::Committing;
    EXPECT_EQ(importStep(&imp, false), 4);
}

TEST(BankMappingReady, NeedsDateAndOneAmountColumn)
{
    struct Case
    {
        OrderedMap<QString> mapping;
        bool ready;
    };
    // A key with an empty column counts as unmapped, so the last two rows are not ready. The fifth
    // has three amount columns and still fails for want of a date.
    const Case cases[] = {
        {{{"date", "A"}, {"debit", "B"}}, true},
        {{{"date", "A"}, {"credit", "B"}}, true},
        {{{"date", "A"}, {"amount", "B"}}, true},
        {{{"date", "A"}}, false},
        {{{"amount", "B"}, {"debit", "C"}, {"credit", "D"}}, false},
        {{{"date", ""}, {"amount", "B"}}, false},
        {{{"date", "A"}, {"amount", ""}}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bankMappingReady(c.mapping), c.ready);
}

// The default debit_is of out is added when the stored options lack it. A stored in wins, encoding
// passes through untouched, and a mapping by amount alone neither adds debit_is nor removes a
// stored one.
TEST(ImportMappingOptions, DebitIsAddedOnlyWithDebitOrCredit)
{
    const Json none = Json::object();
    const Json stored = Json::parse(R"({"debit_is":"in","encoding":"cp1251"})");
    EXPECT_EQ(importMappingOptions({{"date", "A"}, {"debit", "B"}}, none),
              Json::parse(R"({"debit_is":"out"})"));
    EXPECT_EQ(importMappingOptions({{"date", "A"}, {"credit", "B"}}, stored), stored);
    EXPECT_EQ(importMappingOptions({{"date", "A"}, {"amount", "B"}}, none), Json::object());
    EXPECT_EQ(importMappingOptions({{"date", "A"}, {"amount", "B"}}, stored), stored);
    // Not an object: taken as no options.
    EXPECT_EQ(importMappingOptions({{"date", "A"}, {"debit", "B"}}, Json::array()),
              Json::parse(R"({"debit_is":"out"})"));
}

TEST(ImportMappedColumns, LeavesOutUnmappedFieldsKeepsOrderAndUnshownFields)
{
    const OrderedMap<QString> mapped =
        importMappedColumns({{"purpose", "P"}, {"date", "D"}, {"amount", ""}, {"bank_code", "X"}});
    // Copied into a vector of pairs so that the comparison covers order as well as content.
    std::vector<std::pair<QString, QString>> got(mapped.begin(), mapped.end());
    const std::vector<std::pair<QString, QString>> want{{"purpose", "P"}, {"date", "D"}, {"bank_code", "X"}};
    EXPECT_EQ(got, want);
}

TEST(ImportColumnChoices, HeadersElseNumbersOverTheWidestSampleRow)
{
    LangGuard lang(AppLang::En);
    BankImport withHeaders;
    withHeaders.headers = {QStringLiteral("Sana"), QStringLiteral("Summa")};
    const auto h = importColumnChoices(withHeaders);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[1], std::make_pair(QStringLiteral("Summa"), QStringLiteral("Summa")));

    BankImport headerless;
    // Sample rows may differ in length. The widest has seven cells, so the choices run from 1 to
    // 7, keyed by the number as text; the empty third row adds nothing.
    headerless.sample = {{1, {"a", "b", "c"}}, {2, {"1", "2", "3", "4", "5", "6", "7"}}, {3, {}}};
    const auto n = importColumnChoices(headerless);
    ASSERT_EQ(n.size(), 7u);
    EXPECT_EQ(n.front().first, QStringLiteral("1"));
    EXPECT_EQ(n.back().first, QStringLiteral("7"));
    EXPECT_EQ(n.back().second, tr("imp.map.col", {{QStringLiteral("n"), 7}}));

    EXPECT_TRUE(importColumnChoices(BankImport{}).empty());
}

TEST(ImportShownFields, KeepsKnownKeysInTheImportsOrderElseAll)
{
    BankImport imp;
    // An import that lists no fields gets the full set. Once it lists some, swift is dropped as
    // unknown and purpose stays ahead of date.
    EXPECT_EQ(importShownFields(imp), importFieldKeys());
    imp.fields = {QStringLiteral("purpose"), QStringLiteral("swift"), QStringLiteral("date")};
    EXPECT_EQ(importShownFields(imp), (QStringList{QStringLiteral("purpose"), QStringLiteral("date")}));
}

TEST(EarlierImportId, NumbersTextsAndAnythingElse)
{
    // A fraction is cut, not rounded (42.9 gives 42), and a text is trimmed before it is parsed.
    // 1e300 does not fit in qint64 and must give nothing, since converting such a double to an
    // integer is undefined in C++.
    const std::pair<const char *, std::optional<qint64>> cases[] = {
        {R"({"import_id":42})", 42},
        {R"({"import_id":42.9})", 42},
        {R"({"import_id":" 17 "})", 17},
        {R"({"import_id":"x17"})", std::nullopt},
        {R"({"import_id":true})", std::nullopt},
        {R"({"import_id":1e300})", std::nullopt},
        {R"({"other":1})", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const auto &[json, want] : cases)
        EXPECT_EQ(earlierImportId(Json::parse(json)), want) << json;
}

TEST(ImportProgressShare, QuarterFullOrIndeterminate)
{
    // 30 / 120 is 0.25, while 200 / 120 would be about 1.67 and is capped at 1. A zero or unset
    // total gives no value, so nothing is divided by zero.
    ImportProgress p;
    p.done = 30;
    p.total = 120;
    EXPECT_DOUBLE_EQ(*importProgressShare(p), 0.25);
    p.done = 200;
    EXPECT_DOUBLE_EQ(*importProgressShare(p), 1.0);
    p.total = 0;
    EXPECT_FALSE(importProgressShare(p));
    p.total.reset();
    EXPECT_FALSE(importProgressShare(p));
}

TEST(ImportShortDigest, CutsAfterTwelve)
{
    // The ellipsis marks a real cut: 64 characters become 12 and the mark, while exactly 12 stay
    // whole.
    const QString full = QString(64, QLatin1Char('a'));
    EXPECT_EQ(importShortDigest(full), QString(12, QLatin1Char('a')) + QStringLiteral("…"));
    EXPECT_EQ(importShortDigest(QStringLiteral("abcdef123456")), QStringLiteral("abcdef123456"));
}

TEST(ImportCommitAllowed, AccountValidRowsAndConsent)
{
    struct Case
    {
        std::optional<bool> accountMatch;
        qint64 valid, rejected;
        const char *balance;
        bool consent;
        bool allowed;
    };
    // Consent cannot open two gates: an account match of false, and no valid rows. Past them it is
    // needed when rows were rejected or the balance reads mismatch. An unset match does not block
    // as false does, so the two must be told apart.
    const Case cases[] = {
        {false, 5, 0, "ok", true, false},        // another account: never
        {std::nullopt, 3, 0, "ok", false, true}, // unset account, nothing to consent to
        {true, 5, 2, "ok", false, false},        // rejected rows need consent
        {true, 5, 2, "ok", true, true},
        {true, 5, 0, "mismatch", false, false}, // a balance mismatch alone needs consent
        {true, 5, 0, "mismatch", true, true},
        {true, 0, 0, "ok", true, false}, // nothing valid
    };
    for (const Case &c : cases) {
        BankImport imp;
        imp.validation.accountMatch = c.accountMatch;
        imp.validation.balanceCheck = QString::fromLatin1(c.balance);
        imp.rows.valid = c.valid;
        imp.rows.rejected = c.rejected;
        EXPECT_EQ(importCommitAllowed(imp, c.consent), c.allowed)
            << c.valid << "/" << c.rejected << " " << c.balance << " " << c.consent;
    }
}

} // namespace bank_import_rules_test
