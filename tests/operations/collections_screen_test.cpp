/*
 * Drives the collections list and a case page on the demo fixture, the way a user would. The
 * list's load counter is read before a case is opened and compared after the page closes, which
 * tells a reload from a list left alone. Opening, saving and reloading finish later, so the tests
 * wait for a state they can see before reading the data behind it.
 */
#include "api/models/collections.h"
#include "pack_demo_fixture.h"
#include "screens/operations/collections_screen.h"
#include "widgets/async_view.h"
#include "widgets/fields/select_field.h"

namespace collections_screen_test {

using namespace orv;
using namespace orv::test;

class CollectionsOnTheDemo : public PackDemoTest
{
protected:
    // Uses EXPECT because a GoogleTest ASSERT cannot stand in a function that returns a value.
    // After a timeout the failure is recorded and the screen is still returned.
    CollectionsScreen *open()
    {
        auto *screen = new CollectionsScreen(services);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->list()->hasPage(); }));
        settle();
        return screen;
    }
};

// The list starts with the open cases; a contact logged on a case page is stored with the result's
// label, and leaving the page reloads the list once.
TEST_F(CollectionsOnTheDemo, AContactLoggedOnTheCasePageReloadsTheList)
{
    CollectionsScreen *screen = open();
    EXPECT_EQ(screen->list()->query().filters.value(QStringLiteral("status")), QStringLiteral("open"));
    ASSERT_FALSE(screen->list()->page()->rows.empty());
    // A copy, so the row does not depend on the list's page, which a reload may replace.
    const CollectionItem row = screen->list()->page()->rows.front();
    const quint64 loadsBefore = screen->list()->generation();

    // The opening is started but not waited for; depth 2 means the case page lies on top of the
    // list.
    spawn(screen->open(row));
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 2; }));
    auto *detail = qobject_cast<CollectionDetailScreen *>(stack->top());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitUntil([&] { return detail->view()->hasData(); }));
    settle();
    const std::size_t logsBefore = detail->view()->data()->logs.size();

    click(detail, QStringLiteral("coll-log"));
    PackForm *f = waitForm();
    ASSERT_NE(f, nullptr);
    // "Other" with only blanks is refused before anything is sent.
    auto *result = child<SelectField<QString>>(f, QStringLiteral("coll-result"));
    // findText gives -1 for a missing label, hence the check before the index is used.
    const int other = result->findText(orv::tr("f2g.coll.result.other"));
    ASSERT_GE(other, 0);
    result->setCurrentIndex(other);
    // As with a QComboBox, setting the index from code does not emit activated, so the user's
    // choice is signalled by hand.
    Q_EMIT result->activated(other);
    settle();
    typeInto(child<QLineEdit>(f, QStringLiteral("coll-result-other")), QStringLiteral("   "));
    submit(f);
    EXPECT_EQ(f->errorText(), orv::tr("f2g.coll.result.required"));

    const int refused = result->findText(orv::tr("f2g.coll.result.refused"));
    result->setCurrentIndex(refused);
    Q_EMIT result->activated(refused);
    submit(f);
    ASSERT_TRUE(waitUntil([&] { return form() == nullptr; })) << (form() ? form()->errorText().toStdString() : "");
    // The changed flag alone does not show that the new logs have arrived; data with no load
    // running does, and the count below needs that.
    ASSERT_TRUE(waitUntil([&] { return detail->changed() && detail->view()->hasData() && !detail->view()->isLoading(); }));
    settle();
    ASSERT_EQ(detail->view()->data()->logs.size(), logsBefore + 1);
    const auto &logs = detail->view()->data()->logs;
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const CollectionLog &l) {
        return l.result == orv::tr("f2g.coll.result.refused");
    }));

    // Going back pops the page with "changed", and the list loads again.
    EXPECT_FALSE(detail->mayPop());
    // The test makes no pop call of its own here: mayPop answered false and the page closes
    // itself.
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return screen->list()->generation() > loadsBefore && !screen->list()->isLoading(); }));
}

// A page left without recording anything closes plainly and leaves the list as it was.
TEST_F(CollectionsOnTheDemo, LeavingWithoutRecordingKeepsTheList)
{
    CollectionsScreen *screen = open();
    const CollectionItem row = screen->list()->page()->rows.front();
    const quint64 loadsBefore = screen->list()->generation();
    spawn(screen->open(row));
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 2; }));
    auto *detail = qobject_cast<CollectionDetailScreen *>(stack->top());
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->mayPop());
    stack->maybePop();
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 1; }));
    // Gives a stray reload time to start, so that an unchanged counter means something.
    settle();
    EXPECT_EQ(screen->list()->generation(), loadsBefore);
}

} // namespace collections_screen_test
