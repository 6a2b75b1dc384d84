// The approvals screens on the demo server as the accountant: the inbox, the four-eyes rule on an own
// request, an approve confirmed by PIN, and a conflict that reloads the request.
#include "api/models/approvals.h"
#include "api/models/money_record.h"
#include "demo_raw_key.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "payroll_demo_fixture.h"
#include "screens/approvals/approval_detail.h"
#include "screens/approvals/approvals_screen.h"
#include "screens/approvals/pin_confirm.h"
#include "widgets/async_view.h"
#include "widgets/info_banner.h"
#include "widgets/text_line.h"
#include "write_keys.h"

#include <QLabel>
#include <QLineEdit>

namespace approvals_demo_test {

using namespace orv;
using namespace orv::test;

class ApprovalsOnTheDemo : public PayrollDemoTest
{
protected:
    ApprovalDetailScreen *openDetail(qint64 id)
    {
        showRoot(new QWidget);
        auto *page = new ApprovalDetailScreen(services, id);
        stack->push(page, QStringLiteral("detail"), &result);
        QObject::connect(&result, &PageResult::done, &result, [this](QVariant v) { popped = v; });
        EXPECT_TRUE(waitUntil([&] { return page->view()->hasData() && !page->view()->isLoading(); }));
        settle();
        return page;
    }

    QStringList actionKeys(QWidget *root)
    {
        QStringList out;
        for (Btn *b : root->findChildren<Btn *>())
            if (b->objectName().startsWith(QStringLiteral("appr-")) && b->isVisibleTo(root))
                out << b->objectName();
        out.sort();
        return out;
    }

    // Answers the PIN dialog with the session's PIN.
    void confirmPin()
    {
        QPointer<PinConfirmDialog> pin = waitDialog<PinConfirmDialog>();
        ASSERT_TRUE(pin);
        pin->field()->setText(QStringLiteral("284719"));
        pin->submit();
        ASSERT_TRUE(waitUntil([&] { return !pin || !pin->isVisible(); }));
    }

    // A request of another user that waits for the accountant's decision.
    qint64 waitingForMe()
    {
        ListQuery q(1, 25);
        q.filters.insert(QStringLiteral("scope"), QStringLiteral("to_me"));
        const Paged<Approval> page = awaitTask(api.approvals(q));
        for (const Approval &a : page.rows)
            if (a.status == ApprovalStatus::Pending && a.canDecide)
                return a.id;
        return 0;
    }

    PageResult result;
    std::optional<QVariant> popped;
};

TEST_F(ApprovalsOnTheDemo, TheInboxOpensOnRequestsWaitingForMe)
{
    auto *screen = new ApprovalsScreen(services, nullptr);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->summary().has_value(); }));
    EXPECT_TRUE(screen->canDecide());
    ASSERT_TRUE(waitUntil([&] {
        return screen->effectiveTab() == u"to_me" && screen->list()->hasPage() && !screen->list()->isLoading();
    }));
    const auto &page = screen->list()->page();
    ASSERT_TRUE(page);
    for (const Approval &a : page->rows) {
        EXPECT_EQ(a.status, ApprovalStatus::Pending);
        EXPECT_NE(a.requestedBy ? a.requestedBy->id : 0, session.user()->id) << "never the user's own";
    }
    // The subtitle follows what the page shows: with a request waiting, it never says that two-person
    // approval leaves nothing to decide.
    ASSERT_FALSE(page->rows.empty());
    settle();
    auto *subtitle = screen->findChild<QLabel *>(QStringLiteral("page-subtitle"));
    ASSERT_TRUE(subtitle);
    EXPECT_NE(subtitle->text(), orv::tr("appr.subtitle.off"));
}

TEST_F(ApprovalsOnTheDemo, NobodyApprovesTheirOwnRequest)
{
    // Request 101 is the accountant's own.
    ApprovalDetailScreen *page = openDetail(101);
    ASSERT_EQ(page->view()->data()->requestedBy->id, session.user()->id);
    EXPECT_NE(page->findChild<InfoBanner *>(QStringLiteral("appr-self-note")), nullptr);
    EXPECT_FALSE(actionKeys(page).contains(QStringLiteral("appr-approve")));
    // Even a forced approve is refused by the server, shown, and the request reloaded.
    page->approve();
    if (openDialog<PinConfirmDialog>() || waitDialog<PinConfirmDialog>())
        confirmPin();
    ASSERT_TRUE(waitUntil([&] { return !page->actionError().isEmpty() && !page->isBusy(); }));
    EXPECT_EQ(page->view()->data()->status, ApprovalStatus::Pending);
}

TEST_F(ApprovalsOnTheDemo, AnApproveConfirmedByPinRunsTheCommandAndAConflictReloads)
{
    const qint64 id = waitingForMe();
    ASSERT_GT(id, 0);
    ApprovalDetailScreen *page = openDetail(id);
    ASSERT_TRUE(page->view()->data()->canDecide);
    const std::size_t records = ledger().records(orv::test::raw()).size();
    page->approve();
    confirmPin();
    ASSERT_TRUE(waitUntil([&] {
        return !page->isBusy() && page->view()->data() && page->view()->data()->status != ApprovalStatus::Pending;
    })) << page->actionError().toStdString();
    EXPECT_TRUE(page->actionError().isEmpty());
    EXPECT_EQ(page->view()->data()->status, ApprovalStatus::Approved);
    EXPECT_GE(ledger().records(orv::test::raw()).size(), records);
    settle();
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("appr-decision")), nullptr);
    EXPECT_TRUE(page->changed());
    page->leave();
    ASSERT_TRUE(waitUntil([&] { return popped.has_value(); }));
    EXPECT_TRUE(popped->toBool());
}

// The approval names what it booked by the entry's number, as the journal does, not by an internal id;
// and the PIN typed to confirm it is recorded as a confirmation, not as the screen unlocked.
TEST_F(ApprovalsOnTheDemo, TheResultNamesTheEntryAndThePinIsAConfirmation)
{
    const qint64 id = waitingForMe();
    ASSERT_GT(id, 0);
    ApprovalDetailScreen *page = openDetail(id);
    const std::size_t mark = api.frame().adminAudit.size();
    page->approve();
    confirmPin();
    ASSERT_TRUE(waitUntil([&] {
        return !page->isBusy() && page->view()->data() && page->view()->data()->status == ApprovalStatus::Approved;
    })) << page->actionError().toStdString();
    const std::optional<Json> &result = page->view()->data()->result;
    ASSERT_TRUE(result);
    const qint64 entry = result->at("payment_ids").at(0).get<qint64>();
    const MoneyRecord *booked = ledger().find(orv::test::raw(), entry);
    ASSERT_NE(booked, nullptr);
    settle();
    Btn *open = page->findChild<Btn *>(QStringLiteral("appr-result-") + QString::number(entry));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(waitUntil([&] { return open->text() == booked->number; })) << open->text().toStdString();
    QStringList actions;
    for (std::size_t i = mark; i < api.frame().adminAudit.size(); ++i)
        actions << api.frame().adminAudit[i].action;
    EXPECT_TRUE(actions.contains(QStringLiteral("auth.pin.confirm"))) << actions.join(u',').toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("auth.unlock"))) << actions.join(u',').toStdString();
}

TEST_F(ApprovalsOnTheDemo, ADecisionMadeElsewhereMeanwhileReloadsTheRequest)
{
    const qint64 id = waitingForMe();
    ASSERT_GT(id, 0);
    ApprovalDetailScreen *page = openDetail(id);
    ASSERT_EQ(page->view()->data()->status, ApprovalStatus::Pending);
    // Someone decides it while the page shows it as pending.
    const QString key = QStringLiteral("elsewhere-1");
    awaitTask(api.decideApproval(id, false, testWriteKey(key), QStringLiteral("Boshqa joyda rad etildi")));
    page->approve();
    confirmPin();
    ASSERT_TRUE(waitUntil([&] {
        return !page->isBusy() && page->view()->data() && page->view()->data()->status == ApprovalStatus::Rejected;
    }));
    settle();
    EXPECT_FALSE(page->actionError().isEmpty());
    EXPECT_NE(page->findChild<InfoBanner *>(QStringLiteral("appr-conflict")), nullptr);
    EXPECT_TRUE(page->changed()) << "the list reloads when the page is left";
}

} // namespace approvals_demo_test
