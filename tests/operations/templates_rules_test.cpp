/*
 * Checks the rules of expense templates that need no screen: how a form is filled, validated,
 * split into monthly shares and turned into a draft, and how months and statuses are labelled. A
 * TemplateForm starts from fresh() or of(), its text fields are edited as a user would type them,
 * and validate(), schedule() and draft() then read those texts. Dates are passed in or come from a
 * fake clock, so the results do not depend on the day of the run.
 */
#include "api/api_error.h"
#include "api/models/expense_templates.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "fake_clock.h"
#include "money/format.h"
#include "screens/operations/templates_rules.h"

#include <gtest/gtest.h>

namespace templates_rules_test {

using namespace orv;

// Takes plain text with a dot for decimals, unlike the form fields, which also accept typed forms
// such as 1 000,00.
Money som(const char *text)
{
    return Money::parse(QString::fromLatin1(text));
}

TEST(TemplateForm, PrepaidPreviewSpreadsTheTotalWithTheTiyinOnTheFirstMonths)
{
    TemplateForm f = TemplateForm::fresh(QDate(2025, 1, 10));
    f.categoryId = 4;
    f.prepaid = true;
    // 1 000,00 is 100000 tiyin; over 3 months that is 33333 each with 1 left over, which goes to
    // the first month. The shares are 333.34, 333.33 and 333.33, and they add up to the total
    // again.
    f.prepaidTotalText = QStringLiteral("1 000,00");
    f.monthsText = QStringLiteral("3");
    const auto periods = f.schedule();
    ASSERT_EQ(periods.size(), 3u);
    const std::pair<const char *, const char *> expected[] = {
        {"2025-01", "333.34"}, {"2025-02", "333.33"}, {"2025-03", "333.33"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(periods[i].first, QString::fromLatin1(expected[i].first));
        EXPECT_EQ(periods[i].second, som(expected[i].second));
    }
    EXPECT_FALSE(f.validate());
    // The monthly amount sent is the first share, whatever the amount field held.
    f.amountText = QStringLiteral("5");
    const ExpenseTemplateDraft d = f.draft();
    EXPECT_EQ(d.amount, som("333.34"));
    EXPECT_EQ(d.prepaidTotal, som("1000"));
    EXPECT_EQ(d.prepaidMonths, 3);
    // The amount goes into the JSON as text, not as a number.
    EXPECT_EQ(d.toJson()["amount"], "333.34");
}

TEST(TemplateForm, ChecksStopAtTheFirstFailingRule)
{
    // A case changes one thing in a form that is otherwise valid, and names the message expected.
    // An empty message means the form must be accepted.
    struct Case
    {
        const char *what;
        std::function<void(TemplateForm &)> change;
        std::optional<QString> message;
    };
    const QString prepaidRequired = orv::tr("f2g.tpl.prepaidRequired");
    // The month count runs up to 120: 0 and 121 fall just outside the range, and 120 passes even
    // with spaces around it. A sign is refused, so +3 fails although it could be read as a number.
    // An end month equal to the start is allowed and gives a template of a single month.
    const Case cases[] = {
        {"no category", [](TemplateForm &f) { f.categoryId.reset(); },
         ApiError::known(QStringLiteral("CATEGORY_REQUIRED"))},
        {"zero amount", [](TemplateForm &f) { f.amountText = QStringLiteral("0"); }, orv::tr("form.amount.positive")},
        {"unreadable amount", [](TemplateForm &f) { f.amountText = QStringLiteral("abc"); },
         orv::tr("form.amount.positive")},
        {"negative amount", [](TemplateForm &f) { f.amountText = QStringLiteral("-5"); },
         orv::tr("form.amount.positive")},
        {"months 0", [](TemplateForm &f) { f.prepaid = true; f.monthsText = QStringLiteral("0"); }, prepaidRequired},
        {"months 121", [](TemplateForm &f) { f.prepaid = true; f.monthsText = QStringLiteral("121"); },
         prepaidRequired},
        {"months +3", [](TemplateForm &f) { f.prepaid = true; f.monthsText = QStringLiteral("+3"); }, prepaidRequired},
        {"months 120", [](TemplateForm &f) { f.prepaid = true; f.monthsText = QStringLiteral(" 120 "); },
         std::nullopt},
        {"prepaid zero total", [](TemplateForm &f) { f.prepaid = true; f.prepaidTotalText = QStringLiteral("0"); },
         prepaidRequired},
        {"end before start", [](TemplateForm &f) { f.endMonth = QStringLiteral("2025-02"); },
         orv::tr("f2g.tpl.endBeforeStart")},
        {"end equal to start", [](TemplateForm &f) { f.endMonth = QStringLiteral("2025-03"); }, std::nullopt},
    };
    for (const Case &c : cases) {
        // Each case gets a new form, so no change leaks into the next. The prepaid total is filled
        // in beforehand, so cases that only switch prepaid on and set the months fail for the
        // months alone.
        TemplateForm f = TemplateForm::fresh(QDate(2025, 3, 1));
        f.categoryId = 7;
        f.amountText = QStringLiteral("150 000");
        f.prepaidTotalText = QStringLiteral("1200");
        c.change(f);
        EXPECT_EQ(f.validate(), c.message) << c.what;
    }
}

TEST(TemplateForm, NewAndEditedFormsStartFromTheirSources)
{
    const TemplateForm fresh = TemplateForm::fresh(QDate(2026, 12, 15));
    EXPECT_EQ(fresh.dayOfMonth, 5);
    EXPECT_EQ(fresh.startMonth, QStringLiteral("2026-12"));
    EXPECT_FALSE(fresh.endMonth);
    EXPECT_FALSE(fresh.prepaid);
    EXPECT_EQ(fresh.monthsText, QStringLiteral("12"));

    // The template id 3 and the category id 9 differ on purpose of the check below: categoryId
    // must come from the nested category. The 12 months likewise come from the prepaid part.
    const ExpenseTemplate t = ExpenseTemplate::fromJson(Json::parse(R"({"id": 3, "name": "Ijara",
        "category": {"id": 9, "name": "Ijara"}, "amount": "250000.00", "day_of_month": 12,
        "start_month": "2025-02", "prepaid": {"total": "3000000", "months": 12}})"));
    const TemplateForm edit = TemplateForm::of(t);
    EXPECT_TRUE(edit.prepaid);
    EXPECT_EQ(edit.categoryId, 9);
    EXPECT_EQ(edit.dayOfMonth, 12);
    EXPECT_EQ(edit.monthsText, QStringLiteral("12"));
    // An edit never carries the prepaid part, even for a prepaid template.
    EXPECT_FALSE(edit.draft().toJson(false).contains("prepaid"));
}

TEST(TemplateLabels, MonthLabelsAndTheOptionWindow)
{
    test::LangGuard lang(AppLang::En);
    // The clock is fixed because a text that is no month at all, such as kecha, is labelled with
    // the current month, here December 2026.
    test::FakeClock clock(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    EXPECT_EQ(monthLabel(QStringLiteral("2025-03")), Fmt::monthYear(2025, 3));
    EXPECT_EQ(monthLabel(QStringLiteral("kecha")), Fmt::monthYear(2026, 12));
    // A month that does not exist is shown as written, never rolled into another year.
    EXPECT_EQ(monthLabel(QStringLiteral("2025-13")), QStringLiteral("2025-13"));
    // Only the year and month part is shown, so the day is dropped even when the month is
    // impossible.
    EXPECT_EQ(monthLabel(QStringLiteral("2025-00-01")), QStringLiteral("2025-00"));

    // The window holds 12 months before the given one, the month itself and 24 after it, 37 in
    // all, which puts the given month at index 12. Starting from the 31st checks that the day does
    // not shift the window.
    const auto options = monthOptions(QDate(2026, 1, 31));
    ASSERT_EQ(options.size(), 37u);
    EXPECT_EQ(options.front().first, QStringLiteral("2025-01"));
    EXPECT_EQ(options[12].first, QStringLiteral("2026-01"));
    EXPECT_EQ(options.back().first, QStringLiteral("2028-01"));
    EXPECT_EQ(options.back().second, Fmt::monthYear(2028, 1));
}

TEST(TemplateLabels, StatusesMapToTheirTones)
{
    // A status without a row of its own, such as whatever, is shown as active and not as an error.
    const std::pair<const char *, std::pair<const char *, Tone>> templates[] = {
        {"cancelled", {"f2g.tpl.stoppedPill", Tone::Neutral}},
        {"finished", {"f2g.tpl.finished", Tone::Info}},
        {"active", {"f2g.tpl.active", Tone::Success}},
        {"whatever", {"f2g.tpl.active", Tone::Success}}};
    for (const auto &[status, expected] : templates) {
        ExpenseTemplate t;
        t.status = QString::fromLatin1(status);
        EXPECT_EQ(templateStatus(t), std::make_pair(orv::tr(expected.first), expected.second)) << status;
    }
    const std::pair<const char *, std::pair<const char *, Tone>> periods[] = {
        {"posted", {"f2g.tpl.p.posted", Tone::Success}}, {"due", {"f2g.tpl.p.due", Tone::Warning}},
        {"locked", {"f2g.tpl.p.locked", Tone::Neutral}}, {"stopped", {"f2g.tpl.p.stopped", Tone::Neutral}},
        {"", {"f2g.tpl.p.planned", Tone::Info}}};
    for (const auto &[status, expected] : periods)
        EXPECT_EQ(periodStatus(QString::fromLatin1(status)), std::make_pair(orv::tr(expected.first), expected.second))
            << status;
}

} // namespace templates_rules_test
