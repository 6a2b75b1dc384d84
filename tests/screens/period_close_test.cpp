// The period close on the demo server as the accountant works it: a day closed with its warnings
// acknowledged, changed by a new entry and closed again; a month locked, a money entry dated in it
// refused, and the unlock asked through the approval gate and approved by the director. The checks
// panel and the screen's filter are checked on their own.
#include "api/api_error.h"
#include "api/models/money_drafts.h"
#include "api/uuid.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "period_demo_fixture.h"
#include "screens/close/close_screen.h"
#include "screens/close/day_close_view.h"
#include "screens/close/month_lock_view.h"
#include "screens/close/period_checks_panel.h"
#include "screens/keyed_write.h"
#include "screens/money/amount_input.h"
#include "screens/money/money_form.h"
#include "widgets/async_view.h"
#include "widgets/confirm_dialog.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/page_header.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"
#include "write_keys.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QScopeGuard>

namespace period_close_test {

using namespace orv;
using namespace orv::test;

class CloseOnTheDemo : public PeriodDemoTest
{
protected:
    // An income entry paid into a bank account, so it moves the bank figures of its date. The
    // category is looked up by code and used without a null check, so the demo ledger must contain
    // rent_in.
    MoneyDraft otherIncome(const QDate &date, qint64 som)
    {
        MoneyDraft d;
        d.operationType = OperationType::OtherIn;
        d.account = FakeData::bank3();
        d.method = PayMethod::Bank;
        d.amount = Money::som(som);
        d.date = date;
        d.expenseCategoryId = frame().ledger.catByCode(QStringLiteral("rent_in"))->id;
        return d;
    }

    static bool waitDay(DayCloseView *view)
    {
        // Not busy is part of the condition because a close or a reload can still be running while
        // the old data is on screen. The result is taken before settle(), so it tells whether the
        // view came to rest in time, and callers must assert it.
        const bool ok = waitUntil([&] { return view->view()->hasData() && !view->view()->isLoading() && !view->isBusy(); });
        settle();
        return ok;
    }

    // Fills the form as a careful user does: each bank balance as the bank shows it (the book's), the
    // tick and a comment when warnings ask for them.
    void fillDay(DayCloseView *view)
    {
        // The balance is entered as formatted text, the way it would be typed. Since it is the
        // book's own figure, no bank shows a difference that would need explaining.
        for (const DayBank &b : view->view()->data()->banks)
            view->setObserved(b.id, Fmt::amount(b.bookEod));
        view->setComment(QStringLiteral("Kassa va bank tekshirildi"));
        if (view->warningsPresent())
            view->setAcknowledged(true);
    }
};

TEST_F(CloseOnTheDemo, ADayIsClosedChangedByANewEntryAndClosedAgainAsVersionTwo)
{
    signIn(QStringLiteral("zevardor"));
    const QDate day(2026, 3, 17);
    auto *view = new DayCloseView(services, &shell, day, {});
    showRoot(view);
    ASSERT_TRUE(waitDay(view));
    // This refers into the data the view holds now. The view loads again after a close, so the
    // test fetches the data anew as closed and changed and does not read this one past that point.
    const DayClose &open = *view->view()->data();
    ASSERT_EQ(open.status, DayStatus::Open);
    ASSERT_EQ(open.blockers, 0) << "the demo's day before today has no blockers";

    // The warnings ask for the tick and five characters.
    view->setComment(QStringLiteral("ok"));
    // The comment "ok" has two characters and the tick is not set, so a day with warnings must
    // refuse on both counts. A day without warnings asks for neither, which is why the block is
    // conditional.
    if (view->warningsPresent()) {
        EXPECT_FALSE(view->canSubmit());
        auto *ack = view->findChild<QCheckBox *>(QStringLiteral("day-ack"));
        ASSERT_NE(ack, nullptr);
        EXPECT_TRUE(ack->isVisibleTo(view));
    }
    fillDay(view);
    ASSERT_TRUE(view->canSubmit());
    // The number of calls is noted because "not busy" is also true just before the click takes
    // effect. The wait below asks for the log to have grown as well, so it cannot end before the
    // close has reached the server.
    const std::size_t callsBefore = frame().closing.callLog.size();
    click(view, QStringLiteral("day-close"));
    ASSERT_TRUE(waitUntil([&] { return !view->isBusy() && frame().closing.callLog.size() > callsBefore; }));
    ASSERT_TRUE(waitDay(view));
    ASSERT_FALSE(view->errorText()) << view->errorText()->toStdString();
    const DayClose &closed = *view->view()->data();
    EXPECT_EQ(closed.status, DayStatus::Closed);
    ASSERT_TRUE(closed.closed);
    EXPECT_EQ(closed.closed->version, 1);
    EXPECT_NE(view->findChild<InfoBanner *>(QStringLiteral("day-status-closed")), nullptr);
    EXPECT_EQ(view->findChild<QWidget *>(QStringLiteral("day-close-form")), nullptr) << "a closed day has no form";
    EXPECT_EQ(view->findChild<QWidget *>(QStringLiteral("day-observed-") + QString::number(closed.banks.front().id)),
              nullptr);

    // A new entry on that day moves its figures: the day is changed and offers the re-close.
    awaitTask(api.createMoney(otherIncome(day, 700), testWriteKey(uuidV4())));
    // The entry was made through the API and not through the view, so the view is reloaded to
    // learn of it.
    awaitTask(finished(view->reload()));
    ASSERT_TRUE(waitDay(view));
    const DayClose &changed = *view->view()->data();
    ASSERT_EQ(changed.status, DayStatus::Changed);
    ASSERT_FALSE(changed.changes.empty());
    auto *banner = view->findChild<InfoBanner *>(QStringLiteral("day-status-changed"));
    ASSERT_NE(banner, nullptr);
    // The arrow stands between the figure at the close and the figure now, so its presence shows
    // that the banner names what changed and not only that something did.
    EXPECT_TRUE(banner->text().contains(QStringLiteral(" → ")));
    auto *button = view->findChild<Btn *>(QStringLiteral("day-close"));
    ASSERT_NE(button, nullptr);
    // The form is filled again from the reloaded figures. The 700 came in through a bank account,
    // so the balances entered for the first close may no longer agree with the book.
    fillDay(view);
    click(view, QStringLiteral("day-close"));
    ASSERT_TRUE(waitUntil([&] { return !view->isBusy(); }));
    ASSERT_TRUE(waitDay(view));
    ASSERT_FALSE(view->errorText()) << view->errorText()->toStdString();
    EXPECT_EQ(view->view()->data()->status, DayStatus::Closed);
    ASSERT_TRUE(view->view()->data()->closed);
    // Closing again adds a version: the first close gave 1, this one gives 2.
    EXPECT_EQ(view->view()->data()->closed->version, 2);
}

// The day tab left open over the firm's midnight: on the day it opened with and untouched, it moves to
// the new day; a day being counted stays with what was typed, and its bar reaches the new day.
TEST_F(CloseOnTheDemo, LeftOpenOverTheFirmsMidnightTheDefaultDayMovesAndACountedOneStays)
{
    using namespace std::chrono_literals;
    const QDate evening(2026, 3, 18);
    const QDate morning(2026, 3, 19);
    // The watch notices a new day by polling, so the interval is cut to 2 ms for the wait below to
    // see the change in time.
    FirmDayWatch::setPollInterval(2ms);
    // The interval is set for the whole process, not for this view. The guard puts 60 seconds back
    // even when an ASSERT leaves the test early, so later tests do not run with the short one.
    auto restore = qScopeGuard([] { FirmDayWatch::setPollInterval(60s); });
    signIn(QStringLiteral("zevardor"));
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "a comment typed" : "untouched");
        // Each turn starts again at two minutes to midnight. The watch is shared and still has the
        // morning from the turn before, so check() makes it take the evening at once; without that
        // the second view would open on the wrong day.
        clock.set(firmMoment(evening, QTime(23, 58)));
        FirmDayWatch::instance().check();
        // Passing no date asks for the default day, and only a view opened this way may move on at
        // midnight. The other tests name their day.
        auto *view = new DayCloseView(services, &shell, std::nullopt, {});
        showRoot(view);
        ASSERT_TRUE(waitDay(view));
        ASSERT_EQ(view->date(), evening);
        if (typed)
            view->setComment(QStringLiteral("Kassa sanaldi"));

        clock.set(firmMoment(morning, QTime(0, 1)));
        // check() is not called this time: the new day has to be found by the watch's own polling,
        // as it would be in a program left open.
        ASSERT_TRUE(waitUntil([&] { return FirmDayWatch::instance().day() == morning; }));
        settle();
        if (!typed) {
            ASSERT_TRUE(waitUntil([&] { return view->date() == morning; })) << "the default day stayed on the old day";
            ASSERT_TRUE(waitDay(view));
            // The date in the bar could move while the figures stayed those of the evening, so the
            // loaded data is checked too.
            EXPECT_EQ(view->view()->data()->date.date(), morning);
            continue;
        }
        EXPECT_EQ(view->date(), evening);
        // Only the comment was typed. If the day has warnings, the tick is still missing and
        // canSubmit() may be false, so either condition is accepted.
        EXPECT_TRUE(view->canSubmit() || view->warningsPresent()) << "what was typed is kept";
        IconBtn *next = nullptr;
        // More than one button can carry this name, for instance while a replaced bar waits to be
        // deleted, so the visible one is picked.
        for (IconBtn *b : view->findChildren<IconBtn *>(QStringLiteral("day-next")))
            if (b->isVisibleTo(view))
                next = b;
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(next->isEnabled()) << "the bar does not reach the new day";
        // Leaving the counted day takes a press by the user; the view then goes to the 19th.
        click(view, QStringLiteral("day-today"));
        EXPECT_EQ(view->date(), morning);
    }
}

TEST_F(CloseOnTheDemo, ALostAnswerKeepsTheKeySoTheSecondPressIsTheSameClose)
{
    signIn(QStringLiteral("zevardor"));
    const QDate day(2026, 3, 16);
    auto *view = new DayCloseView(services, &shell, day, {});
    showRoot(view);
    ASSERT_TRUE(waitDay(view));
    fillDay(view);
    ASSERT_TRUE(view->canSubmit());
    // The next close of this day gets a timeout with status 0, meaning that no HTTP answer came.
    // The client cannot know whether the day was closed, and that doubt is what the test is about.
    frame().inject(QStringLiteral("period.close:2026-03-16"), ApiError(QStringLiteral("TIMEOUT"), {}, 0));
    view->close();
    ASSERT_TRUE(waitUntil([&] { return !view->isBusy() && view->errorText(); }));
    ASSERT_TRUE(testKeyOf(view->write())) << "no definite answer: the key stays";
    // Copied out as a string, because the success further down clears the key from the write.
    const QString kept = *testKeyOf(view->write());
    auto *comment = view->findChild<QPlainTextEdit *>(QStringLiteral("day-comment"));
    ASSERT_NE(comment, nullptr);
    // The second press repeats the same request under the same key, so its content must not change
    // in between; a locked field makes sure of that.
    EXPECT_FALSE(comment->isEnabled()) << "what was sent stays as it was until the outcome is known";
    // Pressed again with nothing refilled: the form still holds what was sent, and the write still
    // holds its key.
    view->close();
    ASSERT_TRUE(waitUntil([&] { return !view->isBusy() && view->view()->data()->status == DayStatus::Closed; }));
    EXPECT_FALSE(testKeyOf(view->write())) << "the success ends the key's life";
    // One close of the day, under the kept key.
    EXPECT_EQ(frame().closing.dayCloses[QStringLiteral("2026-03-16")].size(), 1u);
    EXPECT_FALSE(kept.isEmpty());
}

TEST_F(CloseOnTheDemo, AMonthIsLockedThenUnlockedThroughTheApprovalGate)
{
    signIn(QStringLiteral("zevardor"));
    auto *view = new MonthLockView(services, &shell);
    // The width is set before the view is shown, so the column count checked below is the one for
    // 1250 pixels and not for the window's former size.
    window.resize(1250, 940);
    showRoot(view);
    ASSERT_TRUE(waitUntil([&] { return view->view()->hasData() && !view->view()->isLoading(); }));
    settle();
    EXPECT_EQ(view->columns(), 3) << "1250 px: three columns";
    const QString feb = QStringLiteral("2026-02");
    const PeriodYear &year = *view->view()->data();
    const auto febMonth = std::find_if(year.months.begin(), year.months.end(), [&](const PeriodMonth &m) { return m.key() == feb; });
    ASSERT_NE(febMonth, year.months.end());
    ASSERT_EQ(febMonth->status, MonthStatus::Open);

    // The card opens the checklist.
    click(view, QStringLiteral("month-check-") + feb);
    // checklist() gives null until a month has been chosen, so the pointer is tested before its
    // view is asked for data.
    ASSERT_TRUE(waitUntil([&] {
        return view->checklist() && view->checklist()->view()->hasData() && !view->checklist()->view()->isLoading();
    }));
    settle();
    MonthChecklistView *list = view->checklist();
    const MonthChecklist &checks = *list->view()->data();
    ASSERT_EQ(checks.blockers, 0) << "February of the demo can be locked";
    if (list->warningsPresent()) {
        // The tick is set along with the four letters, so the length of the reason is the one
        // thing left that can hold the lock back. One more character would reach the minimum of
        // five.
        list->setReason(QStringLiteral("abcd"));
        list->setAcknowledged(true);
        EXPECT_FALSE(list->canSubmit()) << "four letters are too few";
    }
    list->setReason(QStringLiteral("Fevral yakunlandi"));
    list->setAcknowledged(true);
    ASSERT_TRUE(list->canSubmit());
    click(list, QStringLiteral("month-lock"));
    ConfirmDialog *confirm = nullptr;
    // The condition stores the dialog it finds, so the pointer is ready for use once the wait
    // succeeds.
    ASSERT_TRUE(waitUntil([&] { return (confirm = visibleDialog<ConfirmDialog>()) != nullptr; }));
    settle();
    click(confirm, QStringLiteral("dialog-confirm"));
    // The checklist closes once the lock has gone through. Waiting for that as well as for the
    // data keeps the test from reading the year as it was before the lock.
    ASSERT_TRUE(waitUntil([&] { return view->view()->hasData() && !view->view()->isLoading() && !view->checklist(); }));
    settle();
    EXPECT_FALSE(view->selected());
    const PeriodYear &locked = *view->view()->data();
    ASSERT_TRUE(locked.lockedUntil);
    // The lock is held as the last locked day and not as a month: for February 2026 that is the
    // 28th.
    EXPECT_EQ(locked.lockedUntil->date(), QDate(2026, 2, 28));
    EXPECT_EQ(session.caps().option(QStringLiteral("period_close"), QStringLiteral("locked_until")), u"2026-02-28")
        << "the capabilities were refreshed";

    // A money entry dated inside the locked month is refused with the lock's text on the form.
    auto task = MoneyFormScreen::open(view, services, Direction::Inflow);
    MoneyFormScreen *form = nullptr;
    // The cast gives null while something else is on top of the stack, so the wait covers both the
    // form appearing and its loading.
    ASSERT_TRUE(waitUntil([&] { return (form = qobject_cast<MoneyFormScreen *>(stack->top())) && !form->isLoading(); }));
    settle();
    form->chooseType(OperationType::OtherIn);
    // The 10th of February lies before the 28th, the last locked day, so the server must refuse
    // the entry when it is posted.
    form->chooseDate(QDate(2026, 2, 10));
    form->amountField()->setText(QStringLiteral("700"));
    form->chooseCategory(frame().ledger.catByCode(QStringLiteral("rent_in"))->id);
    form->post();
    ASSERT_TRUE(waitUntil([&] { return !form->isBusy() && form->formError(); }));
    EXPECT_EQ(*form->formError(), orv::tr("c.api.periodLockedUntil", {{"date", QStringLiteral("28.02.2026")}}));
    // One refusal appears in two places: over the form and at the date field, which is the one the
    // user has to change.
    EXPECT_EQ(form->fieldError(QStringLiteral("date")), form->formError());
    // The task that opened the form lasts until the form is left. The form is taken off the stack
    // first and the task awaited after it; the other way round the wait would not end.
    stack->pop();
    settle();
    awaitTask(std::move(task));

    // The unlock: the dialog names every locked month from February on and goes to a second person.
    click(view, QStringLiteral("month-unlock-") + feb);
    UnlockDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = visibleDialog<UnlockDialog>()) != nullptr; }));
    settle();
    auto *impact = dialog->findChild<InfoBanner *>(QStringLiteral("unlock-impact"));
    ASSERT_NE(impact, nullptr);
    EXPECT_TRUE(impact->text().contains(Fmt::monthYear(2026, 2)));
    // The text has seven characters but only three once the leading spaces are gone. Its refusal
    // shows that spaces do not count towards the length.
    dialog->reasonField()->setPlainText(QStringLiteral("    abc"));
    click(dialog, QStringLiteral("unlock-send"));
    settle();
    EXPECT_EQ(dialog->errorText(), ApiError::known(QStringLiteral("REASON_REQUIRED")).value_or(QString()));
    EXPECT_FALSE(testKeyOf(dialog->write()).has_value()) << "a reason refused on the client sends nothing";
    dialog->reasonField()->setPlainText(QStringLiteral("Xato yozuv tuzatiladi"));
    click(dialog, QStringLiteral("unlock-send"));
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    // The dialog closing and the year arriving with the request in it are separate events, so each
    // gets its own wait.
    ASSERT_TRUE(waitUntil([&] { return view->view()->hasData() && !view->view()->isLoading() && view->view()->data()->pendingUnlock; }));
    settle();
    // Copied as a number, because the reload further down replaces the data it is read from.
    const qint64 approvalId = view->view()->data()->pendingUnlock->approvalId;
    const InfoBanner *pendingBanner = view->findChild<InfoBanner *>(QStringLiteral("pending-unlock"));
    ASSERT_NE(pendingBanner, nullptr);
    // The request's subject in words, naming its month as the screen names months: no code of the server's.
    EXPECT_FALSE(pendingBanner->text().contains(QStringLiteral("orv-text:"))) << pendingBanner->text().toStdString();
    EXPECT_TRUE(pendingBanner->text().contains(Fmt::monthYear(2026, 2))) << pendingBanner->text().toStdString();
    EXPECT_FALSE(pendingBanner->text().contains(feb)) << pendingBanner->text().toStdString();
    EXPECT_EQ(view->findChild<Btn *>(QStringLiteral("month-unlock-") + feb), nullptr)
        << "no unlock button while a request waits";

    // The director approves it; the month is open again.
    switchUser(QStringLiteral("direktor"));
    // The decision is made as a second user and straight through the API, with a key of its own,
    // so the month view hears nothing of it. That is why the accountant's view is reloaded before
    // it is read again.
    awaitTask(api.decideApproval(approvalId, true, testWriteKey(uuidV4())));
    switchUser(QStringLiteral("zevardor"));
    awaitTask(finished(view->reload()));
    ASSERT_TRUE(waitUntil([&] { return view->view()->hasData() && !view->view()->isLoading(); }));
    const PeriodYear &reopened = *view->view()->data();
    EXPECT_FALSE(reopened.pendingUnlock);
    const auto again = std::find_if(reopened.months.begin(), reopened.months.end(), [&](const PeriodMonth &m) { return m.key() == feb; });
    ASSERT_NE(again, reopened.months.end());
    // The month is found again by its key, since the earlier iterator belongs to the data from
    // before the lock.
    EXPECT_EQ(again->status, MonthStatus::Open);
}

// The header and the year's banner show one lock: a lock made elsewhere shows on both after F5, and a
// lock made on the screen shows on both at once.
TEST_F(CloseOnTheDemo, TheHeaderAndTheYearShowOneLock)
{
    signIn(QStringLiteral("zevardor"));
    auto *screen = new CloseScreen(services, &shell);
    window.resize(1440, 1100);
    showRoot(screen);
    screen->setTab(QStringLiteral("months"));
    settle();
    MonthLockView *months = screen->monthView();
    ASSERT_NE(months, nullptr);
    ASSERT_TRUE(waitUntil([&] { return months->view()->hasData() && !months->view()->isLoading(); }));
    // Looks the header up on each call and keeps no pointer to it, because a refresh can put a new
    // header in its place.
    const auto subtitle = [screen] {
        // A replaced header stays hidden until it is deleted.
        for (PageHeader *header : screen->findChildren<PageHeader *>(QStringLiteral("close-header")))
            if (header->isVisible())
                return header->subtitle();
        return QString();
    };
    // Gives an invalid date while the year is loading or has no lock. The waits below can
    // therefore call it at any moment and simply find that it does not match yet.
    const auto lockedUntil = [months] {
        return months->view()->hasData() && months->view()->data()->lockedUntil
                   ? months->view()->data()->lockedUntil->date()
                   : QDate();
    };
    EXPECT_EQ(subtitle(), orv::tr("close.subtitle.none"));

    // January is locked through the API, behind the screen's back, to stand for a lock made by
    // somebody else. refresh() then has to bring it to both places: the year's data and the
    // header's subtitle.
    awaitTask(api.lockMonth(2026, 1, true, testWriteKey(uuidV4()), QStringLiteral("Yanvar yopildi")));
    screen->refresh();
    EXPECT_TRUE(waitUntil([&] { return lockedUntil() == QDate(2026, 1, 31); }));
    EXPECT_TRUE(waitUntil([&] {
        return subtitle() == orv::tr("close.subtitle.locked", {{"date", QStringLiteral("31.01.2026")}});
    })) << subtitle().toStdString();

    // The second half moves the lock from 31 January to 28 February from the screen itself. No
    // refresh() follows, so both waits depend on what the screen does after its own lock.
    const QString feb = QStringLiteral("2026-02");
    click(months, QStringLiteral("month-check-") + feb);
    ASSERT_TRUE(waitUntil([&] {
        return months->checklist() && months->checklist()->view()->hasData() &&
               !months->checklist()->view()->isLoading();
    }));
    settle();
    MonthChecklistView *list = months->checklist();
    list->setReason(QStringLiteral("Fevral yakunlandi"));
    list->setAcknowledged(true);
    ASSERT_TRUE(list->canSubmit());
    click(list, QStringLiteral("month-lock"));
    ConfirmDialog *confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = visibleDialog<ConfirmDialog>()) != nullptr; }));
    settle();
    click(confirm, QStringLiteral("dialog-confirm"));
    EXPECT_TRUE(waitUntil([&] { return lockedUntil() == QDate(2026, 2, 28); }));
    EXPECT_TRUE(waitUntil([&] {
        return subtitle() == orv::tr("close.subtitle.locked", {{"date", QStringLiteral("28.02.2026")}});
    })) << "without F5: "
        << subtitle().toStdString();
}

TEST_F(CloseOnTheDemo, TheScreenTakesItsFilterAndKeepsTheDayAcrossTabs)
{
    signIn(QStringLiteral("zevardor"));
    auto *screen = new CloseScreen(services, &shell);
    showRoot(screen);
    // The two entries pull in different directions on purpose: the tab asks for the months, while
    // a date only makes sense on the day tab.
    ShellFilter filter;
    filter.insert(QStringLiteral("tab"), QStringLiteral("months"));
    filter.insert(QStringLiteral("date"), QStringLiteral("2026-03-05"));
    shell.open(QStringLiteral("close"), filter);
    settle();
    EXPECT_EQ(screen->tab(), u"day") << "a date wins over the months tab";
    ASSERT_NE(screen->dayView(), nullptr);
    EXPECT_EQ(screen->dayView()->date(), QDate(2026, 3, 5));
    screen->setTab(QStringLiteral("months"));
    settle();
    // The day view is gone while the months are shown, so the date cannot live in it; the screen
    // itself has to remember the 5th of March for the way back.
    EXPECT_EQ(screen->dayView(), nullptr);
    ASSERT_NE(screen->monthView(), nullptr);
    screen->setTab(QStringLiteral("day"));
    settle();
    ASSERT_NE(screen->dayView(), nullptr);
    EXPECT_EQ(screen->dayView()->date(), QDate(2026, 3, 5)) << "the day shown before, not today";

    // A filter with an unreadable date switches to the day tab and keeps the date.
    screen->setTab(QStringLiteral("months"));
    ShellFilter bad;
    // The text has the shape of a date, but there is no month 13 and no day 40. Checking the shape
    // alone would let it through.
    bad.insert(QStringLiteral("date"), QStringLiteral("2026-13-40"));
    shell.open(QStringLiteral("close"), bad);
    settle();
    EXPECT_EQ(screen->tab(), u"day");
    EXPECT_EQ(screen->dayView()->date(), QDate(2026, 3, 5));
    // Left for another section, a filter waits until close is on screen again.
    shell.open(QStringLiteral("money"));
    ShellFilter later;
    later.insert(QStringLiteral("date"), QStringLiteral("2026-03-01"));
    shell.open(QStringLiteral("close"), later);
    settle();
    // The day was the 5th until now, so the 1st shows that the waiting filter was applied on
    // return and took the place of the remembered day.
    EXPECT_EQ(screen->dayView()->date(), QDate(2026, 3, 1));
}

// The code is plain ASCII, while the message is read as UTF-8 so that it may hold any script.
// Fields not set here keep their defaults.
PeriodCheck panelCheck(const char *code, CheckLevel level, qint64 count, const char *message)
{
    PeriodCheck c;
    c.code = QString::fromLatin1(code);
    c.level = level;
    c.count = count;
    c.message = QString::fromUtf8(message);
    return c;
}

TEST_F(CloseOnTheDemo, TheChecksPanelListsByLevelAndCountsOnlyItsOwnChecks)
{
    std::vector<PeriodCheck> opened;
    // The checks go in as info, blocker, warning, info, so the panel has to sort them. The second
    // list holds one more warning that came from the server and must be shown apart from the
    // panel's own four.
    auto *panel = new PeriodChecksPanel(
        QStringLiteral("Checks"),
        {panelCheck("DRAFT_SALARIES", CheckLevel::Info, 1, "Drafts"), panelCheck("OPEN_SHIFTS", CheckLevel::Blocker, 3, ""),
         panelCheck("PENDING_APPROVALS", CheckLevel::Warning, 1, "Approvals"),
         panelCheck("PERIOD_LOCKED", CheckLevel::Info, 1, "Locked")},
        std::vector<PeriodCheck>{panelCheck("WARN_X", CheckLevel::Warning, 1, "Server said")},
        [&opened](const PeriodCheck &c) { opened.push_back(c); });
    showRoot(panel);
    QStringList order;
    for (const PeriodCheck &c : panel->shown())
        order << c.code;
    // Blockers come first, then warnings, then information. The two information checks keep the
    // order they were given in, and WARN_X is not among the panel's own.
    EXPECT_EQ(order, QStringList({"OPEN_SHIFTS", "PENDING_APPROVALS", "DRAFT_SALARIES", "PERIOD_LOCKED"}));
    EXPECT_EQ(panel->findChild<StatusPill *>(QStringLiteral("checks-blockers"))->tone(), Tone::Danger);
    // Two warnings were passed in, one in each list, but the label says 1: the server's warning is
    // left out of the count.
    EXPECT_EQ(panel->findChild<StatusPill *>(QStringLiteral("checks-warnings"))->label(),
              orv::tr("check.count.warning", {{"n", QStringLiteral("1")}}));
    QWidget *shifts = panel->findChild<QWidget *>(QStringLiteral("check-OPEN_SHIFTS-"));
    ASSERT_NE(shifts, nullptr);
    EXPECT_NE(shifts->findChild<QWidget *>(QStringLiteral("check-count")), nullptr);
    QWidget *locked = panel->findChild<QWidget *>(QStringLiteral("check-PERIOD_LOCKED-"));
    ASSERT_NE(locked, nullptr);
    // The lock has nothing to open, so its row has no button, unlike the row for open shifts.
    EXPECT_EQ(locked->findChild<Btn *>(QStringLiteral("check-open")), nullptr);
    EXPECT_NE(panel->findChild<QWidget *>(QStringLiteral("checks-server")), nullptr);
    // The click is looked up inside the row, not in the whole panel, because the buttons of the
    // rows share one name. The callback must then receive the check of that same row, once.
    click(shifts, QStringLiteral("check-open"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().code, u"OPEN_SHIFTS");
}

} // namespace period_close_test
