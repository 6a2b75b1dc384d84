/*
 * Follows one prepaid expense template through the screens: it is created from the list, opened on
 * its own page and edited there. Widgets are found by object name and filled as a user would do
 * it, and each submit is followed by a wait until the form closes. The outcome is then read from
 * the templates held by frame(), because what matters is what was stored, not only what was
 * displayed.
 */
#include "api/models/expense_templates.h"
#include "pack_demo_fixture.h"
#include "screens/operations/templates_rules.h"
#include "screens/operations/templates_screen.h"
#include "widgets/async_view.h"
#include "widgets/fields/select_field.h"
#include "widgets/money_line_edit.h"
#include "widgets/status_pill.h"

#include <QCheckBox>

namespace templates_screen_test {

using namespace orv;
using namespace orv::test;

class TemplatesOnTheDemo : public PackDemoTest
{
protected:
    // Waits for the categories as well as the list page: the new form needs them for its choice,
    // and the test later hands them to the detail page.
    ExpenseTemplatesScreen *open()
    {
        auto *screen = new ExpenseTemplatesScreen(services);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->list()->hasPage() && !screen->categories().empty(); }));
        settle();
        return screen;
    }

    // Collects only chips that are visible, so ones left hidden in the form do not count as part
    // of the preview.
    static QStringList chipTexts(QWidget *root)
    {
        QStringList out;
        for (StatusPill *pill : root->findChildren<StatusPill *>())
            if (pill->objectName().startsWith(QStringLiteral("tpl-chip-")) && pill->isVisible())
                out << pill->label();
        return out;
    }
};

// A prepaid template previews its shares (the tiyin left over go to the first months), saves the first
// share as its monthly amount, and keeps its prepayment when it is edited later.
TEST_F(TemplatesOnTheDemo, APrepaidTemplateIsCreatedFromItsPreviewAndEditedWithoutIt)
{
    ExpenseTemplatesScreen *screen = open();
    // The demo data may already hold templates, so the count is compared with this starting value.
    const std::size_t before = frame().pack.templates.size();
    click(screen, QStringLiteral("tpl-new"));
    PackForm *f = waitForm();
    ASSERT_NE(f, nullptr);
    // Nothing is sent without a category.
    submit(f, QStringLiteral("tpl-submit"));
    EXPECT_EQ(f->errorText(), ApiError::known(QStringLiteral("CATEGORY_REQUIRED")).value_or(QString()));

    auto *category = child<SelectField<qint64>>(f, QStringLiteral("tpl-category"));
    ASSERT_GT(category->count(), 0);
    category->setCurrentIndex(0);
    // Setting the index in code does not emit activated, which Qt keeps for a user's choice. It is
    // emitted by hand so that the form takes the new value; the start month below needs the same.
    Q_EMIT category->activated(0);
    auto *start = child<SelectField<QString>>(f, QStringLiteral("tpl-start"));
    const int januaryIndex = start->findText(monthLabel(QStringLiteral("2026-01")));
    // findText gives -1 when January 2026 is not among the options, and the test must stop before
    // that is used as an index.
    ASSERT_GE(januaryIndex, 0);
    start->setCurrentIndex(januaryIndex);
    Q_EMIT start->activated(januaryIndex);
    child<QCheckBox>(f, QStringLiteral("tpl-prepaid"))->setChecked(true);
    typeInto(child<MoneyField>(f, QStringLiteral("tpl-prepaid-total"))->edit(), QStringLiteral("1000,00"));
    typeInto(child<QLineEdit>(f, QStringLiteral("tpl-months")), QStringLiteral("3"));
    settle();
    EXPECT_EQ(chipTexts(f), (QStringList{monthLabel(QStringLiteral("2026-01")) + QStringLiteral(": ") + Fmt::amount(Money::parse(QStringLiteral("333.34"))),
                                         monthLabel(QStringLiteral("2026-02")) + QStringLiteral(": ") + Fmt::amount(Money::parse(QStringLiteral("333.33"))),
                                         monthLabel(QStringLiteral("2026-03")) + QStringLiteral(": ") + Fmt::amount(Money::parse(QStringLiteral("333.33")))}));
    // The monthly amount follows from the first share, so it cannot be typed while prepaid is on.
    EXPECT_FALSE(child<MoneyField>(f, QStringLiteral("tpl-amount"))->isEnabled());

    submit(f, QStringLiteral("tpl-submit"));
    // A closed form is the sign of success. If it is still open, its own error text is added to
    // the failure message.
    ASSERT_TRUE(waitUntil([&] { return form() == nullptr; })) << (form() ? form()->errorText().toStdString() : "");
    ASSERT_EQ(frame().pack.templates.size(), before + 1);
    const ExpenseTemplate created = frame().pack.templates.back();
    EXPECT_EQ(created.amount, Money::parse(QStringLiteral("333.34")));
    EXPECT_EQ(created.prepaidMonths, 3);

    // Its page: a manager may stop and edit it; the edit form keeps the prepayment locked.
    auto *detail = new ExpenseTemplateDetailScreen(services, created.id, screen->categories());
    stack->push(detail, QStringLiteral("t"));
    // The page loads its template by id, so the buttons and fields are looked up only once data is
    // there.
    ASSERT_TRUE(waitUntil([&] { return detail->view()->hasData(); }));
    settle();
    EXPECT_NE(detail->findChild<QWidget *>(QStringLiteral("tpl-prepaid-left")), nullptr);
    click(detail, QStringLiteral("tpl-edit"));
    f = waitForm();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->findChild<QCheckBox *>(QStringLiteral("tpl-prepaid")), nullptr);
    EXPECT_FALSE(child<SelectField<QString>>(f, QStringLiteral("tpl-start"))->isEnabled());
    // The edit is sent unchanged, which isolates the question of what saving alone does to the
    // prepayment.
    submit(f, QStringLiteral("tpl-submit"));
    ASSERT_TRUE(waitUntil([&] { return form() == nullptr; })) << (form() ? form()->errorText().toStdString() : "");
    // The template is looked up again by id because created is a copy taken before the edit and
    // would not show a change.
    const auto it = std::find_if(frame().pack.templates.begin(), frame().pack.templates.end(),
                                 [&](const ExpenseTemplate &t) { return t.id == created.id; });
    ASSERT_NE(it, frame().pack.templates.end());
    // The edit does not send the prepaid part, so the stored total must still be the 1000 entered
    // at creation.
    EXPECT_EQ(it->prepaidTotal, Money::som(1000));
}

} // namespace templates_screen_test
