// A view of the books reads again after a write that touched them: at once while shown, once when
// shown again after any number of writes while hidden, never for other books or without the notice.
#include "api/book_changes.h"
#include "wait.h"
#include "widgets/book_watch.h"
#include "widgets/kit_env.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace book_watch_test {

using namespace orv;
using namespace orv::test;

TEST(BookWatch, ReadsAgainOnlyForItsBooksAndOnlyWhenSeen)
{
    BookChanges changes;
    KitEnv env;
    env.books = &changes;
    QWidget view;
    int reads = 0;
    followBooks(&view, env, Books(Book::CustomerDebts) | Book::Cash, [&reads] { ++reads; });
    view.show();
    settle();

    struct Case
    {
        const char *name;
        Books books;
        int reads;
    };
    const std::vector<Case> cases{
        {"other books", Books(Book::Payroll) | Book::Stock, 0},
        {"one of its books", Books(Book::Cash), 1},
        {"every book", everyBook(), 1},
        {"no book", Books(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reads = 0;
        changes.announce(c.books);
        settle();
        EXPECT_EQ(reads, c.reads);
    }

    // Notices of one pass meet one read.
    reads = 0;
    changes.announce(Book::Cash);
    changes.announce(Book::CustomerDebts);
    settle();
    EXPECT_EQ(reads, 1);

    // Hidden: nothing until it is shown again, then one read for all that happened meanwhile.
    view.hide();
    reads = 0;
    changes.announce(Book::Cash);
    changes.announce(Book::CustomerDebts);
    settle();
    EXPECT_EQ(reads, 0);
    view.show();
    settle();
    EXPECT_EQ(reads, 1);
    view.hide();
    view.show();
    settle();
    EXPECT_EQ(reads, 1) << "shown again with nothing new: no read";
}

TEST(BookWatch, WithoutTheNoticeNothingIsWatched)
{
    BookChanges changes;
    QWidget view;
    int reads = 0;
    followBooks(&view, KitEnv{}, everyBook(), [&reads] { ++reads; });
    view.show();
    changes.announce(everyBook());
    settle();
    EXPECT_EQ(reads, 0);
}

} // namespace book_watch_test
