// The salary approval screen on the demo server: the preparer never gets a button on their own rows,
// each confirmed approval goes under its own key, a changed revision reloads the rows, and the
// server's four-eyes refusal shows as a warning.
#include "api/demo/demo_pack_state.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "screens/period_demo_fixture.h"
#include "screens/security/salary_approval_screen.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"
#include "widgets/info_banner.h"
#include "widgets/panel_header.h"
#include "widgets/status_pill.h"

#include <gtest/gtest.h>

namespace salary_approval_test {

using namespace orv;
using namespace orv::test;

namespace {

// Wraps an answer known beforehand in a task, the type the screen's confirm hook has to return.
// The bool is taken by value, so the coroutine keeps its own copy.
QCoro::Task<bool> answerWith(bool yes)
{
    co_return yes;
}

// The tests also lean on the order in which the rows arrive: front() is taken as this row, at(1)
// as kRevisionTwo and at(2) as the director's own row.
constexpr qint64 kPreparedByAccountant = 328; // revision 1
constexpr qint64 kRevisionTwo = 329;          // prepared by the accountant, revision 2
constexpr qint64 kPreparedByDirector = 330;

// Runs each test as the director, with the confirmation question answered by the fixture instead
// of a dialog. What was asked collects in `asked`, and what the server accepted is read back with
// approvals().
class SalaryApproval : public PeriodDemoTest
{
protected:
    void SetUp() override
    {
        PeriodDemoTest::SetUp();
        signIn(QStringLiteral("direktor"));
    }

    SalaryApprovalScreen *open(Services &s)
    {
        auto *screen = new SalaryApprovalScreen(s, 2026, 3);
        // The hook is set before the screen is shown. It reads confirmAnswer when the question is
        // put, not now, so a test can cancel one approval and confirm the next on the same screen.
        screen->setConfirm([this](QWidget *, QString title, QString text, QString) {
            asked << title + u'|' + text;
            return answerWith(confirmAnswer);
        });
        showRoot(screen);
        // ASSERT_TRUE can't be used in a function that returns a value, so a timeout here marks
        // the test failed but still returns the screen.
        EXPECT_TRUE(waitUntil([screen] { return screen->view()->hasData(); }));
        settle();
        return screen;
    }

    // Null means the row offers no approval, which is what several tests check for.
    Btn *approveButton(QWidget *screen, qint64 id)
    {
        return screen->findChild<Btn *>(QStringLiteral("salary-approve-") + QString::number(id));
    }

    std::vector<QString> approvals() const
    {
        std::vector<QString> out;
        // The demo server's event log is the witness here: the tests expect a refused approval to
        // leave no "salary.approve:" entry, so the size is the number of approvals that went
        // through.
        for (const QString &e : api.frame().pack.events)
            if (e.startsWith(u"salary.approve:"))
                out.push_back(e);
        return out;
    }

    // One "title|text" entry per question, in the order asked; the title comes first, so tests
    // match the text with endsWith() or contains().
    QStringList asked;
    bool confirmAnswer = true;
};

} // namespace

TEST_F(SalaryApproval, ThePreparerSeesTheSelfPillAndDraftsAreCounted)
{
    SalaryApprovalScreen *screen = open(services);
    const std::vector<SalaryApprovalRow> rows = awaitTask(api.salaryApprovalRows(2026, 3));
    // Counted from the same rows the server gives, so the expected subtitle follows the demo data
    // instead of a fixed number.
    const auto drafts = std::count_if(rows.begin(), rows.end(), [](const SalaryApprovalRow &r) { return r.status == u"draft"; });
    auto *header = screen->findChild<PanelHeader *>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->subtitle(), orv::tr("f2g.sal.count", {{QStringLiteral("draft"), qint64(drafts)},
                                                            {QStringLiteral("total"), qint64(rows.size())}}));
    EXPECT_NE(approveButton(screen, kPreparedByAccountant), nullptr);
    // The director is signed in, so this draft is their own: the pill with its hint takes the
    // place of the button.
    EXPECT_EQ(approveButton(screen, kPreparedByDirector), nullptr);
    auto *self = screen->findChild<StatusPill *>(QStringLiteral("salary-self-") + QString::number(kPreparedByDirector));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->toolTip(), orv::tr("f2g.sal.selfHint"));
    for (const SalaryApprovalRow &r : rows) {
        if (r.status != u"draft") {
            EXPECT_EQ(approveButton(screen, r.salaryId), nullptr) << "no action on a row that is not a draft";
        }
    }
}

TEST_F(SalaryApproval, CancellingSendsNothingAndEachConfirmedApprovalHasItsOwnKey)
{
    SalaryApprovalScreen *screen = open(services);
    confirmAnswer = false;
    click(screen, QStringLiteral("salary-approve-") + QString::number(kPreparedByAccountant));
    settle();
    // Shows that the click did reach the question, so the empty approvals below come from the "no"
    // and not from a missed button.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(approvals().empty());

    confirmAnswer = true;
    const std::vector<SalaryApprovalRow> rows = awaitTask(api.salaryApprovalRows(2026, 3));
    // A copy taken while the row is still a draft. Both approve() calls below send this same copy;
    // the second has to be made directly, since the button is gone by then.
    const SalaryApprovalRow row = rows.front();
    awaitTask(finished(screen->approve(row)));
    EXPECT_EQ(approvals().size(), 1u);
    EXPECT_FALSE(screen->errorText());
    // Lets the reload after the approval rebuild the rows before the button is looked up.
    settle();
    EXPECT_EQ(approveButton(screen, kPreparedByAccountant), nullptr) << "the reloaded row is approved";
    // The same row confirmed again goes under a new key, so the server refuses it as no longer a draft
    // instead of replaying the first approval.
    awaitTask(finished(screen->approve(row)));
    EXPECT_EQ(screen->errorCode(), u"SALARY_NOT_DRAFT");
    EXPECT_TRUE(screen->inFlight().empty()) << "a refusal never leaves the button busy";
    auto *banner = screen->findChild<InfoBanner *>(QStringLiteral("salary-error"));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->tone(), Tone::Danger);
}

TEST_F(SalaryApproval, AChangedRevisionReloadsAndTheNextApprovalCarriesTheNewOne)
{
    SalaryApprovalScreen *screen = open(services);
    std::vector<SalaryApprovalRow> rows = awaitTask(api.salaryApprovalRows(2026, 3));
    SalaryApprovalRow seen = rows.at(1);
    ASSERT_EQ(seen.salaryId, kRevisionTwo);
    // The server holds revision 2, so an approval that names 1 has to be refused as out of date.
    seen.revision = 1; // what an older load showed
    awaitTask(finished(screen->approve(seen)));
    EXPECT_EQ(screen->errorText(), orv::tr("f2g.sal.revisionChanged"));
    ASSERT_TRUE(screen->view()->data());
    // Read from the screen's own data and not from the API, so that revision 2 here proves the
    // screen reloaded itself.
    const SalaryApprovalRow current = screen->view()->data()->at(1);
    EXPECT_EQ(current.revision, 2);
    awaitTask(finished(screen->approve(current)));
    EXPECT_FALSE(screen->errorText());
    // Two approvals were attempted, but only the one with revision 2 was accepted.
    EXPECT_EQ(approvals().size(), 1u);
    const QString sum = current.accrued ? Fmt::som(*current.accrued) : QStringLiteral("—");
    // last() picks the question of the second approval, which must name revision 2 and not the 1
    // from the first attempt.
    EXPECT_TRUE(asked.last().endsWith(orv::tr("f2g.sal.approveText", {{QStringLiteral("sum"), sum},
                                                                       {QStringLiteral("rev"), qint64(2)},
                                                                       {QStringLiteral("by"), current.preparedBy->name}})));
}

TEST_F(SalaryApproval, WithoutAKnownUserEveryDraftHasAButtonAndTheServerKeepsTheFourEyes)
{
    Services anonymous = services;
    // Only the copy loses its session. Without one the screen can't tell which rows are the user's
    // own, so the director's draft gets a button too.
    anonymous.session = nullptr;
    SalaryApprovalScreen *unknown = open(anonymous);
    Btn *own = approveButton(unknown, kPreparedByDirector);
    ASSERT_NE(own, nullptr);
    // A write runs through the session, so the signed-in page sends the approval of one's own row.
    SalaryApprovalScreen *screen = open(services);
    const std::vector<SalaryApprovalRow> rows = awaitTask(api.salaryApprovalRows(2026, 3));
    // at(2) is the director's own row. This screen knows its user and draws no button there, so
    // approve() is called directly to reach the server's check.
    awaitTask(finished(screen->approve(rows.at(2))));
    EXPECT_EQ(screen->errorCode(), u"SELF_APPROVAL_FORBIDDEN");
    EXPECT_EQ(screen->errorText(), orv::tr("f2g.sal.selfForbidden", {{QStringLiteral("name"), rows.at(2).employee.name}}));
    auto *banner = screen->findChild<InfoBanner *>(QStringLiteral("salary-error"));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->tone(), Tone::Warning);
    EXPECT_TRUE(approvals().empty());
}

TEST_F(SalaryApproval, TheMaskedAmountShowsAsADashInTheQuestion)
{
    SalaryApprovalScreen *screen = open(services);
    SalaryApprovalRow row = awaitTask(api.salaryApprovalRows(2026, 3)).front();
    // Only the local copy is masked; an empty amount must be asked about as a dash, not as zero.
    row.accrued.reset();
    // Only the wording is tested, so the answer is "no" and nothing is approved.
    confirmAnswer = false;
    awaitTask(finished(screen->approve(row)));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(orv::tr("f2g.sal.approveText", {{QStringLiteral("sum"), QStringLiteral("—")},
                                                                        {QStringLiteral("rev"), row.revision},
                                                                        {QStringLiteral("by"), row.preparedBy->name}})));
}

TEST_F(SalaryApproval, ThePayrollButtonNeedsTheApprovalRight)
{
    QWidget context;
    // The callback hands over the year and month. A null result, as for kassir below, means that
    // the user gets no button at all.
    QWidget *button = salaryApprovalButton(services, &context, [] { return std::make_pair(2026, 3); });
    ASSERT_NE(button, nullptr);
    delete button;
    switchUser(QStringLiteral("kassir"));
    EXPECT_EQ(salaryApprovalButton(services, &context, [] { return std::make_pair(2026, 3); }), nullptr);
}

} // namespace salary_approval_test
