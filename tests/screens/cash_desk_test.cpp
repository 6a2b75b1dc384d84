// The cash desk on the demo, as a cashier works it: their own cashbox only, its shift opened with the
// counted cash, its figures as one sum on the screen, and closed with a count whose difference needs a
// reason.
#include "api/enum_codes.h"
#include "api/models/accounts.h"
#include "lang_guard.h"
#include "theme/orv_theme.h"
#include "write_keys.h"
#include "money/format.h"
#include "period_demo_fixture.h"
#include "screens/money/cash_desk.h"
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
