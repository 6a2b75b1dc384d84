/*
 * Pins down how amounts are read from text and from JSON, printed, added, compared and turned into
 * ratios. Text goes through Money::tryParse, which returns nothing for unreadable input, or
 * Money::parse, which throws; JSON goes through moneyFromJson, which throws BadAmountException, or
 * through moneyMap, which drops entries it does not take as amounts. Results are mostly compared
 * as decimal strings with two places, so a lost hundredth or a wrong sign shows up directly.
 * Amounts are counted in hundredths and must stay exact beyond 64 bits.
 */
#include "api/json_rules.h"
#include "l10n/l10n.h"
#include "money/money.h"

#include <gtest/gtest.h>

#include <unordered_set>
#include "support/lang_guard.h"

namespace money_test {

using namespace orv;
using orv::test::LangGuard;

namespace {


// Flattens the optional result to a string, so a single table can hold amounts and refusals alike;
// "none" cannot collide with a printed amount.
std::string parsed(const QString &text)
{
    auto m = Money::tryParse(text);
    return m ? m->toStdString() : std::string("none");
}

} // namespace

// Text is cut to two decimals, not rounded: "1.999" gives 1.99 and "0,001" gives 0.00. A lone
// comma is the decimal sign, so "1,234" is 1.23, but next to a dot it is skipped: "1,234.56" is
// 1234.56 and "1.234,5" is 1.23. A single currency word may follow the number, and it cannot stand
// alone or be repeated.
TEST(Money, TryParseTable)
{
    const std::vector<std::pair<QString, std::string>> cases = {
        {QString(), "none"},
        {QStringLiteral("   "), "none"},
        {QStringLiteral("+5"), "5.00"},
        {QStringLiteral("5."), "5.00"},
        {QStringLiteral(".5"), "none"},
        {QStringLiteral("-0"), "0.00"},
        {QStringLiteral("1,5"), "1.50"},
        {QStringLiteral("1,234"), "1.23"},
        {QStringLiteral("1.234,5"), "1.23"},
        {QStringLiteral("1,234.56"), "1234.56"},
        {QStringLiteral("12,345,678"), "none"},
        {QStringLiteral("\u22121 250"), "-1250.00"},
        {QStringLiteral("1 000,50 soʻm"), "1000.50"},
        {QStringLiteral("1\u00A0000,50\u00A0soʻm"), "1000.50"},
        {QStringLiteral("1\u202F000"), "1000.00"},
        {QStringLiteral("100 uzs"), "100.00"},
        {QStringLiteral("100UZS"), "100.00"},
        {QStringLiteral("100 сум"), "100.00"},
        {QStringLiteral("100 СУМ"), "100.00"},
        {QStringLiteral("100 SOʻM"), "100.00"},
        {QStringLiteral("100 som"), "100.00"},
        {QStringLiteral("100 so'm"), "100.00"},
        {QStringLiteral("100 so‘m"), "100.00"},
        {QStringLiteral("100 so`m"), "100.00"},
        {QStringLiteral("100 soʻm soʻm"), "none"},
        {QStringLiteral("soʻm"), "none"},
        {QStringLiteral("0,001"), "0.00"},
        {QStringLiteral("1.999"), "1.99"},
        {QStringLiteral("-0,5"), "-0.50"},
        {QStringLiteral("1e3"), "none"},
        {QStringLiteral("١٢٣"), "none"}, // Arabic-Indic digits are no amount
        {QStringLiteral("--5"), "none"},
        {QStringLiteral("5-"), "none"},
        {QStringLiteral("123456789012345678901234567890"), "123456789012345678901234567890.00"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(parsed(text), expected) << text.toStdString();
    // The sign is asked of the value itself, because the table's "0.00" would not reveal a zero
    // that still counts as negative.
    EXPECT_FALSE(Money::tryParse(u"-0")->isNegative());
}

// JSON numbers are rounded to hundredths, unlike text, which is cut: 0.125 becomes 0.13, while the
// string "1.999" would read as 1.99.
TEST(Money, FromJsonTable)
{
    EXPECT_EQ(moneyFromJson(Json()).toStdString(), "0.00");
    EXPECT_EQ(moneyFromJson(Json(150)).toStdString(), "150.00");
    EXPECT_EQ(moneyFromJson(Json(-150)).toStdString(), "-150.00");
    EXPECT_EQ(moneyFromJson(Json(150.5)).toStdString(), "150.50");
    EXPECT_EQ(moneyFromJson(Json("150.5")).toStdString(), "150.50");
    EXPECT_EQ(moneyFromJson(Json("1 000,50 soʻm")).toStdString(), "1000.50");
    EXPECT_EQ(moneyFromJson(Json(0.30000000000000004)).toStdString(), "0.30");
    // Exact binary ties round away from zero, not to even.
    EXPECT_EQ(moneyFromJson(Json(0.125)).toStdString(), "0.13");
    EXPECT_EQ(moneyFromJson(Json(-0.125)).toStdString(), "-0.13");
    EXPECT_EQ(moneyFromJson(Json(2.675)).toStdString(), "2.67"); // binary value is below the tie
    EXPECT_EQ(moneyFromJson(Json(1e20)).toStdString(), "100000000000000000000.00");
    // The largest unsigned 64-bit value; passing it through a signed 64-bit integer would turn it
    // negative.
    EXPECT_EQ(moneyFromJson(Json(18446744073709551615ULL)).toStdString(), "18446744073709551615.00");

    // Wrong types, unreadable text, infinities and NaN are refused, and so are finite numbers of
    // too great a size: 1e20 above still reads, 1e21 of either sign does not.
    for (const Json &bad : {Json(true), Json("abc"), Json::array({1}), Json::object({{"a", 1}}), Json(1e21),
                            Json(-1e21), Json(std::numeric_limits<double>::infinity()),
                            Json(std::numeric_limits<double>::quiet_NaN())}) {
        EXPECT_THROW(moneyFromJson(bad), BadAmountException) << bad.dump();
    }
}

TEST(Money, BadAmountMessages)
{
    LangGuard en(AppLang::En);
    try {
        // Sixty characters are quoted back as the first 40 and an ellipsis, so a long server value
        // cannot flood the message. The check for 41 in a row proves the cut.
        moneyFromJson(Json(std::string(60, 'x')));
        FAIL();
    } catch (const BadAmountException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid amount"));
        EXPECT_TRUE(e.userMessage().contains(QString(40, u'x') + QChar(0x2026)));
        EXPECT_FALSE(e.userMessage().contains(QString(41, u'x')));
    }
    try {
        moneyFromJson(Json(true));
        FAIL();
    } catch (const BadAmountException &e) {
        EXPECT_EQ(e.userMessage(), QStringLiteral("Invalid amount — the value from the server could not be read "
                                                  "(“true”). The data is not shown."));
    }
    EXPECT_EQ(BadAmountException(Json()).userMessage().contains(u"“null”"), true);
    try {
        Money::parse(u"x");
        FAIL();
    } catch (const MoneyFormatError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid amount: x"));
    }
    // The language changes while the English guard is still in scope; the exception built after
    // this line must answer in Russian.
    LangGuard ru(AppLang::Ru);
    EXPECT_EQ(BadAmountException(Json(1)).message(), QStringLiteral("Неверная сумма"));
}

// Covers zero padding (5 prints as 0.05), the sign of amounts below one, and values past the
// 64-bit range.
TEST(Money, DecimalStringAndArithmetic)
{
    EXPECT_EQ(Money::fromMinor(5).toDecimalString(), u"0.05");
    EXPECT_EQ(Money::fromMinor(-150).toDecimalString(), u"-1.50");
    EXPECT_EQ(Money::zero().toDecimalString(), u"0.00");
    EXPECT_EQ(Money::fromMinor(987654321).toDecimalString(), u"9876543.21");
    EXPECT_EQ(Money::fromMinor(-5).toDecimalString(), u"-0.05");
    const BigInt big = BigInt("1000000000000000000000"); // 10^19 soʻm in tiyin
    EXPECT_EQ(Money::fromMinor(big).toDecimalString(), u"10000000000000000000.00");
    EXPECT_EQ(Money::fromMinor(-big - 7).toStdString(), "-10000000000000000000.07");
    // The smallest 64-bit integer has no positive counterpart in 64 bits, so printing it by
    // negating in that type would overflow.
    EXPECT_EQ(Money::fromMinor(std::numeric_limits<qint64>::min()).toStdString(), "-92233720368547758.08");
    // Whole units are multiplied by 100 for storage, which for this value exceeds 64 bits.
    EXPECT_EQ(Money::som(std::numeric_limits<qint64>::max()).toStdString(), "9223372036854775807.00");

    EXPECT_EQ(Money::som(3) + Money::fromMinor(-50), Money::fromMinor(250));
    EXPECT_EQ(-Money::som(1), Money::fromMinor(-100));
    EXPECT_EQ(Money::fromMinor(-7).abs(), Money::fromMinor(7));
    EXPECT_TRUE(Money::som(1) > Money::zero());
    EXPECT_EQ(Money::som(1).compareTo(Money::som(2)), -1);
    EXPECT_FALSE(Money::zero().isNegative());
    EXPECT_EQ(Money::sum(std::vector<Money>{}), Money::zero());
    EXPECT_EQ(Money::sum(std::vector<Money>{Money::som(1), Money::fromMinor(5)}), Money::fromMinor(105));
    // One whole unit and 100 hundredths are the same amount, so three entries leave two; this
    // needs the hash to agree with equality.
    std::unordered_set<Money> set{Money::som(1), Money::fromMinor(100), Money::som(2)};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(moneyToJson(Money::som(1)), Json("1.00"));
}

// The ratio is held between 0 and 1: 3 to 2 would be 1.5 and gives 1, -1 to 2 gives 0. A zero
// divisor gives 0 instead of infinity or NaN.
TEST(Money, RatioOf)
{
    EXPECT_EQ(Money::som(5).ratioOf(Money::zero()), 0.0);
    EXPECT_EQ(Money::zero().ratioOf(Money::zero()), 0.0);
    EXPECT_EQ(Money::som(3).ratioOf(Money::som(2)), 1.0);
    EXPECT_EQ(Money::som(-1).ratioOf(Money::som(2)), 0.0);
    EXPECT_EQ(Money::som(1).ratioOf(Money::som(4)), 0.25);
}

// Strings are held to a stricter form here than in tryParse: "1 000", "+1" and "-3." are dropped,
// though a leading plus, a trailing dot and grouping spaces are accepted there. The null, the
// boolean and "abc" are dropped too, without an exception.
TEST(Money, MoneyMapKeepsNumbersAndPlainDecimals)
{
    const Json j = Json::parse(R"({"a":5,"b":"12.345","c":"1 000","d":null,"e":"abc","f":2.5,"g":"+1","h":"-3.",
                                  "i":"-3.5","j":true})");
    const auto m = moneyMap(j);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto &[k, v] : m)
        got.emplace_back(k.toStdString(), v.toStdString());
    const std::vector<std::pair<std::string, std::string>> want = {
        {"a", "5.00"}, {"b", "12.34"}, {"f", "2.50"}, {"i", "-3.50"}};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(moneyMap(Json::array()).isEmpty());
    // A number too large to be an amount throws instead of being dropped, so it cannot vanish from
    // the map unnoticed.
    EXPECT_THROW(moneyMap(Json::parse(R"({"x":1e22})")), BadAmountException);
}

TEST(Money, BadAmountOfAnObjectWithBrokenUtf8StillExplainsItself)
{
    // An object's text form is its JSON text; broken UTF-8 inside must not make the message throw.
    const Json bad = Json::object({{"x", std::string("\xC3\x28")}});
    // Byte C3 announces a two-byte character, but 28 cannot continue it. The JSON library's
    // default dump throws on such text, which would replace the BadAmountException expected here.
    try {
        moneyFromJson(bad);
        FAIL();
    } catch (const BadAmountException &e) {
        EXPECT_FALSE(e.userMessage().isEmpty());
        EXPECT_NE(std::string(e.what()), "");
    }
}

} // namespace money_test
