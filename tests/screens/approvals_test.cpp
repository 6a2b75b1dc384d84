// The approvals list, the detail page with its decisions and the PIN confirmation, on a scripted
// server.
#include "api/models/approvals.h"
#include "api/models/session.h"
#include "cashbook_fixture.h"
#include "lang_guard.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "screens/approvals/approval_detail.h"
#include "screens/approvals/approvals_rules.h"
#include "screens/approvals/approvals_screen.h"
#include "screens/approvals/pin_confirm.h"
#include "widgets/async_view.h"
#include "widgets/info_banner.h"
#include "platform/spawn.h"
#include "widgets/segment_tabs.h"
#include "widgets/text_line.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <tuple>

namespace approvals_test {

using namespace orv;
using namespace orv::test;

// Builds one approval record as the server would send it. The requester and the two rights are set
// independently and nothing is derived from them, so each test must pass a consistent set:
// requester 9 with canDecide true is another user's request that the signed-in user may decide.
Json approvalJson(qint64 id, qint64 requester, bool canDecide, bool canCancel, const char *status = "pending")
{
    Json j = Json::object();
    j["id"] = id;
    j["kind"] = "money.large_out";
    j["kind_label"] = "Katta chiqim";
    j["status"] = status;
    j["revision"] = 2;
    j["supersedes_id"] = 7;
    j["subject"] = "Ijara toʻlovi · Kapitalbank";
    j["amount"] = "45000000.00";
    j["reason"] = "Mart ijarasi";
    // The 0 in the literal only makes the object complete; the next line puts the requester's id
    // in its place.
    j["requested_by"] = Json::parse(R"({"id":0,"name":"Ana Karimova"})");
    j["requested_by"]["id"] = requester;
    j["requested_at"] = "2025-03-14T09:00:00+05:00";
    j["expires_at"] = "2025-03-16T09:00:00+05:00";
    // 64 equal characters let a test spell out the shortened form it expects: 16 of them and an
    // ellipsis.
    j["payload_hash"] = std::string(64, 'a');
    j["can_decide"] = canDecide;
    j["can_cancel"] = canCancel;
    return j;
}

// Adds a scripted list route to the cashbook fixture. The route reads the summary field anew for
// each request, so a test changes what the next load sees by assigning the field, without
// registering the route again.
class ApprovalsTest : public CashbookTest
{
protected:
    void SetUp() override
    {
        CashbookTest::SetUp();
        s.server.on(QStringLiteral("GET /v1/accounting/approvals"), [this](const HttpRequest &r) {
            // The query is stored before the reply is built, so the last element is the newest
            // request even while the screen is still handling its answer.
            listQueries.push_back(queryOf(r));
            Json body = Json::object();
            // The same single row comes back whatever the filters ask for. Tests therefore tell
            // the tabs apart by the recorded query, not by the rows.
            body["data"] = listOf({approvalJson(42, 9, true, false)});
            body["meta"] = Json::parse(R"({"page":1,"per_page":25,"total":1})");
            // While the field is empty, the reply has no summary key at all, which is not the same
            // as a summary whose can_decide is false.
            if (summary)
                body["meta"]["summary"] = *summary;
            return FakeReply::json(200, body);
        });
    }

    std::optional<Json> summary;
    // One map of query parameters per list request, oldest first. Wait until it is non-empty
    // before calling back().
    std::vector<std::map<QString, QString>> listQueries;
};

TEST_F(ApprovalsTest, ARequesterSeesMineAndHistoryUntilTheSummarySaysOtherwise)
{
    auto *screen = new ApprovalsScreen(s.services, nullptr);
    showRoot(screen);
    // No reply carries a summary yet, so the screen must fall back to the narrower view: no right
    // to decide, and no "to me" tab offered.
    EXPECT_FALSE(screen->canDecide());
    EXPECT_EQ(screen->effectiveTab(), QStringLiteral("mine"));
    EXPECT_EQ(screen->offeredTabs(), (std::vector<QString>{QStringLiteral("mine"), QStringLiteral("history")}));
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("appr-hint")), nullptr);
    // History is not a scope of its own on the wire. It is the four closed statuses combined with
    // a scope: "mine" for a requester here, "all" once the user may decide, as the last check of
    // this test shows.
    const ListQuery history = screen->queryFor(QStringLiteral("history"));
    EXPECT_EQ(history.filters.value(QStringLiteral("scope")), QStringLiteral("mine"));
    EXPECT_EQ(history.filters.value(QStringLiteral("status")), QStringLiteral("approved,rejected,cancelled,expired"));
    ASSERT_TRUE(waitUntil([&] { return !listQueries.empty(); }));
    EXPECT_EQ(listQueries.back()[QStringLiteral("filter[scope]")], QStringLiteral("mine"));

    // The next page says the user may decide: with no tab chosen the list moves to "to me".
    summary = Json::parse(R"({"pending_to_me":0,"mine_pending":0,"can_decide":true})");
    // The summary has to be set before this call, because the route reads it while answering the
    // refresh.
    spawn(screen->refresh(), "refresh");
    // Two waits are needed: the tab follows from the summary in the reply, and only a later
    // request carries the new scope. Reading the last query right after the tab changes could
    // still find the one sent by the refresh.
    ASSERT_TRUE(waitUntil([&] { return screen->effectiveTab() == u"to_me"; }));
    ASSERT_TRUE(waitUntil([&] {
        return !listQueries.empty() && listQueries.back()[QStringLiteral("filter[scope]")] == u"to_me";
    }));
    EXPECT_TRUE(screen->tabLabel(QStringLiteral("to_me")).endsWith(QStringLiteral("(0)")))
        << "the to-me count shows also when it is 0";
    EXPECT_FALSE(screen->tabLabel(QStringLiteral("mine")).contains(u'(')) << "no count while mine is 0";
    EXPECT_EQ(screen->queryFor(QStringLiteral("history")).filters.value(QStringLiteral("scope")), QStringLiteral("all"));
}

TEST(ApprovalRules, ExpiryHashAndResultIds)
{
    LangGuard en(AppLang::En);
    Approval a;
    const QDateTime now(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC);
    // A fresh Approval has no expiry time, and that gives a dash rather than "expired".
    EXPECT_EQ(approvalExpiry(a, now), QStringLiteral("—"));
    struct Case
    {
        qint64 seconds;
        QString want;
    };
    // The time left is cut to whole units, but never to zero minutes: 30 s gives 1 minute, 3599 s
    // gives 59 minutes and not an hour, 5400 s gives 1 hour. One second past the expiry already
    // counts as expired.
    const Case cases[] = {{30, tr("appr.left.minutes", {{"n", "1"}})},
                          {59 * 60 + 59, tr("appr.left.minutes", {{"n", "59"}})},
                          {90 * 60, tr("appr.left.hours", {{"n", "1"}})},
                          {-1, tr("appr.expired.short")}};
    for (const Case &c : cases) {
        a.expiresAt = now.addSecs(c.seconds);
        EXPECT_EQ(approvalExpiry(a, now), c.want) << c.seconds;
    }
    // Only a longer hash is cut: 64 characters become 16 and an ellipsis, while exactly 16 stay as
    // they are.
    EXPECT_EQ(shortHash(QString(64, u'f')), QString(16, u'f') + QChar(0x2026));
    EXPECT_EQ(shortHash(QString(16, u'f')), QString(16, u'f'));
    // Bad elements are dropped one by one and the good ones keep their order: the number 12 and
    // the numeric string "13" survive, while "x1", 1.5 and null do not. A bare string in place of
    // the array gives an empty list, not 12.
    EXPECT_EQ(resultPaymentIds(Json::parse(R"({"payment_ids":[12,"13","x1",1.5,null]})")),
              (std::vector<qint64>{12, 13}));
    EXPECT_TRUE(resultPaymentIds(Json::parse(R"({"payment_ids":"12"})")).empty());
    // The months a result reopened are named as the period screen names them; another text stays as it is.
    EXPECT_EQ(resultReopenedMonths(Json::parse(R"({"reopened_months":["2026-11","2026-12","2026-13","Q4"]})")),
              (QStringList{Fmt::monthYear(2026, 11), Fmt::monthYear(2026, 12), QStringLiteral("2026-13"),
                           QStringLiteral("Q4")}));
    EXPECT_TRUE(isPinText(QStringLiteral("123456"), 6));
    EXPECT_FALSE(isPinText(QStringLiteral("12345"), 6));
    EXPECT_FALSE(isPinText(QString::fromUtf8("١٢٣٤٥٦"), 6)) << "other scripts' digits do not count";
    EXPECT_FALSE(isPinText(QStringLiteral("12 456"), 6));
}

// The request's and the decision's times are shown once converted to the firm's clock, in whatever
// form the server wrote them, and "h left" counts from the firm's now: the machine's zone (this runs
// a day ahead and a day behind too) moves none of them.
TEST(ApprovalRules, ItsTimesAreTheFirmsWhateverTheWireFormAndTheMachinesZone)
{
    LangGuard en(AppLang::En);
    // Each row writes the same three moments differently: with no offset, which is read as the
    // firm's own time, in UTC, and with assorted offsets. For the request, 07:30 at the firm's
    // +05:00 is 02:30Z, and 16:30+14:00 is 02:30Z as well.
    for (const auto &[requested, decided, expires] :
         {std::tuple{"2026-12-17T07:30:00", "2026-12-17T17:14:00", "2026-12-17T20:30:00"},
          std::tuple{"2026-12-17T02:30:00Z", "2026-12-17T12:14:00Z", "2026-12-17T15:30:00Z"},
          std::tuple{"2026-12-17T16:30:00+14:00", "2026-12-17T00:14:00-12:00", "2026-12-17T20:30:00+05:00"}}) {
        SCOPED_TRACE(requested);
        Json j = Json::object();
        j["id"] = 7;
        j["status"] = "pending";
        j["requested_at"] = requested;
        j["decided_at"] = decided;
        j["expires_at"] = expires;
        const Approval a = Approval::fromJson(j);
        // The checks below dereference all three optionals, so a time that failed to parse has to
        // stop the test here.
        ASSERT_TRUE(a.requestedAt && a.decidedAt && a.expiresAt);
        // Comparing two formatted values would not notice a shift that affects both, so the next
        // line also pins the literal text.
        EXPECT_EQ(Fmt::dateTime(*a.requestedAt), Fmt::dateTime(firmMoment(QDate(2026, 12, 17), QTime(7, 30))));
        EXPECT_TRUE(Fmt::dateTime(*a.requestedAt).contains(QStringLiteral("07:30")));
        EXPECT_TRUE(Fmt::dateTime(*a.decidedAt).contains(QStringLiteral("17:14")));
        EXPECT_EQ(Fmt::time(*a.decidedAt), QStringLiteral("17:14"));
        // From 07:30 to 20:30 on the firm's clock is exactly 13 hours.
        EXPECT_EQ(approvalExpiry(a, firmMoment(QDate(2026, 12, 17), QTime(7, 30))),
                  tr("appr.left.hours", {{"n", "13"}}));
    }
}

class ApprovalDetailTest : public ApprovalsTest
{
protected:
    // Opens request 42 above an empty root page and returns once its record is loaded, so callers
    // may dereference data(). The route answers with the current field at the time of each
    // request, so assigning that field later decides what a reload finds.
    ApprovalDetailScreen *openDetail(const Json &record)
    {
        current = record;
        s.server.on(QStringLiteral("GET /v1/accounting/approvals/42"),
                    [this](const HttpRequest &) { return ShellApi::data(current); });
        auto *root = new QWidget;
        showRoot(root);
        auto *page = new ApprovalDetailScreen(s.services, 42);
        stack->push(page, QStringLiteral("detail"), &result);
        QObject::connect(&result, &PageResult::done, &result, [this](QVariant v) { popped = v; });
        settle();
        // An EXPECT, because a fatal assertion returns without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(waitUntil([&] { return page->view()->hasData() && !page->view()->isLoading(); }));
        settle();
        return page;
    }

    Json current;
    PageResult result;
    // Stays empty until the page is left, then holds the value it handed back: true if the list
    // behind it has to reload.
    std::optional<QVariant> popped;
};

TEST_F(ApprovalDetailTest, NobodyApprovesTheirOwnRequest)
{
    // User 7 is the signed-in user.
    ApprovalDetailScreen *page = openDetail(approvalJson(42, 7, false, true));
    EXPECT_EQ(buttonKeys(page), QStringList{QStringLiteral("appr-cancel")});
    EXPECT_NE(page->findChild<InfoBanner *>(QStringLiteral("appr-self-note")), nullptr);
    auto *hash = page->findChild<TextLine *>(QStringLiteral("appr-hash"));
    ASSERT_NE(hash, nullptr);
    EXPECT_TRUE(hash->text().endsWith(QString(16, u'a') + QChar(0x2026)));
    page->leave();
    ASSERT_TRUE(waitUntil([&] { return popped.has_value(); }));
    EXPECT_FALSE(popped->toBool()) << "leaving without an action changes nothing";
}

TEST_F(ApprovalDetailTest, AnotherUsersRequestWithoutTheRightShowsOnlyANote)
{
    // Requester 9 is not the signed-in user and both rights are off, so the note about a missing
    // right appears instead of the one about an own request.
    ApprovalDetailScreen *page = openDetail(approvalJson(42, 9, false, false));
    EXPECT_TRUE(buttonKeys(page).isEmpty());
    EXPECT_NE(page->findChild<InfoBanner *>(QStringLiteral("appr-noright-note")), nullptr);
}

TEST_F(ApprovalDetailTest, AnApproveAsksForThePinAndAConflictReloadsTheRecord)
{
    int decides = 0;
    QString decideKey;
    // The stored record is switched to approved before the 409 goes out, so the reload that
    // follows the conflict finds the other person's decision.
    s.server.on(QStringLiteral("POST /v1/accounting/approvals/42/decide"), [&](const HttpRequest &r) {
        ++decides;
        decideKey = FakeTransport::header(r, "Idempotency-Key");
        // Someone else decided meanwhile.
        current = approvalJson(42, 9, false, false, "approved");
        current["decided_by"] = Json::parse(R"({"id":3,"name":"Direktor"})");
        return FakeReply::json(409, errorBody("APPROVAL_NOT_PENDING"));
    });
    int checks = 0;
    // Stands in for the server's PIN check: 123456 passes and returns a ticket, anything else is a
    // wrong PIN with 3 attempts left. The counter shows whether an entry got this far at all.
    s.server.api.onUnlock = [&checks](const QString &pin, const std::optional<QString> &) {
        ++checks;
        UnlockResult r(pin == u"123456" ? UnlockOutcome::Ok : UnlockOutcome::WrongPin);
        if (r.outcome == UnlockOutcome::WrongPin)
            r.attemptsLeft = 3;
        if (r.outcome == UnlockOutcome::Ok)
            r.unlockTicket = QStringLiteral("ticket-2");
        return r;
    };
    ApprovalDetailScreen *page = openDetail(approvalJson(42, 9, true, false));
    EXPECT_EQ(buttonKeys(page), (QStringList{QStringLiteral("appr-approve"), QStringLiteral("appr-reject")}));
    page->approve();
    QPointer<PinConfirmDialog> pin = waitDialog<PinConfirmDialog>();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->pinLength(), 6);

    // Digits of another script never reach the server.
    pin->field()->setText(QString::fromUtf8("١٢٣٤٥٦"));
    pin->submit();
    EXPECT_FALSE(pin->errorText().isEmpty());
    EXPECT_EQ(checks, 0);

    pin->field()->setText(QStringLiteral("000000"));
    pin->submit();
    // The counter rises while the check is still being answered, so the test also waits for the
    // dialog to finish before reading its field and error.
    ASSERT_TRUE(waitUntil([&] { return !pin->isBusy() && checks == 1; }));
    EXPECT_TRUE(pin->field()->text().isEmpty()) << "a wrong PIN empties the field";
    // The 3 is the number of attempts left that the PIN check above returned.
    EXPECT_TRUE(pin->errorText().contains(u'3'));
    EXPECT_EQ(decides, 0) << "nothing is decided before the PIN is confirmed";

    pin->field()->setText(QStringLiteral("123456"));
    pin->submit();
    ASSERT_TRUE(waitUntil([&] { return decides == 1; }));
    EXPECT_FALSE(decideKey.isEmpty());
    // Approved here comes from the reloaded record, not from this user's approve, which was
    // refused.
    ASSERT_TRUE(waitUntil([&] {
        return page->view()->hasData() && page->view()->data()->status == ApprovalStatus::Approved && !page->isBusy();
    }));
    settle();
    EXPECT_TRUE(page->changed()) << "a conflict marks the list for a reload";
    EXPECT_NE(page->findChild<InfoBanner *>(QStringLiteral("appr-conflict")), nullptr);
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("appr-decision")), nullptr);
    EXPECT_TRUE(buttonKeys(page).isEmpty());
    page->leave();
    ASSERT_TRUE(waitUntil([&] { return popped.has_value(); }));
    EXPECT_TRUE(popped->toBool());
}

TEST_F(ApprovalDetailTest, ARefusalOtherThanAConflictKeepsTheRecord)
{
    int loads = 0;
    s.server.on(QStringLiteral("POST /v1/accounting/approvals/42/decide"), [](const HttpRequest &) {
        return FakeReply::json(422, errorBody("VALIDATION_FAILED"));
    });
    ApprovalDetailScreen *page = openDetail(approvalJson(42, 9, true, false));
    // Registered only after the page has opened, so the first load is not counted and any count
    // above 0 means a reload.
    s.server.on(QStringLiteral("GET /v1/accounting/approvals/42"), [&](const HttpRequest &) {
        ++loads;
        return ShellApi::data(current);
    });
    page->reject();
    auto *dialog = waitDialog<QDialog>();
    ASSERT_NE(dialog, nullptr);
    auto *comment = dialog->findChild<QPlainTextEdit *>(QStringLiteral("appr-reject-comment"));
    ASSERT_NE(comment, nullptr);
    // The length is judged after trimming: this text has six characters but only two letters, so
    // the dialog stays open, while "abc" in the same spaces is accepted.
    comment->setPlainText(QStringLiteral("  ab  "));
    QTest::mouseClick(dialog->findChild<Btn *>(QStringLiteral("appr-reject-ok")), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible()) << "two letters are too short";
    comment->setPlainText(QStringLiteral("  abc  "));
    QTest::mouseClick(dialog->findChild<Btn *>(QStringLiteral("appr-reject-ok")), Qt::LeftButton);
    // No PIN is entered on this path: the accepted comment is enough to send the decision.
    ASSERT_TRUE(waitUntil([&] { return !page->actionError().isEmpty() && !page->isBusy(); }));
    settle();
    EXPECT_EQ(loads, 0) << "a 422 reloads nothing";
    EXPECT_FALSE(page->changed());
    // The same banner name also carries a plain refusal, so its presence alone does not prove a
    // conflict; the load count and changed() tell the two apart.
    EXPECT_NE(page->findChild<InfoBanner *>(QStringLiteral("appr-conflict")), nullptr);
}

} // namespace approvals_test
