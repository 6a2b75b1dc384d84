#include "money/format.h"
#include "money/money_input.h"

#include <gtest/gtest.h>

namespace money_input_test {

using namespace orv;

namespace {

// ⍽ stands for the no-break space that groups digits.
QString shown(const char *utf8)
{
    QString s = QString::fromUtf8(utf8);
    s.replace(u'⍽', QChar(Fmt::kNbsp));
    return s;
}

std::string u8(const QString &s)
{
    return s.toStdString();
}

// A field value written with "|" for the caret: "12|⍽345".
EditingValue at(const char *withCaret)
{
    QString s = shown(withCaret);
    const int caret = int(s.indexOf(u'|'));
    s.remove(caret, 1);
    return EditingValue{s, caret, caret};
}

std::string withCaret(const EditingValue &v)
{
    EXPECT_EQ(v.selectionStart, v.selectionEnd) << "the result is a collapsed selection";
    QString s = v.text;
    s.insert(v.selectionEnd, u'|');
    return u8(s);
}

std::string parsed(const char *text)
{
    const auto m = MoneyInputFormatter::parse(shown(text));
    return m ? m->toStdString() : "null";
}

} // namespace

TEST(MoneyInput, NormalizeTable)
{
    const std::pair<const char *, const char *> cases[] = {
        {"2345678", "2⍽345⍽678"},
        {"1234,5", "1⍽234,5"},
        {"1234.567", "1⍽234,56"},
        {"12,3,4", "12,34"},
        {",", "0,"},
        {"0007", "7"},
        {"000", "0"},
        {"-150", "150"},
        {"1 500 soʻm", "1⍽500"},
        {"abc", ""},
        {"", ""},
        {"1⍽2⍽3⍽4", "1⍽234"},
        {"12.", "12,"},
        {"0,05", "0,05"},
        {"00,5", "0,5"},
        {",99", "0,99"},
        {"1.2.3", "1,23"},
        {"−1 234", "1⍽234"},
        {"+7", "7"},
        {"٣4", "4"}, // only ASCII digits count
        {"123456789012345678901234", "123⍽456⍽789⍽012⍽345⍽678⍽901⍽234"},
    };
    for (const auto &[typed, want] : cases)
        EXPECT_EQ(u8(MoneyInputFormatter::normalize(shown(typed))), u8(shown(want))) << typed;
}

TEST(MoneyInput, CaretStaysInFrontOfTheSameDigit)
{
    const std::pair<const char *, const char *> cases[] = {
        // Typing at the end keeps the caret at the end.
        {"1⍽2345|", "12⍽345|"},
        // Deleting the 2 of 12⍽345 (caret was between 2 and 3).
        {"1|⍽345", "1⍽|345"},
        {"1|345", "1⍽|345"},
        // A digit typed in front of the groups regroups them; the caret stays in front of the 2.
        {"91|⍽234", "91⍽|234"},
        {"91|234", "91⍽|234"},
        {"9|1⍽234", "9|1⍽234"},
        // Deleting a digit makes a separator vanish to the left of the caret.
        {"1⍽2|4", "12|4"},
        {"|1⍽234", "|1⍽234"},
        // Leading zeros go; the caret stays in front of what followed it.
        {"0|7", "|7"},
        {"00|0", "|0"},
        // A third decimal is dropped.
        {"1,234|", "1,23|"},
        // A second comma is dropped; the caret stays in front of the digits that followed it.
        {"1,2,|3", "1,2|3"},
        // Pasting text with a currency word.
        {"1 500 soʻm|", "1⍽500|"},
        // A minus typed at the start is dropped and the caret goes back to the start.
        {"-|150", "|150"},
        {"abc|", "|"},
    };
    for (const auto &[edited, want] : cases)
        EXPECT_EQ(withCaret(MoneyInputFormatter::formatEditUpdate({}, at(edited))), u8(shown(want)))
            << edited;
}

TEST(MoneyInput, CaretOutsideTheTextIsClamped)
{
    // No selection (end -1) puts the caret at the start; an end past the text puts it at the end.
    EXPECT_EQ(withCaret(MoneyInputFormatter::formatEditUpdate({}, EditingValue{shown("12345"), -1, -1})),
              u8(shown("|12⍽345")));
    EXPECT_EQ(withCaret(MoneyInputFormatter::formatEditUpdate({}, EditingValue{shown("12345"), 0, 99})),
              u8(shown("12⍽345|")));
    // The old value plays no part.
    EXPECT_EQ(MoneyInputFormatter::formatEditUpdate(at("9|"), at("12|")),
              MoneyInputFormatter::formatEditUpdate({}, at("12|")));
}

TEST(MoneyInput, ParseAndInitialText)
{
    EXPECT_EQ(parsed(""), "null");
    EXPECT_EQ(parsed(" \t⍽"), "null");
    EXPECT_EQ(parsed("1⍽234,5"), "1234.50");
    EXPECT_EQ(parsed("12,345,678"), "null");
    EXPECT_EQ(parsed("0,"), "0.00");
    EXPECT_EQ(parsed("1⍽500⍽soʻm"), "1500.00");

    const std::pair<qint64, const char *> initial[] = {
        {150000, "1⍽500"}, {150050, "1⍽500,50"}, {-5000, "50"}, {0, "0"}, {7, "0,07"}};
    for (const auto &[minor, want] : initial) {
        const Money m = Money::fromMinor(BigInt(minor));
        const QString text = MoneyInputFormatter::textOf(m);
        EXPECT_EQ(u8(text), u8(shown(want))) << minor;
        // Round trip: the field's own text reads back as the absolute amount, and is stable.
        EXPECT_EQ(MoneyInputFormatter::parse(text), m.abs()) << minor;
        EXPECT_EQ(u8(MoneyInputFormatter::normalize(text)), u8(text)) << minor;
    }
}

} // namespace money_input_test
