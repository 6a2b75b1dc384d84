/*
 * Checks DraftStore on its own: drafts are put, peeked and removed by key, while dirty marks are
 * kept per key and summed up by hasDirty. Both kinds of change report through one changed signal,
 * which the tests count.
 */
#include "session/draft_store.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace draft_store_test {

using namespace orv;

namespace {

TEST(DraftStore, PutPeekRemoveAndClear)
{
    DraftStore store;
    QSignalSpy spy(&store, &DraftStore::changed);
    EXPECT_FALSE(store.peek("money.in").has_value());

    store.put("money.in", Json{{"amount", "10.00"}});
    store.put("last.in", Json{{"account", "cashbox:1"}});
    ASSERT_TRUE(store.peek("money.in").has_value());
    EXPECT_EQ(store.peek("money.in")->at("amount"), "10.00");
    EXPECT_EQ(spy.count(), 2);

    store.remove("money.in");
    EXPECT_FALSE(store.peek("money.in").has_value());
    // Removing an unknown key still notifies: two puts and two removes make 4.
    store.remove("never-there");
    EXPECT_EQ(spy.count(), 4);

    store.markDirty("dlg", true);
    store.clear();
    EXPECT_FALSE(store.peek("last.in").has_value());
    EXPECT_FALSE(store.hasDirty());
    // The mark and the clear add one signal each, 4 + 2 = 6.
    EXPECT_EQ(spy.count(), 6);
}

TEST(DraftStore, MarksNotifyOnlyOnChange)
{
    DraftStore store;
    QSignalSpy spy(&store, &DraftStore::changed);

    store.markDirty("a", false);
    EXPECT_EQ(spy.count(), 0);
    store.markDirty("a", true);
    store.markDirty("a", true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(store.hasDirty());

    // Two more real changes, 1 + 2 = 3; the mark on "b" alone keeps the store dirty.
    store.markDirty("b", true);
    store.markDirty("a", false);
    EXPECT_TRUE(store.hasDirty());
    EXPECT_EQ(spy.count(), 3);
}

TEST(DraftStore, RemovingTheLastMarkedKeyClearsDirty)
{
    DraftStore store;
    store.put("expense", Json::object());
    store.markDirty("expense", true);
    store.remove("expense");
    EXPECT_FALSE(store.hasDirty());
    EXPECT_FALSE(store.isDirty("expense"));
}

} // namespace
} // namespace draft_store_test
