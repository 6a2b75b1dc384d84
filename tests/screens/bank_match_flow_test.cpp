// The bank line page on the demo server: a line matched by a suggestion, one matched by two composed
// payments, a line posted with a bank fee, its suspense posting reclassified, and a match undone with
// a reason. The page's result says whether anything changed.
#include "bank_match_fixture.h"

#include "api/demo/demo_ledger.h"
#include "api/models/bank_lines.h"
#include "api/models/expenses.h"
#include "l10n/tr.h"
#include "money/money_input.h"
#include "screens/bank/match/bank_match_screen.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/info_banner.h"
#include "widgets/money_line_edit.h"
#include "widgets/plain_label.h"
#include "widgets/reason_dialog.h"

#include <QPlainTextEdit>

namespace bank_match_flow_test {

using namespace orv;
using namespace orv::test;

TEST_F(MatchOnTheDemo, ASuggestedPaymentMatchesTheLine)
{
    const MoneyRecord r = addRecord(750000);
    const qint64 id = addLine(Direction::Inflow, 750000, QStringLiteral("Alfa"), QStringLiteral("Toʻlov"));
    BankMatchScreen *p = openLine(id);
    ASSERT_NE(p, nullptr);
    const QString key = QStringLiteral("suggest-use-payment-") + QString::number(r.id);
    click(p, key);
    ASSERT_EQ(p->parts().size(), 1u);
    EXPECT_EQ(p->parts()[0].value(), Money::som(750000));
    // The same payment again changes nothing.
    click(p, key);
    EXPECT_EQ(p->parts().size(), 1u);
    click(p, QStringLiteral("line-match"));
    ASSERT_TRUE(done(p));
    EXPECT_FALSE(p->errorText()) << p->errorText()->toStdString();
    EXPECT_EQ(p->line().status, BankLineStatus::Matched);
    EXPECT_NE(p->findChild<InfoBanner *>(QStringLiteral("line-done")), nullptr);
    EXPECT_NE(p->findChild<QWidget *>(QStringLiteral("line-match-") + QString::number(r.id)), nullptr);

    // Undone with a reason: the line is open again.
    click(p, QStringLiteral("line-unmatch"));
    ReasonDialog *d = waitDialog<ReasonDialog>();
    ASSERT_NE(d, nullptr);
    d->field()->setPlainText(QStringLiteral("Notoʻgʻri toʻlov tanlangan"));
    click(d, QStringLiteral("dialog-confirm"));
    ASSERT_TRUE(done(p));
    EXPECT_FALSE(p->errorText()) << p->errorText()->toStdString();
    EXPECT_EQ(p->line().status, BankLineStatus::Unmatched);
    ASSERT_TRUE(p->notice());

    EXPECT_FALSE(stack->maybePop());
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
}

TEST_F(MatchOnTheDemo, TwoComposedPaymentsExplainTheLineUpToItsRest)
{
    const MoneyRecord a = addRecord(600000);
    const MoneyRecord b = addRecord(420000);
    const qint64 id = addLine(Direction::Inflow, 1000000, QString(), QStringLiteral("Ikki toʻlov"));
    BankMatchScreen *p = openLine(id);
    ASSERT_NE(p, nullptr);
    p->addPart(a.id, a.number, Direction::Inflow, a.amount);
    p->addPart(b.id, b.number, Direction::Inflow, b.amount);
    settle();
    ASSERT_EQ(p->parts().size(), 2u);
    // The second is proposed at what is left of the rest.
    EXPECT_EQ(p->parts()[1].value(), Money::som(400000));
    auto *match = p->findChild<Btn *>(QStringLiteral("line-match"));
    EXPECT_TRUE(match->isEnabled());
    // One tiyin beyond the rest: Match is refused before it is sent.
    type(p, QStringLiteral("part-amount-") + QString::number(b.id), QStringLiteral("400000,01"));
    EXPECT_FALSE(p->findChild<Btn *>(QStringLiteral("line-match"))->isEnabled());
    type(p, QStringLiteral("part-amount-") + QString::number(b.id), QStringLiteral("400000"));
    click(p, QStringLiteral("line-match"));
    ASSERT_TRUE(done(p));
    EXPECT_FALSE(p->errorText()) << p->errorText()->toStdString();
    EXPECT_EQ(p->line().matchedAmount, Money::som(1000000));
    EXPECT_TRUE(p->parts().empty());
}

TEST_F(MatchOnTheDemo, PostedWithAFeeThenReclassified)
{
    const qint64 id =
        addLine(Direction::Inflow, 1000000, QStringLiteral("Noma'lum"), QStringLiteral("Aniqlanmagan"));
    BankMatchScreen *p = openLine(id);
    ASSERT_NE(p, nullptr);
    click(p, QStringLiteral("post-type-suspense"));
    EXPECT_EQ(p->postType(), QStringLiteral("suspense"));
    type(p, QStringLiteral("post-gross"), QStringLiteral("1020000"));
    type(p, QStringLiteral("post-fee"), QStringLiteral("19999,99"));
    // The net is a tiyin above the rest.
    EXPECT_FALSE(p->findChild<Btn *>(QStringLiteral("post-go"))->isEnabled());
    type(p, QStringLiteral("post-fee"), QStringLiteral("20000"));
    ASSERT_TRUE(p->findChild<Btn *>(QStringLiteral("post-go"))->isEnabled());
    click(p, QStringLiteral("post-go"));
    ConfirmDialog *confirm = waitDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    confirm->accept();
    ASSERT_TRUE(done(p));
    ASSERT_FALSE(p->errorText()) << p->errorText()->toStdString();
    EXPECT_EQ(p->line().status, BankLineStatus::Matched)
        << p->notice().value_or(QStringLiteral("no notice")).toStdString() << " changed " << p->isChanged();

    // The suspense link is moved onto a proper type.
    std::optional<BankLineMatch> suspense;
    for (const BankLineMatch &m : p->line().matches)
        if (!m.unmatchedAt && m.operationType.startsWith(QStringLiteral("suspense")))
            suspense = m;
    ASSERT_TRUE(suspense);
    click(p, QStringLiteral("line-reclass-") + QString::number(suspense->paymentId));
    ASSERT_NE(p->findChild<QWidget *>(QStringLiteral("line-reclass")), nullptr);
    EXPECT_EQ(p->findChild<QWidget *>(QStringLiteral("post-type-suspense")), nullptr);
    click(p, QStringLiteral("post-type-other_in"));
    auto *category = p->findChild<SelectField<qint64> *>(QStringLiteral("post-category"));
    ASSERT_NE(category, nullptr);
    ASSERT_FALSE(category->options().empty());
    Q_EMIT category->activated(0);
    settle();
    click(p, QStringLiteral("post-go"));
    confirm = waitDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    confirm->accept();
    ASSERT_TRUE(done(p));
    EXPECT_FALSE(p->errorText()) << p->errorText()->toStdString();
    EXPECT_EQ(*p->notice(), tr("line.reclass.done"));
}

} // namespace bank_match_flow_test
