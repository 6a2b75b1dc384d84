// The cash desk on the demo, as a cashier works it: their own cashbox only, its shift opened with the
// counted cash, its figures as one sum on the screen, and closed with a count whose difference needs a
// reason.
#include "api/enum_codes.h"
#include "api/models/accounts.h"
#include "lang_guard.h"
#include "theme/orv_theme.h"
#include "write_keys.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "period_demo_fixture.h"
#include "screens/dashboard/dash_loader.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/money/cash_desk.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"
#include "widgets/list/data_list_page.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"
#include "widgets/fields/money_field.h"
#include "widgets/money_line_edit.h"
#include "widgets/money_text.h"
#include "widgets/stat_tile.h"
#include "widgets/list/two_line.h"
#include "widgets/text_line.h"

#include <QDir>
#include <QLabel>

namespace cash_desk_test {

using namespace orv;
using namespace orv::test;

class CashDeskOnTheDemo : public PeriodDemoTest
{
protected:
    CashDeskScreen *open(const QString &login)
    {
        signIn(login);
        auto *screen = new CashDeskScreen(services, nullptr);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([screen] { return !screen->isLoading() && !screen->cashboxes().empty(); }));
        settle();
        return screen;
    }
    static std::optional<Money> tile(QWidget *root, const char *key)
    {
        auto *t = root->findChild<StatTile *>(QString::fromLatin1(key));
        return t && t->amountText() ? t->amountText()->money() : std::nullopt;
    }
    static void type(ShiftCountDialog *dialog, const Money &amount)
    {
        dialog->amount()->setText(amount.toDecimalString());
        settle();
    }
    // The shift history of the chosen cashbox, loaded.
    static DataListPageBase *openShifts(CashDeskScreen *screen)
    {
        auto *tabs = screen->findChild<SegmentTabs<int> *>(QStringLiteral("cashdesk-tabs"));
        EXPECT_NE(tabs, nullptr);
        if (!tabs)
            return nullptr;
        tabs->segment(1)->click();
        settle();
        auto *shifts = screen->findChild<DataListPageBase *>(QStringLiteral("cashdesk-shifts"));
        EXPECT_NE(shifts, nullptr);
        if (shifts) {
            EXPECT_TRUE(waitUntil([shifts] { return shifts->hasPage() && !shifts->isLoading(); }));
        }
        settle();
        return shifts;
    }
    // The seeded shift whose 15 000 shortage waits for approval.
    FakeShift &seededShortage()
    {
        for (FakeShift &s : api.frame().ledger.shifts(orv::test::raw()))
            if (s.diffStatus == QStringLiteral("pending"))
                return s;
        ADD_FAILURE() << "the seed leaves no difference waiting";
        return api.frame().ledger.shifts(orv::test::raw()).front();
    }
    FakeShift &shiftOf(qint64 id)
    {
        for (FakeShift &s : api.frame().ledger.shifts(orv::test::raw()))
            if (s.id == id)
                return s;
        ADD_FAILURE() << "no shift " << id;
        return api.frame().ledger.shifts(orv::test::raw()).front();
    }
    static Btn *shownButton(QWidget *root, const QString &key)
    {
        auto *b = root->findChild<Btn *>(key);
        return b && b->isVisible() ? b : nullptr;
    }
    // The rows of the history that say their difference waits.
    static int waitingNotes(QWidget *root)
    {
        int n = 0;
        for (TextLine *t : root->findChildren<TextLine *>())
            if (t->isVisible() && t->text() == orv::tr("shift.diff.pending"))
                ++n;
        return n;
    }
    Money boxBalance(qint64 id) { return api.frame().ledger.balanceOf(orv::test::raw(), AccountRef{AccountType::Cashbox, id, QString()}); }
};

TEST_F(CashDeskOnTheDemo, ACashierOpensAndClosesTheShiftOfTheirCashbox)
{
    CashDeskScreen *screen = open(QStringLiteral("kassir2"));
    ASSERT_EQ(screen->cashboxes().size(), 1u) << "a cashier's own cashbox only, and no bank";
    const qint64 box = screen->cashboxes().front().ref.id;
    ASSERT_EQ(screen->selected(), box);
    auto *state = screen->findChild<TextLine *>(QStringLiteral("cashdesk-state-") + QString::number(box));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), orv::tr("cash.shiftClosed"));

    // The control the "open a shift first" texts point at.
    click(screen, QStringLiteral("cashdesk-open"));
    ShiftCountDialog *dialog = waitDialog<ShiftCountDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isClosing());
    const Money balance = boxBalance(box);
    const std::size_t before = api.frame().ledger.shifts(orv::test::raw()).size();
    type(dialog, balance + Money::som(1000));
    click(dialog, QStringLiteral("shift-submit"));
    ASSERT_TRUE(waitUntil([&] { return !dialog->isBusy() && !dialog->errorText().isEmpty(); }));
    EXPECT_EQ(api.frame().ledger.shifts(orv::test::raw()).size(), before) << "a count other than the cash in the box opens nothing";
    type(dialog, balance);
    click(dialog, QStringLiteral("shift-submit"));
    ASSERT_TRUE(waitUntil([&] {
        return !screen->cashboxes().empty() && screen->cashboxes().front().openShift && !screen->isLoading();
    }));
    settle();

    // What came in and went out since the opening, on the screen as one sum.
    FakeData &books = api.frame().ledger;
    clock.advanceMs(60'000);
    books.addRecord(orv::test::raw(), AccountRef{AccountType::Cashbox, box, QString()}, Money::som(700000), QStringLiteral("t"),
                    clock.now().date(), OperationType::OtherIn);
    books.addRecord(orv::test::raw(), AccountRef{AccountType::Cashbox, box, QString()}, Money::som(250000), QStringLiteral("t"),
                    clock.now().date(), OperationType::OtherOut);
    awaitTask(screen->reload());
    settle();
    const Money expected = balance + Money::som(700000) - Money::som(250000);
    EXPECT_EQ(tile(screen, "cashdesk-opening"), balance);
    EXPECT_EQ(tile(screen, "cashdesk-in"), Money::som(700000));
    EXPECT_EQ(tile(screen, "cashdesk-out"), Money::som(250000));
    EXPECT_EQ(tile(screen, "cashdesk-expected"), expected);
    auto *check = screen->findChild<QLabel *>(QStringLiteral("cashdesk-check"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), orv::tr("a.cash.day.check", {{"opening", Fmt::som(balance)},
                                                           {"in", Fmt::som(Money::som(700000))},
                                                           {"out", Fmt::som(Money::som(250000))},
                                                           {"closing", Fmt::som(expected)}}));

    // Closing 2 000 short: the difference is shown and the reason asked for before anything goes.
    click(screen, QStringLiteral("cashdesk-close"));
    dialog = waitDialog<ShiftCountDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isClosing());
    type(dialog, expected - Money::som(2000));
    EXPECT_EQ(dialog->difference(), Money::som(-2000));
    const std::size_t shifts = books.shifts(orv::test::raw()).size();
    click(dialog, QStringLiteral("shift-submit"));
    settle();
    EXPECT_FALSE(books.shifts(orv::test::raw()).back().closeTime) << "no closing without the reason of its difference";
    dialog->setReason(QStringLiteral("Mayda pul kam chiqdi"));
    click(dialog, QStringLiteral("shift-submit"));
    ASSERT_TRUE(waitUntil([&] { return !screen->cashboxes().front().openShift && !screen->isLoading(); }));
    EXPECT_EQ(books.shifts(orv::test::raw()).size(), shifts);
    ASSERT_TRUE(books.shifts(orv::test::raw()).back().closeTime);
    EXPECT_EQ(books.shifts(orv::test::raw()).back().countedCash, expected - Money::som(2000));
    EXPECT_EQ(books.shifts(orv::test::raw()).back().diffStatus, QStringLiteral("pending"));
}

// The main cashbox carries a shortage of an earlier closing that still waits for approval. The desk
// shows one figure for its cash (the card, the tiles, both counts), says how it comes from the system
// balance, and the till opens again on the figure it closed on, a shortage included.
TEST_F(CashDeskOnTheDemo, OneFigureForTheCashInTheBoxFromClosingToTheNextOpening)
{
    CashDeskScreen *screen = open(QStringLiteral("kassir"));
    ASSERT_EQ(screen->selected(), 1);
    const Money books = boxBalance(1);
    const Money inBox = books - Money::som(15000);
    const auto figure = [screen] {
        auto *m = screen->findChild<MoneyText *>(QStringLiteral("cashdesk-figure-1"));
        return m ? m->money() : std::nullopt;
    };
    // The difference waiting for approval, named on the card under the till's balance.
    const auto pendingOnCard = [screen] {
        auto *l = screen->findChild<TextLine *>(QStringLiteral("cashdesk-pending-1"));
        return l && l->isVisible() ? l->text() : QString();
    };
    const auto shortLine = [](qint64 som) {
        return orv::tr("a.cash.pending.short", {{"amount", Fmt::som(Money::som(som))}});
    };
    const auto terms = [screen] {
        auto *l = screen->findChild<QLabel *>(QStringLiteral("cashdesk-terms"));
        return l ? l->text() : QString();
    };
    const auto shortTerms = [&books](const Money &cash) {
        return orv::tr("a.cash.inBox.short", {{"book", Fmt::som(books)},
                                              {"diff", Fmt::som(Money::som(15000))},
                                              {"cash", Fmt::som(cash)}});
    };
    EXPECT_EQ(figure(), books) << "the card shows the till's balance, as every screen does";
    EXPECT_EQ(pendingOnCard(), shortLine(15000)) << "the shortage waiting for approval is not named beside it";
    EXPECT_EQ(tile(screen, "cashdesk-expected"), inBox);
    EXPECT_EQ(terms(), shortTerms(inBox));

    // Closed on the figure the dialog shows before anything is typed.
    click(screen, QStringLiteral("cashdesk-close"));
    ShiftCountDialog *dialog = waitDialog<ShiftCountDialog>();
    ASSERT_NE(dialog, nullptr);
    auto *shown = dialog->findChild<TwoLine *>(QStringLiteral("shift-expected"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->secondary(), Fmt::som(inBox));
    type(dialog, inBox);
    EXPECT_EQ(dialog->difference(), Money());
    click(dialog, QStringLiteral("shift-submit"));
    ASSERT_TRUE(waitUntil([&] { return !screen->cashboxes().front().openShift && !screen->isLoading(); }));
    settle();
    EXPECT_EQ(figure(), books);
    EXPECT_EQ(pendingOnCard(), shortLine(15000));
    EXPECT_EQ(tile(screen, "cashdesk-balance"), inBox);
    EXPECT_EQ(terms(), shortTerms(inBox));

    // Opened again: the figure is on the dialog before the count, a wrong count is refused with it named,
    // and the same figure opens the till.
    click(screen, QStringLiteral("cashdesk-open"));
    dialog = waitDialog<ShiftCountDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_FALSE(dialog->isClosing());
    shown = dialog->findChild<TwoLine *>(QStringLiteral("shift-expected"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->secondary(), Fmt::som(inBox));
    type(dialog, inBox + Money::som(1000));
    EXPECT_EQ(dialog->difference(), Money::som(1000));
    click(dialog, QStringLiteral("shift-submit"));
    ASSERT_TRUE(waitUntil([&] { return !dialog->isBusy() && !dialog->errorText().isEmpty(); }));
    EXPECT_EQ(dialog->errorText(), orv::tr("a.cash.open.mismatch", {{"counted", Fmt::som(inBox + Money::som(1000))},
                                                                    {"expected", Fmt::som(inBox)}}));
    type(dialog, inBox);
    click(dialog, QStringLiteral("shift-submit"));
    ASSERT_TRUE(waitUntil([&] { return screen->cashboxes().front().openShift && !screen->isLoading(); }));
    settle();
    EXPECT_EQ(figure(), books);
    EXPECT_EQ(tile(screen, "cashdesk-opening"), inBox);

    // Closed 6 000 short, with its reason: the next opening starts from what was counted.
    click(screen, QStringLiteral("cashdesk-close"));
    dialog = waitDialog<ShiftCountDialog>();
    ASSERT_NE(dialog, nullptr);
    type(dialog, inBox - Money::som(6000));
    dialog->setReason(QStringLiteral("Mayda pul kam chiqdi"));
    click(dialog, QStringLiteral("shift-submit"));
    ASSERT_TRUE(waitUntil([&] { return !screen->cashboxes().front().openShift && !screen->isLoading(); }));
    settle();
    EXPECT_EQ(figure(), books);
    EXPECT_EQ(pendingOnCard(), shortLine(21000));
    click(screen, QStringLiteral("cashdesk-open"));
    dialog = waitDialog<ShiftCountDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->expected(), inBox - Money::som(6000));
    type(dialog, inBox - Money::som(6000));
    click(dialog, QStringLiteral("shift-submit"));
    ASSERT_TRUE(waitUntil([&] { return screen->cashboxes().front().openShift && !screen->isLoading(); }));
    EXPECT_EQ(screen->cashboxes().front().openShift->openingBalance, inBox - Money::som(6000));
}

// The seeded shortage waits in the queue of whoever decides it: the director and the accountant find
// it over the shift history with the control that approves it; the cashier who closed it sees it
// waiting, and no such control.
TEST_F(CashDeskOnTheDemo, ThePendingShortageIsOfferedToWhoDecidesItOnly)
{
    const struct
    {
        const char *login;
        bool decides;
    } cases[] = {{"direktor", true}, {"zevardor", true}, {"kassir", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.login);
        CashDeskScreen *screen = open(QString::fromLatin1(c.login));
        screen->select(1);
        settle();
        DataListPageBase *shifts = openShifts(screen);
        ASSERT_NE(shifts, nullptr);
        const QString id = QString::number(seededShortage().id);
        EXPECT_EQ(waitingNotes(shifts), 1) << "the shift's row does not say its difference waits";
        EXPECT_EQ(shownButton(shifts, QStringLiteral("cashdesk-approve-") + id) != nullptr, c.decides);
        auto *line = shifts->findChild<TextLine *>(QStringLiteral("cashdesk-waiting-") + id);
        EXPECT_EQ(line && line->isVisible(), c.decides);
        if (line && c.decides) {
            EXPECT_EQ(line->text(), Fmt::date(firmDay(seededShortage().openTime)) + QStringLiteral(" · ") +
                                        orv::tr("a.cash.pending.short", {{"amount", Fmt::som(Money::som(15000))}}));
        }
    }
}

// The director approves the seeded shortage from the desk: the shortage is booked out of the till, so
// the till's balance, the line naming the pending difference and the shift's state agree on the
// desk's card, its cash book and the dashboard, and the cash in the box does not move.
TEST_F(CashDeskOnTheDemo, TheDirectorApprovesTheShortageAndEveryScreenFollows)
{
    signIn(QStringLiteral("direktor"));
    auto *dashboard = new DashboardScreen(services, &shell);
    showRoot(dashboard);
    ASSERT_TRUE(waitUntil([&] { return dashboard->view()->hasData() && !dashboard->view()->isLoading(); }));
    settle();
    const auto firmCash = [](QWidget *root) -> std::optional<Money> {
        auto *card = root->findChild<QWidget *>(QStringLiteral("kpi-cash"));
        if (!card)
            return std::nullopt;
        for (MoneyText *m : card->findChildren<MoneyText *>())
            if (m->isVisible() && m->money())
                return m->money();
        return std::nullopt;
    };
    const auto dashPending = [](QWidget *root) {
        auto *l = root->findChild<QLabel *>(QStringLiteral("dash-pending-cashbox:1"));
        return l && l->isVisible() ? l->text() : QString();
    };
    const std::optional<Money> cashBefore = firmCash(dashboard);
    ASSERT_TRUE(cashBefore);
    EXPECT_FALSE(dashPending(dashboard).isEmpty());

    const Money books = boxBalance(1);
    CashDeskScreen *screen = open(QStringLiteral("direktor"));
    screen->select(1);
    settle();
    const Money inBox = tile(screen, "cashdesk-expected").value_or(Money());
    EXPECT_EQ(inBox, books - Money::som(15000));
    FakeShift &shortage = seededShortage();
    const qint64 id = shortage.id;
    DataListPageBase *shifts = openShifts(screen);
    ASSERT_NE(shifts, nullptr);
    click(shifts, QStringLiteral("cashdesk-approve-") + QString::number(id));
    ShiftDiffDialog *dialog = waitDialog<ShiftDiffDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(),
              orv::tr("shift.diff.approve.title", {{"date", Fmt::date(firmDay(shortage.openTime))}}));
    auto *text = dialog->findChild<QLabel *>(QStringLiteral("shift-diff-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), orv::tr("shift.diff.approve.text", {{"kind", orv::tr("a.cash.kind.shortage")},
                                                                {"amount", Fmt::som(Money::som(15000))}}));
    dialog->setComment(QStringLiteral("  Kassir tushuntirdi  "));
    click(dialog, QStringLiteral("shift-diff-submit"));
    ASSERT_TRUE(waitUntil([&] { return shiftOf(id).diffStatus == QStringLiteral("approved"); }));
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() && screen->cashboxes().front().pendingDiff.isZero(); }));
    settle();
    EXPECT_EQ(toastText(), orv::tr("shift.diff.approved.done"));
    EXPECT_EQ(shiftOf(id).reviewComment, QStringLiteral("Kassir tushuntirdi"));

    // The books: the shortage booked out of the till, today.
    EXPECT_EQ(boxBalance(1), books - Money::som(15000));
    // The desk: the card's figure is the new balance, nothing waits beside it, the cash in the box stays.
    auto *figure = screen->findChild<MoneyText *>(QStringLiteral("cashdesk-figure-1"));
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->money(), books - Money::som(15000));
    auto *pending = screen->findChild<TextLine *>(QStringLiteral("cashdesk-pending-1"));
    EXPECT_FALSE(pending && pending->isVisible()) << pending->text().toStdString();
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("cashdesk-terms")), nullptr);
    EXPECT_EQ(tile(screen, "cashdesk-expected"), inBox);
    // The shift history: the shift no longer waits, and nothing is offered for it.
    shifts = openShifts(screen);
    ASSERT_NE(shifts, nullptr);
    EXPECT_EQ(waitingNotes(shifts), 0);
    EXPECT_EQ(shownButton(shifts, QStringLiteral("cashdesk-approve-") + QString::number(id)), nullptr);
    // The cash book closes on the same balance, with no pending pill.
    auto *tabs = screen->findChild<SegmentTabs<int> *>(QStringLiteral("cashdesk-tabs"));
    ASSERT_NE(tabs, nullptr);
    tabs->segment(0)->click();
    settle();
    auto *book = screen->findChild<DataListPageBase *>(QStringLiteral("cashdesk-book"));
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(waitUntil([book] { return book->hasPage() && !book->isLoading(); }));
    settle();
    auto *closing = screen->findChild<StatusPill *>(QStringLiteral("cashdesk-book-closing"));
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(closing->label(), orv::tr("a.book.closing", {{"amount", Fmt::som(books - Money::som(15000))}}));
    EXPECT_EQ(screen->findChild<StatusPill *>(QStringLiteral("cashdesk-book-pending")), nullptr);
    // The dashboard: the firm's cash is 15 000 less, and no line names a difference waiting.
    dashboard = new DashboardScreen(services, &shell);
    showRoot(dashboard);
    ASSERT_TRUE(waitUntil([&] { return dashboard->view()->hasData() && !dashboard->view()->isLoading(); }));
    settle();
    EXPECT_EQ(firmCash(dashboard), *cashBefore - Money::som(15000));
    EXPECT_TRUE(dashPending(dashboard).isEmpty()) << dashPending(dashboard).toStdString();
}

// Whoever closed a shift does not approve its difference: the desk offers them nothing, and a server
// that does not name the closer by id refuses the approval in words.
TEST_F(CashDeskOnTheDemo, TheOneWhoClosedTheShiftIsNotOfferedItsApprovalAndIsRefusedInWords)
{
    LangGuard english(AppLang::En);
    signIn(QStringLiteral("direktor"));
    ASSERT_TRUE(session.user());
    seededShortage().closedByUserId = session.user()->id;
    CashDeskScreen *screen = open(QStringLiteral("direktor"));
    screen->select(1);
    settle();
    DataListPageBase *shifts = openShifts(screen);
    ASSERT_NE(shifts, nullptr);
    const qint64 id = seededShortage().id;
    EXPECT_EQ(waitingNotes(shifts), 1);
    EXPECT_EQ(shownButton(shifts, QStringLiteral("cashdesk-approve-") + QString::number(id)), nullptr);

    Shift unnamed = api.frame().ledger.shiftModel(seededShortage());
    unnamed.closedById.reset();
    const WriteDialogPtr<ShiftDiffDialog> dialog(new ShiftDiffDialog(screen, services, unnamed));
    dialog->open();
    settle();
    dialog->submit();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isBusy() && !dialog->errorText().isEmpty(); }));
    EXPECT_EQ(dialog->errorText(), orv::tr("c.err.FOUR_EYES_SELF"));
    EXPECT_EQ(seededShortage().diffStatus, QStringLiteral("pending"));
}

TEST_F(CashDeskOnTheDemo, TheDirectorReadsTheDeskWithoutShiftControls)
{
    CashDeskScreen *screen = open(QStringLiteral("direktor"));
    EXPECT_GE(screen->cashboxes().size(), 2u);
    for (const Account &a : screen->cashboxes())
        EXPECT_TRUE(a.isCash());
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("cashdesk-open")), nullptr);
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("cashdesk-close")), nullptr);
}

// Pictures of the desk for a person to look at, in the three languages, as a cashier with an open
// shift and its closing dialog, and as the accountant; only with ORV_SNAP_DIR set.
TEST_F(CashDeskOnTheDemo, Pictures)
{
    const QString dir = qEnvironmentVariable("ORV_SNAP_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ORV_SNAP_DIR is not set";
    QDir().mkpath(dir);
    OrvTheme::light().apply(*qApp);
    const auto snap = [&dir](QWidget *w, const QString &name) {
        waitForAnimations();
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    };
    window.resize(1298, 800);
    signIn(QStringLiteral("kassir2"));
    const AccountRef box{AccountType::Cashbox, 2, QString()};
    awaitTask(api.openShift(2, boxBalance(2), testWriteKey(QStringLiteral("snap-open"))));
    clock.advanceMs(60'000);
    FakeData &books = api.frame().ledger;
    books.addRecord(orv::test::raw(), box, Money::som(1250000), QStringLiteral("Naqd tushum"), clock.now().date(), OperationType::OtherIn);
    books.addRecord(orv::test::raw(), box, Money::som(340000), QStringLiteral("Xoʻjalik"), clock.now().date(), OperationType::OtherOut);
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        const QString suffix = QStringLiteral("-") + code(lang);
        auto *screen = new CashDeskScreen(services, nullptr);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([screen] { return !screen->isLoading() && !screen->cashboxes().empty(); }));
        settle();
        snap(&window, QStringLiteral("cash-desk-cashier") + suffix);
        click(screen, QStringLiteral("cashdesk-close"));
        ShiftCountDialog *dialog = waitDialog<ShiftCountDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->amount()->setText(QStringLiteral("1200000"));
        dialog->setReason(QStringLiteral("Mayda pul yetishmadi"));
        settle();
        snap(dialog, QStringLiteral("cash-desk-close") + suffix);
        dialog->reject();
        settle();
    }
    signIn(QStringLiteral("zevardor"));
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        auto *screen = new CashDeskScreen(services, nullptr);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([screen] { return !screen->isLoading() && !screen->cashboxes().empty(); }));
        settle();
        snap(&window, QStringLiteral("cash-desk-accountant-") + code(lang));
    }
}

} // namespace cash_desk_test
