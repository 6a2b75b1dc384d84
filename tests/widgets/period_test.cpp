/*
 * Covers choosing a period: the date arithmetic of the presets, their labels, the button with its
 * menu, the range dialog, and the month and year steppers. Reference days are passed in rather
 * than read from the clock, so results don't depend on when the tests run. The button and the
 * steppers only report a choice through their callback; what they show changes when the owner sets
 * it. The dialog is different: it keeps its own two days and gives them back once, when confirmed.
 */
#include "lang_guard.h"
#include "l10n/l10n.h"
#include "money/format.h"
#include "widgets/btn.h"
#include "widgets/choice_menu.h"
#include "widgets/icon_btn.h"
#include "widgets/period/period.h"
#include "widgets/period/period_button.h"
#include "widgets/period/range_dialog.h"
#include "widgets/period/steppers.h"
#include "widgets/text_line.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

namespace period_test {

using namespace orv;

namespace {

QDate d(int y, int m, int day)
{
    return {y, m, day};
}

} // namespace

// Reference days chosen at the edges: a Monday, a Sunday, New Year, the end of March, a leap February
// and the days around the change to and from summer time in zones that have one (the presets must count
// calendar days whatever the machine's zone: this suite also runs under Europe/Berlin).
TEST(Period, PresetsCountCalendarDays)
{
    // Presets for a running span end on the reference day, not at the end of the span: a quarter
    // seen from 14 August runs from 1 July to 14 August. Yesterday and the previous month are
    // complete and end before it.
    const struct
    {
        QDate ref;
        PeriodPreset preset;
        QDate from;
        QDate to;
    } cases[] = {
        {d(2025, 3, 17), PeriodPreset::Week, d(2025, 3, 17), d(2025, 3, 17)}, // Monday: one day
        {d(2025, 3, 23), PeriodPreset::Week, d(2025, 3, 17), d(2025, 3, 23)}, // Sunday
        {d(2025, 1, 1), PeriodPreset::Month, d(2025, 1, 1), d(2025, 1, 1)},
        {d(2025, 1, 1), PeriodPreset::Quarter, d(2025, 1, 1), d(2025, 1, 1)},
        {d(2025, 1, 1), PeriodPreset::Year, d(2025, 1, 1), d(2025, 1, 1)},
        {d(2025, 1, 1), PeriodPreset::PrevMonth, d(2024, 12, 1), d(2024, 12, 31)},
        {d(2025, 1, 1), PeriodPreset::Yesterday, d(2024, 12, 31), d(2024, 12, 31)},
        {d(2025, 3, 31), PeriodPreset::PrevMonth, d(2025, 2, 1), d(2025, 2, 28)},
        {d(2024, 3, 31), PeriodPreset::PrevMonth, d(2024, 2, 1), d(2024, 2, 29)},
        {d(2025, 3, 31), PeriodPreset::Quarter, d(2025, 1, 1), d(2025, 3, 31)},
        {d(2025, 8, 14), PeriodPreset::Quarter, d(2025, 7, 1), d(2025, 8, 14)},
        {d(2025, 12, 31), PeriodPreset::Quarter, d(2025, 10, 1), d(2025, 12, 31)},
        {d(2025, 3, 31), PeriodPreset::Yesterday, d(2025, 3, 30), d(2025, 3, 30)}, // after spring forward
        {d(2024, 4, 1), PeriodPreset::Yesterday, d(2024, 3, 31), d(2024, 3, 31)},
        {d(2025, 10, 27), PeriodPreset::Yesterday, d(2025, 10, 26), d(2025, 10, 26)}, // after fall back
        {d(2025, 11, 3), PeriodPreset::Week, d(2025, 11, 3), d(2025, 11, 3)},
        {d(2025, 3, 14), PeriodPreset::Today, d(2025, 3, 14), d(2025, 3, 14)},
        {d(2025, 3, 14), PeriodPreset::Custom, d(2025, 3, 14), d(2025, 3, 14)},
    };
    for (const auto &c : cases) {
        const Period p = Period::of(c.preset, c.ref);
        EXPECT_EQ(p.preset, c.preset);
        // The reference day and preset number are printed because all rows share this line and a
        // failure would not tell them apart.
        EXPECT_EQ(p.from, c.from) << c.ref.toString(Qt::ISODate).toStdString() << " preset " << int(c.preset);
        EXPECT_EQ(p.to, c.to) << c.ref.toString(Qt::ISODate).toStdString() << " preset " << int(c.preset);
    }
    // Kept out of the table because this period has no dates at all: both ends are empty
    // optionals.
    EXPECT_EQ(Period::of(PeriodPreset::All, d(2025, 3, 14)), Period::all());
    EXPECT_FALSE(Period::all().from);
    EXPECT_FALSE(Period::all().to);
}

TEST(Period, LabelsInEachLanguage)
{
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        // Created inside the loop so that each language is in force for one pass only.
        test::LangGuard guard(lang);
        const QDate monday = d(2025, 3, 17);
        const Period week = Period::of(PeriodPreset::Week, monday);
        // A range of a single day is written as one date; the month below, with two different
        // ends, gets both dates joined by a dash.
        EXPECT_EQ(week.rangeLabel(), QStringLiteral("17.03.2025"));
        EXPECT_EQ(week.label(), orv::tr("period.week") + QStringLiteral(" \u00B7 17.03.2025"));
        const Period month = Period::of(PeriodPreset::Month, d(2025, 3, 14));
        EXPECT_EQ(month.rangeLabel(), QStringLiteral("01.03.2025 \u2013 14.03.2025"));
        EXPECT_EQ(Period::all().label(), orv::tr("period.all"));
        EXPECT_EQ(Period::all().rangeLabel(), orv::tr("period.all"));
        const Period custom = Period::custom(d(2025, 2, 1), d(2025, 2, 9));
        // A custom period is labelled by its dates alone, with no preset name in front as the week
        // has.
        EXPECT_EQ(custom.label(), QStringLiteral("01.02.2025 \u2013 09.02.2025"));
        // U+2026 is the ellipsis. The name of a chosen custom period must not carry one.
        EXPECT_FALSE(custom.presetLabel().contains(QChar(0x2026)));
        EXPECT_FALSE(custom.presetLabel().isEmpty());
    }
}

TEST(PeriodButtonTest, MenuListsPresetsWithRangesAndChecksTheCurrent)
{
    test::LangGuard guard(AppLang::En);
    std::vector<Period> changes;
    const QDate ref = d(2025, 3, 14);
    // The month preset is passed as current so that its row, at index 3, should be the checked
    // one.
    PeriodButton button(Period::of(PeriodPreset::Month, ref), ref,
                        {.onChanged = [&](const Period &p) { changes.push_back(p); }, .offerAll = true});
    const auto items = button.menuItems();
    ASSERT_EQ(items.size(), 10u); // 8 presets, divider, custom
    EXPECT_EQ(items[0].label, orv::tr("period.today"));
    EXPECT_EQ(items[0].trailing, QStringLiteral("14.03.2025"));
    EXPECT_TRUE(items[3].checked);
    // Together with the check of row 3 this proves that no other row is marked.
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const ChoiceItem &i) { return i.checked; }), 1);
    EXPECT_EQ(items[7].label, orv::tr("period.all"));
    EXPECT_TRUE(items[7].trailing.isEmpty()); // the all row has no range
    EXPECT_TRUE(items[8].divider);
    EXPECT_EQ(items[9].icon, Glyph::DateRange);
    EXPECT_EQ(button.period().label(), orv::tr("period.month") + QStringLiteral(" \u00B7 01.03.2025 \u2013 14.03.2025"));

    // Choosing a preset reports it; the button shows what the owner gives it back.
    button.show();
    button.openMenu();
    ASSERT_NE(button.menu(), nullptr);
    button.menu()->choose(1);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], Period::of(PeriodPreset::Yesterday, ref));
    // The callback here only records the choice and never sets it on the button, so the button
    // still holds the month.
    EXPECT_EQ(button.period().preset, PeriodPreset::Month);

    // Without the all flag, and with a list of its own.
    PeriodButton plain(Period::all(), ref);
    // One fewer than the eight presets above, because the row for all periods is offered only on
    // request.
    EXPECT_EQ(plain.presets().size(), 7u);
    PeriodButton own(Period::all(), ref, {.presets = std::vector{PeriodPreset::Year, PeriodPreset::Month}});
    EXPECT_EQ(own.presets(), (std::vector{PeriodPreset::Year, PeriodPreset::Month}));
    // A custom period checks nothing.
    PeriodButton custom(Period::custom(d(2025, 3, 1), d(2025, 3, 2)), ref);
    for (const ChoiceItem &i : custom.menuItems())
        EXPECT_FALSE(i.checked);
}

TEST(PeriodButtonTest, MenuKeysMoveAndChoose)
{
    std::vector<Period> changes;
    const QDate ref = d(2025, 3, 14);
    QWidget window;
    auto *button = new PeriodButton(Period::of(PeriodPreset::Today, ref), ref,
                                    {.onChanged = [&](const Period &p) { changes.push_back(p); }}, &window);
    window.show();
    button->openMenu();
    ChoiceMenu *menu = button->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->highlighted(), 0);
    // Without the row for all periods the menu has nine items: presets 0 to 6, the divider at 7
    // and the custom line at 8. Up goes from 0 to 8, the first Down wraps to 0 and the second
    // reaches 1, which is yesterday.
    QTest::keyClick(menu, Qt::Key_Up); // wraps, skipping the divider, to the custom line
    EXPECT_EQ(menu->highlighted(), int(menu->items().size()) - 1);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].preset, PeriodPreset::Yesterday);
    // Pressing the button while the menu is open closes it.
    button->openMenu();
    ASSERT_NE(button->menu(), nullptr);
    // The guarded pointer turns null when the menu is destroyed, so the test can see the deletion
    // without touching a dead object.
    QPointer<ChoiceMenu> open = button->menu();
    button->openMenu();
    // Deletion through deleteLater waits for the event loop, so the pending deletions are carried
    // out here before looking.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
    // Closing the menu this way must not count as a choice: the only entry is still the earlier
    // one.
    EXPECT_EQ(changes.size(), 1u);
}

TEST(RangeDialogTest, KeepsToAfterFromAndInsideTheAllowedDays)
{
    QWidget window;
    window.show();
    const QDate ref = d(2025, 3, 14);
    // A period without dates gives the dialog nothing to start from, so it opens on the first of
    // the reference month up to the reference day.
    RangeDialog dialog(&window, Period::all(), ref);
    EXPECT_EQ(dialog.from(), d(2025, 3, 1));
    EXPECT_EQ(dialog.to(), ref);
    EXPECT_EQ(dialog.fromCalendar()->minimumDate(), d(2020, 1, 1));
    EXPECT_EQ(dialog.fromCalendar()->maximumDate(), ref);
    // The lower limit of the second calendar is the chosen first day, so it has to move each time
    // that day changes.
    EXPECT_EQ(dialog.toCalendar()->minimumDate(), d(2025, 3, 1));

    // Brings the end down to 5 March so that the next pick, 10 March, lands after it and has to
    // push it along.
    dialog.pickTo(d(2025, 3, 5));
    dialog.pickFrom(d(2025, 3, 10)); // after "to": "to" follows
    EXPECT_EQ(dialog.from(), d(2025, 3, 10));
    EXPECT_EQ(dialog.to(), d(2025, 3, 10));
    EXPECT_EQ(dialog.toCalendar()->minimumDate(), d(2025, 3, 10));
    dialog.pickTo(d(2025, 3, 9));   // before "from": refused
    dialog.pickFrom(d(2025, 3, 15)); // after the reference day: refused
    dialog.pickFrom(d(2019, 12, 31)); // before 2020: refused
    // Refused picks leave both days as they were; they are not moved to the nearest allowed day.
    EXPECT_EQ(dialog.from(), d(2025, 3, 10));
    EXPECT_EQ(dialog.to(), d(2025, 3, 10));
    EXPECT_TRUE(dialog.fromCaption()->text().endsWith(QStringLiteral("10.03.2025")));

    // A click on the calendar is a pick as well, and the month of the selection is shown.
    dialog.fromCalendar()->setSelectedDate(d(2024, 11, 20));
    EXPECT_EQ(dialog.from(), d(2024, 11, 20));
    EXPECT_EQ(dialog.fromCalendar()->monthShown(), 11);
}

TEST(RangeDialogTest, ConfirmGivesACustomPeriodAndCancelNothing)
{
    QWidget window;
    window.show();
    const QDate ref = d(2025, 3, 14);
    const Period current = Period::custom(d(2025, 2, 3), d(2025, 2, 10));
    // Both passes make the same edit, so the cancelled one shows that a changed day is thrown
    // away.
    for (bool confirm : {true, false}) {
        // The task starts running at the call and pauses once the dialog is open, which is why the
        // dialog can be found on the next line without waiting.
        QCoro::Task<std::optional<Period>> asked = pickRange(&window, current, ref);
        auto *dialog = qobject_cast<RangeDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->from(), d(2025, 2, 3));
        dialog->pickTo(d(2025, 2, 12));
        QTest::mouseClick(dialog->findChild<Btn *>(confirm ? QStringLiteral("dialog-confirm")
                                                           : QStringLiteral("dialog-cancel")),
                          Qt::LeftButton);
        // Waiting runs an event loop until the task ends, so it must come after the click; before
        // it, nobody would close the dialog.
        const std::optional<Period> picked = QCoro::waitFor(asked);
        if (confirm) {
            // Has to stop the test on an empty result, because the next line dereferences it.
            ASSERT_TRUE(picked);
            EXPECT_EQ(*picked, Period::custom(d(2025, 2, 3), d(2025, 2, 12)));
        } else {
            EXPECT_FALSE(picked);
        }
    }
}

TEST(Steppers, MonthStepsAcrossYearsAndStopsAtTheLatestMonth)
{
    test::LangGuard guard(AppLang::En);
    std::vector<std::pair<int, int>> steps;
    // The last argument is the latest day allowed, so March 2025 is the furthest month that can be
    // reached.
    MonthStepper stepper(2025, 1, [&](int y, int m) { steps.emplace_back(y, m); }, d(2025, 3, 14));
    EXPECT_EQ(stepper.shownText(), Fmt::monthYear(2025, 1));
    EXPECT_TRUE(stepper.nextButton()->isEnabled());
    // Both clicks count from January 2025, because the callback doesn't set the new month: back
    // gives December 2024 and forward gives February 2025, not January again.
    QTest::mouseClick(stepper.previousButton(), Qt::LeftButton);
    QTest::mouseClick(stepper.nextButton(), Qt::LeftButton);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], std::make_pair(2024, 12));
    EXPECT_EQ(steps[1], std::make_pair(2025, 2));

    // In the latest month only the forward button is blocked; going back stays possible.
    stepper.setMonth(2025, 3);
    EXPECT_FALSE(stepper.nextButton()->isEnabled());
    EXPECT_TRUE(stepper.previousButton()->isEnabled());
    stepper.setMonth(2024, 12);
    EXPECT_TRUE(stepper.nextButton()->isEnabled());
    // Months are compared, not days: from December 2024 the next month is the one holding 1
    // January, so it is allowed. From January 2025 the next is February, refused even on 31
    // January.
    EXPECT_TRUE(MonthStepper::canStepForward(2024, 12, d(2025, 1, 1)));
    EXPECT_FALSE(MonthStepper::canStepForward(2025, 1, d(2025, 1, 31)));
    EXPECT_EQ(stepper.previousButton()->toolTip(), orv::tr("c.period.prevMonth"));

    std::vector<int> years;
    // The shown year is also the latest one, so forward starts out disabled.
    YearStepper year(2025, [&](int y) { years.push_back(y); }, 2025);
    EXPECT_FALSE(year.nextButton()->isEnabled());
    EXPECT_EQ(year.shownText(), QStringLiteral("2025"));
    QTest::mouseClick(year.previousButton(), Qt::LeftButton);
    // Plays the owner's part by setting the reported year. Only then is forward enabled, and the
    // click reports 2025.
    year.setYear(2024);
    EXPECT_TRUE(year.nextButton()->isEnabled());
    QTest::mouseClick(year.nextButton(), Qt::LeftButton);
    EXPECT_EQ(years, (std::vector{2024, 2025}));
}

} // namespace period_test
