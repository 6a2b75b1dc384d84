// The strict reading of amount fields: what is an amount, and what is refused rather than bent into
// another amount.
#include "screens/money/amount_input.h"

#include <QTest>

#include <gtest/gtest.h>

namespace amount_input_test {

using namespace orv;
using State = AmountReading::State;

// One text and what it must be read as. `tiyin` is the amount in hundredths, so "1 500,50" is
// 150050, and it is compared only when the state is Ok.
struct ReadCase
{
    const char *text;
    State state;
    qint64 tiyin;
};

TEST(AmountReading, ReadsTheInputRuleAndRefusesEverythingElse)
{
    // The largest accepted row, 9 999 999 999 999,99, is 999999999999999 tiyin; one tiyin more
    // makes 10 000 000 000 000, which is refused as TooLarge.
    const ReadCase cases[] = {
        {"1 500,50", State::Ok, 150050},
        {"1500.5", State::Ok, 150050},
        {"1\u00A0234\u202F567", State::Ok, 123456700},
        {",5", State::Ok, 50},
        {"7,", State::Ok, 700},
        {"0010", State::Ok, 1000},
        {"0", State::Ok, 0},
        {"9 999 999 999 999,99", State::Ok, 999999999999999},
        {"", State::Empty, 0},
        {" \t ", State::Empty, 0},
        {"12a", State::Format, 0},
        {"12,345,678", State::Format, 0},
        {"1.500,50", State::Format, 0},
        {"1,500.50", State::Format, 0},
        {"-5", State::Format, 0},
        {"+5", State::Format, 0},
        {"5 сум", State::Format, 0},
        {"\u0663", State::Format, 0},
        {",", State::Format, 0},
        {"1, 5", State::Format, 0},
        {"1 500,505", State::Decimals, 0},
        {"10 000 000 000 000", State::TooLarge, 0},
        {"99999999999999999999999999", State::TooLarge, 0},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.text);
        const AmountReading r = AmountReading::of(QString::fromUtf8(c.text));
        EXPECT_EQ(r.state, c.state);
        if (c.state == State::Ok) {
            ASSERT_TRUE(r.amount().has_value());
            EXPECT_EQ(*r.amount(), Money::fromMinor(c.tiyin));
        } else {
            EXPECT_FALSE(r.amount().has_value());
        }
        // An empty field has no amount but no error text either, so it has to be told from a
        // mistake by its state.
        EXPECT_EQ(r.errorText().isEmpty(), c.state == State::Ok || c.state == State::Empty);
    }
}

TEST(AmountInputField, RegroupsAmountsAndLeavesOtherTextAsTyped)
{
    AmountInput field;
    field.show();
    QTest::keyClicks(&field, QStringLiteral("1234567,8"));
    // The groups are counted from the comma leftwards and parted by no-break spaces, while the
    // decimals stay as typed.
    EXPECT_EQ(field.text(), QStringLiteral("1\u00A0234\u00A0567,8"));
    EXPECT_FALSE(field.hasError());

    field.clear();
    // Put in as one piece, as pasted text would be, so the field judges the whole text and not
    // each key.
    field.insert(QStringLiteral("12,345,678"));
    Q_EMIT field.textEdited(field.text());
    EXPECT_EQ(field.text(), QStringLiteral("12,345,678"));
    EXPECT_TRUE(field.hasError());

    field.clear();
    // "10,99" is still an amount; the last 9 makes a third decimal, and the field keeps it instead
    // of cutting it off.
    QTest::keyClicks(&field, QStringLiteral("10,999"));
    EXPECT_EQ(field.text(), QStringLiteral("10,999"));
    EXPECT_EQ(field.reading().state, State::Decimals);
}

} // namespace amount_input_test
