// The global search field: debounce, the generation rule, grouping, keys and choosing a hit.
#include "api/api_error.h"
#include "lang_guard.h"
#include "shell/global_search.h"
#include "wait.h"
#include "widgets/money_text.h"
#include "widgets/text_line.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace global_search_test {

using namespace orv;
using namespace std::chrono_literals;

namespace {

// Drives a real GlobalSearch field with a scripted search operation in place of the server. Typed
// text passes the typing pause and reaches scripted(), whose delayed answer or failure goes back
// to the widget; the tests then read the ordered hits, the popup rows and the record of chosen
// hits. The fixture owns the window, the script and that record, so a test fills the script first,
// types next and then waits on a condition. The grouping test needs no widget and calls the static
// function directly.
SearchHit hit(const char *type, qint64 id, const char *title)
{
    SearchHit h;
    h.type = QString::fromLatin1(type);
    h.id = id;
    h.title = QString::fromLatin1(title);
    h.subtitle = QStringLiteral("sub ") + h.title;
    return h;
}

// Gives each hit a group of its own, even when two share a type, so merging by type seen in a test
// is the search's work and not the input's. Three hits of types money, customer and money make
// three groups.
SearchResult result(std::vector<SearchHit> hits)
{
    SearchResult r;
    for (SearchHit &h : hits) {
        SearchGroup g;
        g.items.push_back(std::move(h));
        r.groups.push_back(std::move(g));
    }
    return r;
}

// A search operation that answers from a script after a per-query delay.
struct Script
{
    // Filled before the delay starts, so a test can tell that a request is under way before its
    // answer is back.
    QStringList asked;
    // Delays and answers are keyed by the exact text asked. A text without a delay waits 0 ms and
    // one without an answer gets an empty result, so a test scripts just the texts it cares about.
    std::map<QString, std::chrono::milliseconds> delays;
    std::map<QString, SearchResult> answers;
    // Read when a search starts: changing it later does not affect a search that is already
    // waiting.
    bool fail = false;
    // Answers (and failures) that have come back, late ones too; shared with the searches still
    // waiting, which may outlive the test.
    std::shared_ptr<int> answered = std::make_shared<int>(0);
};

// Takes the text by value because the coroutine outlives the call that started it. Everything it
// needs from the script is copied before the wait; after it the script may be gone, so the pointer
// must not be used below the co_await.
QCoro::Task<SearchResult> scripted(Script *script, QString text)
{
    script->asked << text;
    const auto delay = script->delays.count(text) ? script->delays.at(text) : 0ms;
    const bool fail = script->fail;
    SearchResult answer = script->answers.count(text) ? script->answers.at(text) : SearchResult{};
    const std::shared_ptr<int> answered = script->answered;
    co_await QCoro::sleepFor(delay);
    // Counted before the answer or the exception is handed on, so the count alone does not show
    // that the widget has dealt with it. Tests that wait for the count call settle() before they
    // check.
    ++*answered;
    if (fail)
        throw ApiError(QStringLiteral("NOT_FOUND"), {}, 404);
    co_return answer;
}

class GlobalSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(900, 700);
        auto *column = new QVBoxLayout(&window);
        search = new GlobalSearch(
            [this](QString text) { return scripted(&script, std::move(text)); },
            [this](const SearchHit &h, const QString &text) { opened.emplace_back(h, text); }, 340);
        // The burst test relies on this pause: keyClicks sends its keys without a delay by
        // default, so a whole word lands inside the 20 ms.
        search->setDebounce(20ms);
        column->addWidget(search);
        column->addStretch(1);
        window.show();
        window.activateWindow();
        // The window has to be active first: a field in an inactive window does not report
        // hasFocus(), and the focus tests start from a focused field.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        search->field()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return search->field()->hasFocus(); }, 1000));
    }

    // Adds to what the field already holds: "ab" followed by "c" searches for "abc".
    void type(const QString &text) { QTest::keyClicks(search->field(), text); }
    void key(Qt::Key k) { QTest::keyClick(search->field(), k); }
    bool waitFor(std::function<bool()> cond) { return orv::test::waitUntil(cond, 2000); }
    // Relies on the title being the first TextLine found in the row. A missing row gives an empty
    // string, so the comparison fails instead of crashing.
    QString shownTitle(int row) const
    {
        QWidget *r = search->popup()->row(row);
        return r ? r->findChildren<TextLine *>().value(0)->text() : QString();
    }

    // The tests compare English texts. Being the first member, the guard is built before the
    // widgets and destroyed after them.
    test::LangGuard lang{AppLang::En};
    QWidget window;
    GlobalSearch *search = nullptr;
    // Members are destroyed from the last to the first, so the script goes before the window that
    // owns the search. A search still waiting then has to live on its own copies.
    Script script;
    std::vector<std::pair<SearchHit, QString>> opened;
};

} // namespace

// Types rank by their first hit, and hits keep their order within a type: ids 1, 2, 3, 4, 5 come
// out as 1, 3, 2, 5, 4.
TEST(GlobalSearchGrouping, GroupsComeInFirstOccurrenceOrder)
{
    const auto ordered =
        GlobalSearch::groupHits({hit("money", 1, "m1"), hit("customer", 2, "c1"), hit("money", 3, "m2"),
                                 hit("order", 4, "o1"), hit("customer", 5, "c2")});
    QStringList titles;
    for (const SearchHit &h : ordered)
        titles << h.title;
    EXPECT_EQ(titles, QStringList({"m1", "m2", "c1", "c2", "o1"}));
    EXPECT_TRUE(GlobalSearch::groupHits({}).empty());
}

TEST_F(GlobalSearchTest, ATypingBurstSendsOneRequestForTheLastText)
{
    script.answers[QStringLiteral("rent")] = result({hit("money", 1, "Rent")});
    type(QStringLiteral("rent"));
    ASSERT_TRUE(waitFor([&] { return !search->orderedHits().empty(); }));
    // The first answer alone would not rule out a second request, so the list of asked texts is
    // checked after the timers have finished.
    ASSERT_TRUE(orv::test::waitForTimers(search)) << "the typing pause has run out";
    EXPECT_EQ(script.asked, QStringList({"rent"}));
    EXPECT_TRUE(search->isListShown());
    EXPECT_EQ(search->highlighted(), 0);
}

TEST_F(GlobalSearchTest, OneCharacterSendsNothing)
{
    type(QStringLiteral("r"));
    ASSERT_TRUE(orv::test::waitForTimers(search));
    EXPECT_TRUE(script.asked.isEmpty());
    EXPECT_FALSE(search->isListShown());
    // Blank space does not count either.
    type(QStringLiteral("  "));
    // The field now holds "r" and two spaces: three characters, but still one that counts.
    ASSERT_TRUE(orv::test::waitForTimers(search));
    EXPECT_TRUE(script.asked.isEmpty());
}

TEST_F(GlobalSearchTest, ALateAnswerIsDropped)
{
    script.delays[QStringLiteral("ab")] = 250ms;
    script.answers[QStringLiteral("ab")] = result({hit("money", 1, "old")});
    script.answers[QStringLiteral("abc")] = result({hit("customer", 2, "new")});
    type(QStringLiteral("ab"));
    // "ab" must have been sent before "c" is typed; otherwise the typing pause would join both
    // into one request and there would be no older answer to drop.
    ASSERT_TRUE(waitFor([&] { return script.asked.size() == 1; }));
    type(QStringLiteral("c"));
    ASSERT_TRUE(waitFor([&] { return !search->orderedHits().empty(); }));
    EXPECT_EQ(search->orderedHits().front().title, "new");
    // "abc" answers without a delay and "ab" after 250 ms, so a count of 2 means that the older
    // answer has come back as well.
    ASSERT_TRUE(waitFor([&] { return *script.answered == 2; })) << "the older search answers late";
    orv::test::settle();
    ASSERT_EQ(search->orderedHits().size(), 1u);
    EXPECT_EQ(search->orderedHits().front().title, "new") << "the older search's answer must not replace it";
    EXPECT_EQ(shownTitle(0), "new");
}

TEST_F(GlobalSearchTest, ShorteningToOneCharacterHidesTheListAndDropsTheAnswer)
{
    script.delays[QStringLiteral("ab")] = 150ms;
    script.answers[QStringLiteral("ab")] = result({hit("money", 1, "late")});
    type(QStringLiteral("ab"));
    ASSERT_TRUE(waitFor([&] { return script.asked.size() == 1; }));
    EXPECT_TRUE(search->isListShown()) << "the list shows the progress ring while loading";
    key(Qt::Key_Backspace);
    // Checked with no wait in between: the list hides on the key press itself, not after the
    // typing pause.
    EXPECT_FALSE(search->isListShown());
    ASSERT_TRUE(waitFor([&] { return *script.answered == 1; })) << "the dropped search answers late";
    orv::test::settle();
    EXPECT_TRUE(search->orderedHits().empty());
    EXPECT_FALSE(search->isListShown());
}

// Grouping lists the rows as m1, m2, c1, with the highlight on 0. Up goes to 2, Down back to 0,
// and two more Downs to 2, so Return opens c1, which was second in the answer.
TEST_F(GlobalSearchTest, ArrowKeysWrapAcrossGroups)
{
    script.answers[QStringLiteral("xy")] =
        result({hit("money", 1, "m1"), hit("customer", 2, "c1"), hit("money", 3, "m2")});
    type(QStringLiteral("xy"));
    ASSERT_TRUE(waitFor([&] { return search->orderedHits().size() == 3; }));
    EXPECT_EQ(shownTitle(1), "m2") << "the second money hit is listed in the money group";
    key(Qt::Key_Up);
    EXPECT_EQ(search->highlighted(), 2) << "up from the first row wraps to the last";
    key(Qt::Key_Down);
    EXPECT_EQ(search->highlighted(), 0) << "down from the last row wraps to the first";
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(search->highlighted(), 2);
    key(Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first.title, "c1");
    EXPECT_EQ(opened[0].second, "xy");
}

TEST_F(GlobalSearchTest, ChoosingHandsOverTheTrimmedTextAndClearsTheField)
{
    script.answers[QStringLiteral("acme")] = result({hit("customer", 9, "Acme")});
    type(QStringLiteral("  acme "));
    // The script knows just "acme", so hits arriving at all show that the request was trimmed too.
    ASSERT_TRUE(waitFor([&] { return !search->orderedHits().empty(); }));
    key(Qt::Key_Enter);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first.id, 9);
    EXPECT_EQ(opened[0].second, "acme");
    EXPECT_TRUE(search->field()->text().isEmpty());
    EXPECT_FALSE(search->field()->hasFocus());
    EXPECT_FALSE(search->isListShown());
}

TEST_F(GlobalSearchTest, EscapeHidesTheListAndEnterStillOpensTheHighlightedHit)
{
    script.answers[QStringLiteral("acme")] =
        result({hit("customer", 9, "Acme"), hit("customer", 10, "Acme 2")});
    type(QStringLiteral("acme"));
    ASSERT_TRUE(waitFor([&] { return search->orderedHits().size() == 2; }));
    // Moves off the first row, so that opening id 10 proves Escape kept the highlight; a reset
    // highlight would open id 9.
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_FALSE(search->isListShown());
    EXPECT_TRUE(search->field()->hasFocus());
    key(Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first.id, 10);
}

TEST_F(GlobalSearchTest, AFailedSearchShowsNothingFound)
{
    script.fail = true;
    type(QStringLiteral("rent"));
    // isLoading() could also be false before the search starts, so the wait asks for a recorded
    // request too.
    ASSERT_TRUE(waitFor([&] { return !search->isLoading() && !script.asked.isEmpty(); }));
    ASSERT_TRUE(search->isListShown());
    auto *empty = search->popup()->findChild<TextLine *>(QStringLiteral("global-search-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), "Nothing found");
    // Enter with no hits chooses nothing.
    key(Qt::Key_Return);
    EXPECT_TRUE(opened.empty());
}

// Unlike choosing a hit, losing the focus leaves the text and the hits in place and hides just the
// list.
TEST_F(GlobalSearchTest, LosingTheFocusHidesTheListButKeepsTheHits)
{
    script.answers[QStringLiteral("rent")] = result({hit("money", 1, "Rent")});
    type(QStringLiteral("rent"));
    ASSERT_TRUE(waitFor([&] { return search->isListShown() && !search->orderedHits().empty(); }));
    search->field()->clearFocus();
    EXPECT_FALSE(search->isListShown());
    EXPECT_EQ(search->orderedHits().size(), 1u);
    EXPECT_EQ(search->field()->text(), "rent");
}

TEST_F(GlobalSearchTest, ClickingARowChoosesItWithoutTakingTheFocusFirst)
{
    script.answers[QStringLiteral("rent")] = result({hit("money", 1, "Rent"), hit("money", 2, "Rent 2")});
    type(QStringLiteral("rent"));
    ASSERT_TRUE(waitFor([&] { return search->orderedHits().size() == 2; }));
    QWidget *row = search->popup()->row(1);
    ASSERT_NE(row, nullptr);
    // Press and release are sent apart to check the focus between them. If the press took the
    // focus, the list would hide before the release could choose the row.
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(search->field()->hasFocus()) << "a press inside the list keeps the field's focus";
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first.id, 2);
}

// Both hits carry the same positive 500. The outflow direction alone makes the first one negative
// and coloured; without a direction the amount stays plain and unsigned.
TEST_F(GlobalSearchTest, AmountsFollowTheDirection)
{
    SearchHit out = hit("money", 1, "Out");
    out.amount = Money::som(500);
    out.direction = Direction::Outflow;
    SearchHit plain = hit("money", 2, "Plain");
    plain.amount = Money::som(500);
    script.answers[QStringLiteral("zz")] = result({out, plain});
    type(QStringLiteral("zz"));
    ASSERT_TRUE(waitFor([&] { return search->orderedHits().size() == 2; }));
    auto *first = search->popup()->row(0)->findChild<MoneyText *>();
    auto *second = search->popup()->row(1)->findChild<MoneyText *>();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->money()->isNegative());
    EXPECT_TRUE(first->args().colorize);
    EXPECT_FALSE(second->money()->isNegative());
    EXPECT_FALSE(second->args().colorize);
    EXPECT_FALSE(second->args().isSigned);
}

} // namespace global_search_test
