/*
 * Runs the money list screen and its cash view against a fake server, then checks which requests
 * go out and what the widgets hold. The fixture answers the money and category routes, records the
 * query of each money request it answers and builds either variant of the screen over one shell
 * controller. Tests that need other answers register their routes before building the screen,
 * because showing it is enough to start loading. Answers arrive asynchronously, so checks that
 * depend on them first wait for a condition or let the event loop settle. One test uses no screen
 * and calls the in-process demo API directly.
 */
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "api/models/accounts.h"
#include "api/models/cashier.h"
#include "api/models/money_record.h"
#include "api/models/session.h"
#include "api/enum_codes.h"
#include "api/labels.h"
#include "cashbook_fixture.h"
#include "lang_guard.h"
#include "screens/money/cash_view.h"
#include "screens/money/journal.h"
#include "shell/shell_controller.h"
#include "widgets/list/list_toolbar.h"
#include "widgets/money_text.h"
#include "widgets/period/period_button.h"
#include "widgets/stat_tile.h"
#include "write_keys.h"

#include <QLineEdit>

#include <memory>

namespace journal_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

// Wraps rows in the list envelope the screen reads. The total is the number of rows passed, so one
// row gives page 1, per_page 25, total 1: a complete single page. With the default totals the
// object is empty, so the answer carries neither "in" nor "out".
Json moneyPage(std::vector<Json> rows, const Json &totals = Json::object())
{
    Json body = Json::object();
    Json data = Json::array();
    for (const Json &r : rows)
        data.push_back(r);
    body["data"] = data;
    body["meta"] = Json::object();
    body["meta"]["page"] = 1;
    body["meta"]["per_page"] = 25;
    body["meta"]["total"] = qint64(rows.size());
    body["meta"]["totals"] = totals;
    return body;
}

class JournalTest : public CashbookTest
{
protected:
    // The base set-up runs first, so the two routes below are registered on top of whatever it
    // prepares.
    void SetUp() override
    {
        CashbookTest::SetUp();
        // The query is stored before the reply is made, so queries.size() counts the requests this
        // handler has taken. A test that registers its own handler for this route stops filling
        // queries and has to wait on something else.
        s.server.on(QStringLiteral("GET /v1/accounting/money"), [this](const HttpRequest &r) {
            queries.push_back(queryOf(r));
            return FakeReply::json(200, moneyPage({moneyJson(5, "customer_in", "in", "150000.00")}));
        });
        s.server.on(QStringLiteral("GET /v1/accounting/categories"),
                    [](const HttpRequest &) { return ShellApi::data(Json::array()); });
    }

    // Only the presence of readOnly counts: with a value the cash view is built, without one the
    // full journal with empty hooks. Both share the fixture's shell, so a test may open sections
    // on it before or after this call.
    MoneyScreen *journal(std::optional<QString> readOnly = std::nullopt)
    {
        auto *screen = readOnly ? buildCashView(s.services, &shell)
                                : new MoneyScreen(s.services, &shell, MoneyScreenHooks());
        // A short debounce keeps searches from slowing the waits. It is set before the screen is
        // shown, so it already holds for a search that arrives with a shell filter.
        screen->list()->setSearchDebounce(1ms);
        showRoot(screen);
        return screen;
    }

    // Looks at the filters as they are at this moment. The staff filters appear only after the
    // staff list has arrived, so a caller has to wait for that answer before it can rely on the
    // result.
    static bool hasFilter(const MoneyScreen &screen, const QString &key)
    {
        for (const ListFilter &f : screen.filters())
            if (f.key == key)
                return true;
        return false;
    }

    ShellController shell{true};
    // One map per request in order of arrival: front() is the first load, back() the latest.
    // Reading a missing key with [] inserts an empty value, so absence has to be tested with
    // count().
    std::vector<std::map<QString, QString>> queries;
};

// The first page waits for its own answer only, not for the accounts, categories or staff: those are
// held unanswered until the page stands.
TEST_F(JournalTest, FirstPageWaitsForOneAnswerOnly)
{
    // The handlers copy this shared pointer, so one change of the flag at the end of the test
    // releases all the held replies together.
    const auto held = std::make_shared<bool>(true);
    for (const char *route : {"GET /v1/accounting/cashboxes", "GET /v1/accounting/categories"})
        s.server.on(QString::fromLatin1(route),
                    [held](const HttpRequest &) { return ShellApi::data(Json::array()).heldWhile(held); });
    // The transport's in-flight count shows whether the held replies are still open at the moment
    // the page stands.
    const FakeTransport &transport = *s.server.api.transport;
    MoneyScreen *screen = journal();
    ASSERT_TRUE(waitUntil([&] { return screen->list()->page() != nullptr; }, 5000));
    EXPECT_EQ(s.server.count(QStringLiteral("GET /v1/accounting/money")), 1);
    EXPECT_EQ(s.server.count(QStringLiteral("GET /v1/accounting/cashboxes")), 1) << "asked at the same time";
    EXPECT_GE(transport.inFlight(), 1) << "still unanswered when the page stood";
    ASSERT_FALSE(queries.empty());
    // Today, 25 per page, no filters and no sort.
    EXPECT_EQ(queries.front()["per_page"], QStringLiteral("25"));
    // count() instead of [], because [] would add the key and could not tell an absent sort from
    // an empty one.
    EXPECT_EQ(queries.front().count(QStringLiteral("sort")), 0u);
    *held = false;
    // Once released, the held replies must drain to zero, which also keeps them from still being
    // open when the test ends.
    EXPECT_TRUE(waitUntil([&] { return transport.inFlight() == 0; }));
}

// Cashbox 1 and bank account 4 carry the same name, and cashbox 3 another. That makes three
// accounts in all, and the view must settle on "cashbox:1".
TEST_F(JournalTest, CashViewOffersNoNewEntriesAndKeepsTheLastAccountOfItsName)
{
    s.server.on(QStringLiteral("GET /v1/accounting/cashboxes"), [](const HttpRequest &) {
        return ShellApi::data(listOf({cashboxJson(1, "Karta va naqd pul"), cashboxJson(3, "Asosiy kassa")}));
    });
    s.server.on(QStringLiteral("GET /v1/accounting/bank-accounts"),
                [](const HttpRequest &) { return ShellApi::data(listOf({bankJson(4, "Karta va naqd pul")})); });
    MoneyScreen *screen = journal(QString::fromUtf8(kCashViewAccount));
    ASSERT_TRUE(waitUntil([&] { return screen->accounts().size() == 3; }));
    // The account's key is known only after the account lists have answered, so the test waits for
    // a second money request and for loading to end. Checking after the first one could read a
    // query sent before the account was chosen.
    ASSERT_TRUE(waitUntil([&] { return queries.size() >= 2 && !screen->list()->isLoading(); }));
    EXPECT_TRUE(screen->isReadOnly());
    // The cash desk shows cash: of the two accounts of that name the cashbox, never the bank account.
    EXPECT_EQ(screen->list()->query().filters.valueOr(QStringLiteral("account"), QString()), QStringLiteral("cashbox:1"));
    EXPECT_EQ(queries.back()["filter[account]"], QStringLiteral("cashbox:1"));
    EXPECT_EQ(screen->list()->period()->preset, PeriodPreset::Month);
    // The buttons that create or transfer must be gone, while the one for entry changes stays:
    // read-only still allows looking at the history.
    const QStringList keys = buttonKeys(screen);
    EXPECT_FALSE(keys.contains(QStringLiteral("money-new-in")));
    EXPECT_FALSE(keys.contains(QStringLiteral("money-new-out")));
    EXPECT_FALSE(keys.contains(QStringLiteral("money-transfer")));
    EXPECT_TRUE(keys.contains(QStringLiteral("money-entry-changes")));
    EXPECT_FALSE(screen->findChild<QWidget *>(QStringLiteral("money-drafts")));
}

// Here the accounts come from the base fixture and none is picked by name. The filter then falls
// back to the bare kind "cashbox" with no id, which covers the cashboxes and leaves bank accounts
// out.
TEST_F(JournalTest, CashViewWithoutItsAccountShowsEveryCashboxAndNoBank)
{
    MoneyScreen *screen = journal(QString::fromUtf8(kCashViewAccount));
    ASSERT_TRUE(waitUntil([&] { return screen->accounts().size() == 2; }));
    // Lets a reload caused by the arriving accounts finish, so that queries.back() is the final
    // request.
    settle();
    EXPECT_EQ(screen->list()->query().filters.valueOr(QStringLiteral("account"), QString()), QStringLiteral("cashbox"));
    EXPECT_EQ(queries.back()["filter[account]"], QStringLiteral("cashbox"));
}

// Of the three entries only the first survives: the second has no id and the third is a plain
// string, not an object. The numeric id 7 becomes the string "7", and the name is taken from
// full_name.
TEST_F(JournalTest, StaffListGoesThroughTheApiAndKeepsOnlyEntriesWithAnId)
{
    int staffCalls = 0;
    s.server.on(QStringLiteral("GET /v1/kassa/config"), [&](const HttpRequest &r) {
        ++staffCalls;
        // Checked inside the handler, since this is where the request's headers are at hand; it
        // shows that the call carries the session's token.
        EXPECT_EQ(FakeTransport::header(r, "Authorization"), QStringLiteral("Bearer tok-1"));
        const Json data = Json::parse(R"({"employees": [{"id": 7, "full_name": "A"}, {"name": "B"}, "x"]})");
        return ShellApi::data(data);
    });
    MoneyScreen *screen = journal();
    ASSERT_TRUE(waitUntil([&] { return !screen->staff().empty(); }));
    EXPECT_EQ(staffCalls, 1);
    ASSERT_EQ(screen->staff().size(), 1u);
    EXPECT_EQ(screen->staff()[0].id, QStringLiteral("7"));
    EXPECT_EQ(screen->staff()[0].name, QStringLiteral("A"));
    EXPECT_TRUE(hasFilter(*screen, QStringLiteral("employee_id")));
    EXPECT_TRUE(hasFilter(*screen, QStringLiteral("created_by")));
    EXPECT_TRUE(screen->list()->toolbar()->filterButton(QStringLiteral("created_by")));
}

TEST_F(JournalTest, WithoutStaffThereAreNoStaffFilters)
{
    MoneyScreen *screen = journal();
    // The absence of a filter proves something only after the staff request has gone out and its
    // answer was handled, hence the wait for the count and then settle().
    ASSERT_TRUE(waitUntil([&] { return s.server.count(QStringLiteral("GET /v1/kassa/config")) == 1; }));
    settle();
    EXPECT_FALSE(hasFilter(*screen, QStringLiteral("employee_id")));
    EXPECT_FALSE(hasFilter(*screen, QStringLiteral("created_by")));
}

TEST_F(JournalTest, AnAccountantSeesOnlyThePostedStatus)
{
    MoneyScreen *screen = journal();
    for (const ListFilter &f : screen->filters())
        if (f.key == QStringLiteral("status")) {
            // Stops the test before options[0] is read from an empty list. The options are checked
            // right after building, without waiting for a server answer.
            ASSERT_EQ(f.options.size(), 1u);
            EXPECT_EQ(f.options[0].first, QStringLiteral("posted"));
        }
}

// Every choice of the type filter reads once in every language: a transfer's two legs and an old
// record in and out share a name, so the filter tells them apart by their direction.
TEST_F(JournalTest, EveryTypeChoiceReadsOnce)
{
    // The screen is built once, outside the language loop. filters() is called again in each pass
    // after the guard has set the language, so its texts must be made at the time of the call.
    MoneyScreen *screen = journal();
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        std::map<QString, QString> seen;
        bool found = false;
        for (const ListFilter &f : screen->filters()) {
            if (f.key != QStringLiteral("operation_type"))
                continue;
            found = true;
            for (const auto &[value, text] : f.options) {
                // The map is keyed by the visible text. If two values share one, emplace keeps the
                // earlier entry and returns fresh as false, so "it" still holds the first value
                // and the message can name both.
                const auto [it, fresh] = seen.emplace(text, value);
                EXPECT_TRUE(fresh) << code(lang).toStdString() << ": \"" << text.toStdString() << "\" names both "
                                   << it->second.toStdString() << " and " << value.toStdString();
            }
        }
        ASSERT_TRUE(found);
        // Kinds that share a name are wrapped in a text with their direction, while customer_in
        // keeps its plain label. at() throws when a text is missing, so a change of wording fails
        // here too.
        EXPECT_EQ(seen.at(orv::tr("a.money.kindOut", {{"kind", label(OperationType::TransferOut)}})),
                  QStringLiteral("transfer_out"));
        EXPECT_EQ(seen.at(orv::tr("a.money.kindIn", {{"kind", label(OperationType::LegacyIn)}})),
                  QStringLiteral("legacy_in"));
        EXPECT_EQ(seen.at(label(OperationType::CustomerIn)), QStringLiteral("customer_in")) << "a name of its own";
    }
}

class DirectorJournalTest : public JournalTest
{
protected:
    // GoogleTest runs the constructor before SetUp(), so the role is already in place when the
    // base set-up runs.
    DirectorJournalTest() { roles = QStringList{QStringLiteral("director")}; }
};

TEST_F(DirectorJournalTest, ADirectorAlsoSeesReversedAndReversals)
{
    MoneyScreen *screen = journal();
    QStringList values;
    for (const ListFilter &f : screen->filters())
        if (f.key == QStringLiteral("status"))
            for (const auto &o : f.options)
                values << o.first;
    // The comparison is sensitive to order, so the sequence in which the statuses are offered is
    // checked as well.
    EXPECT_EQ(values, (QStringList{QStringLiteral("posted"), QStringLiteral("reversed"), QStringLiteral("reversal")}));
}

// One row of the table below. Empty dates mean that the dates are not checked for that row, not
// that the query must have none.
struct ShellFilterCase
{
    const char *name;
    ShellFilter filter;
    QString search;
    PeriodPreset preset;
    std::optional<QDate> from;
    std::optional<QDate> to;
};

TEST_F(JournalTest, OneShotShellFiltersSetSearchPeriodAndDates)
{
    // A search without a period widens to All, but an explicit "today" is kept. A lone "from" wins
    // over "period=all": 2024-03-01 gives the Custom preset with both ends on that day.
    const std::vector<ShellFilterCase> cases{
        {"q with all", {{QStringLiteral("q"), QStringLiteral("X")}, {QStringLiteral("period"), QStringLiteral("all")}},
         QStringLiteral("X"), PeriodPreset::All, std::nullopt, std::nullopt},
        {"q alone", {{QStringLiteral("q"), QStringLiteral("X")}}, QStringLiteral("X"), PeriodPreset::All, std::nullopt,
         std::nullopt},
        {"q with today", {{QStringLiteral("q"), QStringLiteral("X")}, {QStringLiteral("period"), QStringLiteral("today")}},
         QStringLiteral("X"), PeriodPreset::Today, std::nullopt, std::nullopt},
        {"from only",
         {{QStringLiteral("from"), QStringLiteral("2024-03-01")}, {QStringLiteral("period"), QStringLiteral("all")}},
         QString(), PeriodPreset::Custom, QDate(2024, 3, 1), QDate(2024, 3, 1)},
    };
    for (const ShellFilterCase &c : cases) {
        // A new controller for each case keeps a section or filter of the previous one from
        // leaking in. The filter is left before the screen exists, so the screen has to pick it up
        // while it starts.
        ShellController shellHere(true);
        shellHere.open(QStringLiteral("money"), c.filter);
        auto *screen = new MoneyScreen(s.services, &shellHere, MoneyScreenHooks());
        showRoot(screen);
        ASSERT_TRUE(waitUntil([&] { return screen->list()->query().search == c.search && !screen->list()->isLoading(); }))
            << c.name;
        settle();
        // The screen must have taken the filter out of the controller, otherwise it would be
        // applied again the next time the section opens.
        EXPECT_FALSE(shellHere.hasFilter(QStringLiteral("money"))) << c.name;
        EXPECT_EQ(screen->list()->query().search, c.search) << c.name;
        ASSERT_TRUE(screen->list()->period()) << c.name;
        EXPECT_EQ(screen->list()->period()->preset, c.preset) << c.name;
        if (c.from) {
            EXPECT_EQ(screen->list()->query().from, c.from) << c.name;
            EXPECT_EQ(screen->list()->query().to, c.to) << c.name;
        }
        // The screen holds a pointer to shellHere, which dies at the end of this pass, so the
        // screen is replaced first and the event loop gets a turn before that.
        stack->setRoot(new QWidget);
        settle();
    }
}

TEST_F(JournalTest, AFilterLeftForMoneyWaitsWhileAnotherSectionIsShown)
{
    ShellFilter filter{{QStringLiteral("q"), QStringLiteral("Karim")}};
    shell.open(QStringLiteral("money"), filter);
    // Opening another section without a filter must not drop the one left for "money". The later
    // open of "money", also without a filter, is what hands it over.
    shell.open(QStringLiteral("bank"));
    MoneyScreen *screen = journal();
    settle();
    EXPECT_TRUE(shell.hasFilter(QStringLiteral("money")));
    EXPECT_TRUE(screen->list()->query().search.isEmpty());
    shell.open(QStringLiteral("money"));
    ASSERT_TRUE(waitUntil([&] { return screen->list()->query().search == QStringLiteral("Karim"); }));
    EXPECT_FALSE(shell.hasFilter(QStringLiteral("money")));
}

// The cash view is already shown when the filter arrives for "money". It must neither search for
// it nor clear it, so the filter stays in the controller for the journal.
TEST_F(JournalTest, TheCashViewNeverTakesTheJournalsFilter)
{
    MoneyScreen *cash = journal(QString::fromUtf8(kCashViewAccount));
    shell.open(QStringLiteral("money"), ShellFilter{{QStringLiteral("q"), QStringLiteral("X")}});
    settle();
    EXPECT_TRUE(shell.hasFilter(QStringLiteral("money")));
    EXPECT_TRUE(cash->list()->query().search.isEmpty());
}

TEST_F(JournalTest, SummaryTotalsAndTheMissingNet)
{
    // Replaces the fixture's route with totals that hold only "in". The period tile can then show
    // 150000, but the net needs both sides and gets no amount.
    s.server.on(QStringLiteral("GET /v1/accounting/money"), [](const HttpRequest &) {
        return FakeReply::json(200, moneyPage({moneyJson(5, "customer_in", "in", "150000.00")},
                                              Json::parse(R"({"in": "150000.00"})")));
    });
    MoneyScreen *screen = journal();
    ASSERT_TRUE(waitUntil([&] { return screen->list()->page() != nullptr; }));
    settle();
    auto *net = screen->findChild<StatTile *>(QStringLiteral("money-net"));
    ASSERT_TRUE(net);
    EXPECT_EQ(net->amountText(), nullptr); // no "out": the net stays empty
    auto *in = screen->findChild<StatTile *>(QStringLiteral("money-period-in"));
    // Both pointers are checked because the next line dereferences the amount: a tile without a
    // value returns null there.
    ASSERT_TRUE(in && in->amountText());
    EXPECT_EQ(in->amountText()->money(), Money::som(150000));
}

TEST(DemoCashbook, StaffAndCashierTransfersAnswerFromTheDemoServer)
{
    DemoOptions options;
    // Without latency each awaited call finishes at once. The user and the token are set before
    // the first call, as the demo API is used here without any sign-in.
    options.latency = 0ms;
    FakeOrvApi demo(options);
    demo.frame().currentUserId = 501;
    demo.setToken(QStringLiteral("demo-token"));
    const std::vector<StaffOption> staff = awaitTask(demo.kassaStaff());
    EXPECT_FALSE(staff.empty());
    CashierTransferDraft draft;
    // An account the demo does not know makes the send throw, and the empty list read afterwards
    // shows that a refused transfer leaves no record.
    draft.from = QStringLiteral("bank:999999");
    draft.amount = 1000;
    EXPECT_THROW(awaitTask(demo.sendCashierTransfer(draft, testWriteKey(QStringLiteral("k1")))), ApiError);
    CashierTransferList before = awaitTask(demo.cashierTransfers());
    EXPECT_TRUE(before.items.empty());
    const std::vector<Account> banks = awaitTask(demo.bankAccounts());
    ASSERT_FALSE(banks.empty());
    // The same draft is reused with a real account and a new key, "k2", so the refused attempt
    // under "k1" plays no part in what follows.
    draft.from = banks.front().ref.key();
    EXPECT_EQ(awaitTask(demo.sendCashierTransfer(draft, testWriteKey(QStringLiteral("k2")))),
              CashierSendOutcome::Sent);
    // The same key again records nothing new.
    EXPECT_EQ(awaitTask(demo.sendCashierTransfer(draft, testWriteKey(QStringLiteral("k2")))),
              CashierSendOutcome::Sent);
    const CashierTransferList after = awaitTask(demo.cashierTransfers());
    EXPECT_EQ(after.items.size(), 1u);
    EXPECT_EQ(after.pending, 1);
}


// Takes the place of the entry form: it logs the direction and the draft's id, or an empty string
// for a new entry, and finishes with true. The log is passed by pointer and must outlive the task.
QCoro::Task<bool> recordFormOpening(std::vector<std::pair<Direction, QString>> *log, Direction direction,
                                    std::optional<DraftInfo> draft)
{
    log->emplace_back(direction, draft ? draft->id : QString());
    co_return true;
}

TEST_F(JournalTest, ADraftOpensTheFormOfItsDirectionAndTheListReloads)
{
    // The draft has no direction of its own at the top level; "out" sits in the payload, and the
    // form must open for Direction::Outflow because of it.
    const Json draft = Json::parse(R"({"id": "d1", "kind": "money", "title": "Ijara", "amount": "100.00", "version": 3,
                                       "payload": {"direction": "out"}, "updated_at": "2025-03-14T04:00:00Z"})");
    s.server.on(QStringLiteral("GET /v1/accounting/drafts"), [&](const HttpRequest &) {
        Json body = Json::object();
        body["data"] = listOf({draft});
        body["meta"] = Json::parse(R"({"page": 1, "per_page": 50, "total": 1})");
        return FakeReply::json(200, body);
    });
    // The list and the single draft have separate routes, so the draft can be read by its id when
    // it is opened.
    s.server.on(QStringLiteral("GET /v1/accounting/drafts/d1"), [&](const HttpRequest &) { return ShellApi::data(draft); });
    std::vector<std::pair<Direction, QString>> forms;
    MoneyScreenHooks hooks;
    // The lambda only forwards to a coroutine function. Were it a coroutine itself, its captures
    // would live in the lambda object and could be gone when the body resumes; parameters are kept
    // in the coroutine's frame.
    hooks.openForm = [&forms](QWidget *, Direction direction, std::optional<DraftInfo> d) {
        return recordFormOpening(&forms, direction, std::move(d));
    };
    auto *screen = new MoneyScreen(s.services, &shell, hooks);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->list()->page() != nullptr; }));
    screen->newEntry(Direction::Outflow);
    // The first load is one request and the closed form brings the second. Opening the draft later
    // makes the third, so the query count proves a reload after each form.
    ASSERT_TRUE(waitUntil([&] { return forms.size() == 1 && queries.size() == 2; }));
    EXPECT_EQ(forms[0].first, Direction::Outflow);
    EXPECT_TRUE(forms[0].second.isEmpty());

    screen->openDrafts();
    QWidget *line = nullptr;
    // The drafts open in a window of their own, not inside the screen, so it is looked up among
    // the top-level widgets. The line must also be visible before the click is sent to it.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("money-drafts") && w->isVisible())
                line = w->findChild<QWidget *>(QStringLiteral("draft-d1"));
        return line != nullptr && line->isVisible();
    }));
    QTest::mouseClick(line, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return forms.size() == 2 && queries.size() == 3; }));
    EXPECT_EQ(forms[1].first, Direction::Outflow);
    EXPECT_EQ(forms[1].second, QStringLiteral("d1"));
}

} // namespace journal_test
