// The bank section on a scripted server and on the demo server: tabs and the shell's one-shot filter,
// account cards, the statement lines list with bad input, the alert banner, the per-firm summary (its
// answers in order) and the reconciliation with its approval.
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "api/models/accountant.h"
#include "api/models/bank_lines.h"
#include "api/models/bank_recon.h"
#include "cashbook_fixture.h"
#include "screens/bank/bank_alert_banner.h"
#include "screens/bank/bank_firms_view.h"
#include "screens/bank/bank_lines_view.h"
#include "screens/bank/bank_recon_view.h"
#include "screens/bank/bank_rules.h"
#include "screens/bank/bank_screen.h"
#include "shell/next_phase_screen.h"
#include "shell/shell_controller.h"
#include "money/format.h"
#include "theme/palette.h"
#include "widgets/async_view.h"
#include "widgets/stat_tile.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/orv_dialog.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QLineEdit>

namespace bank_screen_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

// Wraps rows in a list answer as the paged endpoints send it. All rows go out in one page, and
// total is their count, so pageOf({}) is a valid empty list rather than an error.
Json pageOf(std::vector<Json> rows, const Json &meta = Json::object())
{
    Json body = Json::object();
    Json data = Json::array();
    for (const Json &r : rows)
        data.push_back(r);
    body["data"] = data;
    // The caller's meta is copied first and the paging keys are written over it, so extras such as
    // opening or totals survive, while page, per_page and total always come from here.
    Json m = meta;
    m["page"] = 1;
    m["per_page"] = 25;
    m["total"] = qint64(rows.size());
    body["meta"] = m;
    return body;
}

// A valid incoming line of 1500.00 with nothing matched yet. A test passes in extra only the
// fields it wants different, so the rest of the row stays well formed.
Json lineJson(qint64 id, const Json &extra = Json::object())
{
    Json j = Json::parse(R"({"bank_account_id": 2, "account": {"type": "bank", "id": 2, "name": "Kapitalbank"},
        "date": "2025-03-12", "direction": "in", "amount": "1500.00", "matched_amount": "0.00",
        "status": "unmatched", "doc_number": "PP-1", "counterparty": "Alfa MChJ", "purpose": "Toʻlov"})");
    j["id"] = id;
    // Runs after the id is set, so extra wins over every default, the id included. A null in extra
    // replaces the value with null; the key stays in the row.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

// The difference is passed as signed text and reaches the banner unchanged. The account and the
// firm may be empty strings, which the detail line has to cope with.
Json alertJson(const char *account, const char *firm, const char *difference, const char *status = "open",
               const char *snooze = nullptr)
{
    Json j = Json::object();
    j["account"] = account;
    j["firm"] = firm;
    j["as_of"] = "2025-03-13";
    j["statement_balance"] = "1000.00";
    j["system_balance"] = "900.00";
    j["difference"] = difference;
    j["status"] = status;
    // Without a snooze the key is left out altogether, not sent as null.
    if (snooze)
        j["snooze_until"] = snooze;
    return j;
}

// Searches all descendants of root but not root itself, and gives null when the name is missing or
// belongs to a widget of another type. A null root is accepted, so a lookup inside a missing row
// also ends in null.
template<class W> W *named(QWidget *root, const QString &name)
{
    return root ? root->findChild<W *>(name) : nullptr;
}

// Reads the text of whichever widget kind the screen used, so that a check does not depend on it.
// A null or unknown widget gives an empty string: the comparison fails instead of the test
// crashing.
QString textOf(QWidget *w)
{
    if (auto *t = qobject_cast<TextLine *>(w))
        return t->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *p = qobject_cast<StatusPill *>(w))
        return p->label();
    if (auto *b = qobject_cast<Btn *>(w))
        return b->text();
    return {};
}

// Scripts the bank section's endpoints. The handlers read accounts and lines at the moment of a
// request, so a test only changes these members before the widget loads and need not register the
// route again.
class BankTest : public CashbookTest
{
protected:
    void SetUp() override
    {
        CashbookTest::SetUp();
        // Empty movements and no alerts by default, so the parts a test is not about load without
        // adding rows or a banner.
        s.server.on(QStringLiteral("GET /v1/accounting/money"),
                    [](const HttpRequest &) { return FakeReply::json(200, pageOf({})); });
        s.server.on(QStringLiteral("GET /v1/accounting/bank-alerts"),
                    [](const HttpRequest &) { return ShellApi::data(Json::array()); });
        // The query is recorded before the answer is built, so lineQueries.back() is the newest
        // request as soon as the server has seen it.
        s.server.on(QStringLiteral("GET /v1/accounting/bank-lines"), [this](const HttpRequest &r) {
            lineQueries.push_back(queryOf(r));
            return FakeReply::json(200, pageOf(lines));
        });
        s.server.on(QStringLiteral("GET /v1/accounting/bank-accounts"), [this](const HttpRequest &) {
            return ShellApi::data(accounts);
        });
        accounts = listOf({bankJson(2, "Kapitalbank hisobi")});
    }

    // Turns the bank feature on with just the listed flags. Each call starts again from the
    // fixture's caps, so flags of an earlier call do not add up. Call it before bankScreen() to
    // have the screen built with them.
    void setBankFlags(std::initializer_list<std::pair<const char *, bool>> flags)
    {
        Capabilities next = caps;
        Feature bank;
        bank.enabled = true;
        for (const auto &[key, on] : flags)
            bank.flags.insert(QString::fromLatin1(key), on);
        next.features.insert(QStringLiteral("bank"), bank);
        s.refreshCaps(next);
    }

    // Opens the section in the shell, builds the screen on it and waits for its accounts. Accounts
    // and flags must be set before the call, because the first load uses them.
    BankScreen *bankScreen()
    {
        shell.open(QStringLiteral("bank"));
        auto *screen = new BankScreen(s.services, &shell, BankHooks());
        showRoot(screen);
        // The second condition lets a test with no accounts through, where the screen's list would
        // stay empty until the timeout. EXPECT is used because ASSERT cannot return from a
        // function that has a result.
        EXPECT_TRUE(waitUntil([&] { return !screen->bankAccounts().empty() || accounts.empty(); }));
        settle();
        return screen;
    }

    ShellController shell{true};
    // The data of the bank-accounts answer, in the server's form: it may hold foreign currency
    // accounts that the screen leaves out of its own list.
    Json accounts;
    std::vector<Json> lines;
    // One entry for each bank-lines request, reloads included, oldest first.
    std::vector<std::map<QString, QString>> lineQueries;
};

TEST_F(BankTest, WithoutImportOnlyMovementsAndTheNextPhaseCardAndFiltersAreConsumed)
{
    // Matching is allowed but import is not. Import is what brings the tabs, so the match flag
    // alone must not show them.
    setBankFlags({{"match", true}});
    BankScreen *screen = bankScreen();
    EXPECT_EQ(named<Btn>(screen, QStringLiteral("bank-import")), nullptr);
    EXPECT_EQ(named<QWidget>(screen, QStringLiteral("bank-tabs")), nullptr);
    EXPECT_NE(named<NextPhaseCard>(screen, QStringLiteral("bank-next-phase")), nullptr);
    EXPECT_NE(named<QWidget>(screen, QStringLiteral("bank-all")), nullptr);

    // The filter names both a tab and an account. Neither may take effect here: the movements stay
    // on show and no shell account is kept.
    shell.open(QStringLiteral("bank"), ShellFilter{{QStringLiteral("tab"), QStringLiteral("match")},
                                                   {QStringLiteral("account"), QStringLiteral("bank:2")}});
    settle();
    EXPECT_FALSE(shell.hasFilter(QStringLiteral("bank"))) << "the filter is consumed even when ignored";
    EXPECT_EQ(screen->shownTab(), QStringLiteral("movements"));
    EXPECT_FALSE(screen->shellAccount());
}

TEST_F(BankTest, ShellFilterOpensTheMatchTabOnThatAccount)
{
    // Import alone is enough for the tab bar and the import button, and the card for the next
    // phase gives way to them.
    setBankFlags({{"import", true}});
    BankScreen *screen = bankScreen();
    ASSERT_NE(named<QWidget>(screen, QStringLiteral("bank-tabs")), nullptr);
    EXPECT_NE(named<Btn>(screen, QStringLiteral("bank-import")), nullptr);
    EXPECT_EQ(named<NextPhaseCard>(screen, QStringLiteral("bank-next-phase")), nullptr);

    // An account the filter options do not hold (another currency) still filters the list.
    shell.open(QStringLiteral("bank"), ShellFilter{{QStringLiteral("tab"), QStringLiteral("match")},
                                                   {QStringLiteral("account"), QStringLiteral("bank:77")}});
    // The queries are read with back() below, which needs at least one entry, hence ASSERT and not
    // EXPECT.
    ASSERT_TRUE(waitUntil([&] { return !lineQueries.empty(); }));
    EXPECT_EQ(screen->shownTab(), QStringLiteral("match"));
    // The view's object name carries the account key it was built for. The name shows which
    // account the tab opened on, and the query below shows that the server was asked for the same
    // one.
    EXPECT_NE(named<BankLinesView>(screen, QStringLiteral("bank-lines-bank:77")), nullptr);
    EXPECT_EQ(lineQueries.back()[QStringLiteral("filter[account]")], QStringLiteral("bank:77"));
    // The match tab asks for work still to do by default: lines with no match and lines matched
    // only in part.
    EXPECT_EQ(lineQueries.back()[QStringLiteral("filter[status]")], QStringLiteral("unmatched,partial"));
    EXPECT_EQ(lineQueries.back().count(QStringLiteral("filter[date][from]")), 0u) << "no period by default";

    // "firms" is not taken from the shell: the tab stays; a filter without an account clears it.
    shell.open(QStringLiteral("bank"), ShellFilter{{QStringLiteral("tab"), QStringLiteral("firms")}});
    settle();
    EXPECT_EQ(screen->shownTab(), QStringLiteral("match"));
    EXPECT_FALSE(screen->shellAccount());
    // With the account cleared the name ends after the dash, so this waits for a view built
    // without an account, not for the old one of bank:77.
    ASSERT_TRUE(waitUntil([&] { return named<BankLinesView>(screen, QStringLiteral("bank-lines-")) != nullptr; }));
}

TEST_F(BankTest, ReconTabFromTheShellEvenWhenTheRowOffersNone)
{
    // The reconcile flag is sent as an explicit false. A jump from the shell still has to reach
    // the tab, although the row of tabs does not offer it.
    setBankFlags({{"import", true}, {"reconcile", false}});
    BankScreen *screen = bankScreen();
    shell.open(QStringLiteral("bank"), ShellFilter{{QStringLiteral("tab"), QStringLiteral("recon")}});
    settle();
    EXPECT_EQ(screen->shownTab(), QStringLiteral("recon"));
    EXPECT_NE(screen->body()->findChild<BankReconView *>(), nullptr);
}

TEST_F(BankTest, AccountCardsForeignCurrencyAndTheBankBookSwitch)
{
    // One soʻm account with a balance, one in lower-case "usd" and one soʻm account whose balance
    // is null. The currency code must come out in capitals, and the null must not turn into a zero
    // on its card.
    accounts = listOf({bankJson(2, "Kapitalbank hisobi"),
                       Json::parse(R"({"id": 5, "name": "USD hisob", "balance": "1200.50", "currency": "usd"})"),
                       Json::parse(R"({"id": 6, "name": "Yopiq", "balance": null, "currency": "UZS"})")});
    // The book's meta has an opening but no totals, so the closing balance is unknown and its pill
    // has to be left out.
    s.server.on(QStringLiteral("GET /v1/accounting/reports/cashbook"), [](const HttpRequest &) {
        return FakeReply::json(200, pageOf({}, Json::parse(R"({"opening": "100.00"})")));
    });
    BankScreen *screen = bankScreen();
    ASSERT_TRUE(waitUntil([&] { return named<QWidget>(screen, QStringLiteral("bank-total-sum")) != nullptr; }));
    EXPECT_EQ(textOf(named<QWidget>(screen, QStringLiteral("bank-foreign-5"))),
              Fmt::amount(Money::parse(QStringLiteral("1200.50"))) + QStringLiteral(" USD"));
    EXPECT_FALSE(named<MoneyText>(screen, QStringLiteral("bank-balance-6"))->money()) << "a hidden balance shows —";
    // Only the soʻm accounts: 90 000 000 + nothing for the hidden one.
    EXPECT_EQ(textOf(named<QWidget>(screen, QStringLiteral("bank-total-sum"))),
              Fmt::amount(Money::som(90000000)) + u' ' + Fmt::currency());
    // Two of the three remain: the USD account is dropped, while the one with the hidden balance
    // still belongs to the section.
    ASSERT_EQ(screen->bankAccounts().size(), 2u) << "the section's accounts are the soʻm ones";

    // A tap on a card selects the account and puts its book in place of the list of all movements.
    // A second tap on the same card undoes that, and the selection goes back to "bank".
    screen->tapAccount(QStringLiteral("bank:2"));
    ASSERT_TRUE(waitUntil([&] {
        return named<StatusPill>(screen, QStringLiteral("bank-book-opening")) != nullptr;
    }));
    EXPECT_EQ(named<StatusPill>(screen, QStringLiteral("bank-book-closing")), nullptr) << "only the known pill";
    EXPECT_NE(named<QWidget>(screen, QStringLiteral("bank-book-bank:2")), nullptr);
    screen->tapAccount(QStringLiteral("bank:2"));
    settle();
    EXPECT_EQ(screen->selection(), QStringLiteral("bank"));
    EXPECT_NE(named<QWidget>(screen, QStringLiteral("bank-all")), nullptr);
}

// A reversal is a row of its own direction with a negative amount: the book shows its sign, so the
// column adds up to the book's own total (here nothing came in), as the cash desk's book and the export do.
TEST_F(BankTest, TheBankBookShowsAReversalWithItsSign)
{
    accounts = listOf({bankJson(2, "Kapitalbank hisobi")});
    const Json bank = Json::parse(R"({"type": "bank", "id": 2, "name": "Kapitalbank hisobi"})");
    // The two rows cancel out: 1 000 000 comes in, the reversal takes it back, and the running
    // balance goes from 1 000 000.00 to 0.00. Both keep the direction "in", so only the sign tells
    // them apart.
    Json in = moneyJson(71, "customer_in", "in", "1000000.00", Json{{"account", bank}, {"balance_after", "1000000.00"}});
    Json back = moneyJson(72, "customer_in", "in", "-1000000.00",
                          Json{{"account", bank}, {"balance_after", "0.00"}, {"status", "posted"}});
    s.server.on(QStringLiteral("GET /v1/accounting/reports/cashbook"), [in, back](const HttpRequest &) {
        return FakeReply::json(200, pageOf({in, back}, Json::parse(R"({"opening": "0.00",
            "totals": {"in": "0.00", "out": "0.00", "closing": "0.00"}})")));
    });
    BankScreen *screen = bankScreen();
    ASSERT_TRUE(waitUntil([&] { return named<QWidget>(screen, QStringLiteral("bank-total-sum")) != nullptr; }));
    screen->tapAccount(QStringLiteral("bank:2"));
    QWidget *book = nullptr;
    // The book widget can exist before its rows, so the wait also asks for a money text inside it.
    // Each pass looks the book up again and keeps the newest pointer.
    ASSERT_TRUE(waitUntil([&] { return (book = named<QWidget>(screen, QStringLiteral("bank-book-bank:2"))) != nullptr &&
                                       !book->findChildren<MoneyText *>().isEmpty(); }));
    settle();
    // Only texts that hold a value are collected. Balances and totals here are 1 000 000 or 0, so
    // a −1 000 000 among them can only be the reversal's own amount.
    std::vector<Money> shown;
    for (const MoneyText *m : book->findChildren<MoneyText *>())
        if (m->money())
            shown.push_back(*m->money());
    EXPECT_NE(std::find(shown.begin(), shown.end(), Money::som(-1000000)), shown.end())
        << "the reversal's amount keeps its minus";
}

TEST_F(BankTest, LinesWithBadInputShowAsPlainRows)
{
    // Row 1 has nulls for the counterparty and both amounts, row 2 an unknown status and a date in
    // month 13, row 3 is fully matched and has markup and a line break in its name.
    lines = {lineJson(1, Json::parse(R"({"counterparty": null, "amount": null, "matched_amount": null})")),
             lineJson(2, Json::parse(R"({"status": "weird", "date": "2025-13-45"})")),
             lineJson(3, Json::parse(R"({"matched_amount": "1500.00", "status": "matched",
                                         "counterparty": "<b>Beta</b>\nMChJ"})"))};
    // The view is built without the screen around it, with no account and no period chosen, so the
    // list shows the three rows just as the server sent them.
    auto *view = new BankLinesView(s.services.api, env, nullptr, {}, std::nullopt, BankHooks());
    showRoot(view);
    ASSERT_TRUE(waitUntil([&] { return view->list()->hasPage(); }));
    settle();
    // A bad field must not cost the row: all three lines are still counted.
    EXPECT_EQ(view->list()->pageInfo().rows, 3);
    QWidget *row1 = named<QWidget>(view, QStringLiteral("line-row-1"));
    QWidget *row2 = named<QWidget>(view, QStringLiteral("line-row-2"));
    QWidget *row3 = named<QWidget>(view, QStringLiteral("line-row-3"));
    ASSERT_TRUE(row1 && row2 && row3);
    // Gathers the main text of every two-line cell in a row, so the checks do not depend on which
    // column holds the counterparty.
    auto mainTexts = [](QWidget *row) {
        QStringList out;
        for (TwoLine *t : row->findChildren<TwoLine *>())
            out << t->primary();
        return out;
    };
    EXPECT_TRUE(mainTexts(row1).contains(QStringLiteral("—"))) << "no counterparty shows —";
    EXPECT_TRUE(mainTexts(row3).contains(QStringLiteral("<b>Beta</b> MChJ"))) << "markup stays text, one line";
    // The status "weird" is not known to the client and falls back to unmatched, so the line stays
    // among those still to be handled.
    EXPECT_EQ(row2->findChild<StatusPill *>()->label(), orv::tr("line.st.unmatched"));
    EXPECT_EQ(row3->findChild<StatusPill *>()->label(), orv::tr("line.st.matched"));
    auto *settled = named<MoneyText>(row3, QStringLiteral("line-unmatched"));
    ASSERT_TRUE(settled);
    // The rest is 1500.00 − 1500.00, a known zero. It must be shown as money and not as an unknown
    // amount.
    EXPECT_EQ(settled->money(), Money());
    EXPECT_EQ(settled->args().style.color, Pal::faint()) << "a settled line's rest is muted";
    // Row 2 has nothing matched, so its whole 1500.00 is open and is drawn in amber.
    EXPECT_EQ(named<MoneyText>(row2, QStringLiteral("line-unmatched"))->args().style.color, Pal::amber());
}

TEST_F(BankTest, AlertBannerShowsThreeLinesAndTheMoreCount)
{
    // details is the number of detail lines expected, and more is the text of the count below
    // them; an empty more means that the label must not exist.
    struct Case
    {
        const char *name;
        std::vector<Json> alerts;
        int details;
        QString more;
    };
    // Today is 2025-03-14 here. The snooze until 2025-03-14T00:00 has run out and counts as
    // active, the one until 2025-03-20 still runs, and the resolved alert is left out. That makes
    // four active alerts: three get a line and one goes into the count.
    const std::vector<Case> cases{
        {"four active, a resolved and a running snooze",
         {alertJson("Kapital", "Alfa", "-2500.00"), alertJson("Ipoteka", "", "10.00"),
          alertJson("", "", "1.00", "snoozed", "2025-03-14T00:00:00+05:00"), alertJson("Hamkor", "Beta", "3.00"),
          alertJson("Eski", "Alfa", "9.00", "resolved"), alertJson("Uzoq", "Alfa", "9.00", "snoozed", "2025-03-20")},
         3,
         orv::tr("acc.bank.alert.more", {{"n", 1}})},
        {"exactly three", {alertJson("A", "", "1.00"), alertJson("B", "", "1.00"), alertJson("C", "", "1.00")}, 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The handler holds its own copy of the alerts, so it does not depend on the loop variable
        // when the request arrives later.
        const std::vector<Json> alerts = c.alerts;
        s.server.on(QStringLiteral("GET /v1/accounting/bank-alerts"), [alerts](const HttpRequest &) {
            Json a = Json::array();
            for (const Json &j : alerts)
                a.push_back(j);
            return ShellApi::data(a);
        });
        auto *banner = new BankAlertBanner(s.services.api, QDate(2025, 3, 14));
        showRoot(banner);
        ASSERT_TRUE(waitUntil([&] { return banner->isLoaded(); }));
        settle();
        int details = 0;
        // Looks for five lines although three is the limit, so a fourth or fifth one would be
        // counted and fail the check.
        for (int i = 0; i < 5; ++i)
            details += named<QLabel>(banner, QStringLiteral("bank-alert-detail-") + QString::number(i)) ? 1 : 0;
        EXPECT_EQ(details, c.details);
        auto *more = named<QLabel>(banner, QStringLiteral("bank-alert-more"));
        // A missing label reads as an empty string, which is what the case with exactly three
        // alerts expects: no "0 more".
        EXPECT_EQ(more ? more->text() : QString(), c.more);
        EXPECT_EQ(named<Btn>(banner, QStringLiteral("bank-alert-open")), nullptr) << "no open action given";
    }
    // Looked up from the root because the banner pointer ended with the loop. What is on show is
    // the last case, whose first alert differs by 1.00.
    auto *headline = named<QLabel>(stack->root(), QStringLiteral("bank-alert-text"));
    ASSERT_TRUE(headline);
    EXPECT_EQ(headline->text(), orv::tr("acc.bank.alert", {{"sum", Fmt::som(Money::som(1))}}));
}

TEST_F(BankTest, AlertBannerFirstDifferenceIsAbsoluteAndTheDetailJoinsAccountAndFirm)
{
    s.server.on(QStringLiteral("GET /v1/accounting/bank-alerts"), [](const HttpRequest &) {
        return ShellApi::data(listOf({alertJson("Kapital", "Alfa", "-2500.00"), alertJson("", "", "1.00")}));
    });
    bool opened = false;
    // This time an action is given, so the banner must have its open button, and a click on it
    // must reach the callback.
    auto *banner = new BankAlertBanner(s.services.api, QDate(2025, 3, 14), [&opened] { opened = true; });
    showRoot(banner);
    ASSERT_TRUE(waitUntil([&] { return banner->isLoaded(); }));
    settle();
    // The headline speaks of the size of the difference: −2500.00 is shown as 2500.
    EXPECT_EQ(named<QLabel>(banner, QStringLiteral("bank-alert-text"))->text(),
              orv::tr("acc.bank.alert", {{"sum", Fmt::som(Money::som(2500))}}));
    const QString first = named<QLabel>(banner, QStringLiteral("bank-alert-detail-0"))->text();
    EXPECT_TRUE(first.startsWith(QStringLiteral("Kapital · Alfa"))) << first.toStdString();
    const QString second = named<QLabel>(banner, QStringLiteral("bank-alert-detail-1"))->text();
    // With neither account nor firm the detail keeps its separator and starts with it. Both
    // spellings are accepted, with and without the space in front.
    EXPECT_TRUE(second.startsWith(QStringLiteral(" · ")) || second.startsWith(QStringLiteral("· ")))
        << second.toStdString();
    auto *open = named<Btn>(banner, QStringLiteral("bank-alert-open"));
    ASSERT_TRUE(open);
    open->click();
    EXPECT_TRUE(opened);
}

TEST_F(BankTest, AlertBannerStaysEmptyWhenAlertsFail)
{
    s.server.on(QStringLiteral("GET /v1/accounting/bank-alerts"),
                [](const HttpRequest &) { return FakeReply::json(500, errorBody("BOOM")); });
    // The banner sits inside a plain parent, so the root can be shown while the banner itself
    // stays hidden.
    auto *root = new QWidget;
    auto *column = new QVBoxLayout(root);
    auto *banner = new BankAlertBanner(s.services.api, QDate(2025, 3, 14));
    column->addWidget(banner);
    showRoot(root);
    // A failed request also ends in the loaded state; otherwise this wait would run into its
    // timeout.
    ASSERT_TRUE(waitUntil([&] { return banner->isLoaded(); }));
    EXPECT_FALSE(banner->isVisible());
    // The banner's content is not built at all, which is more than being hidden.
    EXPECT_EQ(named<QWidget>(banner, QStringLiteral("bank-alert-banner")), nullptr);
}

// One firm with deliberately uneven data: amounts as text and as a number, one with a single
// decimal, and several fields left out. The number of open lines is a parameter because the go
// button depends on it.
Json firmsAnswer(const char *name, qint64 openLines)
{
    Json firm = Json::object();
    firm["firm_id"] = 4;
    firm["firm_name"] = name;
    firm["in_lines"] = 3;
    firm["in_open_lines"] = openLines;
    firm["in_total"] = "-999.99";
    firm["in_matched"] = 1234567;
    firm["out_total"] = "0";
    firm["accounts"] = listOf({Json::parse(R"({"name": "Kapital", "in_total": "10.5"})")});
    Json data = Json::object();
    data["firms"] = listOf({firm});
    return data;
}

TEST_F(BankTest, FirmsSummaryShowsOnlyTheNewestAnswer)
{
    std::vector<std::map<QString, QString>> queries;
    // The handler counts the requests: the first load and the third request answer after 10 ms,
    // while the second takes 400 ms. The second is thus overtaken by the third.
    s.server.on(QStringLiteral("GET /v1/accounting/bank-firm-summary"), [&queries](const HttpRequest &r) {
        queries.push_back(queryOf(r));
        // The first request answers last.
        if (queries.size() == 2)
            return ShellApi::data(firmsAnswer("Old", 0), 400ms);
        return ShellApi::data(firmsAnswer("New", 2), 10ms);
    });
    bool went = false;
    auto *view = new BankFirmsView(s.services.api, env, [&went] { went = true; });
    showRoot(view);
    // The first load has to be over before the presets are used; only then is the slow second
    // request surely the one of "year".
    ASSERT_TRUE(waitUntil([&] { return queries.size() == 1 && !view->isLoading(); }));
    EXPECT_EQ(queries[0].count(QStringLiteral("from")), 0u) << "no dates until the user picks";
    EXPECT_EQ(queries[0].count(QStringLiteral("firm_id")), 0u);

    // Both presets are set without waiting in between, so the request for "year" is still open
    // when the one for "today" leaves.
    view->preset(QStringLiteral("year"));
    view->preset(QStringLiteral("today"));
    ASSERT_TRUE(waitUntil([&] { return queries.size() == 3 && !view->isLoading(); }));
    // The year runs from 1 January up to today, not to the end of December.
    EXPECT_EQ(queries[1][QStringLiteral("from")], QStringLiteral("2025-01-01"));
    EXPECT_EQ(queries[1][QStringLiteral("to")], QStringLiteral("2025-03-14"));
    EXPECT_EQ(queries[2][QStringLiteral("from")], QStringLiteral("2025-03-14"));
    EXPECT_EQ(queries[2][QStringLiteral("to")], QStringLiteral("2025-03-14"));
    // The older answer arrives now and must be dropped.
    ASSERT_TRUE(waitUntil([&] { return s.server.api.transport->inFlight() == 0; }));
    settle();
    ASSERT_EQ(view->firms().size(), 1u);
    // If the view took answers in the order of arrival, "Old" would stand here, since it came in
    // last.
    EXPECT_EQ(view->firms()[0]["firm_name"], "New");
    auto *in = named<StatTile>(view, QStringLiteral("bank-firm-in_total"));
    ASSERT_TRUE(in);
    // The decimals are cut and not rounded: −999.99 is shown as −999, not as −1000.
    EXPECT_EQ(textOf(in->valueLine()), QStringLiteral("-999 ") + Fmt::currency());
    // The answer "New" has two open lines, so there is something to go to and the button is
    // present.
    auto *go = named<Btn>(view, QStringLiteral("bank-firm-go"));
    ASSERT_TRUE(go);
    go->click();
    EXPECT_TRUE(went);
}

TEST_F(BankTest, FirmsSummaryErrorsAndEmptyAnswers)
{
    struct Case
    {
        const char *name;
        FakeReply reply;
        bool error;
        bool none;
    };
    // An empty map is a proper answer without firms, but a list in place of the map is an error,
    // just like the 403. The last case has a firm, so neither message may appear, and its zero
    // open lines leave out the go button.
    std::vector<Case> cases{
        {"403 with an error body", FakeReply::json(403, errorBody("FORBIDDEN")), true, false},
        {"200 without firms", ShellApi::data(Json::object()), false, true},
        {"200 whose data is no map", ShellApi::data(Json::array()), true, false},
        {"a firm without open lines has no go button", ShellApi::data(firmsAnswer("Alfa", 0)), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FakeReply reply = c.reply;
        s.server.on(QStringLiteral("GET /v1/accounting/bank-firm-summary"),
                    [reply](const HttpRequest &) { return reply; });
        auto *view = new BankFirmsView(s.services.api, env, {});
        showRoot(view);
        ASSERT_TRUE(waitUntil([&] { return !view->isLoading() && s.server.count(QStringLiteral("GET /v1/accounting/bank-firm-summary")) > 0; }));
        settle();
        // Presence is compared with the flag, so each case also proves that the other message is
        // absent.
        EXPECT_EQ(named<QLabel>(view, QStringLiteral("bank-firms-error")) != nullptr, c.error);
        EXPECT_EQ(named<QLabel>(view, QStringLiteral("bank-firms-none")) != nullptr, c.none);
        EXPECT_EQ(named<Btn>(view, QStringLiteral("bank-firm-go")), nullptr);
    }
}

// The figures agree with each other: 1000 + 100 − 30 = 1070 on the statement, and the book closes
// at the same 1070. There is no total for the unmatched or the outstanding items, so the view has
// to add them up itself. The ages of 7 and 8 days lie on both sides of a change of colour.
Json reconciledAnswer()
{
    return Json::parse(R"({"statement_opening": "1000.00", "statement_closing": "1070.00", "statement_in": "100.00",
        "statement_out": "30.00", "book_opening": "1000.00", "book_closing": "1070.00", "difference": "0.00",
        "status": "reconciled", "statement_lines": 2,
        "unmatched": [{"line_id": 11, "date": "2025-03-05", "amount": "100.00", "direction": "in", "age_days": 7},
                      {"line_id": 12, "date": "2025-03-06", "amount": "30.00", "direction": "out", "age_days": 8,
                       "category": "fee"}],
        "outstanding": [{"number": "KO-5", "amount": "9.00", "direction": "out", "age_days": 7}]})");
}

// Adds the reconciliation and its approval. Both handlers answer with the members recon and
// approval as they are at that moment, so a test can change them after the view has loaded and so
// decide what the next request gets.
class BankReconTest : public BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        s.server.on(QStringLiteral("GET /v1/accounting/bank-reconciliation"), [this](const HttpRequest &r) {
            reconQueries.push_back(queryOf(r));
            return ShellApi::data(recon);
        });
        // Each POST leaves its key and its body, also one the client repeats on its own. The
        // vectors can therefore grow by more than one per approval, and back() is the last POST of
        // the newest attempt.
        s.server.on(QStringLiteral("POST /v1/accounting/bank-reconciliations"), [this](const HttpRequest &r) {
            keys.push_back(FakeTransport::header(r, "Idempotency-Key"));
            bodies.push_back(Json::parse(r.body.toStdString()));
            return approval;
        });
        recon = reconciledAnswer();
    }

    // Builds the view on the single account bank:2 and returns it once the first answer is on
    // show. Changes to recon that the first load must see have to be made before the call.
    BankReconView *reconView()
    {
        std::vector<Account> accounts{Account::fromBank(bankJson(2, "Kapitalbank hisobi"))};
        auto *view = new BankReconView(s.services.api, env, &s.session, accounts, BankHooks());
        QObject::connect(view, &BankReconView::approvalDone, view, [this] { ++approvalsDone; });
        showRoot(view);
        // The inner view is null as long as there is nothing to load, so it is tested before it is
        // asked for data.
        EXPECT_TRUE(waitUntil([&] { return view->view() && view->view()->hasData(); }));
        settle();
        return view;
    }

    // Opens the approval, types the comment and confirms.
    void confirmApproval(BankReconView *view, const QString &comment)
    {
        auto *approve = named<Btn>(view, QStringLiteral("recon-approve"));
        ASSERT_TRUE(approve && approve->hasAction());
        approve->click();
        OrvDialog *dialog = waitDialog<OrvDialog>();
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("recon-comment"))->setText(comment);
        // The count is taken before the click, so an approval that ends at once is not missed. The
        // signal also comes after a refusal or a failure: it says that the attempt is over, not
        // that it succeeded.
        const int before = approvalsDone;
        dialog->findChild<Btn *>(QStringLiteral("recon-approve-ok"))->click();
        ASSERT_TRUE(waitUntil([&] { return approvalsDone > before; }));
    }

    Json recon;
    std::vector<std::map<QString, QString>> reconQueries;
    std::vector<QString> keys;
    std::vector<Json> bodies;
    // By default the approval succeeds with an empty object; tests put a failure or a queued
    // answer here.
    FakeReply approval = ShellApi::data(Json::object());
    int approvalsDone = 0;
};

TEST_F(BankReconTest, FiguresItemsAndAgePills)
{
    BankReconView *view = reconView();
    ASSERT_FALSE(reconQueries.empty());
    EXPECT_EQ(reconQueries.back()[QStringLiteral("account")], QStringLiteral("bank:2"));
    // The view opens on the current month up to today, here 1 to 14 March.
    EXPECT_EQ(reconQueries.back()[QStringLiteral("from")], QStringLiteral("2025-03-01"));
    EXPECT_EQ(reconQueries.back()[QStringLiteral("to")], QStringLiteral("2025-03-14"));
    // Without an unmatched total the book's row is the signed sum of the items: 100 − 30.
    auto *unmatched = named<QWidget>(view, QStringLiteral("recon-book-unmatched"))->findChild<MoneyText *>();
    EXPECT_EQ(unmatched->money(), Money::som(70));
    // The one outstanding item is an outgoing 9.00, so the signed sum is −9.
    EXPECT_EQ(named<QWidget>(view, QStringLiteral("recon-book-outstanding"))->findChild<MoneyText *>()->money(),
              Money::som(-9));
    EXPECT_EQ(named<StatusPill>(view, QStringLiteral("recon-eq"))->label(), orv::tr("recon.eq.ok"));
    EXPECT_EQ(named<StatusPill>(named<QWidget>(view, QStringLiteral("recon-line-11")), QStringLiteral("recon-age"))
                  ->tone(),
              Tone::Warning);
    EXPECT_EQ(named<StatusPill>(named<QWidget>(view, QStringLiteral("recon-line-12")), QStringLiteral("recon-age"))
                  ->tone(),
              Tone::Danger);
    // The same 7 days stay neutral on an outstanding item, so this pill does not follow the
    // colours of the statement lines.
    EXPECT_EQ(named<StatusPill>(view, QStringLiteral("recon-out-age"))->tone(), Tone::Neutral);
    EXPECT_EQ(named<QWidget>(view, QStringLiteral("recon-hint")), nullptr);
}

TEST_F(BankReconTest, AllTimeOrNoAccountAsksToPick)
{
    BankReconView *view = reconView();
    // A reconciliation needs both a start and an end. Without them the view asks for a choice and
    // drops the figures of the earlier period, so that view() is null again.
    view->setPeriod(Period::all());
    settle();
    EXPECT_NE(named<QWidget>(view, QStringLiteral("recon-pick")), nullptr);
    EXPECT_EQ(view->view(), nullptr);
    // With no accounts at all the same prompt must appear, and without any request to wait for.
    auto *empty = new BankReconView(s.services.api, env, &s.session, {}, BankHooks());
    showRoot(empty);
    EXPECT_NE(named<QWidget>(empty, QStringLiteral("recon-pick")), nullptr);
}

TEST_F(BankReconTest, ApprovalOfASingleDayWithoutCommentShowsTheApprovedPill)
{
    BankReconView *view = reconView();
    // A custom period with a start and no end means that single day, so the request must repeat 10
    // March as its end.
    view->setPeriod(Period{PeriodPreset::Custom, QDate(2025, 3, 10), std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return view->view() && view->view()->hasData(); }));
    EXPECT_EQ(reconQueries.back()[QStringLiteral("to")], QStringLiteral("2025-03-10"));
    // Changed after the load and before the approval, so it is the reload following the approval
    // that brings the approver. The status is made to contradict it on purpose.
    recon["approved"] = Json::parse(R"({"by": {"full_name": "Ana"}, "at": "2025-03-14T10:00:00+05:00"})");
    recon["status"] = "unreconciled";
    confirmApproval(view, QStringLiteral("   "));
    ASSERT_TRUE(waitUntil([&] { return named<StatusPill>(view, QStringLiteral("recon-approved")) != nullptr; }));
    // The comment was only spaces, so it is left out of the body and not sent as an empty string.
    // Comparing the whole text also proves that nothing else is sent.
    EXPECT_EQ(bodies.back().dump(), R"({"account":"bank:2","from":"2025-03-10","to":"2025-03-10"})");
    EXPECT_EQ(toastText(), orv::tr("recon.approved.done"));
    EXPECT_EQ(named<Btn>(view, QStringLiteral("recon-approve")), nullptr) << "approved beats the status";
}

TEST_F(BankReconTest, QueuedApprovalIsAToastAndTheViewStaysUnapproved)
{
    // A 202 means that the approval waits for a second person. It is a success of the request, but
    // nothing has been approved yet.
    approval = FakeReply::json(202, Json::parse(R"({"data": {"status": "pending_approval", "approval_id": 8,
        "message": "Ikkinchi shaxs tasdiqlashi kerak"}})"));
    BankReconView *view = reconView();
    confirmApproval(view, QStringLiteral("Mart"));
    ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
    EXPECT_FALSE(toastText().isEmpty());
    // The toast for a finished approval would be untrue here, so it must be a different text.
    EXPECT_NE(toastText(), orv::tr("recon.approved.done"));
    settle();
    EXPECT_NE(named<Btn>(view, QStringLiteral("recon-approve")), nullptr);
    EXPECT_EQ(named<StatusPill>(view, QStringLiteral("recon-approved")), nullptr);
    EXPECT_FALSE(s.session.isBusy()) << "the write's busy mark ends with it";
}

TEST_F(BankReconTest, KeyIsKeptAfterALostAnswerAndRenewedAfterADefiniteOne)
{
    BankReconView *view = reconView();
    // The client's own retries reuse a key within one attempt; what counts is the key of each attempt.
    approval = FakeReply::json(503, errorBody("DOWN"));
    confirmApproval(view, QStringLiteral("Mart"));
    // The 503 leaves open whether the server did the work, so this key must come back in the next
    // attempt.
    const QString first = keys.back();
    approval = FakeReply::json(409, errorBody("RECONCILIATION_DIFFERENCE"));
    confirmApproval(view, QStringLiteral("Mart"));
    EXPECT_EQ(keys.back(), first) << "the server may have approved the first time: the same key again";
    // Equal to first by the check above. It is the key that the 409 answered, and so the one that
    // must not be used again.
    const QString second = keys.back();
    approval = ShellApi::data(Json::object());
    confirmApproval(view, QStringLiteral("Mart"));
    EXPECT_NE(keys.back(), second) << "a refusal is definite: the next attempt has a new key";
    const QString third = keys.back();
    // The fourth attempt follows a success and has a different comment; it must not go out under
    // the key of the approval already made.
    confirmApproval(view, QStringLiteral("Mart, tekshirildi"));
    EXPECT_NE(keys.back(), third) << "after a success every attempt is new";
    EXPECT_FALSE(s.session.isBusy());
}

TEST_F(BankReconTest, ApproveIsDisabledUnlessReconciled)
{
    // Set before the view is built, because the first load already has to see it.
    recon["status"] = "statement_balance_unconfirmed";
    BankReconView *view = reconView();
    auto *approve = named<Btn>(view, QStringLiteral("recon-approve"));
    ASSERT_TRUE(approve);
    // The button stays visible without an action, and the hint tells the user what is missing.
    EXPECT_FALSE(approve->hasAction());
    EXPECT_EQ(named<QLabel>(view, QStringLiteral("recon-hint"))->text(), orv::tr("recon.hint.unconfirmed"));
}

// The demo server: its seeded statement of yesterday, reconciled as the server computes it, and the
// per-firm summary of its lines.
class BankDemoTest : public BankTest
{
protected:
    void SetUp() override
    {
        // The scripted server is still set up, but the tests below hand the demo server to the
        // views, so their data comes from there.
        BankTest::SetUp();
        DemoOptions options;
        // No delay, so the tests wait only for the event loop.
        options.latency = 0ms;
        demo = std::make_unique<FakeOrvApi>(options);
        demo->setToken(QStringLiteral("demo-token"));
        // Taken from the demo's own start time and not from the clock, so it is the day of the
        // seeded statement as the demo sees it.
        yesterday = demo->frame().bootTime.date().addDays(-1);
        // The views must agree with the demo about today, or their periods would miss the seeded
        // lines.
        env.today = [this] { return yesterday.addDays(1); };
    }

    std::unique_ptr<FakeOrvApi> demo;
    QDate yesterday;
};

TEST_F(BankDemoTest, ReconciliationOfTheSeededStatementShowsTheServersFigures)
{
    const std::vector<Account> accounts = sectionBankAccounts(awaitTask(demo->bankAccounts()));
    ASSERT_FALSE(accounts.empty());
    // Points into accounts, which is const and lives to the end of the test, so the pointer stays
    // valid.
    const Account *main = nullptr;
    for (const Account &a : accounts)
        if (a.ref.id == 3)
            main = &a;
    ASSERT_TRUE(main) << "the seeded statement is the main bank account's";
    // No session is passed: this test only reads and never confirms an approval.
    auto *view = new BankReconView(demo.get(), env, nullptr, accounts, BankHooks());
    showRoot(view);
    view->setAccount(main->ref.key());
    // The period is the single day of the statement. It is set after the account, and the wait
    // below is for the data of both choices.
    view->setPeriod(Period::custom(yesterday, yesterday));
    ASSERT_TRUE(waitUntil([&] { return view->view() && view->view()->hasData(); }));
    settle();
    // The demo is asked the same question directly. The view is compared with this answer and not
    // with fixed numbers, so the test survives a change of the seeded data.
    const BankReconciliation want = awaitTask(demo->bankReconciliation(main->ref, yesterday, yesterday));
    ASSERT_TRUE(want.statementLines);
    EXPECT_GT(*want.statementLines, 0);
    EXPECT_EQ(textOf(named<QWidget>(view, QStringLiteral("recon-lines"))),
              orv::tr("recon.lines", {{"n", QString::number(*want.statementLines)}}));
    // Finds the amount in the named row; a missing row gives no value instead of a crash.
    auto money = [&](const char *key) {
        QWidget *row = named<QWidget>(view, QString::fromLatin1(key));
        auto *m = row ? row->findChild<MoneyText *>() : nullptr;
        return m ? m->money() : std::optional<Money>();
    };
    EXPECT_EQ(money("recon-st-in"), want.statementIn);
    EXPECT_EQ(money("recon-st-out"), want.statementOut);
    EXPECT_EQ(money("recon-book-opening"), want.bookOpening);
    EXPECT_EQ(money("recon-book-closing"), want.bookClosing);
    // A total sent by the server comes first; only without one is the signed sum of the items
    // expected.
    EXPECT_EQ(money("recon-book-unmatched"), want.unmatchedTotal.value_or(reconUnmatchedSum(want.unmatched)));
    EXPECT_EQ(named<StatusPill>(view, QStringLiteral("recon-status"))->label(), reconStatus(want.status).label);
    for (const ReconUnmatched &item : want.unmatched)
        EXPECT_NE(named<QWidget>(view, QStringLiteral("recon-line-") + QString::number(item.lineId)), nullptr)
            << item.lineId;
    auto *approve = named<Btn>(view, QStringLiteral("recon-approve"));
    ASSERT_TRUE(approve);
    // The button can be used exactly when the server calls the period reconciled, whichever way
    // the seeded data turns out.
    EXPECT_EQ(approve->hasAction(), want.reconciled());
}

TEST_F(BankDemoTest, FirmSummaryCountsTheSeededLinesWithoutTheLiveServer)
{
    const Json data = awaitTask(demo->bankFirmSummary(yesterday, yesterday));
    ASSERT_TRUE(data.is_object());
    ASSERT_EQ(data["firms"].size(), 1u);
    const Json &firm = data["firms"][0];
    // The summary is checked against the lines themselves: the counts and the sum are worked out
    // again here from the first 100 lines.
    const Paged<BankLine> lines = awaitTask(demo->bankLines(ListQuery(1, 100)));
    qint64 in = 0, open = 0;
    Money inTotal;
    for (const BankLine &l : lines.rows) {
        if (l.date.date() != yesterday || l.direction != Direction::Inflow)
            continue;
        ++in;
        // Everything but a full match counts as open, so a line matched in part is open too.
        open += l.status == BankLineStatus::Matched ? 0 : 1;
        inTotal += l.amount;
    }
    EXPECT_EQ(firm["in_lines"].get<qint64>(), in);
    EXPECT_EQ(firm["in_open_lines"].get<qint64>(), open);
    EXPECT_EQ(Money::parse(QString::fromStdString(firm["in_total"].get<std::string>())), inTotal);
    // Nothing outside the period.
    const Json before = awaitTask(demo->bankFirmSummary(yesterday.addDays(-40), yesterday.addDays(-39)));
    EXPECT_TRUE(before["firms"].empty());

    auto *view = new BankFirmsView(demo.get(), env, {});
    showRoot(view);
    view->preset(QStringLiteral("month"));
    // Moves the start to yesterday, so the seeded day is inside the period whatever start the
    // preset chose.
    view->setFrom(yesterday);
    ASSERT_TRUE(waitUntil([&] { return !view->isLoading() && view->firms().size() == 1; }));
    settle();
    EXPECT_NE(named<QWidget>(view, QStringLiteral("bank-firm-1")), nullptr);
    // The go button follows the count worked out above, so the view and the lines must agree on
    // what is open.
    EXPECT_EQ(named<Btn>(view, QStringLiteral("bank-firm-go")) != nullptr, open > 0);
}

} // namespace bank_screen_test
