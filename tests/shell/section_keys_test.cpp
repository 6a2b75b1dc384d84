// A list page that wants the section keys answers F5 and Ctrl+F through its section.
#include "../widgets/money_rows.h"
#include "shell/page_stack.h"
#include "shell/section_keys.h"
#include "shell/shell_scope.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace section_keys_test {

using namespace orv;
using namespace orv::test;

namespace {

// The count goes up before the page is produced, so a test sees a load as soon as it has started.
// The counter belongs to the calling test and must outlive each load.
QCoro::Task<Paged<MoneyRecord>> countLoads(int *loads, ListQuery query)
{
    ++*loads;
    co_return samplePage(query.page, 25, 3, 3);
}

} // namespace

// Runs the same steps for a page that wants the keys and for one that does not; the second stops
// after the binding checks.
TEST(SectionKeys, AListPageBindsWhenItIsPlacedInItsSection)
{
    for (bool wants : {true, false}) {
        QWidget host;
        SectionActions actions;
        SectionActionsScope::install(&host, &actions);
        auto *layout = new QVBoxLayout(&host);
        int loads = 0;
        // Built without a parent, as screens often build their pages, then placed.
        auto *page = new DataListPage<MoneyRecord>(
            KitEnv{}, [&loads](ListQuery q) { return countLoads(&loads, std::move(q)); }, moneyColumns,
            {.sectionKeys = wants});
        // The page has no parent yet, so there is no section above it to bind to. The binding has
        // to wait until the layout places the page under the host.
        bindSectionKeys(page);
        EXPECT_FALSE(actions.onRefresh.isSet());
        layout->addWidget(page);
        host.resize(900, 600);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        EXPECT_EQ(actions.onRefresh.isSet(), wants);
        EXPECT_EQ(actions.onSearch.isSet(), wants);
        if (!wants)
            continue;
        ASSERT_TRUE(QTest::qWaitFor([&] { return loads >= 1; }, 1000));
        // Taken after the first load, so F5 must add exactly one more.
        const int before = loads;
        actions.onRefresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return loads == before + 1; }, 1000));
        // A widget gets the keyboard focus only in an active window, and the search check below
        // reads hasFocus().
        host.activateWindow();
        (void)QTest::qWaitForWindowActive(&host);
        actions.onSearch();
        auto *search = page->findChild<QLineEdit *>(QStringLiteral("list-search"));
        ASSERT_NE(search, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return search->hasFocus(); }, 1000));
        // Deleted by hand while the host and its actions still live, which is the case the next
        // check needs.
        delete page;
        EXPECT_FALSE(actions.onRefresh.isSet()) << "a page that is gone is never called";
    }
}

} // namespace section_keys_test
