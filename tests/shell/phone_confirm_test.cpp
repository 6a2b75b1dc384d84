// The phone-confirmation page: polling, its texts, cancel, closing, and overlapping polls whose late
// answers must never undo a final state.
#include "api/api_error.h"
#include "lang_guard.h"
#include "platform/spawn.h"
#include "scripted_api.h"
#include "shell/page_stack.h"
#include "shell/phone_confirm_screen.h"
#include "wait.h"
#include "widgets/btn.h"
#include "widgets/info_banner.h"
#include "widgets/plain_label.h"
#include "widgets/spinner.h"
#include "widgets/status_pill.h"

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace phone_confirm_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

// The method and path under which the scripted server finds its handler and counts requests. The 5
// at the end has to match the id given to PendingPhoneConfirm in the tests.
const QString kPoll = QStringLiteral("GET /v1/accounting/outflow-confirmations/5");
const QString kCancel = QStringLiteral("POST /v1/accounting/outflow-confirmations/5/cancel");

// A complete server answer for the given status. The fields in extra are laid over the defaults,
// so {"seconds_left", 300} replaces the 125 and keeps the rest.
Json confirmation(const char *status, Json extra = Json::object())
{
    Json j = {{"status", status},
              {"op_label", "Money out"},
              {"subject", "Rent"},
              {"amount", "1500000.00"},
              {"account", {{"type", "cashbox"}, {"id", 3}, {"name", "Main cash desk"}}},
              {"seconds_left", 125}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

// Starts the wait and stores its outcome. out stays empty for as long as the page is open, so
// has_value() tells the tests that the wait has ended. The API is passed by pointer and must
// outlive the page.
QCoro::Task<> awaitInto(std::optional<bool> *out, QWidget *context, OrvApi *api,
                        std::chrono::milliseconds interval)
{
    *out = co_await awaitPhoneConfirm(context, *api, PendingPhoneConfirm(5), interval);
}

class PhoneConfirmTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(1000, 800);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack;
        // A plain widget, so that page() gives null while the root is on top.
        root = new QWidget;
        stack->setRoot(root);
        layout->addWidget(stack);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The page's waiter writes into this fixture: it must end before the fixture does.
    void TearDown() override
    {
        // Closing the stack ends a page that a test left open, and the waiter then gets its
        // answer. If the test deleted the stack itself, the QPointer is null and the delete does
        // nothing.
        delete stack.data();
        // Without a started wait nothing would ever fill result, and this would run into its time
        // limit.
        if (opened) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 1000));
        }
    }

    // Returns once the page is on top. The assertion is fatal only for this helper: after a
    // failure the test body still goes on. The short default interval lets several polls pass
    // within one test.
    void open(std::chrono::milliseconds interval = 40ms)
    {
        opened = true;
        spawn(awaitInto(&result, root, &server.api, interval), "test");
        ASSERT_TRUE(QTest::qWaitFor([&] { return page() != nullptr; }, 1000));
    }
    // Null when the top page is of another type, as after closing. status() and find() use it
    // unchecked, so they may be called only while the confirmation page is on top.
    PhoneConfirmScreen *page() const { return qobject_cast<PhoneConfirmScreen *>(stack->top()); }
    bool waitFor(std::function<bool()> cond, int ms = 5000) { return waitUntil(cond, ms); }
    QString status() const { return page()->findChild<PlainLabel *>(QStringLiteral("pc-status"))->text(); }
    // Gives null when the page has no such child, which is how the tests check that a button or
    // pill is absent.
    template<class T> T *find(const char *key) const
    {
        return page()->findChild<T *>(QString::fromLatin1(key));
    }

    // The tests compare English texts, so the language is set before the page is built.
    LangGuard lang{AppLang::En};
    // Declared before the window and therefore destroyed after it: widgets that still hold the API
    // go first.
    ShellApi server;
    QWidget window;
    // A QPointer because one test deletes the stack in its body, and TearDown has to notice that.
    QPointer<PageStack> stack;
    QWidget *root = nullptr;
    // Declared after the window, so it is destroyed before it. A coroutine still waiting at that
    // moment would write into a dead object, hence the wait in TearDown.
    std::optional<bool> result;
    bool opened = false;
};

} // namespace

TEST(PhoneConfirmTexts, StatusAndTimeLeft)
{
    LangGuard lang(AppLang::En);
    // Builds a confirmation with just the fields that the status text depends on; note and code
    // stay empty unless given.
    const auto with = [](const char *status, std::optional<QString> note = {},
                         std::optional<QString> code = {}) {
        OutflowConfirmation c;
        c.status = QString::fromLatin1(status);
        c.note = std::move(note);
        c.errorCode = std::move(code);
        return std::optional<OutflowConfirmation>(c);
    };
    // No answer yet, a pending one and an unknown status read the same, so a status the client
    // doesn't know is not announced as an outcome.
    EXPECT_EQ(PhoneConfirmScreen::statusText(std::nullopt), "Waiting for confirmation…");
    EXPECT_EQ(PhoneConfirmScreen::statusText(with("pending")), "Waiting for confirmation…");
    EXPECT_EQ(PhoneConfirmScreen::statusText(with("weird")), "Waiting for confirmation…");
    EXPECT_EQ(PhoneConfirmScreen::statusText(with("approved")), "Confirmed — the money out is recorded");
    EXPECT_EQ(PhoneConfirmScreen::statusText(with("rejected")), "Rejected — the money out was not recorded");
    EXPECT_EQ(PhoneConfirmScreen::statusText(with("cancelled")), "Request cancelled");
    EXPECT_EQ(PhoneConfirmScreen::statusText(with("expired")),
              "The confirmation expired — the money out was not recorded");
    // The note wins over the error code when both are there; the code is used only without a note,
    // and with neither the text ends after the colon and space.
    EXPECT_EQ(PhoneConfirmScreen::statusText(with("failed", QStringLiteral("limit"), QStringLiteral("E1"))),
              "Confirmation failed: limit");
    EXPECT_EQ(PhoneConfirmScreen::statusText(with("failed", std::nullopt, QStringLiteral("E1"))),
              "Confirmation failed: E1");
    EXPECT_EQ(PhoneConfirmScreen::statusText(with("failed")), "Confirmation failed: ");

    // 125 seconds are 2 minutes and 5 seconds: the seconds are padded to two digits, the minutes
    // are not, and 600 gives a two-digit minute.
    EXPECT_EQ(PhoneConfirmScreen::timeLeft(125), "2:05");
    EXPECT_EQ(PhoneConfirmScreen::timeLeft(59), "0:59");
    EXPECT_EQ(PhoneConfirmScreen::timeLeft(600), "10:00");
    EXPECT_EQ(PhoneConfirmScreen::timeLeft(0), "0:00");
}

TEST_F(PhoneConfirmTest, FirstPollGoesOutAtOnceAndTheWaitingPageHasNoButtons)
{
    // The 300 ms delay keeps the page in its state before the first answer while the checks below
    // run.
    server.on(kPoll, [](const HttpRequest &) { return ShellApi::data(confirmation("pending"), 300ms); });
    // With 10 s between polls, a request seen within 500 ms can only be the one sent on opening.
    open(10s);
    ASSERT_TRUE(waitFor([&] { return server.count(kPoll) == 1; }, 500)) << "not 2 s later";
    EXPECT_EQ(status(), "Waiting for confirmation…");
    EXPECT_NE(page()->findChild<Spinner *>(), nullptr);
    EXPECT_EQ(find<StatusPill>("pc-pill"), nullptr);
    EXPECT_EQ(find<Btn>("pc-cancel"), nullptr);
    EXPECT_EQ(find<Btn>("pc-close"), nullptr);
    // Let the slow answer arrive: the fixture's client is torn down with the test.
    EXPECT_TRUE(waitFor([&] { return page()->confirmation().has_value(); }, 2000));
}

TEST_F(PhoneConfirmTest, PendingShowsTheDetailsAndPollsOnUntilFinal)
{
    int polls = 0;
    server.on(kPoll, [&](const HttpRequest &) {
        ++polls;
        // Polls 1 and 2 say pending and poll 3 approved, so the page has to pass through the
        // waiting state before the final one.
        return ShellApi::data(confirmation(polls < 3 ? "pending" : "approved"));
    });
    open();
    ASSERT_TRUE(waitFor([&] { return page()->confirmation().has_value(); }));
    EXPECT_EQ(find<PlainLabel>("pc-what")->text(), "Money out — Rent");
    EXPECT_NE(find<QWidget>("pc-amount"), nullptr);
    EXPECT_EQ(find<PlainLabel>("pc-account")->text(), "Main cash desk");
    EXPECT_NE(find<Btn>("pc-cancel"), nullptr);
    EXPECT_EQ(find<StatusPill>("pc-pill")->label(), "pending");
    ASSERT_TRUE(waitFor([&] { return page()->confirmation()->isApproved(); }));
    EXPECT_FALSE(page()->isPolling());
    ASSERT_TRUE(waitFor([&] { return server.api.transport->inFlight() == 0; }));
    // A poll already on its way when the final answer came may still land on a slow machine; after
    // that, none goes out.
    const int atFinal = polls;
    // The third poll is the first to say approved. The count may be higher, since polls can
    // overlap, so it is compared with itself below and not with 3.
    EXPECT_GE(atFinal, 3);
    settle();
    EXPECT_EQ(polls, atFinal) << "polling stops at the final state";
    EXPECT_EQ(find<StatusPill>("pc-pill")->tone(), Tone::Success);
    find<Btn>("pc-close")->click();
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
}

TEST_F(PhoneConfirmTest, AFinalFirstAnswerStopsAtOnce)
{
    server.on(kPoll, [](const HttpRequest &) { return ShellApi::data(confirmation("rejected")); });
    open();
    ASSERT_TRUE(waitFor([&] { return find<Btn>("pc-close") != nullptr; }));
    EXPECT_FALSE(page()->isPolling());
    // The answer carries seconds_left 125 all the same: a final state shows no countdown.
    EXPECT_EQ(find<PlainLabel>("pc-left"), nullptr);
    find<Btn>("pc-close")->click();
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(*result) << "closing on any state but approved reports false";
}

TEST_F(PhoneConfirmTest, ALatePendingAnswerNeverOverwritesApproved)
{
    // The first poll is slow and says "pending"; a later poll answers "approved" first.
    int polls = 0;
    // Polls go out about 30 ms apart. The first answers after 250 ms, the second at once, so
    // approved arrives first and pending lands on top of a final state.
    server.on(kPoll, [&](const HttpRequest &) {
        ++polls;
        if (polls == 1)
            return ShellApi::data(confirmation("pending"), 250ms);
        return ShellApi::data(confirmation("approved"));
    });
    open(30ms);
    // There is no confirmation before the first answer, so its presence is tested before its
    // status.
    ASSERT_TRUE(waitFor([&] { return page()->confirmation() && page()->confirmation()->isApproved(); }));
    // The slow answer lands after the approval.
    ASSERT_TRUE(waitFor([&] { return server.api.transport->inFlight() == 0; }));
    settle();
    ASSERT_TRUE(page()->confirmation());
    EXPECT_TRUE(page()->confirmation()->isApproved());
    EXPECT_NE(find<Btn>("pc-close"), nullptr);
    find<Btn>("pc-close")->click();
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(*result) << "an approved outflow must not be reported as failed";
}

TEST_F(PhoneConfirmTest, AnOlderPendingAnswerDoesNotReplaceANewerOne)
{
    int polls = 0;
    server.on(kPoll, [&](const HttpRequest &) {
        ++polls;
        // Both answers are pending, so finality can't decide between them: the page has to go by
        // the order of sending. Poll 1 brings 300 after 200 ms, later ones bring 100 at once.
        Json c = confirmation("pending", {{"seconds_left", polls == 1 ? 300 : 100}});
        return ShellApi::data(c, polls == 1 ? 200ms : 0ms);
    });
    open(30ms);
    ASSERT_TRUE(waitFor([&] { return page()->confirmation().has_value(); }));
    // The first poll holds its send in flight until its stale answer lands.
    ASSERT_TRUE(waitFor([&] { return polls >= 2 && server.api.transport->inFlight() == 0; }));
    settle();
    EXPECT_NE(page()->confirmation()->secondsLeft, 300) << "the first poll's stale answer was shown";
}

TEST_F(PhoneConfirmTest, CancelShowsTheAnswerAndStopsPolling)
{
    int polls = 0;
    server.on(kPoll, [&](const HttpRequest &) {
        ++polls;
        // A poll sent before the cancel answers late with "pending".
        return ShellApi::data(confirmation("pending"), polls == 2 ? 200ms : 0ms);
    });
    // The 20 ms delay leaves time to see the page busy right after the click, and still beats the
    // 200 ms of the second poll.
    server.on(kCancel, [](const HttpRequest &) { return ShellApi::data(confirmation("cancelled"), 20ms); });
    open(50ms);
    ASSERT_TRUE(waitFor([&] { return find<Btn>("pc-cancel") != nullptr; }));
    // The cancel must be pressed while the slow second poll is on its way, or no late pending
    // answer would follow it.
    ASSERT_TRUE(waitFor([&] { return polls >= 2; }));
    find<Btn>("pc-cancel")->click();
    EXPECT_TRUE(page()->isBusy());
    ASSERT_TRUE(waitFor([&] { return page()->confirmation()->status == "cancelled"; }));
    EXPECT_FALSE(page()->isBusy());
    EXPECT_FALSE(page()->isPolling());
    // The poll sent before the cancel lands late.
    ASSERT_TRUE(waitFor([&] { return server.api.transport->inFlight() == 0; }));
    settle();
    EXPECT_EQ(page()->confirmation()->status, "cancelled");
    EXPECT_EQ(status(), "Request cancelled");
    find<Btn>("pc-close")->click();
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

TEST_F(PhoneConfirmTest, AFailedPollShowsTheBannerUntilTheNextAnswer)
{
    int polls = 0;
    server.on(kPoll, [&](const HttpRequest &) {
        ++polls;
        // Only the second poll fails: the first has supplied a confirmation to keep on screen, and
        // the third clears the error. The 60 ms interval is the time in which the banner can be
        // seen.
        if (polls == 2)
            return FakeReply::json(500, errorBody("SERVER_ERROR"));
        return ShellApi::data(confirmation("pending"));
    });
    open(60ms);
    ASSERT_TRUE(waitFor([&] { return page()->error().has_value(); }));
    EXPECT_NE(find<InfoBanner>("pc-error"), nullptr);
    EXPECT_TRUE(page()->confirmation().has_value()) << "the last confirmation stays on screen";
    ASSERT_TRUE(waitFor([&] { return !page()->error().has_value(); }));
    EXPECT_TRUE(page()->isPolling());
}

TEST_F(PhoneConfirmTest, AFailedCancelEndsBusyAndCanBePressedAgain)
{
    server.on(kPoll, [](const HttpRequest &) { return ShellApi::data(confirmation("pending")); });
    server.on(kCancel, [](const HttpRequest &) { return FakeReply::json(409, errorBody("CONFLICT")); });
    // A good poll answer clears the error, so the next poll is kept 5 s away from the check of the
    // failed cancel.
    open(5s);
    ASSERT_TRUE(waitFor([&] { return find<Btn>("pc-cancel") != nullptr; }));
    find<Btn>("pc-cancel")->click();
    ASSERT_TRUE(waitFor([&] { return page()->error().has_value() && !page()->isBusy(); }));
    EXPECT_TRUE(page()->isPolling());
    // Looked up again instead of through a kept pointer, so the check holds whether or not the
    // page rebuilt the button. hasAction() shows that it can be pressed, not just that it is
    // there.
    ASSERT_NE(find<Btn>("pc-cancel"), nullptr);
    EXPECT_TRUE(find<Btn>("pc-cancel")->hasAction());
}

TEST_F(PhoneConfirmTest, FailedWithoutNoteOrCodeAndARepeatedSubject)
{
    server.on(kPoll, [](const HttpRequest &) {
        // The subject repeats the op_label of the default answer, and neither a note nor an error
        // code is given.
        return ShellApi::data(confirmation("failed", {{"subject", "Money out"}}));
    });
    open();
    ASSERT_TRUE(waitFor([&] { return page()->confirmation().has_value(); }));
    EXPECT_EQ(status(), "Confirmation failed: ");
    EXPECT_EQ(find<PlainLabel>("pc-what")->text(), "Money out")
        << "a subject equal to the label is not repeated";
    EXPECT_EQ(find<StatusPill>("pc-pill")->tone(), Tone::Danger);
}

TEST_F(PhoneConfirmTest, LeavingByTheBackRowReportsFalseAndStopsPolling)
{
    server.on(kPoll, [](const HttpRequest &) { return ShellApi::data(confirmation("pending")); });
    open(30ms);
    ASSERT_TRUE(waitFor([&] { return page()->confirmation().has_value(); }));
    auto *back = page()->findChild<QAbstractButton *>(QStringLiteral("back-row"));
    ASSERT_NE(back, nullptr);
    // Taken before the click: afterwards page() no longer gives this page, and its deletion could
    // not be followed.
    const QPointer<PhoneConfirmScreen> leaving(page());
    back->click();
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    // The page goes with its poll timer, and the last poll it sent lands.
    ASSERT_TRUE(waitFor([&] { return leaving.isNull() && server.api.transport->inFlight() == 0; }));
    // The base count is taken after the page is gone and its last request is done, so a higher
    // count can only come from a poll sent later.
    const int polls = server.count(kPoll);
    settle();
    EXPECT_EQ(server.count(kPoll), polls) << "no polls after the page is gone";
}

TEST_F(PhoneConfirmTest, TheShellGoingAwayEndsTheWaitWithFalse)
{
    server.on(kPoll, [](const HttpRequest &) { return ShellApi::data(confirmation("pending")); });
    open(30ms);
    // Takes the open page with it, with no button pressed. The waiter must end all the same, and
    // with false, since nothing was approved.
    delete stack.data();
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

TEST_F(PhoneConfirmTest, TheServicesAboveTheContextGiveTheApi)
{
    server.on(kPoll, [](const HttpRequest &) { return ShellApi::data(confirmation("approved")); });
    Services services;
    services.api = &server.api;
    // The services are attached to the window, above the context passed below, so the overload
    // without an API has to search upwards from root.
    ServicesScope::attach(&window, &services);
    // open() isn't used here, so the flag is set by hand for TearDown to know that a waiter
    // exists.
    opened = true;
    // The pointers are parameters, not captures: parameters are copied into the coroutine's frame,
    // while captures would die with this temporary lambda at the end of the statement.
    spawn([](std::optional<bool> *out, QWidget *context) -> QCoro::Task<> {
        *out = co_await awaitPhoneConfirm(context, PendingPhoneConfirm(5));
    }(&result, root));
    ASSERT_TRUE(waitFor([&] { return page() && find<Btn>("pc-close") != nullptr; }));
    find<Btn>("pc-close")->click();
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
}

TEST(PhoneConfirmWithoutServices, ReportsFalseAtOnce)
{
    // This widget has neither services nor a page stack above it, so no page can open and the wait
    // has to end by itself with false.
    QWidget lonely;
    EXPECT_FALSE(awaitTask(awaitPhoneConfirm(&lonely, PendingPhoneConfirm(5))));
}

} // namespace phone_confirm_test
