// The screens read as the firm's clock moves, and only the firm's clock (the test's fake, no wall clock,
// no sleeps): a meeting reminder's countdown over minutes and the firm's midnight; a shift's times and a
// handover's age when its day is not today's; the year screens at the year's turn, the one being read
// keeping its year, last year one press away, the month lock's selector and cards agreeing; and the
// month lock's header after an unlock another user approved. The ctest entries of the midnight cases
// run them once more with the computer a day ahead of the firm and a day behind it.
#include "api/api_error.h"
#include "api/uuid.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "period_demo_fixture.h"
#include "screens/close/close_screen.h"
#include "screens/close/month_lock_view.h"
#include "screens/meetings/meet_kit.h"
#include "screens/meetings/meeting_banners.h"
#include "screens/money/cash_desk.h"
#include "screens/operations/handover_screen.h"
#include "screens/operations/recon_act_screen.h"
#include "screens/reports/extras_screens.h"
#include "screens/reports/reports_screen.h"
#include "widgets/async_view.h"
#include "widgets/choice_menu.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/list/data_list_page.h"
#include "widgets/list/two_line.h"
#include "widgets/page_header.h"
#include "widgets/period/period_button.h"
#include "widgets/period/steppers.h"
#include "widgets/segment_tabs.h"
#include "widgets/text_line.h"
#include "write_keys.h"

#include <QTest>

namespace firm_clock_screens_test {

using namespace orv;
using namespace orv::test;

namespace {

const QDate kLastDay(2026, 12, 31);
const QDate kNewYear(2027, 1, 1);

class FirmClockScreens : public PeriodDemoTest
{
protected:
    FirmClockScreens()
        : PeriodDemoTest(firmMoment(kLastDay, QTime(23, 58)))
    {}

    void SetUp() override
    {
        PeriodDemoTest::SetUp();
        FirmDayWatch::instance().check();
        host = new QWidget;
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        ServicesScope::attach(host, &services);
        showRoot(host);
    }

    // The firm's clock at a moment of a firm's day; the program's watch of the day looks at once.
    void at(const QDate &day, const QTime &time)
    {
        clock.set(firmMoment(day, time));
        FirmDayWatch::instance().check();
        settle();
    }

    template<class W> W *place(W *w)
    {
        host->layout()->addWidget(w);
        w->show();
        settle();
        return w;
    }

    static void press(IconBtn *button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settle();
    }

    Money boxBalance(qint64 id)
    {
        return frame().ledger.balanceOf(raw(), AccountRef{AccountType::Cashbox, id, QString()});
    }

    QWidget *host = nullptr;
};

// The first line of every two-line cell under `root` whose second line is `second`.
QStringList firstLinesBeside(QWidget *root, const QString &second)
{
    QStringList out;
    for (TwoLine *cell : root->findChildren<TwoLine *>())
        if (cell->secondary() == second)
            out << cell->primary();
    return out;
}

QString bannerLine(QWidget *overlay)
{
    auto *line = overlay->findChild<TextLine *>(QStringLiteral("banner-subtitle"));
    return line ? line->text() : QString();
}

} // namespace

// A reminder's "starts in" counts down with the firm's clock, across minutes and the firm's midnight,
// to zero once the start has passed; the card is not made again for it.
TEST_F(FirmClockScreens, TheMeetingRemindersCountdownCountsWithTheClock)
{
    const QDateTime start = firmMoment(kNewYear, QTime(0, 2, 30));
    MeetingInfo m;
    m.id = 42;
    m.rawTitle = QStringLiteral("Kassa va bank: haftalik solishtirish");
    m.status = MeetingStatus::Scheduled;
    m.startsAt = start.toUTC();
    m.durationMin = 30;
    m.requireCamera = false;
    m.faceCheck = false;
    m.recording = false;
    MeetingBannerHost banners;
    banners.setAutoClose(std::chrono::hours(1));
    banners.setTickInterval(std::chrono::milliseconds(1));
    QWidget overlay;
    overlay.resize(1366, 800);
    overlay.show();

    const struct
    {
        QTime at;
        bool nextDay;
        qint64 left;
    } steps[] = {
        {QTime(23, 57, 30), false, 300}, {QTime(23, 57, 33), false, 297}, {QTime(23, 58, 31), false, 239},
        {QTime(23, 59, 59), false, 151}, {QTime(0, 0, 10), true, 140},    {QTime(0, 2, 29), true, 1},
        {QTime(0, 2, 31), true, -1},
    };
    QPointer<QWidget> card;
    for (const auto &step : steps) {
        clock.set(firmMoment(step.nextDay ? kNewYear : kLastDay, step.at));
        if (!card) {
            banners.show(
                &overlay, MeetingAlert{MeetingAlertKind::Reminder, m, {}}, [] {}, [] {});
            settle();
            card = overlay.findChild<MeetingBannerCard *>();
            ASSERT_NE(card, nullptr);
        }
        const QString expected = orv::tr(
            "meet.alert.inTime", {{QStringLiteral("t"), meetCountdown(std::chrono::seconds(step.left))},
                                  {QStringLiteral("time"), meetTime(start)}});
        EXPECT_TRUE(waitUntil([&] { return bannerLine(&overlay) == expected; }, 2000))
            << "at " << step.at.toString().toStdString() << " the card reads \""
            << bannerLine(&overlay).toStdString() << "\", not \"" << expected.toStdString() << '"';
        EXPECT_EQ(overlay.findChild<MeetingBannerCard *>(), card.data()) << "the card was made again";
    }
    EXPECT_EQ(
        orv::tr("meet.alert.inTime", {{QStringLiteral("t"), meetCountdown(std::chrono::seconds(297))},
                                      {QStringLiteral("time"), QStringLiteral("00:02")}}),
        orv::tr("meet.alert.inTime",
                {{QStringLiteral("t"), orv::tr("meet.cd.ms", {{QStringLiteral("m"), 4},
                                                              {QStringLiteral("s"), QStringLiteral("57")}})},
                 {QStringLiteral("time"), QStringLiteral("00:02")}}))
        << "the countdown's words";
}

// A shift opened yesterday reads its date once the firm's midnight has passed on the open desk; one
// closed after its midnight reads the closing's date beside the opening's.
TEST_F(FirmClockScreens, LeftOpenOverTheFirmsMidnightShiftTimesCarryTheirDate)
{
    at(kLastDay, QTime(8, 40));
    signIn(QStringLiteral("kassir2"));
    const Shift opened =
        awaitTask(api.openShift(2, boxBalance(2), testWriteKey(QStringLiteral("shift-0840"))));
    at(kLastDay, QTime(23, 58));
    auto *desk = place(new CashDeskScreen(services, nullptr));
    ASSERT_TRUE(waitUntil([desk] { return !desk->isLoading() && !desk->cashboxes().empty(); }));
    settle();
    const QString who =
        desk->cashboxes().front().openShift ? desk->cashboxes().front().openShift->openedBy : QString();
    const auto card = [desk] {
        auto *line = desk->findChild<TextLine *>(QStringLiteral("cashdesk-state-2"));
        return line ? line->text() : QString();
    };
    const auto panel = [desk] {
        auto *state = desk->findChild<TwoLine *>(QStringLiteral("cashdesk-shift-state"));
        return state ? state->secondary() : QString();
    };
    const struct
    {
        QDate day;
        QTime time;
        QString since;
    } reads[] = {
        {kLastDay, QTime(23, 58), QStringLiteral("08:40")},
        {kNewYear, QTime(0, 0, 20), QStringLiteral("31.12.2026 08:40")},
        {kNewYear, QTime(6, 26), QStringLiteral("31.12.2026 08:40")},
    };
    for (const auto &r : reads) {
        SCOPED_TRACE(Fmt::iso(r.day).toStdString() + ' ' + r.time.toString().toStdString());
        at(r.day, r.time);
        EXPECT_TRUE(waitUntil([&] {
            return card() == orv::tr("cash.shiftOpen", {{"time", r.since}});
        })) << card().toStdString();
        EXPECT_EQ(panel(), orv::tr("a.cash.day.shiftOpen", {{"time", r.since}, {"by", who}}));
    }

    // Closed at the new day's first minute: the shifts tab reads both days.
    at(kNewYear, QTime(0, 0, 40));
    awaitTask(
        api.closeShift(opened.id, boxBalance(2), std::nullopt, testWriteKey(QStringLiteral("shift-0000"))));
    auto *tabs = desk->findChild<SegmentTabs<int> *>(QStringLiteral("cashdesk-tabs"));
    ASSERT_NE(tabs, nullptr);
    tabs->segment(1)->click();
    settle();
    auto *shifts = desk->findChild<DataListPageBase *>(QStringLiteral("cashdesk-shifts"));
    ASSERT_NE(shifts, nullptr);
    ASSERT_TRUE(waitUntil([shifts] { return shifts->hasPage() && !shifts->isLoading(); }));
    settle();
    const QStringList lines = firstLinesBeside(shifts, who);
    EXPECT_TRUE(lines.contains(QStringLiteral("31.12.2026 08:40"))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("01.01.2027 00:00")))
        << "the closing without its day: " << lines.join(u'|').toStdString();
}

// A handover's wait is counted from the moment the cash was taken: minutes after it across the firm's
// midnight it has not waited a day; a whole day later it has.
TEST_F(FirmClockScreens, LeftOpenOverTheFirmsMidnightHandoverAgesCountFromTheMoment)
{
    // A cashier records the cash they took outside the till.
    signIn(QStringLiteral("kassir"));
    at(kLastDay, QTime(23, 50));
    HandoverDraft draft;
    draft.customerId = 103;
    draft.amount = Money::som(450000);
    draft.receivedAt = clock.now();
    draft.comment = QStringLiteral("Yetkazib berishda oldi");
    const CashHandover made = awaitTask(api.createHandover(draft, testWriteKey(QStringLiteral("ho-2350"))));
    auto *screen = place(new CashHandoversScreen(services));
    ASSERT_TRUE(waitUntil([screen] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
    const QString when = QStringLiteral("31.12.2026 23:50");
    const auto age = [screen, &when]() -> std::optional<QString> {
        for (TwoLine *cell : screen->findChildren<TwoLine *>())
            if (cell->primary() == when && cell->isVisible())
                return cell->secondary();
        return std::nullopt;
    };
    const struct
    {
        QDate day;
        QTime time;
        QString shows;
    } reads[] = {
        {kLastDay, QTime(23, 58), QString()},
        {kNewYear, QTime(0, 6), QString()},
        {kNewYear, QTime(23, 49), QString()},
        {kNewYear, QTime(23, 51), orv::tr("f2g.ho.age", {{"n", QStringLiteral("1")}})},
        {kNewYear.addDays(1), QTime(23, 51), orv::tr("f2g.ho.age", {{"n", QStringLiteral("2")}})},
    };
    for (const auto &r : reads) {
        SCOPED_TRACE(Fmt::iso(r.day).toStdString() + ' ' + r.time.toString().toStdString());
        at(r.day, r.time);
        awaitTask(screen->list()->reload());
        settle();
        ASSERT_TRUE(age().has_value()) << made.number.toStdString() << " is not on the page";
        EXPECT_EQ(age()->toStdString(), r.shows.toStdString());
    }
}

// At the year's turn a year screen being read keeps its year and reaches the new one; one nobody has in
// view moves to the new year, last year one press back; what the selector reads is what the page
// shows.
TEST_F(FirmClockScreens, LeftOpenOverTheFirmsMidnightTheYearScreensKeepWhatIsReadAndReachLastYear)
{
    signIn(QStringLiteral("zevardor"));
    for (const bool inView : {true, false}) {
        SCOPED_TRACE(inView ? "read at midnight" : "out of sight at midnight");
        at(kLastDay, QTime(23, 58));
        auto *reports = place(new ReportsScreen(services, &shell));
        reports->setTab(ReportTab::Yearly);
        auto *stakes = place(new StakeholdersScreen(&api, env));
        auto *act = place(new ReconActScreen(services, QStringLiteral("customer"), 1, QStringLiteral("C")));
        settle();
        const QString yearRange = Period::of(PeriodPreset::Year, kLastDay).rangeLabel();
        ASSERT_EQ(act->period().rangeLabel(), yearRange);
        if (!inView) {
            reports->hide();
            stakes->hide();
            act->hide();
        }
        at(kNewYear, QTime(0, 1));
        reports->show();
        stakes->show();
        act->show();
        settle();
        const auto reportsStepper = [reports] {
            return qobject_cast<YearStepper *>(reports->periodControl());
        };
        const auto reportsRead = [&] {
            return QString::number(reports->year()) + u' ' + reports->yearlyView()->reloadKey().toString() +
                   u' ' + (reportsStepper() ? reportsStepper()->shownText() : QString());
        };
        const auto stakesRead = [&] {
            return QString::number(stakes->year()) + u' ' + stakes->view()->reloadKey().toString() + u' ' +
                   stakes->stepper()->shownText();
        };
        const QString shown = inView ? QStringLiteral("2026 2026 2026") : QStringLiteral("2027 2027 2027");
        EXPECT_EQ(reportsRead().toStdString(), shown.toStdString()) << "the yearly report";
        EXPECT_EQ(stakesRead().toStdString(), shown.toStdString()) << "the stakeholders";
        EXPECT_EQ(act->period().rangeLabel().toStdString(),
                  (inView ? yearRange : Period::of(PeriodPreset::Year, kNewYear).rangeLabel()).toStdString())
            << "the act";

        // The new year one press forward from the kept one; last year one press back from the new one.
        ASSERT_NE(reportsStepper(), nullptr);
        press(inView ? reportsStepper()->nextButton() : reportsStepper()->previousButton());
        press(inView ? stakes->stepper()->nextButton() : stakes->stepper()->previousButton());
        const QString stepped = inView ? QStringLiteral("2027 2027 2027") : QStringLiteral("2026 2026 2026");
        EXPECT_EQ(reportsRead().toStdString(), stepped.toStdString()) << "the yearly report";
        EXPECT_EQ(stakesRead().toStdString(), stepped.toStdString()) << "the stakeholders";
        auto *periodButton = act->findChild<PeriodButton *>();
        ASSERT_NE(periodButton, nullptr);
        bool lastYear = false;
        for (const ChoiceItem &item : periodButton->menuItems())
            lastYear |= item.label == Period::presetLabel(PeriodPreset::PrevYear) &&
                        item.trailing == QStringLiteral("01.01.2026 \u2013 31.12.2026");
        EXPECT_TRUE(lastYear) << "the act's menu offers no last year";
        delete reports;
        delete stakes;
        delete act;
        settle();
    }
}

// Opened in the new year, the month lock steps back to last year: the stepper reads the year whose
// months stand below it.
TEST_F(FirmClockScreens, TheMonthLocksSelectorReadsTheYearItShows)
{
    signIn(QStringLiteral("zevardor"));
    at(kNewYear, QTime(0, 1));
    auto *view = place(new MonthLockView(services, &shell));
    const auto months = [view] {
        QStringList keys;
        if (view->view()->hasData())
            for (const PeriodMonth &m : view->view()->data()->months)
                keys << m.key().left(4);
        keys.removeDuplicates();
        return keys.join(u',');
    };
    ASSERT_TRUE(waitUntil([view] { return view->view()->hasData() && !view->view()->isLoading(); }));
    EXPECT_EQ(view->stepper()->shownText(), QStringLiteral("2027"));
    EXPECT_EQ(months(), QStringLiteral("2027"));
    press(view->stepper()->previousButton());
    ASSERT_TRUE(waitUntil(
        [view] { return !view->view()->isLoading() && view->view()->dataKey() == QVariant(2026); }));
    settle();
    EXPECT_EQ(months(), QStringLiteral("2026"));
    EXPECT_EQ(view->stepper()->shownText(), QStringLiteral("2026"))
        << "the selector still reads another year";
}

// An unlock approved by another user after this one signed in: the close page opened then reads the lock
// where it stands, in its header and in the year's banner alike.
TEST_F(FirmClockScreens, TheCloseHeaderReadsTheLockAnApprovedUnlockLeft)
{
    signIn(QStringLiteral("zevardor"));
    at(kNewYear, QTime(9, 0));
    for (int month : {1, 2})
        awaitTask(api.lockMonth(2026, month, true, testWriteKey(uuidV4()), QStringLiteral("Oy yakunlandi")));
    try {
        awaitTask(
            api.requestUnlock(2026, 2, testWriteKey(uuidV4()), QStringLiteral("Xato yozuv tuzatiladi")));
    } catch (const ApiError &) {
        // The request waits for the second person.
    }
    const std::optional<PendingUnlock> pending = awaitTask(api.periodYear(2026)).pendingUnlock;
    ASSERT_TRUE(pending.has_value());
    switchUser(QStringLiteral("direktor"));
    awaitTask(api.decideApproval(pending->approvalId, true, testWriteKey(uuidV4())));

    auto *screen = place(new CloseScreen(services, &shell));
    screen->setTab(QStringLiteral("months"));
    settle();
    const auto subtitle = [screen] {
        for (PageHeader *header : screen->findChildren<PageHeader *>(QStringLiteral("close-header")))
            if (header->isVisible())
                return header->subtitle();
        return QString();
    };
    const auto banner = [screen] {
        auto *b = screen->findChild<InfoBanner *>(QStringLiteral("lock-until"));
        return b && b->isVisible() ? b->text() : QString();
    };
    const QString date = QStringLiteral("31.01.2026");
    EXPECT_TRUE(waitUntil([&] {
        return banner() == orv::tr("month.lockedUntil", {{"date", date}});
    })) << banner().toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return subtitle() == orv::tr("close.subtitle.locked", {{"date", date}});
    })) << subtitle().toStdString();
}

} // namespace firm_clock_screens_test
