// Writes pictures of the dashboard, the payment calendar and the period close to the folder named by
// ORV_SNAP_DIR, in Uzbek, Russian and English, for a person to look at. Without the variable the test
// does nothing.
#include "api/api_error.h"
#include "demo_raw_key.h"
#include "api/demo/demo_pack_state.h"
#include "api/models/cash_handovers.h"
#include "api/uuid.h"
#include "period_demo_fixture.h"
#include "screens/calendar/calendar_screen.h"
#include "screens/close/close_screen.h"
#include "screens/close/day_close_view.h"
#include "screens/close/month_lock_view.h"
#include "screens/dashboard/dash_page.h"
#include "screens/dashboard/dashboard_screen.h"
#include "theme/orv_theme.h"
#include "widgets/async_view.h"
#include "widgets/page_header.h"
#include "write_keys.h"

#include <QDir>
#include <QPlainTextEdit>

namespace period_snapshots_test {

using namespace orv;
using namespace orv::test;

// An unset variable and one set to nothing both give an empty string here, and SetUp takes either
// as the sign to skip.
QString periodSnapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

// The tests share one window, shell and stack from the base fixture. Each follows the same path:
// sign in, set the language, put a new screen in the stack, wait for its data, save, then put a
// blank widget in its place.
class PeriodSnapshots : public PeriodDemoTest
{
protected:
    // GTEST_SKIP returns from SetUp, so neither the theme nor the base SetUp runs without a
    // folder. GoogleTest still calls TearDown after such a skip, so a TearDown added here must
    // work without them.
    void SetUp() override
    {
        if (periodSnapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        QDir().mkpath(periodSnapDir());
        // The theme goes on before the base SetUp, so whatever that builds already starts under
        // the light look.
        OrvTheme::light().apply(*qApp);
        PeriodDemoTest::SetUp();
    }

    // Takes the widget at its present size, so callers resize first. A picture with the same name
    // is overwritten, which is why the names carry the language and, where it matters, the login.
    void save(QWidget *w, const QString &name)
    {
        settle();
        w->grab().save(QDir(periodSnapDir()).filePath(name + QStringLiteral(".png")));
    }

    // The whole page of a scrolling screen: the content at the window's width and its full height.
    void saveWhole(QWidget *content, const QString &name, int width)
    {
        settle();
        // The size is kept because the content is only stretched for the picture and is put back
        // afterwards.
        const QSize before = content->size();
        // heightForWidth gives -1 for a widget whose height does not depend on its width; the size
        // hint's height is used then.
        content->resize(width, content->heightForWidth(width) > 0 ? content->heightForWidth(width)
                                                                  : content->sizeHint().height());
        settle();
        content->grab().save(QDir(periodSnapDir()).filePath(name + QStringLiteral(".png")));
        content->resize(before);
    }
};

const AppLang kPeriodLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

// Two logins, three languages and three pictures each (the window and two page widths) make 18
// files.
TEST_F(PeriodSnapshots, DashboardForTheAccountantAndTheCashier)
{
    for (const char *login : {"zevardor", "kassir"}) {
        signIn(QString::fromLatin1(login));
        for (AppLang l : kPeriodLangs) {
            // The guard comes before the screen, so the screen's texts are built in this language,
            // and it lasts until the screen has left the stack at the end of the pass.
            LangGuard guard(l);
            const QString suffix = QStringLiteral("-") + QString::fromLatin1(login) + u'-' + code(l);
            auto *screen = new DashboardScreen(services, &shell);
            window.resize(1440, 940);
            showRoot(screen);
            // Both conditions are needed: a view can hold data while another load is still
            // running.
            ASSERT_TRUE(waitUntil([&] { return screen->view()->hasData() && !screen->view()->isLoading(); }));
            save(&window, QStringLiteral("dashboard") + suffix);
            // A copy of the loaded data, so the pages below do not depend on what the screen's
            // view holds later.
            auto data = std::make_shared<const DashData>(*screen->view()->data());
            for (int width : {1500, 899}) {
                DashPage page(data, {}, QDate(2026, 3, 18));
                page.resize(width, 3000);
                // Set before show(): the page then gets its layout and styling as a shown widget,
                // but no window appears on the desktop.
                page.setAttribute(Qt::WA_DontShowOnScreen);
                page.show();
                settle();
                // The height hint is read only after the page has been laid out at its final
                // width; the first 3000 is just a tall start. The picture then ends where the
                // content ends.
                page.resize(width, page.sizeHint().height());
                settle();
                page.grab().save(QDir(periodSnapDir()).filePath(QStringLiteral("dashboard-page-%1").arg(width) + suffix +
                                                                QStringLiteral(".png")));
            }
            stack->setRoot(new QWidget);
            settle();
        }
        // The session ends here so that the next login starts from a signed-out state.
        session.logout();
    }
}

// One screen is walked through five states in each language, and every step starts from the state
// the step before left, so the order of the pictures matters.
TEST_F(PeriodSnapshots, CalendarWeekOverduePickedDayAndEmptyDay)
{
    signIn(QStringLiteral("zevardor"));
    for (AppLang l : kPeriodLangs) {
        LangGuard guard(l);
        const QString suffix = QStringLiteral("-") + code(l);
        auto *screen = new CalendarScreen(services, &shell);
        window.resize(1440, 940);
        showRoot(screen);
        // Used again after each change of tab or day, since the list and the month view must both
        // be ready before a picture. It returns the result so that the ASSERT stays in the test
        // body, where it can end the test.
        const auto loaded = [&] {
            return waitUntil([&] {
                return screen->list()->hasPage() && !screen->list()->isLoading() && screen->monthView()->hasData();
            });
        };
        ASSERT_TRUE(loaded());
        save(&window, QStringLiteral("calendar-week") + suffix);
        screen->setTab(QStringLiteral("overdue"));
        ASSERT_TRUE(loaded());
        save(&window, QStringLiteral("calendar-overdue") + suffix);
        screen->pickDay(QDate(2026, 3, 14));
        ASSERT_TRUE(loaded());
        save(&window, QStringLiteral("calendar-day") + suffix);
        // A day without items.
        screen->pickDay(QDate(2026, 3, 29));
        ASSERT_TRUE(loaded());
        save(&window, QStringLiteral("calendar-empty-day") + suffix);
        // The day is not changed before this resize, so the small picture shows the empty day
        // again.
        window.resize(1100, 700);
        settle();
        save(&window, QStringLiteral("calendar-small") + suffix);
        stack->setRoot(new QWidget);
        settle();
    }
}

// The open states are taken first because closing the day and locking January, further down,
// change the demo data for the rest of the test.
TEST_F(PeriodSnapshots, DayCloseOpenClosedAndMonths)
{
    signIn(QStringLiteral("zevardor"));
    for (AppLang l : kPeriodLangs) {
        LangGuard guard(l);
        const QString suffix = QStringLiteral("-") + code(l);
        auto *screen = new CloseScreen(services, &shell);
        window.resize(1440, 1100);
        showRoot(screen);
        ASSERT_NE(screen->dayView(), nullptr);
        DayCloseView *day = screen->dayView();
        day->setDate(QDate(2026, 3, 13));
        ASSERT_TRUE(waitUntil([&] { return day->view()->hasData() && !day->view()->isLoading(); }));
        settle();
        // One bank typed below its book, the other left empty: both client warnings and the form.
        const auto &banks = day->view()->data()->banks;
        // With no banks the typing is left out and the picture is still saved. The list belongs to
        // the view's data, so it is used before the next setDate.
        if (!banks.empty())
            day->setObserved(banks.front().id, QStringLiteral("1 000"));
        day->setComment(QStringLiteral("Tekshirildi"));
        save(&window, QStringLiteral("close-day-open") + suffix);
        day->setDate(QDate(2026, 3, 18));
        ASSERT_TRUE(waitUntil([&] { return day->view()->hasData() && !day->view()->isLoading(); }));
        save(&window, QStringLiteral("close-day-today") + suffix);

        screen->setTab(QStringLiteral("months"));
        settle();
        MonthLockView *months = screen->monthView();
        ASSERT_NE(months, nullptr);
        ASSERT_TRUE(waitUntil([&] { return months->view()->hasData() && !months->view()->isLoading(); }));
        // Opens February's checklist. The wait asks for the checklist again on each try and tests
        // it for null before using it.
        months->toggle(QStringLiteral("2026-02"));
        ASSERT_TRUE(waitUntil([&] {
            return months->checklist() && months->checklist()->view()->hasData() && !months->checklist()->view()->isLoading();
        }));
        save(&window, QStringLiteral("close-months") + suffix);
        stack->setRoot(new QWidget);
        settle();
    }
    // A closed day, a changed day and the unlock dialog (Uzbek, Russian and English).
    const QDate closedDay(2026, 3, 17);
    // The day is closed with no observed balance for any bank.
    std::vector<BankObserved> none;
    // A refused write ends the test with the error's code and message instead of an uncaught
    // exception.
    try {
        awaitTask(
            api.closeDay(closedDay, true, none, QStringLiteral("Snapshot closed"), testWriteKey(uuidV4())));
        awaitTask(api.lockMonth(2026, 1, true, testWriteKey(uuidV4()), QStringLiteral("Yanvar yopildi")));
    } catch (const ApiError &e) {
        FAIL() << e.code.toStdString() << " " << e.userMessage().toStdString();
    }
    for (AppLang l : kPeriodLangs) {
        LangGuard guard(l);
        const QString suffix = QStringLiteral("-") + code(l);
        auto *view = new DayCloseView(services, &shell, closedDay, {});
        window.resize(1440, 900);
        showRoot(view);
        ASSERT_TRUE(waitUntil([&] { return view->view()->hasData() && !view->view()->isLoading(); }));
        save(&window, QStringLiteral("close-day-closed") + suffix);
        auto *months = new MonthLockView(services, &shell);
        window.resize(880, 900);
        showRoot(months);
        ASSERT_TRUE(waitUntil([&] { return months->view()->hasData() && !months->view()->isLoading(); }));
        save(&window, QStringLiteral("close-months-narrow") + suffix);
        // January is the month locked above. The wait both finds the dialog and keeps its pointer
        // for the lines below.
        months->requestUnlock(2026, 1);
        UnlockDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = visibleDialog<UnlockDialog>()) != nullptr; }));
        // The picture is taken after sending has been tried with this three-letter reason.
        dialog->reasonField()->setPlainText(QStringLiteral("abc"));
        dialog->send();
        save(dialog, QStringLiteral("close-unlock-dialog") + suffix);
        // Closed as rejected, since the next language asks to unlock the same January.
        dialog->done(QDialog::Rejected);
        stack->setRoot(new QWidget);
        settle();
    }
}

// The dashboard's handovers tile with cash pending and with none pending (the way to the handovers
// page stays), and the period close after January was locked and the screen refreshed.
TEST_F(PeriodSnapshots, HandoversTileAndTheCloseHeaderAfterALock)
{
    signIn(QStringLiteral("zevardor"));
    // A stand-by opener with a blank page; nothing in this test opens it.
    const PackOpeners::Page handovers = [](Services &, ShellController *) { return new QWidget; };
    demoPackSeed(api.frame());
    // Pending goes first because the second pass rejects the pending handovers in place and
    // nothing sets them back.
    for (const bool nonePending : {false, true}) {
        if (nonePending)
            for (CashHandover &h : api.frame().pack.handovers.raw(orv::test::raw()))
                if (h.pending())
                    h.status = QStringLiteral("rejected");
        for (AppLang l : kPeriodLangs) {
            LangGuard guard(l);
            auto *screen = new DashboardScreen(services, &shell, handovers);
            window.resize(1440, 940);
            showRoot(screen);
            ASSERT_TRUE(waitUntil([&] { return screen->view()->hasData() && !screen->view()->isLoading(); }));
            save(&window,
                 QStringLiteral("dashboard-handovers-%1-").arg(nonePending ? u"none" : u"pending") + code(l));
            stack->setRoot(new QWidget);
            settle();
        }
    }
    awaitTask(api.lockMonth(2026, 1, true, testWriteKey(uuidV4()), QStringLiteral("Yanvar yopildi")));
    for (AppLang l : kPeriodLangs) {
        LangGuard guard(l);
        auto *screen = new CloseScreen(services, &shell);
        window.resize(1440, 1100);
        showRoot(screen);
        screen->setTab(QStringLiteral("months"));
        // The refresh follows the tab change, and the wait below looks for its outcome in the
        // header.
        screen->refresh();
        MonthLockView *months = screen->monthView();
        ASSERT_NE(months, nullptr);
        ASSERT_TRUE(waitUntil([&] {
            bool locked = false;
            // More than one header can carry this object name, so only a visible one counts.
            // 31.01.2026 is the last day of the locked month, and waiting for it keeps a header
            // from before the refresh out of the picture.
            for (PageHeader *header : screen->findChildren<PageHeader *>(QStringLiteral("close-header")))
                locked = locked || (header->isVisible() && header->subtitle().contains(QStringLiteral("31.01.2026")));
            return months->view()->hasData() && !months->view()->isLoading() && locked;
        }));
        save(&window, QStringLiteral("close-after-lock-") + code(l));
        stack->setRoot(new QWidget);
        settle();
    }
}

} // namespace period_snapshots_test
