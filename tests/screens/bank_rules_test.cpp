// The bank section's pure rules as tables: the flag matrix and its tabs, the shell filter, the account
// total, the reconciliation's age pills and signed sums, and the per-firm summary's texts and periods.
#include "api/models/accounts.h"
#include "api/models/bank_recon.h"
#include "api/models/capabilities.h"
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "screens/bank/bank_rules.h"
#include "money/format.h"

#include <gtest/gtest.h>

namespace bank_rules_test {

using namespace orv;
using namespace orv::test;

// Feeds small tables to the bank section's pure functions and compares whole results, without
// building a screen. Inputs are shaped like the server's data: capsWithBank turns a list of flags
// into Capabilities, while accounts and the reconciliation are read from JSON by the models, so
// that parsing is exercised too. In the flag tests bankFlags reads the capabilities and its result
// then decides the row of tabs. Where a text depends on the language, the test sets it or passes
// it in, so the order of the tests does not matter.
Capabilities capsWithBank(std::initializer_list<std::pair<const char *, bool>> flags, bool present = true)
{
    Capabilities caps;
    // Leaves the bank entry out altogether, which is a different input from an enabled bank
    // feature with an empty set of flags.
    if (!present)
        return caps;
    Feature bank;
    bank.enabled = true;
    for (const auto &[key, on] : flags)
        bank.flags.insert(QString::fromLatin1(key), on);
    caps.features.insert(QStringLiteral("bank"), bank);
    return caps;
}

// Keeps the values and drops the labels, so the tab checks do not depend on the language; the
// order of the row is kept and compared.
QStringList tabValues(const BankFlags &flags)
{
    QStringList out;
    for (const auto &[value, label] : bankTabItems(flags))
        out << value;
    return out;
}

TEST(BankFlagsMatrix, MatchAndReconcileFollowImportTransitStaysOff)
{
    struct Case
    {
        const char *name;
        Capabilities caps;
        // Filled by position: import, match, reconcile, transit.
        BankFlags want;
        QStringList tabs;
    };
    const QStringList all{"movements", "imports", "match", "recon", "firms"};
    // A missing match or reconcile key follows import, while one sent as false stays off. Match
    // sent without import keeps its flag, yet the row of tabs is empty, because import opens the
    // row.
    const Case cases[] = {
        {"no bank feature", capsWithBank({}, false), {false, false, false, false}, {}},
        {"no flags at all", capsWithBank({}), {false, false, false, false}, {}},
        {"import alone opens every tab", capsWithBank({{"import", true}}), {true, true, true, false}, all},
        {"match sent as false hides its tab",
         capsWithBank({{"import", true}, {"match", false}}),
         {true, false, true, false},
         {"movements", "imports", "recon", "firms"}},
        {"reconcile sent as false hides its tab",
         capsWithBank({{"import", true}, {"reconcile", false}}),
         {true, true, false, false},
         {"movements", "imports", "match", "firms"}},
        {"match without import shows no tabs", capsWithBank({{"match", true}}), {false, true, false, false}, {}},
        {"transit only when named", capsWithBank({{"import", true}, {"transit", true}}), {true, true, true, true},
         all},
    };
    for (const Case &c : cases) {
        // Adds the case's name to any failure below, since the compared values alone do not tell
        // which row failed.
        SCOPED_TRACE(c.name);
        const BankFlags f = bankFlags(c.caps);
        EXPECT_EQ(f, c.want);
        EXPECT_EQ(tabValues(f), c.tabs);
    }
}

TEST(BankFlagsMatrix, ShownTabFallsBackToMovementsWithoutImport)
{
    const BankFlags on{true, false, false, false};
    // A tab the row does not offer (match is off) is still shown when chosen: the shell asked for it.
    EXPECT_EQ(shownBankTab(on, QStringLiteral("match")), QStringLiteral("match"));
    EXPECT_EQ(shownBankTab(on, QStringLiteral("bogus")), QStringLiteral("movements"));
    // The tab asked for here is a known one, so it is the missing import that leads to movements,
    // not the name.
    EXPECT_EQ(shownBankTab(BankFlags{}, QStringLiteral("recon")), QStringLiteral("movements"));
}

TEST(BankShellFilter, TakesTabAndAccountOnlyWithImport)
{
    struct Case
    {
        const char *name;
        OrderedMap<QString> filter;
        bool import;
        BankShellState want;
    };
    // The starting state differs from most of the filters, so it shows what was kept and what was
    // replaced.
    const BankShellState now{QStringLiteral("imports"), QStringLiteral("bank:1")};
    // With import on, the account is replaced every time, and a filter without one clears it
    // instead of keeping bank:1. The tab changes only to an accepted value: firms with bank:9
    // keeps imports but moves to bank:9.
    const Case cases[] = {
        {"match with account", {{"tab", "match"}, {"account", "bank:7"}}, true, {"match", QStringLiteral("bank:7")}},
        {"recon without account clears it", {{"tab", "recon"}}, true, {"recon", std::nullopt}},
        {"firms leaves the tab but sets the account", {{"tab", "firms"}, {"account", "bank:9"}}, true,
         {"imports", QStringLiteral("bank:9")}},
        {"an unknown tab leaves the tab", {{"tab", "nope"}, {"account", "bank:1"}}, true,
         {"imports", QStringLiteral("bank:1")}},
        {"without import nothing changes", {{"tab", "match"}, {"account", "bank:7"}}, false, now},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(applyBankFilter(now, c.filter, c.import), c.want);
    }
}

// Goes through JSON and fromBank instead of filling the fields directly, with the balance passed
// as text.
Account bankAccount(qint64 id, const char *balance, const char *currency, const char *kind = "bank")
{
    Json j = Json::object();
    j["id"] = id;
    j["name"] = "Hisob " + std::to_string(id);
    j["balance"] = balance;
    j["currency"] = currency;
    j["kind"] = kind;
    return Account::fromBank(j);
}

TEST(BankAccounts, ForeignCurrencyCountsNowhereTransitCountsInTheTotalOnly)
{
    // The total is 100.50 + 20.00 + 5.00 = 125.50 over three accounts, with the dollar account
    // left out. The section's own list drops the transit account as well, which leaves ids 1 and 4
    // in their original order.
    const std::vector<Account> all{bankAccount(1, "100.50", "UZS"), bankAccount(2, "999999.00", "USD"),
                                   bankAccount(3, "20.00", "UZS", "transit"), bankAccount(4, "5.00", "")};
    const BankTotal total = bankTotal(all);
    EXPECT_EQ(total.sum, Money::parse(QStringLiteral("125.50")));
    EXPECT_EQ(total.count, 3);
    const std::vector<Account> section = sectionBankAccounts(all);
    ASSERT_EQ(section.size(), 2u);
    EXPECT_EQ(section[0].ref.id, 1);
    EXPECT_EQ(section[1].ref.id, 4);
}

TEST(ReconRules, AgePillsAtTheirBoundaryDays)
{
    // Days on both sides of each step are listed: neutral up to 2, a warning from 3 to 7, danger
    // from 8.
    const std::pair<qint64, Tone> unmatched[] = {{0, Tone::Neutral}, {2, Tone::Neutral}, {3, Tone::Warning},
                                                 {7, Tone::Warning}, {8, Tone::Danger},  {400, Tone::Danger}};
    for (const auto &[days, tone] : unmatched)
        EXPECT_EQ(reconUnmatchedAgeTone(days), tone) << days;
    // Outstanding payments go straight from neutral to danger: day 7 is still neutral here, where
    // an unmatched line already has a warning.
    const std::pair<qint64, Tone> outstanding[] = {{3, Tone::Neutral}, {7, Tone::Neutral}, {8, Tone::Danger}};
    for (const auto &[days, tone] : outstanding)
        EXPECT_EQ(reconOutstandingAgeTone(days), tone) << days;
}

TEST(ReconRules, SignedSumUsesTheUnmatchedPartAndTheDirection)
{
    // Money in adds and money out subtracts, so the unmatched lines give 100 - 30 = 70. Payment A
    // counts only its unmatched 20 of 50, and B, which has no such field, counts in full: -20 + 5
    // = -15.
    const BankReconciliation r = BankReconciliation::fromJson(Json::parse(R"({
        "unmatched": [{"line_id": 1, "amount": "100.00", "direction": "in"},
                      {"line_id": 2, "amount": "30.00", "direction": "out"}],
        "outstanding": [{"number": "A", "amount": "50.00", "unmatched": "20.00", "direction": "out"},
                        {"number": "B", "amount": "5.00", "direction": "in"}]})"));
    EXPECT_EQ(reconUnmatchedSum(r.unmatched), Money::som(70));
    EXPECT_EQ(reconOutstandingSum(r.outstanding), Money::som(-15));
}

TEST(FirmSummaryText, AmountsAreWholeSomGroupedWithTheCurrencyOfTheLanguage)
{
    // Groups are joined by a no-break space, so a figure cannot wrap in the middle; an ordinary
    // space in the expected text would not compare equal.
    const QString nb(QChar(0x00A0));
    struct Case
    {
        const char *name;
        Json value;
        QString want;
    };
    // Fractions are cut toward zero, so -999.99 gives -999 and not -1000, and -0.40 must lose its
    // sign too. The last value has 24 digits, more than a 64-bit integer holds, and still has to
    // keep each digit. Absent and unreadable values show as 0.
    const Case cases[] = {
        {"negative fractional text", "-999.99", "-999"},
        {"negative real", -999.99, "-999"},
        {"large text grouped", "12345678.50", "12" + nb + "345" + nb + "678"},
        {"integer", 1500000, "1" + nb + "500" + nb + "000"},
        {"zero", "0.00", "0"},
        {"absent", Json(), "0"},
        {"not a number", "abc", "0"},
        {"a negative below one soʻm is no negative zero", "-0.40", "0"},
        {"beyond 64 bits", "123456789012345678901234", "123" + nb + "456" + nb + "789" + nb + "012" + nb + "345" +
                                                           nb + "678" + nb + "901" + nb + "234"},
    };
    // The digits must be the same in all three languages; only the currency word changes, so it is
    // read while the guard is in place.
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        for (const Case &c : cases)
            EXPECT_EQ(firmAmountText(c.value), c.want + u' ' + Fmt::currency()) << c.name;
    }
}

TEST(FirmSummaryText, OwnTableFallsBackToUzbekThenTheKey)
{
    // The language is an argument here, so no guard is needed.
    EXPECT_EQ(firmsText(QStringLiteral("go"), AppLang::Ru), QStringLiteral("К сопоставлению"));
    EXPECT_EQ(firmsText(QStringLiteral("go"), AppLang::En), QStringLiteral("Go to matching"));
    EXPECT_EQ(firmsText(QStringLiteral("none"), AppLang::Uz), QStringLiteral("Bu davrda koʻchirma qatori yoʻq"));
    EXPECT_EQ(firmsText(QStringLiteral("nosuch"), AppLang::En), QStringLiteral("nosuch"));
    EXPECT_EQ(firmsTabLabel(AppLang::Ru), QStringLiteral("По фирмам"));
}

TEST(FirmSummaryText, PresetPeriods)
{
    // A fixed day keeps the test independent of the clock. Being neither the first of a month nor
    // in January, it gives the three presets different starts: 15 March, 1 March and 1 January.
    const QDate today(2026, 3, 15);
    struct Case
    {
        const char *code;
        QDate from;
        QDate to;
    };
    const Case cases[] = {{"today", today, today},
                          {"month", QDate(2026, 3, 1), today},
                          {"year", QDate(2026, 1, 1), today}};
    for (const Case &c : cases) {
        const auto range = firmsPreset(QString::fromLatin1(c.code), today);
        // Must stop the test on failure, because the next lines read through the optional.
        ASSERT_TRUE(range) << c.code;
        EXPECT_EQ(range->first, c.from) << c.code;
        EXPECT_EQ(range->second, c.to) << c.code;
    }
    // An unknown code gives no range at all, so a caller has to check the result before using it.
    EXPECT_FALSE(firmsPreset(QStringLiteral("week"), today));
}

} // namespace bank_rules_test
