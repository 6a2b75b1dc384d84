// A firm's day lived through on the real screens of the whole program (the main window and its pages,
// on the demo server, offscreen), the cashier, the accountant and the director acting in turn:
// - 17:30 the cashier closes the shift left open since the morning on the figure the desk shows, and
//   opens the till again on the same figure;
// - 17:40 the accountant accepts a handover into the main cashbox (the form offers only a cashbox whose
//   shift is open);
// - 23:58 the accountant has the money list open and a cash payment out half typed; the firm's midnight
//   passes, the form says its date can no longer be booked, today is taken and the payment goes with
//   the new day; the list shows the new day and the payment;
// - 00:10 the cashier closes the till counting 5 000 less than it expects, with the reason;
// - 00:20 the director reads the day on the dashboard and approves, from the cash desk's shift history,
//   the two differences that wait (the seed's shortage and the night's);
// - 08:30 the cashier opens the till on what was counted at the closing.
// After every action each figure on the screens that show it (the cash desk's card and its shift, the
// count dialog, the dashboard's day) is held against the figure recomputed from the raw records with
// the books oracle's arithmetic. The named figures (the till's balance and the difference beside it
// that waits for approval, the firm's cash, the customers' and the suppliers' debts) are gathered from
// every screen that shows them, the books among them, and two screens that differ at one moment of the
// books fail the step; every table met foots (its totals are the sums of its rows). After every action,
// at 1366 × 800 with the wide and the narrow rail, a
// toast, a started meeting's card and an invitation standing, nothing is covered and nothing is cut.
// The day is lived in each of the three languages, one window each. The computer's zone is the test's
// environment: the ctest entries run it a day ahead of the firm (Pacific/Kiritimati) and a day behind
// (Pacific/Pago_Pago) besides the firm's own.
#ifdef ORV_WITH_DEMO

#include "books_arith.h"
#include "demo_rig.h"
#include "layout_checks.h"
#include "parts_only_checks.h"
#include "walk_checks.h"

#include "api/demo/demo_frame.h"
#include "api/demo/demo_payroll_rules.h"
#include "api/demo/fake_orv_api.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "screens/money/cash_desk.h"
#include "screens/money/amount_input.h"
#include "screens/money/journal.h"
#include "screens/money/money_form.h"
#include "api/models/cash_reports.h"
#include "api/models/dashboard.h"
#include "screens/dashboard/dash_loader.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/payroll/payroll_screen.h"
#include "screens/reports/report_cell.h"
#include "screens/reports/reports_screen.h"
#include "widgets/list/orv_table.h"
#include "widgets/async_view.h"
#include "widgets/fields/account_picker.h"
#include "screens/pack/pack_form.h"
#include "session/idle_watcher.h"
#include "shell/page_stack.h"
#include "shell/section_host.h"
#include "shell/shell_controller.h"
#include "shell/shell_screen.h"
#include "widgets/btn.h"
#include "widgets/fields/money_field.h"
#include "widgets/segment_tabs.h"
#include "widgets/info_banner.h"
#include "widgets/list/two_line.h"
#include "widgets/money_line_edit.h"
#include "widgets/money_text.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"
#include "screens/meetings/meeting_banners.h"
#include "widgets/fields/select_field.h"
#include "widgets/modal_place.h"

#include <QListView>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace firm_day_screens_test {

using namespace orv;
using test::waitUntil;
namespace books = orv::test::books;
namespace layout = orv::test::layout;

namespace {

// A Wednesday; the next day is a working day too.
const QDate kDay(2026, 3, 18);
constexpr qint64 kMainBox = 1;

std::string m(const std::optional<Money> &amount)
{
    return amount ? amount->toDecimalString().toStdString() : std::string("(none)");
}

// What a cashier types for an amount of whole soʻm.
QString typed(const Money &amount)
{
    return amount.toDecimalString().section(u'.', 0, 0);
}

struct DayRig : layout::ThemeApplied, test::DemoAppRig
{
    DayRig()
        : test::DemoAppRig(books::firmAt(kDay, QTime(17, 30)))
        , opening(books::openings(demo->frame().ledger))
    {
        window->resize(1366, 800);
        FirmDayWatch::instance().check();
    }

    const FakeData &ledger() const { return demo->frame().ledger; }
    QDate today() const { return books::firmDayOf(clock.now()); }
    books::JournalFigures journal() const { return books::journalFigures(ledger(), opening, today()); }
    Money cashInBox(qint64 box = kMainBox) const { return books::cashInBox(ledger(), opening, today(), box); }
    bool shiftOpen(qint64 box) const
    {
        for (const FakeShift &s : ledger().shifts(test::raw()))
            if (s.boxId == box && !s.closeTime)
                return true;
        return false;
    }

    // The firm's clock set to a moment of the firm's day; the program's own watch of the day looks.
    void at(const QDate &day, const QTime &time)
    {
        clock.set(books::firmAt(day, time));
        // The person was at the machine meanwhile: the idle lock counts from now.
        if (IdleWatcher *idle = root().idleWatcher())
            idle->touch();
        FirmDayWatch::instance().check();
        layout::settle();
    }

    ShellScreen *shell() const { return qobject_cast<ShellScreen *>(screen()); }
    // The page now on top of a section, after opening it from the rail.
    QWidget *openSection(const QString &id)
    {
        root().shell().open(id);
        layout::settle();
        SectionHost *host = shell() ? shell()->host(id) : nullptr;
        if (!host)
            return nullptr;
        host->stack()->popToRoot();
        layout::settle();
        return host->screen();
    }
    template<class W = QWidget> W *shown(const QString &key) const
    {
        for (W *w : window->findChildren<W *>(key))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    bool signInAsAndCard(const QString &login)
    {
        if (key() == u"shell") {
            session().logout();
            if (!waitUntil([&] { return key() == u"auth-loggedOut"; }))
                return false;
        }
        if (!signInAs(login))
            return false;
        layout::settle();
        card = layout::showStayingCard(*this);
        showInvitation();
        return true;
    }

    // A meeting's invitation over the page besides the started meeting's card; it stays for the test.
    void showInvitation()
    {
        auto *host = dynamic_cast<MeetingBannerHost *>(entry->services().meetings.get().watcher().banners());
        auto *place = window->findChild<ModalPlace *>();
        if (!host || !place || !place->anchor() || demo->frame().meetings.empty())
            return;
        host->setAutoClose(std::chrono::hours(1));
        MeetingInfo meeting = demo->frame().meetings.front();
        meeting.status = MeetingStatus::Scheduled;
        meeting.startsAt = Clock::current().now().toUTC().addSecs(3600);
        host->show(place->anchor(), MeetingAlert{MeetingAlertKind::Invited, meeting, {}}, [] {}, [] {});
    }

    // The books' state a figure belongs to: what is posted, and every shift's count and decision. Two
    // screens read at one moment show one figure.
    std::string moment() const
    {
        std::string out = std::to_string(ledger().records(test::raw()).size());
        for (const FakeShift &s : ledger().shifts(test::raw()))
            out += '|' + std::to_string(s.id) + (s.closeTime ? "c" : "o") + s.diffStatus.value_or(QString()).toStdString();
        return out;
    }
    Money book(qint64 box = kMainBox) const
    {
        const books::JournalFigures j = journal();
        const auto it = j.account.find(AccountRef{AccountType::Cashbox, box, QString()}.key());
        return it != j.account.end() ? it->second : Money();
    }
    Money pending(qint64 box = kMainBox) const { return books::pendingDiffs(ledger(), opening, box); }

    std::map<QString, Money> opening;
    // The named figures the screens showed at `seenAt`: figure → (screen, what it showed).
    std::string seenAt;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> seen;
    QPointer<QWidget> card;
    // The shift the test opened: what was counted, and where the journal stood then.
    std::optional<Money> openedOn;
    std::size_t openedAt = 0;
};

void look(DayRig &rig, const std::string &step);

// The first amount shown under `holder` (a tile, a card, a figure itself).
std::optional<Money> figureOf(QWidget *holder)
{
    if (!holder)
        return std::nullopt;
    if (auto *figure = qobject_cast<MoneyText *>(holder))
        return figure->money();
    for (MoneyText *figure : holder->findChildren<MoneyText *>())
        if (figure->isVisible() && figure->money())
            return figure->money();
    return std::nullopt;
}

// One named figure as a screen shows it. Every screen that shows a figure at one moment of the books
// shows the same; the books themselves are one of the screens. A difference fails the step, naming both.
void noteFigure(DayRig &rig, const std::string &figure, const std::string &screen, const std::optional<Money> &value)
{
    const std::string moment = rig.moment();
    if (moment != rig.seenAt) {
        rig.seenAt = moment;
        rig.seen.clear();
    }
    std::vector<std::pair<std::string, std::string>> &shown = rig.seen[figure];
    for (const auto &[other, was] : shown)
        if (was != m(value))
            ADD_FAILURE() << figure << ": " << screen << " shows " << m(value) << " where " << other << " shows " << was;
    shown.emplace_back(screen, m(value));
}

// The amount of a till's line naming a difference that waits for approval, with its sign (a shortage
// below zero); zero when the screen shows no such line.
Money pendingShown(const QString &line)
{
    if (line.isEmpty())
        return Money();
    static const QRegularExpression amount(QStringLiteral("\\d[\\d \\x{00A0}\\x{202F}]*(?:,\\d+)?"));
    QString digits;
    for (auto it = amount.globalMatch(line); it.hasNext();)
        digits = it.next().captured(0);
    digits.remove(QRegularExpression(QStringLiteral("[ \\x{00A0}\\x{202F}]")));
    digits.replace(u',', u'.');
    const std::optional<Money> value = Money::tryParse(digits);
    if (!value)
        return Money::som(999999999);
    const bool shortage = line == orv::tr("a.cash.pending.short", {{"amount", Fmt::som(*value)}}) ||
                          line.endsWith(orv::tr("a.cash.pending.short", {{"amount", Fmt::som(*value)}}));
    const bool surplus = line == orv::tr("a.cash.pending.surplus", {{"amount", Fmt::som(*value)}}) ||
                         line.endsWith(orv::tr("a.cash.pending.surplus", {{"amount", Fmt::som(*value)}}));
    if (!shortage && !surplus)
        return Money::som(999999999);
    return shortage ? -*value : *value;
}

// The text of a shown line, pill or label keyed `key`; empty when none is shown.
QString lineText(DayRig &rig, const QString &key)
{
    if (auto *line = rig.shown<TextLine>(key))
        return line->text();
    if (auto *label = rig.shown<QLabel>(key))
        return label->text();
    if (auto *pill = rig.shown<StatusPill>(key))
        return pill->label();
    return QString();
}

// The till's balance and the difference that waits for approval beside it, as one screen shows them,
// noted with the books' own.
void noteTheTill(DayRig &rig, const std::string &screen, const std::optional<Money> &balance, const QString &pendingLine)
{
    noteFigure(rig, "the main till's balance", "the books", rig.book());
    noteFigure(rig, "the main till's difference awaiting approval", "the books", rig.pending());
    noteFigure(rig, "the main till's balance", screen, balance);
    noteFigure(rig, "the main till's difference awaiting approval", screen, pendingShown(pendingLine));
}

// The last amount a text reads, none when it reads none.
std::optional<Money> amountIn(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression amount(QStringLiteral("-?\\d[\\d \\x{00A0}\\x{202F}]*(?:,\\d+)?"));
    QString digits;
    for (auto it = amount.globalMatch(text); it.hasNext();)
        digits = it.next().captured(0);
    digits.remove(QRegularExpression(QStringLiteral("[ \\x{00A0}\\x{202F}]")));
    digits.replace(u',', u'.');
    return Money::tryParse(digits);
}

// The amount a pill reads (an opening or closing balance), none when it is not shown.
std::optional<Money> pillAmount(DayRig &rig, const QString &key)
{
    return amountIn(lineText(rig, key));
}

// The cash desk against the books: the card shows the till's balance with the difference that waits
// for approval named beside it, as the cash book's closing does; the shift's figures or the cash the
// next opening counts are the cash in the box; an open shift's opening, in and out add up to it.
void expectTheDesk(DayRig &rig, const std::string &step)
{
    SCOPED_TRACE("the cash desk, " + step);
    auto *desk = qobject_cast<CashDeskScreen *>(rig.openSection(QStringLiteral("cash")));
    ASSERT_NE(desk, nullptr) << "the cash desk does not open";
    ASSERT_TRUE(waitUntil([&] { return !desk->isLoading() && !desk->cashboxes().empty(); }));
    desk->select(kMainBox);
    layout::settle();
    const Money cash = rig.cashInBox();
    noteTheTill(rig, "the cash desk's card", figureOf(rig.shown(QStringLiteral("cashdesk-figure-") + QString::number(kMainBox))),
                lineText(rig, QStringLiteral("cashdesk-pending-") + QString::number(kMainBox)));
    // The cash book of the day closes on the till's balance, and says what it opened with.
    {
        auto *book = rig.shown(QStringLiteral("cashdesk-book"));
        ASSERT_NE(book, nullptr) << "the desk shows no cash book";
        ASSERT_TRUE(waitUntil([&] { return rig.shown(QStringLiteral("cashdesk-book-closing")) != nullptr; }))
            << "the cash book says nothing of its closing balance";
        layout::settle();
        EXPECT_NE(rig.shown(QStringLiteral("cashdesk-book-opening")), nullptr) << "the cash book shows no opening balance";
        noteTheTill(rig, "the cash book", pillAmount(rig, QStringLiteral("cashdesk-book-closing")),
                    lineText(rig, QStringLiteral("cashdesk-book-pending")));
    }
    if (rig.shiftOpen(kMainBox)) {
        const std::optional<Money> opening = figureOf(rig.shown(QStringLiteral("cashdesk-opening")));
        const std::optional<Money> in = figureOf(rig.shown(QStringLiteral("cashdesk-in")));
        const std::optional<Money> out = figureOf(rig.shown(QStringLiteral("cashdesk-out")));
        const std::optional<Money> expected = figureOf(rig.shown(QStringLiteral("cashdesk-expected")));
        ASSERT_TRUE(opening && in && out && expected) << "the open shift's figures are not all shown";
        EXPECT_EQ(m(*opening + *in - *out), m(expected)) << "opening + in − out is not the expected cash";
        EXPECT_EQ(m(expected), m(cash)) << "the shift expects other cash than the box holds";
        if (rig.openedOn) {
            // The shift the cashier opened holds every cash entry posted since, whichever day.
            Money cashIn, cashOut;
            const std::vector<MoneyRecord> &records = rig.ledger().records(test::raw());
            for (std::size_t i = rig.openedAt; i < records.size(); ++i)
                if (records[i].account.type == AccountType::Cashbox && records[i].account.id == kMainBox)
                    (records[i].direction == Direction::Inflow ? cashIn : cashOut) += records[i].amount;
            EXPECT_EQ(m(opening), m(rig.openedOn)) << "the opening is not what was counted";
            EXPECT_EQ(m(in), m(cashIn)) << "the shift's money in";
            EXPECT_EQ(m(out), m(cashOut)) << "the shift's money out";
        }
    } else {
        EXPECT_EQ(m(figureOf(rig.shown(QStringLiteral("cashdesk-balance")))), m(cash))
            << "the closed cashbox does not show the cash the next opening counts";
    }
    look(rig, "the cash desk, " + step);
}

// Payroll's "to pay" of the month the dashboard's salary card names, gathered from the card and the
// payroll screen's tile of that month, with the books' own by the payroll rows' rule.
void expectPayrollToPay(DayRig &rig)
{
    auto *dashboard = qobject_cast<DashboardScreen *>(rig.openSection(QStringLiteral("dashboard")));
    ASSERT_NE(dashboard, nullptr);
    ASSERT_TRUE(waitUntil([&] { return dashboard->view()->hasData() && !dashboard->view()->isLoading(); }));
    const Dashboard &d = dashboard->view()->data()->dashboard;
    if (!d.payrollMonth || !d.payrollRemaining)
        return;
    const QDate today = rig.today();
    const int year = *d.payrollMonth <= today.month() ? today.year() : today.year() - 1;
    const std::string figure = "payroll's to pay, " + Fmt::isoMonth(year, *d.payrollMonth).toStdString();
    Money books;
    for (const FakePayroll &p : rig.ledger().payroll)
        if (p.year == year && p.month == *d.payrollMonth)
            books += payrollModel(rig.demo->frame(), p).remaining.value_or(Money());
    noteFigure(rig, figure, "the books", books);
    noteFigure(rig, figure, "the dashboard's salary card", figureOf(rig.shown(QStringLiteral("kpi-payroll"))));
    auto *payroll = qobject_cast<PayrollScreen *>(rig.openSection(QStringLiteral("payroll")));
    if (!payroll)
        return;
    payroll->setMonth(year, *d.payrollMonth);
    QWidget *tile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        layout::settle();
        return payroll->selected().month == *d.payrollMonth && payroll->monthsList()->hasPage() &&
               !payroll->monthsList()->isLoading() && (tile = rig.shown(QStringLiteral("pay-tile-remaining"))) &&
               figureOf(tile);
    })) << "the payroll screen shows no to pay";
    noteFigure(rig, figure, "the payroll screen's tile", figureOf(tile));
    // The payroll fund's row of the month, in its to pay column.
    auto *reports = qobject_cast<ReportsScreen *>(rig.openSection(QStringLiteral("reports")));
    if (!reports || year != today.year())
        return;
    reports->setTab(ReportTab::Fund);
    const QString rowKey = QStringLiteral("fund-month-") + Fmt::isoMonth(year, *d.payrollMonth);
    OrvTableBase *months = nullptr;
    int row = -1;
    int column = -1;
    ASSERT_TRUE(waitUntil([&] {
        layout::settle();
        if (reports->fundView()->isLoading() || !(months = rig.shown<OrvTableBase>(QStringLiteral("fund-months"))))
            return false;
        for (int c = 0; c < int(months->columnInfos().size()); ++c)
            if (months->columnInfos()[std::size_t(c)].title == orv::tr("payroll.remaining"))
                column = c;
        for (int r = 0; r < months->rowCount() && row < 0; ++r) {
            months->scrollToRow(r);
            if (months->builtRow(r) && months->builtRow(r)->objectName() == rowKey)
                row = r;
        }
        return row >= 0 && column >= 0;
    })) << "the payroll fund shows no row of " << figure;
    months->scrollToRow(row);
    layout::settle();
    auto *cell = qobject_cast<ReportCell *>(months->cellWidget(row, column));
    ASSERT_NE(cell, nullptr);
    noteFigure(rig, figure, "the payroll fund's month row", amountIn(cell->text()));
}

// The daily report of the firm's day: each till closes the day on its balance, a difference that waits
// for approval named under it.
void expectTheDailyReport(DayRig &rig)
{
    auto *reports = qobject_cast<ReportsScreen *>(rig.openSection(QStringLiteral("reports")));
    if (!reports)
        return;
    reports->setTab(ReportTab::Daily);
    reports->setDate(rig.today());
    const AsyncView<DailyReport> *daily = reports->dailyView();
    ASSERT_TRUE(waitUntil([&] {
        layout::settle();
        return daily->data() && !daily->isLoading() && daily->data()->date.date() == rig.today() &&
               rig.shown(QStringLiteral("report-daily"));
    })) << "the daily report does not load";
    std::optional<Money> closing;
    for (const ReportAccount &a : daily->data()->accounts)
        if (a.account.type == AccountType::Cashbox && a.account.id == kMainBox)
            closing = a.closing;
    noteTheTill(rig, "the daily report", closing,
                lineText(rig, QStringLiteral("daily-pending-cashbox:") + QString::number(kMainBox)));
}

// The dashboard's day against the journal.
void expectTheDashboard(DayRig &rig, const std::string &step)
{
    SCOPED_TRACE("the dashboard, " + step);
    ASSERT_NE(rig.openSection(QStringLiteral("dashboard")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return rig.shown(QStringLiteral("kpi-today-in")) != nullptr; }));
    layout::settle();
    const books::JournalFigures j = rig.journal();
    EXPECT_EQ(m(figureOf(rig.shown(QStringLiteral("kpi-today-in")))), m(j.dayIn)) << "money in today";
    EXPECT_EQ(m(figureOf(rig.shown(QStringLiteral("kpi-today-out")))), m(j.dayOut)) << "money out today";
    // The firm's cash is every till's balance; a till's difference that waits for approval is named
    // under it.
    Money firmCash;
    for (const auto &[key, amount] : j.account)
        if (key.startsWith(QStringLiteral("cashbox:")))
            firmCash += amount;
    noteFigure(rig, "the firm's cash", "the books", firmCash);
    noteFigure(rig, "the firm's cash", "the dashboard", figureOf(rig.shown(QStringLiteral("kpi-cash"))));
    noteFigure(rig, "the main till's difference awaiting approval", "the books", rig.pending());
    noteFigure(rig, "the main till's difference awaiting approval", "the dashboard",
               pendingShown(lineText(rig, QStringLiteral("dash-pending-cashbox:") + QString::number(kMainBox))));
    // What customers owe and what is owed to suppliers, as the dashboard and their own sections say.
    if (QWidget *customers = rig.shown(QStringLiteral("kpi-customers")))
        noteFigure(rig, "the customers' debts", "the dashboard", figureOf(customers));
    if (QWidget *suppliers = rig.shown(QStringLiteral("kpi-suppliers")))
        noteFigure(rig, "the suppliers' debts", "the dashboard", figureOf(suppliers));
    look(rig, "the dashboard, " + step);
    const struct
    {
        const char *section, *tile, *figure, *screen;
    } sections[] = {{"customers", "cust-total", "the customers' debts", "the customers' list"},
                    {"suppliers", "sup-tile-debt", "the suppliers' debts", "the suppliers' list"}};
    for (const auto &s : sections) {
        if (!rig.openSection(QString::fromLatin1(s.section)))
            continue;
        QWidget *tile = nullptr;
        if (!waitUntil([&] { return (tile = rig.shown(QString::fromLatin1(s.tile))) && figureOf(tile); }))
            continue;
        noteFigure(rig, s.figure, s.screen, figureOf(tile));
    }
    expectPayrollToPay(rig);
    expectTheDailyReport(rig);
    // Back where the day goes on from.
    ASSERT_NE(rig.openSection(QStringLiteral("dashboard")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return rig.shown(QStringLiteral("kpi-today-in")) != nullptr; }));
    layout::settle();
}

// Nothing covered and nothing cut on what is now shown (the page, and a dialog or an open list over
// it), with either rail, while a toast and the meeting cards stand over it: the walk's own checks.
// The day's cash payment out of the main cashbox (120 000 for fuel), typed into a new money-out form
// opened from the money list.
void fillThePayment(DayRig &rig, MoneyScreen *journal, MoneyFormScreen *&form)
{
    QTest::mouseClick(rig.shown<QAbstractButton>(QStringLiteral("money-new-out")), Qt::LeftButton);
    MoneyFormScreen *opened = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        opened = qobject_cast<MoneyFormScreen *>(PageStack::of(journal)->top());
        return opened && !opened->isLoading();
    }));
    layout::settle();
    opened->chooseType(OperationType::OtherOut);
    for (const Category &c : rig.ledger().categories)
        if (c.code == u"c18")
            opened->chooseCategory(c.id);
    for (const Account &a : opened->shownAccounts())
        if (a.ref.type == AccountType::Cashbox && a.ref.id == kMainBox)
            opened->chooseAccount(a);
    ASSERT_TRUE(opened->account() && opened->account()->ref.id == kMainBox) << "the main cashbox is not offered";
    // The till's card on the form: its balance and the difference that waits beside it, as elsewhere.
    auto *picker = opened->findChild<AccountPicker *>();
    ASSERT_NE(picker, nullptr);
    if (AccountCard *card = picker->card(AccountRef{AccountType::Cashbox, kMainBox, QString()});
        card && !AccountCard::shiftClosed(card->account()))
        noteTheTill(rig, "the money form's account card", amountIn(AccountCard::balanceLine(card->account())),
                    picker->pendingLine(card->account().ref));
    opened->amountField()->setFocus();
    QTest::keyClicks(opened->amountField(), QStringLiteral("120000"));
    opened->commentField()->setPlainText(QStringLiteral("Yoqilgʻi"));
    form = opened;
}

// From the dashboard's handovers tile to the acceptance form of the first handover waiting, and the
// main cashbox it offers to take the cash into.
void openTheFirstAcceptance(DayRig &rig, PackForm *&form, QWidget *&mainBox)
{
    auto *tile = rig.shown<QWidget>(QStringLiteral("dash-handovers"));
    ASSERT_NE(tile, nullptr) << "the dashboard offers no handovers to accept";
    QTest::mouseClick(tile, Qt::LeftButton);
    QAbstractButton *accept = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QAbstractButton *b : rig.window->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->objectName().startsWith(QStringLiteral("ho-accept-")))
                return (accept = b) != nullptr;
        return false;
    })) << "no handover to accept";
    QTest::mouseClick(accept, Qt::LeftButton);
    form = test::waitDialog<PackForm>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        return (mainBox = form->findChild<QWidget *>(QStringLiteral("account-cashbox:1"))) != nullptr;
    })) << "the main cashbox is not offered";
}

void look(DayRig &rig, const std::string &step)
{
    QWidget *window = rig.window.get();
    EXPECT_TRUE(rig.card) << step << ": no meeting's card stands over the page";
    // Every total on the page is the sum of its rows.
    const QStringList unfooted = test::walk::unfootedTables(window);
    EXPECT_TRUE(unfooted.isEmpty()) << code(L10n::lang()).toStdString() << ", " << step << ":\n  "
                                    << unfooted.join(QStringLiteral("\n  ")).toStdString();
    // The rail the last look left first, then the other: one slide of the rail per look.
    for (int turn = 0; turn < 2; ++turn) {
        if (turn == 1)
            rig.root().shell().setWide(!rig.root().shell().wide());
        // A page that slides in, a rail that slides: the look is at what stands when they stop.
        test::waitForAnimations();
        layout::settle();
        const bool wide = rig.root().shell().wide();
        // The toast the action left stands over the first look; the other rail is looked at under a
        // toast shown over it (a toast takes its place when it is shown).
        if (turn == 1 || !Toast::current() || !Toast::current()->isVisible()) {
            Toast::hide();
            Toast::show(rig.screen(), orv::tr("cash.close.done"));
        }
        layout::settle();
        const QStringList faults = layout::lasting([&] {
            QStringList f = layout::popupFaults(rig.shell(), rig.card);
            f += layout::layoutFaults(rig.shell());
            f += layout::dialogFaults(window);
            f += test::walk::withoutKnownCuts(test::walk::coveredOrCut(window));
            f.removeDuplicates();
            return f;
        });
        EXPECT_TRUE(faults.isEmpty()) << code(L10n::lang()).toStdString() << ", " << step
                                      << (wide ? " (wide rail)" : " (narrow rail)") << ":\n  "
                                      << faults.join(QStringLiteral("\n  ")).toStdString();
    }
}

// The shift count dialog the desk's button opens, with the figure it shows before the count.
ShiftCountDialog *openTheCount(DayRig &rig, const char *button)
{
    auto *press = rig.shown<QAbstractButton>(QString::fromLatin1(button));
    EXPECT_NE(press, nullptr) << button;
    if (!press)
        return nullptr;
    QTest::mouseClick(press, Qt::LeftButton);
    auto *dialog = test::waitDialog<ShiftCountDialog>();
    EXPECT_NE(dialog, nullptr) << "no count dialog";
    layout::settle();
    if (dialog)
        look(rig, std::string("the count dialog of ") + button);
    return dialog;
}

// Counts `counted` (with `reason` for a difference) and sends it; true once the dialog closed.
bool count(ShiftCountDialog *dialog, const Money &counted, const QString &reason = {})
{
    QLineEdit *field = dialog->amount()->edit();
    field->setFocus();
    QTest::keyClicks(field, typed(counted));
    // A count the dialog holds against another figure than the test's needs a reason to go on; the
    // figure shown was checked before.
    const std::optional<Money> off = dialog->difference();
    if (auto *why = dialog->findChild<QPlainTextEdit *>(QStringLiteral("shift-reason")))
        why->setPlainText(!reason.isEmpty() || !off || off->isZero() ? reason : QStringLiteral("Sanoq farqi"));
    QPointer<ShiftCountDialog> open(dialog);
    QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("shift-submit")), Qt::LeftButton);
    const bool closed = waitUntil([&] { return !open || !open->isVisible() || !open->errorText().isEmpty(); });
    if (open && open->isVisible()) {
        ADD_FAILURE() << "the count of " << m(counted) << " was refused: " << open->errorText().toStdString();
        open->reject();
        layout::settle();
        return false;
    }
    return closed;
}

// The figure a count dialog shows before the cashier counts.
QString shownBeforeTheCount(ShiftCountDialog *dialog)
{
    auto *line = dialog->findChild<TwoLine *>(QStringLiteral("shift-expected"));
    return line ? line->secondary() : QString();
}

class FirmDayOnTheScreens : public ::testing::TestWithParam<AppLang>
{};

TEST_P(FirmDayOnTheScreens, TheCashierTheAccountantAndTheDirectorThroughOneDay)
{
    DayRig rig;
    L10n::setLang(GetParam());
    rig.start();
    const QDate nextDay = kDay.addDays(1);

    // 17:30, the cashier: the shift open since the morning closes on the figure the desk shows, and
    // the till opens again on the same figure.
    ASSERT_TRUE(rig.signInAsAndCard(QStringLiteral("kassir")));
    expectTheDesk(rig, "at the start of the evening");
    ASSERT_TRUE(rig.shiftOpen(kMainBox)) << "the seed leaves the day's shift open";
    {
        const Money cash = rig.cashInBox();
        ShiftCountDialog *closing = openTheCount(rig, "cashdesk-close");
        ASSERT_NE(closing, nullptr);
        EXPECT_EQ(shownBeforeTheCount(closing), Fmt::som(cash)) << "the closing shows other cash than the box holds";
        ASSERT_TRUE(count(closing, cash));
        expectTheDesk(rig, "after closing on the figure shown");
        ShiftCountDialog *opening = openTheCount(rig, "cashdesk-open");
        ASSERT_NE(opening, nullptr);
        EXPECT_EQ(shownBeforeTheCount(opening), Fmt::som(cash)) << "the opening shows other cash than the closing counted";
        rig.openedAt = rig.ledger().records(test::raw()).size();
        ASSERT_TRUE(count(opening, cash)) << "the till does not open on the figure it closed on";
        rig.openedOn = cash;
        expectTheDesk(rig, "after opening again");
    }

    // 17:40, the accountant accepts a handover into the main cashbox.
    rig.at(kDay, QTime(17, 40));
    ASSERT_TRUE(rig.signInAsAndCard(QStringLiteral("zevardor")));
    expectTheDashboard(rig, "before the handover");
    {
        PackForm *form = nullptr;
        QWidget *mainBox = nullptr;
        openTheFirstAcceptance(rig, form, mainBox);
        ASSERT_NE(mainBox, nullptr);
        layout::settle();
        look(rig, "the handover's acceptance");
        // Nothing offered that the server would refuse: a cash entry needs an open shift.
        for (QWidget *offer : form->findChildren<QWidget *>()) {
            const QString name = offer->objectName();
            if (offer->isVisible() && name.startsWith(QStringLiteral("account-cashbox:"))) {
                EXPECT_TRUE(rig.shiftOpen(name.section(u':', 1).toLongLong()))
                    << "the handover form offers " << name.toStdString() << ", whose shift is closed";
            }
        }
        QTest::mouseClick(mainBox, Qt::LeftButton);
        layout::settle();
        QPointer<PackForm> open(form);
        QTest::mouseClick(form->findChild<QAbstractButton *>(QStringLiteral("ho-accept-submit")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); })) << "the handover was not accepted";
    }
    expectTheDashboard(rig, "after the handover");
    expectTheDesk(rig, "after the handover");

    // 23:58, the accountant: the money list open, and over it a cash payment out half typed when the
    // firm's midnight passes.
    rig.at(kDay, QTime(23, 58));
    {
        auto *journal = qobject_cast<MoneyScreen *>(rig.openSection(QStringLiteral("money")));
        ASSERT_NE(journal, nullptr);
        ASSERT_TRUE(waitUntil([&] { return journal->list()->page() && !journal->list()->isLoading(); }));
        look(rig, "the money list");
        MoneyFormScreen *form = nullptr;
        fillThePayment(rig, journal, form);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->date(), kDay);
        look(rig, "the payment's form");
        // The category's list opens whole over the form, its sticky footer included.
        if (auto *category = rig.shown<SelectFieldBase>(QStringLiteral("category-field"))) {
            category->showPopup();
            layout::settle();
            look(rig, "the payment's categories open");
            category->hidePopup();
            layout::settle();
        } else {
            ADD_FAILURE() << "the payment's form shows no category field";
        }

        rig.at(nextDay, QTime(0, 2));
        auto *changed = rig.shown<InfoBanner>(QStringLiteral("date-day-changed"));
        EXPECT_NE(changed, nullptr) << "the form does not say that its day can no longer be booked";
        auto *take = rig.shown<QAbstractButton>(QStringLiteral("date-take-today"));
        ASSERT_NE(take, nullptr) << "the form offers no way to take today";
        look(rig, "the payment's form after midnight");
        QTest::mouseClick(take, Qt::LeftButton);
        EXPECT_EQ(form->date(), nextDay);
        EXPECT_EQ(form->amountValue(), Money::som(120000)) << "what was typed is lost";
        const std::size_t before = rig.ledger().records(test::raw()).size();
        QTest::mouseClick(rig.shown<QAbstractButton>(QStringLiteral("post-button")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return PageStack::of(journal)->top() == journal; }))
            << "the payment was not posted";
        ASSERT_EQ(rig.ledger().records(test::raw()).size(), before + 1);
        const MoneyRecord paid = rig.ledger().records(test::raw()).back();
        EXPECT_EQ(paid.date.date(), nextDay) << "the payment is not on the firm's new day";
        // The list left open over midnight shows the new day, the payment in it.
        ASSERT_TRUE(waitUntil([&] { return journal->list()->page() && !journal->list()->isLoading(); }));
        layout::settle();
        const ListQuery &q = journal->list()->query();
        if (q.to) {
            EXPECT_GE(*q.to, nextDay) << "the list still ends on the day before";
        }
        bool listed = false;
        for (const MoneyRecord &r : journal->list()->page()->rows)
            listed = listed || r.id == paid.id;
        EXPECT_TRUE(listed) << "the payment booked after midnight is not in the list";
        look(rig, "the money list after midnight");
    }
    expectTheDashboard(rig, "after midnight");

    // 00:10, the cashier closes the till 5 000 short, with the reason.
    rig.at(nextDay, QTime(0, 10));
    ASSERT_TRUE(rig.signInAsAndCard(QStringLiteral("kassir")));
    expectTheDesk(rig, "after midnight");
    Money counted;
    {
        const Money cash = rig.cashInBox();
        counted = cash - Money::som(5000);
        ShiftCountDialog *closing = openTheCount(rig, "cashdesk-close");
        ASSERT_NE(closing, nullptr);
        EXPECT_EQ(shownBeforeTheCount(closing), Fmt::som(cash)) << "the closing shows other cash than the box holds";
        ASSERT_TRUE(count(closing, counted, QStringLiteral("Sanoqda 5 000 kam chiqdi")));
        expectTheDesk(rig, "after closing short");
        EXPECT_EQ(m(rig.cashInBox()), m(counted)) << "the cash in the box is not what was counted";
    }

    // 00:20, the director reads the day.
    rig.at(nextDay, QTime(0, 20));
    ASSERT_TRUE(rig.signInAsAndCard(QStringLiteral("direktor")));
    expectTheDashboard(rig, "the director's");
    // The day's close names the till whose difference waits, its state read whole beside the figure.
    {
        ASSERT_NE(rig.openSection(QStringLiteral("close")), nullptr) << "the day's close does not open";
        const auto waiting = [&rig] {
            for (TextLine *t : rig.window->findChildren<TextLine *>())
                if (t->isVisible() && t->text() == orv::tr("day.cash.pendingDiff"))
                    return true;
            return false;
        };
        ASSERT_TRUE(waitUntil(waiting)) << "the day's close shows no difference waiting";
        layout::settle();
        look(rig, "the day's close with a difference waiting");
    }
    // The differences that wait (the seed's shortage and the night's) are the director's to decide: the
    // cash desk's shift history offers each, and once approved the till's balance and the line beside it
    // follow on every screen while the cash in the box stays what was counted.
    {
        auto *desk = qobject_cast<CashDeskScreen *>(rig.openSection(QStringLiteral("cash")));
        ASSERT_NE(desk, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !desk->isLoading() && !desk->cashboxes().empty(); }));
        desk->select(kMainBox);
        layout::settle();
        auto *tabs = desk->findChild<SegmentTabs<int> *>(QStringLiteral("cashdesk-tabs"));
        ASSERT_NE(tabs, nullptr);
        tabs->segment(1)->click();
        const auto offered = [&rig] {
            for (Btn *b : rig.window->findChildren<Btn *>())
                if (b->isVisible() && b->objectName().startsWith(QStringLiteral("cashdesk-approve-")))
                    return b;
            return static_cast<Btn *>(nullptr);
        };
        for (int decided = 0; decided < 2; ++decided) {
            ASSERT_TRUE(waitUntil([&] { return offered() != nullptr; }))
                << "no difference is offered to the director for approval";
            layout::settle();
            look(rig, "the shift history with differences waiting");
            // The look turns the rail, and the history may be drawn anew meanwhile: the control as it stands now.
            Btn *approve = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (approve = offered()) != nullptr; }));
            layout::settle();
            approve = offered();
            ASSERT_NE(approve, nullptr);
            QTest::mouseClick(approve, Qt::LeftButton);
            auto *dialog = test::waitDialog<ShiftDiffDialog>();
            ASSERT_NE(dialog, nullptr) << "no approval dialog";
            layout::settle();
            look(rig, "the approval of a shift's difference");
            const Money before = rig.pending();
            QPointer<ShiftDiffDialog> open(dialog);
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("shift-diff-submit")), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return (!open || !open->isVisible()) && rig.pending() != before; }))
                << "the difference was not approved";
        }
        EXPECT_EQ(m(rig.pending()), m(Money())) << "a difference still waits";
        EXPECT_EQ(m(rig.cashInBox()), m(counted)) << "the approval moved the cash in the box";
        tabs = desk->findChild<SegmentTabs<int> *>(QStringLiteral("cashdesk-tabs"));
        ASSERT_NE(tabs, nullptr);
        tabs->segment(0)->click();
        layout::settle();
        expectTheDesk(rig, "after the director's approvals");
        expectTheDashboard(rig, "after the director's approvals");
    }

    // 08:30, the cashier opens the till on what was counted at the closing.
    rig.at(nextDay, QTime(8, 30));
    ASSERT_TRUE(rig.signInAsAndCard(QStringLiteral("kassir")));
    expectTheDesk(rig, "the next morning");
    {
        ShiftCountDialog *opening = openTheCount(rig, "cashdesk-open");
        ASSERT_NE(opening, nullptr);
        EXPECT_EQ(shownBeforeTheCount(opening), Fmt::som(counted)) << "the opening shows other cash than was counted";
        rig.openedAt = rig.ledger().records(test::raw()).size();
        ASSERT_TRUE(count(opening, counted)) << "the till does not open on what was counted at the closing";
        rig.openedOn = counted;
        expectTheDesk(rig, "after the morning's opening");
    }
}

INSTANTIATE_TEST_SUITE_P(Lang, FirmDayOnTheScreens, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) { return code(info.param).toStdString(); });

// The same day against a server of the documented wire alone (test::PartsOnlyDemo): our own shift
// operations answer 404 and the books keep no shift. The cash desk is then the cash and the book as
// the documented desk has them, with no shift control; the handover goes into the main cashbox and
// the payment out of it without a shift asked for; the director reads the day. After every action,
// nothing on the screens is an addition's failure or asks for one, and the figures are the books'.
void expectNoAddition(DayRig &rig, const std::string &step)
{
    layout::settle();
    const QStringList faults = test::partsonly::faults(true, orv::tr("cash.close.done"));
    EXPECT_TRUE(faults.isEmpty()) << code(L10n::lang()).toStdString() << ", " << step << ":\n  "
                                  << faults.join(QStringLiteral("\n  ")).toStdString();
}

class FirmDayOnTheDocumentedWire : public ::testing::TestWithParam<AppLang>
{};

TEST_P(FirmDayOnTheDocumentedWire, TheCashierTheAccountantAndTheDirectorWithoutOurAdditions)
{
    const test::PartsOnlyWire partsOnly;
    DayRig rig;
    L10n::setLang(GetParam());
    rig.start();

    // 17:30, the cashier at the desk: the cash and the book, no shift to open or close.
    ASSERT_TRUE(rig.signInAsAndCard(QStringLiteral("kassir")));
    expectTheDesk(rig, "the cashier's, on the documented wire");
    expectNoAddition(rig, "the cashier's desk");
    EXPECT_FALSE(rig.shiftOpen(kMainBox)) << "a server without shift operations holds a shift";

    // 17:40, the accountant accepts a handover into the main cashbox.
    rig.at(kDay, QTime(17, 40));
    ASSERT_TRUE(rig.signInAsAndCard(QStringLiteral("zevardor")));
    expectTheDashboard(rig, "before the handover, on the documented wire");
    expectNoAddition(rig, "the accountant's dashboard");
    {
        PackForm *form = nullptr;
        QWidget *mainBox = nullptr;
        openTheFirstAcceptance(rig, form, mainBox);
        ASSERT_NE(mainBox, nullptr);
        expectNoAddition(rig, "the handover's acceptance");
        QTest::mouseClick(mainBox, Qt::LeftButton);
        layout::settle();
        const Money before = rig.cashInBox();
        QPointer<PackForm> open(form);
        QTest::mouseClick(form->findChild<QAbstractButton *>(QStringLiteral("ho-accept-submit")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible() || !test::partsonly::faults().isEmpty(); }));
        expectNoAddition(rig, "the handover's acceptance sent");
        ASSERT_TRUE(!open || !open->isVisible()) << "the handover was not accepted";
        EXPECT_NE(m(rig.cashInBox()), m(before)) << "the accepted cash is not in the box";
    }
    expectTheDashboard(rig, "after the handover, on the documented wire");
    expectTheDesk(rig, "after the handover, on the documented wire");
    expectNoAddition(rig, "the desk after the handover");

    // 17:50, the accountant pays 120 000 out of the main cashbox.
    rig.at(kDay, QTime(17, 50));
    {
        auto *journal = qobject_cast<MoneyScreen *>(rig.openSection(QStringLiteral("money")));
        ASSERT_NE(journal, nullptr);
        ASSERT_TRUE(waitUntil([&] { return journal->list()->page() && !journal->list()->isLoading(); }));
        MoneyFormScreen *form = nullptr;
        fillThePayment(rig, journal, form);
        ASSERT_NE(form, nullptr);
        expectNoAddition(rig, "the payment's form");
        const Money before = rig.cashInBox();
        QTest::mouseClick(rig.shown<QAbstractButton>(QStringLiteral("post-button")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return PageStack::of(journal)->top() == journal; }))
            << "the payment was not posted";
        EXPECT_EQ(m(rig.cashInBox()), m(before - Money::som(120000)));
    }
    expectTheDesk(rig, "after the payment, on the documented wire");
    expectNoAddition(rig, "the desk after the payment");

    // 18:00, the director reads the day.
    rig.at(kDay, QTime(18, 0));
    ASSERT_TRUE(rig.signInAsAndCard(QStringLiteral("direktor")));
    expectTheDashboard(rig, "the director's, on the documented wire");
    expectNoAddition(rig, "the director's dashboard");
}

INSTANTIATE_TEST_SUITE_P(Lang, FirmDayOnTheDocumentedWire, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) { return code(info.param).toStdString(); });

} // namespace
} // namespace firm_day_screens_test

#endif
