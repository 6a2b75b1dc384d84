#include "money/format.h"
#include "widgets/money_line_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace money_line_edit_test {

using namespace orv;

namespace {

QString shown(const char *utf8)
{
    QString s = QString::fromUtf8(utf8);
    s.replace(u'⍽', QChar(Fmt::kNbsp));
    return s;
}

// The field's text with "|" at the caret.
std::string state(const QLineEdit &e)
{
    QString s = e.text();
    s.insert(e.cursorPosition(), u'|');
    return s.toStdString();
}

class MoneyLineEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.show();
        edit.setFocus();
    }

    MoneyLineEdit edit;
};

} // namespace

TEST_F(MoneyLineEditTest, TypingRegroupsAndKeepsTheCaretAtTheEnd)
{
    QTest::keyClicks(&edit, QStringLiteral("1234"));
    EXPECT_EQ(state(edit), shown("1⍽234|").toStdString());
    QTest::keyClicks(&edit, QStringLiteral("5"));
    EXPECT_EQ(state(edit), shown("12⍽345|").toStdString());
    QTest::keyClicks(&edit, QStringLiteral(".678"));
    EXPECT_EQ(state(edit), shown("12⍽345,67|").toStdString());
    EXPECT_EQ(edit.amount(), Money::fromMinor(1234567));
}

TEST_F(MoneyLineEditTest, EditingInTheMiddleKeepsTheCaretBeforeTheSameDigit)
{
    edit.setAmount(Money::som(12345));
    ASSERT_EQ(state(edit), shown("12⍽345|").toStdString());

    // Backspace after the 2: the separator vanishes, the caret stays in front of the 3.
    edit.setCursorPosition(2);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(state(edit), shown("1⍽|345").toStdString());

    // Typing 9 there: the groups shift and the caret follows the new digit.
    QTest::keyClicks(&edit, QStringLiteral("9"));
    EXPECT_EQ(state(edit), shown("19⍽|345").toStdString());

    // Delete in front of the 3.
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(state(edit), shown("1⍽9|45").toStdString());

    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClicks(&edit, QStringLiteral("5"));
    EXPECT_EQ(state(edit), shown("5|1⍽945").toStdString());
    EXPECT_EQ(edit.amount(), Money::som(51945));
}

TEST_F(MoneyLineEditTest, AMinusSignCannotBeTyped)
{
    QTest::keyClicks(&edit, QStringLiteral("-150"));
    EXPECT_EQ(state(edit), "150|");
    QTest::keyClick(&edit, Qt::Key_Home);
    // QTest only types ASCII; the minus sign comes as a key event carrying its text.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(Fmt::kMinus)));
    QApplication::sendEvent(&edit, &press);
    EXPECT_EQ(state(edit), "|150");
    // The same event does type the sign into a plain field.
    QLineEdit plain;
    QKeyEvent again(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(Fmt::kMinus)));
    QApplication::sendEvent(&plain, &again);
    EXPECT_EQ(plain.text(), QString(QChar(Fmt::kMinus)));
    EXPECT_EQ(edit.amount(), Money::som(150));
}

TEST_F(MoneyLineEditTest, PasteOfAnAmountWithItsCurrencyWord)
{
    QApplication::clipboard()->setText(QStringLiteral("1 500 soʻm"));
    if (QApplication::clipboard()->text() != QStringLiteral("1 500 soʻm"))
        GTEST_SKIP() << "no clipboard on this platform";
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(state(edit), shown("1⍽500|").toStdString());
    EXPECT_EQ(edit.amount(), Money::som(1500));
}

TEST_F(MoneyLineEditTest, AmountAndSetAmount)
{
    EXPECT_EQ(edit.amount(), std::nullopt);
    edit.setAmount(Money::fromMinor(-150050));
    EXPECT_EQ(edit.text(), shown("1⍽500,50"));
    EXPECT_EQ(edit.amount(), Money::fromMinor(150050));
    // Clearing everything gives no amount rather than zero.
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QString());
    EXPECT_EQ(edit.amount(), std::nullopt);
    // A lone comma shows as "0," and reads as zero.
    QTest::keyClicks(&edit, QStringLiteral(","));
    EXPECT_EQ(state(edit), "0,|");
    EXPECT_EQ(edit.amount(), Money::zero());
}

} // namespace money_line_edit_test
