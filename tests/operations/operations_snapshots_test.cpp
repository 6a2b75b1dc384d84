// Every page of this part of the pack on the demo at 1366 × 800 in the three languages: no column title
// is cut and no column runs past its table. With ORV_SNAP_DIR set the pages and their forms are also
// written as pictures (operations/<lang>/<name>.png) for a person to look at.
#include "api/models/collections.h"
#include "api/models/finance_release.h"
#include "pack_demo_fixture.h"
#include "screens/operations/collections_screen.h"
#include "screens/operations/finance_screen.h"
#include "screens/operations/installments_screen.h"
#include "screens/operations/nettings_screen.h"
#include "screens/operations/recon_act_screen.h"
#include "screens/operations/templates_screen.h"
#include "wait.h"
#include "widgets/async_view.h"
#include "widgets/list/orv_table.h"

#include <QDir>
#include <QScrollArea>

namespace operations_snapshots_test {

using namespace orv;
using namespace orv::test;

QStringList tableFaults(QWidget *root)
{
    QStringList faults;
    for (OrvTableBase *table : root->findChildren<OrvTableBase *>()) {
        if (!table->isVisible() || table->width() <= 0)
            continue;
        for (const int c : table->cutTitles())
            faults << QStringLiteral("cut column title: ") + table->columnInfos()[c].title;
        const auto spans = OrvTableBase::spans(table->columnInfos(), table->header()->width());
        if (!spans.empty() && spans.back().x + spans.back().width > table->header()->width() - OrvTableBase::kRowInset)
            faults << QStringLiteral("columns run past the edge: ") + table->objectName();
    }
    return faults;
}

void snapOps(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("ORV_SNAP_DIR");
    if (dir.isEmpty())
        return;
    const QString folder = QDir(dir).filePath(QStringLiteral("operations/") + code(L10n::lang()));
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<PackForm *>(top); f && f->isVisible())
            f->grab().save(QDir(folder).filePath(name + QStringLiteral("-form.png")));
}

class OperationsPages : public PackDemoTest, public ::testing::WithParamInterface<AppLang>
{
protected:
    void SetUp() override
    {
        PackDemoTest::SetUp();
        L10n::setLang(GetParam());
        window.resize(1366, 800);
    }

    // Shows `page` as the section's root, waits for `ready`, checks its tables and takes its picture;
    // then presses `formKey` (when given) and does the same with the form open.
    void look(QWidget *page, const QString &name, const std::function<bool()> &ready, const QString &formKey = {})
    {
        showRoot(page);
        ASSERT_TRUE(waitUntil(ready)) << name.toStdString();
        settle();
        orv::test::waitForAnimations();
        EXPECT_TRUE(tableFaults(page).isEmpty()) << name.toStdString() << ": " << tableFaults(page).join(u'\n').toStdString();
        snapOps(&window, name);
        if (formKey.isEmpty())
            return;
        click(page, formKey);
        PackForm *f = waitForm();
        ASSERT_NE(f, nullptr) << name.toStdString();
        orv::test::waitForAnimations();
        settle();
        // The form shows its fields, not a collapsed body.
        auto *scroll = f->findChild<QScrollArea *>(QStringLiteral("f2g-form-scroll"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_GT(scroll->height(), 200) << name.toStdString();
        snapOps(&window, name + QStringLiteral("-") + formKey);
        f->reject();
        settle();
    }
};

TEST_P(OperationsPages, ListsAndTheirFormsFit)
{
    auto *templates = new ExpenseTemplatesScreen(services);
    look(templates, QStringLiteral("templates"), [&] { return templates->list()->hasPage(); }, QStringLiteral("tpl-new"));

    auto *nettings = new NettingsScreen(services, std::nullopt);
    look(nettings, QStringLiteral("nettings"), [&] { return nettings->list()->hasPage(); }, QStringLiteral("net-new"));

    auto *collections = new CollectionsScreen(services);
    look(collections, QStringLiteral("collections"), [&] { return collections->list()->hasPage(); });

    auto *finance = new FinanceReleaseScreen(services);
    // The release form of an order short of its advance, as the accountant (who may not release by
    // exception alone) sees it: the checks, the banner of the second person, the reason.
    QString exceptionKey;
    ListQuery queue(1, 25);
    for (const FinanceApprovalRow &r : awaitTask(api.financeApprovals(queue)).rows)
        if (!r.canRelease && !r.blocked() && exceptionKey.isEmpty())
            exceptionKey = QStringLiteral("fin-release-") + QString::number(r.order.id);
    look(
        finance, QStringLiteral("finance"), [&] { return finance->list()->hasPage(); }, exceptionKey);
}

TEST_P(OperationsPages, DetailPagesFit)
{
    const Counterparty &customer = frame().ledger.customers.front();
    auto *act = new ReconActScreen(services, QStringLiteral("customer"), customer.id, customer.name);
    look(act, QStringLiteral("act"), [&] { return act->act().has_value() && !act->isPreviewing(); });

    const Paged<CollectionItem> cases = awaitTask(api.collections(ListQuery(1, 25)));
    if (!cases.rows.empty()) {
        auto *detail = new CollectionDetailScreen(services, cases.rows.front().id);
        look(detail, QStringLiteral("collection-case"), [&] { return detail->view()->hasData(); },
             cases.rows.front().done() ? QString() : QStringLiteral("coll-log"));
    }

    ListQuery all(1, 25);
    all.filters.insert(QStringLiteral("status"), QStringLiteral("all"));
    const Paged<FinanceApprovalRow> orders = awaitTask(api.financeApprovals(all));
    ASSERT_FALSE(orders.rows.empty());
    const FinanceApprovalRow order = orders.rows.front();
    auto *plan = new InstallmentsScreen(services, order.order.id, order.order.name, order.customer.name, &shell);
    look(plan, QStringLiteral("installments"), [&] { return plan->view()->hasData(); });
}

INSTANTIATE_TEST_SUITE_P(Languages, OperationsPages, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const auto &info) { return code(info.param).toStdString(); });

} // namespace operations_snapshots_test
