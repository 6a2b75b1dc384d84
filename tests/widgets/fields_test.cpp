/*
 * Drives the form field widgets through key presses, clicks and setters, then reads back what they
 * show and what they report. Callbacks append to local lists declared before the widget that holds
 * them, so the lists are still alive whenever a widget calls back. Showing and reporting are
 * checked apart: a setter changes the picture, while a user action reaches the callback. Tests
 * that compare translated text set the language first. The two account builders near the end feed
 * the picker test with cashboxes and banks in different states.
 */
#include "lang_guard.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/field_decoration.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/money_line_edit.h"
#include "widgets/plain_label.h"
#include "theme/palette.h"
#include "widgets/text_line.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QTextCharFormat>

#include <gtest/gtest.h>

namespace fields_test {

using namespace orv;

TEST(FieldBoxTest, ErrorWinsOverHintAndRequiredAddsTheMark)
{
    // Error and hint are both given, so the box has to choose one: the error line is shown and the
    // hint is kept back.
    FieldBox box(QStringLiteral("Amount"), new QLineEdit, true, QStringLiteral("Enter an amount"),
                 QStringLiteral("In soʻm"));
    // isVisible() is false for a child of a window that is not shown, so the two visibility checks
    // need this call.
    box.show();
    EXPECT_TRUE(box.showsError());
    EXPECT_EQ(box.shownLine(), u"Enter an amount");
    EXPECT_TRUE(box.findChild<PlainLabel *>(QStringLiteral("field-error"))->isVisible());
    EXPECT_FALSE(box.findChild<PlainLabel *>(QStringLiteral("field-hint"))->isVisible());
    EXPECT_NE(box.findChild<TextLine *>(QStringLiteral("field-required")), nullptr);

    // Clearing the error has to bring the same hint back, so the box must keep the hint text while
    // an error covers it.
    box.setError(std::nullopt);
    EXPECT_EQ(box.shownLine(), u"In soʻm");
    EXPECT_TRUE(box.findChild<PlainLabel *>(QStringLiteral("field-hint"))->isVisible());
    // Error text is shown as it stands.
    box.setError(QStringLiteral("<b>bad</b>"));
    // A QLabel left on automatic format would read these tags as markup and draw bold text;
    // PlainText keeps them as characters.
    EXPECT_EQ(box.findChild<PlainLabel *>(QStringLiteral("field-error"))->textFormat(), Qt::PlainText);

    // Neither required nor given an error or hint: the mark is not built at all, which is why the
    // lookup gives null and not a hidden label.
    FieldBox optional(QStringLiteral("Comment"), new QLineEdit);
    EXPECT_EQ(optional.findChild<TextLine *>(QStringLiteral("field-required")), nullptr);
    EXPECT_EQ(optional.shownLine(), QString());
}

TEST(MoneyFieldTest, KeepsTheAmountRuleAndShowsTheCurrency)
{
    QStringList changes;
    QStringList submitted;
    MoneyField field({.onSubmitted = [&](const QString &t) { submitted << t; },
                      .onChanged = [&](const QString &t) { changes << t; },
                      .large = true});
    field.show();
    MoneyLineEdit *edit = field.edit();
    EXPECT_EQ(edit->objectName(), u"money-field");
    EXPECT_EQ(edit->placeholderText(), u"0");
    // The alignment is a set of flags, so one bit is tested; a vertical flag may be set beside it.
    EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
    auto *suffix = edit->findChild<TextLine *>(QStringLiteral("field-suffix"));
    ASSERT_NE(suffix, nullptr);
    EXPECT_EQ(suffix->text(), Fmt::currency());
    // The suffix is a child lying inside the edit, so a right text margin has to keep the digits
    // from running under the currency.
    EXPECT_GT(edit->textMargins().right(), 0);

    // Seven digits, a comma and three more: grouped, two decimals kept.
    QTest::keyClicks(edit, QStringLiteral("1234567,891"));
    // The keys 1234567,891 become 1 234 567,89: the third decimal is not kept, and the groups are
    // joined by no-break spaces, so a comparison with ordinary spaces would fail.
    EXPECT_EQ(edit->text(), QStringLiteral("1\u00A0234\u00A0567,89"));
    ASSERT_TRUE(field.amount());
    // Minor units are hundredths: 1 234 567,89 is 123456789 of them.
    EXPECT_EQ(*field.amount(), Money::fromMinor(123456789));
    // Letters and the minus sign are refused as they are typed, and the amount already there stays
    // untouched.
    QTest::keyClicks(edit, QStringLiteral("abc-"));
    EXPECT_EQ(edit->text(), QStringLiteral("1\u00A0234\u00A0567,89"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Return hands over the text as it is shown, grouping included, not a parsed amount.
    EXPECT_EQ(submitted, QStringList{edit->text()});
    // At least one report is enough; the test does not fix how many come while a number is typed
    // and regrouped.
    EXPECT_FALSE(changes.isEmpty());

    EXPECT_FALSE(field.hasError());
    // The flag is set on the outer field and read again on the inner edit, so it has to be passed
    // down to it.
    field.setError(true);
    EXPECT_TRUE(field.hasError());
    EXPECT_TRUE(fieldError(edit));
}

TEST(DateFieldTest, ShowsTheDateOrItsPlaceholderAndOpensThePicker)
{
    std::vector<QDate> picked;
    DateField field({.onChanged = [&](const QDate &d) { picked.push_back(d); }, .last = QDate(2025, 3, 14)});
    field.show();
    // With neither a value nor a placeholder the field falls back to a dash.
    EXPECT_EQ(field.shownText(), QStringLiteral("\u2014"));
    EXPECT_EQ(field.height(), kFieldHeight);
    DatePopup *popup = field.openPicker();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->calendar()->selectedDate(), QDate(2025, 3, 14)); // starts on the latest day
    // No first day was given, so this is the field's own default lower limit.
    EXPECT_EQ(popup->calendar()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(popup->calendar()->maximumDate(), QDate(2025, 3, 14));
    popup->pick(QDate(2025, 3, 20)); // after the latest day: refused
    EXPECT_TRUE(picked.empty());
    popup->pick(QDate(2025, 3, 2));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], QDate(2025, 3, 2));
    // The picked day is handed back through setValue, the way an owner would do it, before the
    // shown text is checked.
    field.setValue(picked[0]);
    EXPECT_EQ(field.shownText(), QStringLiteral("02.03.2025"));

    DateField placeholder({.last = QDate(2025, 3, 14), .placeholder = QStringLiteral("Choose a day")});
    EXPECT_EQ(placeholder.shownText(), u"Choose a day");

    // Locked: the padlock, and clicks do nothing.
    DateField locked({.value = QDate(2025, 1, 5), .last = QDate(2025, 3, 14), .enabled = false});
    locked.show();
    QTest::mouseClick(&locked, Qt::LeftButton);
    // picker() gives null while no calendar is open, so this shows that the click opened nothing.
    EXPECT_EQ(locked.picker(), nullptr);
    // Opening by code is refused too while the field is locked, so callers have to expect null
    // here.
    EXPECT_EQ(locked.openPicker(), nullptr);
    EXPECT_EQ(locked.shownText(), QStringLiteral("05.01.2025"));
}

TEST(DateFieldTest, ATypedDateIsTakenOrRefusedAloudNeverDropped)
{
    test::LangGuard lang(AppLang::En);
    std::vector<QDate> picked;
    std::vector<QString> refused;
    DateField field({.onChanged = [&](const QDate &d) { picked.push_back(d); },
                     .last = QDate(2025, 3, 14),
                     .first = QDate(2025, 1, 1),
                     .onInvalid = [&](const QString &m) { refused.push_back(m); }});
    field.show();
    field.setFocus();
    // Every row has one outcome: a day in taken and no refusal, or no day and the translation key
    // of the refusal. The loop reads refusal only when taken is empty, so a row without a day must
    // name a key.
    const struct
    {
        const char *typed;
        std::optional<QDate> taken;
        const char *refusal;
    } cases[] = {
        {"02032025", QDate(2025, 3, 2), nullptr},
        {"2.3.2025", QDate(2025, 3, 2), nullptr},
        {"20122026", std::nullopt, "date.typed.range"},  // a readable day after the latest
        {"31.12.2024", std::nullopt, "date.typed.range"}, // before the earliest
        {"31022025", std::nullopt, "date.typed.unreadable"},
        {"1203", std::nullopt, "date.typed.unreadable"},
    };
    // One field serves all the rows, so Return has to empty the typed text, or the next row would
    // be added to the last one.
    for (const auto &c : cases) {
        picked.clear();
        refused.clear();
        QTest::keyClicks(&field, QString::fromLatin1(c.typed));
        // Until Return the raw keys are shown: 02032025 stays without dots.
        EXPECT_EQ(field.shownText(), QString::fromLatin1(c.typed)) << c.typed;
        QTest::keyClick(&field, Qt::Key_Return);
        EXPECT_TRUE(field.typedText().isEmpty()) << c.typed;
        if (c.taken) {
            ASSERT_EQ(picked.size(), 1u) << c.typed;
            EXPECT_EQ(picked[0], *c.taken);
            EXPECT_TRUE(refused.empty()) << c.typed;
        } else {
            EXPECT_TRUE(picked.empty()) << c.typed;
            ASSERT_EQ(refused.size(), 1u) << c.typed;
            EXPECT_FALSE(refused[0].isEmpty());
            // The unreadable text is fixed and is compared whole. The range text is searched for
            // the latest day, which it has to name even when the typed day, 31.12.2024, lies
            // before the first one.
            if (QByteArrayView(c.refusal) == "date.typed.unreadable")
                EXPECT_EQ(refused[0], orv::tr("date.typed.unreadable"));
            else
                EXPECT_TRUE(refused[0].contains(QStringLiteral("14.03.2025"))) << refused[0].toStdString();
        }
    }
    // Reading and range checking are separate steps: 20122026 reads as 20 December 2026, though
    // the field above refused it.
    EXPECT_EQ(DateField::readTyped(QStringLiteral("20122026")), QDate(2026, 12, 20));

    // Days the picker cannot give look it; its own typed-date box (the system's short format) is off.
    DatePopup *popup = field.openPicker();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->calendar()->isDateEditEnabled());
    // These two days sit just outside the limits, one day after the last and one day before the
    // first, so an off-by-one at either end shows up.
    EXPECT_EQ(popup->calendar()->dateTextFormat(QDate(2025, 3, 15)).foreground().color(), Pal::faint());
    EXPECT_EQ(popup->calendar()->dateTextFormat(QDate(2024, 12, 31)).foreground().color(), Pal::faint());
    popup->close();
}

TEST(SelectFieldTest, AValueOutsideTheOptionsShowsTheHint)
{
    std::vector<int> chosen;
    // The value 7 matches neither option, so the index is -1 and the placeholder stands in for a
    // choice.
    SelectField<int> field(7, {{1, QStringLiteral("Cash")}, {2, QStringLiteral("Card")}},
                           [&](const int &v) { chosen.push_back(v); }, QStringLiteral("Choose"));
    EXPECT_EQ(field.shownIndex(), -1);
    EXPECT_EQ(field.placeholderText(), u"Choose");
    // The value is looked up among the options: 2 is the second entry, so the shown index is 1.
    field.setValue(2);
    EXPECT_EQ(field.shownIndex(), 1);
    EXPECT_EQ(field.currentText(), u"Card");
    EXPECT_TRUE(chosen.empty()); // showing a value reports nothing
    // Plays the part of a user's choice: index 0 has to come back as that option's value, 1, not
    // as the index.
    Q_EMIT field.activated(0);
    EXPECT_EQ(chosen, std::vector<int>{1});

    // The last two arguments are the error flag and the enabled flag; a field that is off keeps
    // its error.
    SelectField<QString> off(std::nullopt, {{QStringLiteral("a"), QStringLiteral("A")}}, {}, {}, true, false);
    EXPECT_FALSE(off.isEnabled());
    EXPECT_TRUE(off.hasError());
}

namespace {

// An open shift is told by openShift holding a value, even a default one; a closed cashbox leaves
// it empty.
Account cashbox(qint64 id, const QString &name, bool open, Money balance = Money::som(1'250'000))
{
    Account a;
    a.ref = {AccountType::Cashbox, id, name};
    a.kind = QStringLiteral("cash");
    a.balance = balance;
    if (open)
        a.openShift = OpenShift{};
    return a;
}

// The balance is below zero to bring out the minus sign. Hiding sets a flag and leaves the amount
// in the account, so it is the card that has to hold it back.
Account bank(qint64 id, const QString &name, bool hidden, const QString &currency = QStringLiteral("UZS"))
{
    Account a;
    a.ref = {AccountType::Bank, id, name};
    a.balance = Money::som(-48'000);
    a.balanceHidden = hidden;
    a.currency = currency;
    return a;
}

} // namespace

TEST(AccountPickerTest, CardsShowBalancesAndSelection)
{
    test::LangGuard lang(AppLang::En);
    std::vector<qint64> picks;
    // The selected reference has an empty name, yet the first card is selected below: accounts are
    // matched by type and id, not by name.
    AccountPicker picker({cashbox(3, QStringLiteral("Main cashbox"), false), cashbox(4, QStringLiteral("Shop"), true),
                          bank(9, QStringLiteral("Asaka"), false), bank(10, QStringLiteral("Hidden"), true),
                          bank(11, QStringLiteral("Dollar account"), false, QStringLiteral("USD"))},
                         AccountRef{AccountType::Cashbox, 3, {}}, [&](const Account &a) { picks.push_back(a.ref.id); });
    picker.resize(700, 200);
    picker.show();
    ASSERT_EQ(picker.cards().size(), 5u);
    EXPECT_EQ(picker.cards()[0]->objectName(), u"account-cashbox:3");
    EXPECT_EQ(picker.cards()[2]->objectName(), u"account-bank:9");
    // A selected cashbox with a closed shift still looks selected and says so.
    EXPECT_TRUE(picker.cards()[0]->isSelected());
    // For a closed shift the line gives that state in place of the 1 250 000 the account still
    // holds.
    EXPECT_EQ(AccountCard::balanceLine(picker.cards()[0]->account()), orv::tr("cash.shiftClosed"));
    EXPECT_EQ(AccountCard::balanceLine(picker.cards()[1]->account()), Fmt::amount(Money::som(1'250'000)) + u' ' + Fmt::currency());
    EXPECT_EQ(AccountCard::balanceLine(picker.cards()[2]->account()),
              Fmt::amount(Money::som(-48'000)) + u' ' + Fmt::currency());
    // The sign is U+2212, the true minus, so a search for an ordinary hyphen would miss it.
    EXPECT_TRUE(AccountCard::balanceLine(picker.cards()[2]->account()).startsWith(QChar(0x2212)));
    EXPECT_EQ(AccountCard::balanceLine(picker.cards()[3]->account()), QStringLiteral("\u2014"));
    // The account's own currency ends the line here, not the general one from Fmt::currency().
    EXPECT_TRUE(AccountCard::balanceLine(picker.cards()[4]->account()).endsWith(QStringLiteral(" USD")));

    // Every card can be picked, also the closed cashbox; the owner moves the selection.
    QTest::mouseClick(picker.cards()[0], Qt::LeftButton);
    QTest::mouseClick(picker.cards()[2], Qt::LeftButton);
    // The first click lands on the card already selected and is still reported, so the list holds
    // 3 and then 9.
    EXPECT_EQ(picks, (std::vector<qint64>{3, 9}));
    picker.setSelected(AccountRef{AccountType::Bank, 9, {}});
    EXPECT_FALSE(picker.cards()[0]->isSelected());
    EXPECT_TRUE(picker.card(AccountRef{AccountType::Bank, 9, {}})->isSelected());
    // Same id, other type: not the same account.
    EXPECT_EQ(picker.card(AccountRef{AccountType::Cashbox, 9, {}}), nullptr);

    picker.setSelected(std::nullopt);
    picker.setError(true);
    for (AccountCard *c : picker.cards()) {
        EXPECT_EQ(c->borderColor(), Pal::danger());
        EXPECT_DOUBLE_EQ(c->borderWidth(), 1.0);
    }
    // Five cards need more height in 420 pixels than in 1100, so a layout must ask for the height
    // that goes with its width.
    EXPECT_GT(picker.heightForWidth(420), picker.heightForWidth(1100));
}

} // namespace fields_test
