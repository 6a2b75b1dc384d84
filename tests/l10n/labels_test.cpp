/*
 * Checks the words shown for enumeration values, salary states and entry sources in Uzbek, Russian
 * and English. Labels are looked up in the active language, so the tests set it with LangGuard or
 * L10n::setLang before they compare. One general check walks whole enumerations against the text
 * tables; the others pin exact words, shared texts and the handling of unknown codes.
 */
#include "api/labels.h"
#include "api/models/status_enums.h"

#include <gtest/gtest.h>
#include "support/lang_guard.h"

namespace labels_test {

using namespace orv;
using orv::test::LangGuard;

namespace {


std::string u8(const QString &s)
{
    return s.toStdString();
}

constexpr AppLang kLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

// Every value's key (prefix + wire code) is in all three tables, and its label is that text.
template<class E> void expectEveryValueLabelled()
{
    // Walks enumValues(), so a value added there is checked without a change here, and fails until
    // its texts exist.
    for (E value : enumValues<E>()) {
        // The key is built here independently of label(), from the prefix and the wire code, so a
        // label that took its text from another key with different words would not match.
        std::string key(LabelPrefix<E>::value);
        key += codeView(value);
        for (AppLang lang : kLangs) {
            // label() takes no language and follows the active one, while textIn() is told which
            // table to read. The guard makes the two refer to the same language.
            LangGuard g(lang);
            EXPECT_TRUE(L10n::hasIn(lang, key)) << key << " in " << u8(code(lang));
            EXPECT_EQ(u8(label(value)), u8(L10n::textIn(lang, key))) << key;
        }
    }
}

} // namespace

// Each enumeration has to be named here; one that is not listed is not checked by this test.
TEST(Labels, EveryEnumerationValueHasItsText)
{
    expectEveryValueLabelled<Direction>();
    expectEveryValueLabelled<MoneyStatus>();
    expectEveryValueLabelled<SettleStatus>();
    expectEveryValueLabelled<DueState>();
    expectEveryValueLabelled<PayMethod>();
    expectEveryValueLabelled<CounterpartyType>();
    expectEveryValueLabelled<OperationType>();
}

TEST(Labels, KeysComeFromWireCodes)
{
    LangGuard g(AppLang::En);
    EXPECT_EQ(u8(label(OperationType::CustomerIn)), "Payment from customer");
    EXPECT_EQ(u8(label(OperationType::BankFeeOut)), "Bank service fee");
    EXPECT_EQ(u8(label(Direction::Inflow)), "Money in");
    EXPECT_EQ(u8(label(Direction::Outflow)), "Money out");
    EXPECT_EQ(u8(label(DueState::NotDue)), "Not due yet");
    EXPECT_EQ(u8(label(SettleStatus::Overpaid)), "Overpaid");
    EXPECT_EQ(u8(label(MoneyStatus::Reversal)), "Reversing entry");
    // A value with alias codes takes its first code, never an alias ("transfer", "online").
    EXPECT_EQ(u8(label(PayMethod::Bank)), "Bank transfer");
    // Parsing does accept the alias: "online" becomes a value whose label is "Click", so the word
    // shown differs from the code received.
    EXPECT_EQ(u8(label(parse<PayMethod>(std::string_view("online")))), "Click");
}

TEST(Labels, SharedTextsAndClick)
{
    // Both directions of a transfer read the same, so the label alone does not tell money in from
    // money out.
    const std::pair<AppLang, const char *> transfer[] = {
        {AppLang::Uz, "Oʻtkazma"}, {AppLang::Ru, "Перевод"}, {AppLang::En, "Transfer"}};
    for (const auto &[lang, want] : transfer) {
        LangGuard g(lang);
        EXPECT_EQ(u8(label(OperationType::TransferIn)), want);
        EXPECT_EQ(u8(label(OperationType::TransferOut)), want);
        // Only equality is checked here, not the words, so the shared legacy text may be reworded
        // without breaking this line.
        EXPECT_EQ(label(OperationType::LegacyIn), label(OperationType::LegacyOut));
        EXPECT_EQ(u8(label(PayMethod::Click)), "Click");
    }
}

TEST(Labels, SalaryStatus)
{
    // The columns are the state as received, the Uzbek text and the English text. An unknown state
    // gives "salary." plus the state in both languages, and case counts: "paid" has a text, "Paid"
    // does not.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"draft", "Hisoblangan", "Calculated"},
        {"approved", "Tasdiqlangan", "Approved"},
        {"partially_paid", "Qisman toʻlangan", "Partially paid"},
        {"paid", "Toʻlangan", "Paid"},
        // Unlisted states show their key, as every missing key does.
        {"archived", "salary.archived", "salary.archived"},
        {"", "salary.", "salary."},
        {"Paid", "salary.Paid", "salary.Paid"},
    };
    for (const auto &[status, uz, en] : cases) {
        {
            // The inner block ends the Uzbek guard before the English one begins, so the two never
            // overlap.
            LangGuard g(AppLang::Uz);
            EXPECT_EQ(u8(salaryStatusLabel(QString::fromUtf8(status))), uz);
        }
        LangGuard g(AppLang::En);
        EXPECT_EQ(u8(salaryStatusLabel(QString::fromUtf8(status))), en);
    }
}

TEST(Labels, SourceLabel)
{
    // The columns are the source code, the Russian text and the English text. Unlike salary
    // states, an unknown source shows the bare code without a key prefix, and an empty one shows a
    // dash.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"web", "Веб CRM", "Web CRM"},
        {"telvari", "TELVARI", "TELVARI"},
        {"desktop", "Orvanta", "Orvanta"},
        {"click", "Click (автоматически)", "Click (automatic)"},
        {"bank", "Банковская выписка", "Bank statement"},
        // An entry posted from a statement line: the same source, whatever the server calls it.
        {"bank_import", "Банковская выписка", "Bank statement"},
        {"system", "Система", "System"},
        {"", "—", "—"},
        // Exact, case-sensitive comparisons: anything else is shown as it is.
        {"Web", "Web", "Web"},
        {" web", " web", " web"},
        {"mobile", "mobile", "mobile"},
    };
    for (const auto &[source, ru, en] : cases) {
        {
            LangGuard g(AppLang::Ru);
            EXPECT_EQ(u8(sourceLabel(QString::fromUtf8(source))), ru) << source;
        }
        LangGuard g(AppLang::En);
        EXPECT_EQ(u8(sourceLabel(QString::fromUtf8(source))), en) << source;
    }
}

TEST(Labels, FollowTheLanguageSwitch)
{
    // The same values are labelled again after each switch. A label that kept its first text would
    // still read "Поставщик" once English is set.
    LangGuard g(AppLang::Ru);
    EXPECT_EQ(u8(label(CounterpartyType::Supplier)), "Поставщик");
    EXPECT_EQ(u8(label(SettleStatus::Partial)), "Частично");
    L10n::setLang(AppLang::En);
    EXPECT_EQ(u8(label(CounterpartyType::Supplier)), "Supplier");
    EXPECT_EQ(u8(label(SettleStatus::Partial)), "Partial");
    L10n::setLang(AppLang::Uz);
    EXPECT_EQ(u8(label(CounterpartyType::Supplier)), "Taʼminotchi");
}

} // namespace labels_test
