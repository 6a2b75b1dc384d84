// The bank line page on the demo server: a line matched by a suggestion, one matched by two composed
// payments, a line posted with a bank fee, its suspense posting reclassified, and a match undone with
// a reason; a line settled through a transit account, and writes the server holds for approval. The
// page's result says whether anything changed.
#include "bank_match_fixture.h"
#include "demo_raw_key.h"

#include "api/demo/demo_ledger.h"
#include "api/models/bank_lines.h"
#include "api/models/expenses.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money_input.h"
#include "screens/bank/match/bank_match_screen.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/info_banner.h"
#include "widgets/money_line_edit.h"
#include "widgets/orv_dialog.h"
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

// Undoing the match of a line posted as new entries names the entries to reverse by their journal
// numbers, never by internal ids, and each one opens from the notice.
TEST_F(MatchOnTheDemo, UndoingAPostedLineNamesTheEntriesToReverse)
{
    const qint64 id =
        addLine(Direction::Inflow, 1000000, QStringLiteral("Noma'lum"), QStringLiteral("Aniqlanmagan"));
    BankMatchScreen *p = openLine(id);
    ASSERT_NE(p, nullptr);
    click(p, QStringLiteral("post-type-suspense"));
    type(p, QStringLiteral("post-gross"), QStringLiteral("1020000"));
    type(p, QStringLiteral("post-fee"), QStringLiteral("20000"));
    click(p, QStringLiteral("post-go"));
    ConfirmDialog *confirm = waitDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    confirm->accept();
    ASSERT_TRUE(done(p));
    std::map<qint64, QString> posted;
    for (const BankLineMatch &m : p->line().matches)
        if (!m.unmatchedAt)
            posted[m.paymentId] = m.paymentNumber;
    ASSERT_EQ(posted.size(), 2u);

    click(p, QStringLiteral("line-unmatch"));
    ReasonDialog *d = waitDialog<ReasonDialog>();
    ASSERT_NE(d, nullptr);
    d->field()->setPlainText(QStringLiteral("Notoʻgʻri qator tanlangan"));
    click(d, QStringLiteral("dialog-confirm"));
    ASSERT_TRUE(done(p));
    ASSERT_TRUE(p->notice());
    EXPECT_FALSE(p->notice()->contains(u'#')) << p->notice()->toStdString();
    for (const auto &[entry, number] : posted) {
        EXPECT_FALSE(number.isEmpty());
        EXPECT_TRUE(p->notice()->contains(number)) << p->notice()->toStdString();
        auto *open = p->findChild<Btn *>(QStringLiteral("line-open-payment-") + QString::number(entry));
        ASSERT_NE(open, nullptr) << number.toStdString();
        EXPECT_EQ(open->text(), number);
    }
}

QString toastText()
{
    QWidget *t = Toast::current();
    auto *l = t ? t->findChild<PlainLabel *>(QStringLiteral("toast-message")) : nullptr;
    return l ? l->text() : QString();
}

QWidget *settleDialog()
{
    for (QWidget *t : QApplication::topLevelWidgets())
        if (t->objectName() == QStringLiteral("settle-dialog") && t->isVisible())
            return t;
    return nullptr;
}

MatchSuggestion transitSuggestion(qint64 accountId, const char *amount)
{
    Json target = Json::object();
    target["type"] = "transit";
    target["id"] = accountId;
    target["label"] = "Yoʻldagi pul (Uzcard)";
    Json j = Json::object();
    j["kind"] = "settle";
    j["target"] = target;
    if (amount)
        j["amount"] = amount;
    j["score"] = 0.9;
    return MatchSuggestion::fromJson(j);
}

// A line of 1 000 000 in settled through transit account 77: what the dialog proposes, what is sent,
// what the page says; an emptied gross sends nothing.
TEST_F(MatchOnTheDemo, ALineIsSettledThroughATransitAccount)
{
    api.transit = true;
    api.extraSuggestions = {transitSuggestion(77, "1000000.00")};
    awaitTask(finished(session.refreshCapabilities()));
    ASSERT_TRUE(session.caps().flag(QStringLiteral("bank"), QStringLiteral("transit")));
    const qint64 id = addLine(Direction::Inflow, 1000000, QStringLiteral("Uzcard"), QStringLiteral("Terminal"));
    BankMatchScreen *p = openLine(id);
    ASSERT_NE(p, nullptr);
    const QString use = QStringLiteral("suggest-use-transit-77");

    // Confirmed with an empty gross: nothing is sent.
    click(p, use);
    ASSERT_TRUE(waitUntil([] { return settleDialog() != nullptr; }));
    QWidget *d = settleDialog();
    auto *gross = d->findChild<MoneyField *>(QStringLiteral("settle-gross"));
    ASSERT_NE(gross, nullptr);
    EXPECT_EQ(gross->text(), MoneyInputFormatter::textOf(Money::som(1000000)));
    gross->setText(QString());
    click(d, QStringLiteral("settle-go"));
    settle();
    EXPECT_TRUE(api.settlements.empty());
    EXPECT_FALSE(p->isBusy());
    EXPECT_FALSE(p->isChanged());

    click(p, use);
    ASSERT_TRUE(waitUntil([] { return settleDialog() != nullptr; }));
    d = settleDialog();
    type(d, QStringLiteral("settle-fee"), QStringLiteral("15000"));
    click(d, QStringLiteral("settle-go"));
    ASSERT_TRUE(done(p));
    EXPECT_FALSE(p->errorText()) << p->errorText()->toStdString();
    ASSERT_EQ(api.settlements.size(), 1u);
    const BankDemoApi::Settlement sent = api.settlements.front();
    EXPECT_EQ(sent.lineId, id);
    EXPECT_EQ(sent.transitAccountId, 77);
    EXPECT_EQ(sent.gross, Money::som(1000000));
    EXPECT_EQ(sent.fee, Money::som(15000));
    EXPECT_EQ(sent.key.size(), 36) << sent.key.toStdString();
    ASSERT_TRUE(p->notice());
    EXPECT_EQ(*p->notice(), tr("line.posted.done", {{QStringLiteral("rest"), Fmt::som(p->line().unmatched())}}));

    // Settled again: a new key.
    click(p, use);
    ASSERT_TRUE(waitUntil([] { return settleDialog() != nullptr; }));
    click(settleDialog(), QStringLiteral("settle-go"));
    ASSERT_TRUE(done(p));
    ASSERT_EQ(api.settlements.size(), 2u);
    EXPECT_EQ(api.settlements[1].fee, Money());
    EXPECT_NE(api.settlements[1].key, sent.key);

    EXPECT_FALSE(stack->maybePop());
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
}

// A write the server queues for a second person's approval: the approval notice, nothing booked, the
// inputs kept, and the page reports a change.
struct HeldWriteCase
{
    const char *name;
    const char *operation;
    // Starts the write on the page and confirms it.
    std::function<void(MatchOnTheDemo &, BankMatchScreen *)> start;
};

class HeldWrite : public MatchOnTheDemo, public ::testing::WithParamInterface<HeldWriteCase>
{
public:
    void postSuspense(BankMatchScreen *p)
    {
        click(p, QStringLiteral("post-type-suspense"));
        type(p, QStringLiteral("post-gross"), QStringLiteral("1000000"));
        click(p, QStringLiteral("post-go"));
        ConfirmDialog *confirm = waitDialog<ConfirmDialog>();
        ASSERT_NE(confirm, nullptr);
        confirm->accept();
    }
    void settleTransit(BankMatchScreen *p)
    {
        click(p, QStringLiteral("suggest-use-transit-77"));
        ASSERT_TRUE(waitUntil([] { return settleDialog() != nullptr; }));
        click(settleDialog(), QStringLiteral("settle-go"));
    }
};

TEST_P(HeldWrite, ShowsTheApprovalNoticeAndBooksNothing)
{
    const HeldWriteCase &c = GetParam();
    api.held = {QString::fromLatin1(c.operation)};
    api.transit = true;
    awaitTask(finished(session.refreshCapabilities()));
    api.extraSuggestions = {transitSuggestion(77, nullptr)};
    const qint64 id = addLine(Direction::Inflow, 1000000, QStringLiteral("Noma'lum"), QStringLiteral("Aniqlanmagan"));
    const std::size_t journal = api.frame().ledger.records(orv::test::raw()).size();
    BankMatchScreen *p = openLine(id);
    ASSERT_NE(p, nullptr);

    c.start(*this, p);
    ASSERT_TRUE(done(p));
    EXPECT_EQ(api.heldKeys.size(), 1);
    EXPECT_FALSE(p->errorText()) << p->errorText()->toStdString();
    EXPECT_EQ(toastText(), tr("appr.sent.toast"));
    EXPECT_TRUE(p->isChanged());
    EXPECT_TRUE(api.settlements.empty());
    const BankLine now = awaitTask(api.bankLine(id));
    EXPECT_EQ(now.status, BankLineStatus::Unmatched);
    EXPECT_TRUE(now.matchedAmount.isZero());
    EXPECT_EQ(p->line().status, BankLineStatus::Unmatched);
    EXPECT_EQ(api.frame().ledger.records(orv::test::raw()).size(), journal);
    if (QString::fromLatin1(c.operation) == u"postBankLine") {
        // The panel keeps what was typed for another try.
        EXPECT_EQ(p->postType(), QStringLiteral("suspense"));
        auto *gross = p->findChild<MoneyField *>(QStringLiteral("post-gross"));
        ASSERT_NE(gross, nullptr);
        EXPECT_EQ(MoneyInputFormatter::parse(gross->text()), Money::som(1000000));
    }

    // Sent again, under a new key.
    c.start(*this, p);
    ASSERT_TRUE(done(p));
    ASSERT_EQ(api.heldKeys.size(), 2);
    EXPECT_NE(api.heldKeys[0], api.heldKeys[1]);

    EXPECT_FALSE(stack->maybePop());
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
}

// A posting the server queued for a second person's approval stays on the page for another try, but it
// is taken: the window closing the page (a lock, a sign-out) keeps nothing of it, or "Restore" on the
// line's next page would send the same posting for approval a second time. Changed after, it is the
// user's new input and is kept.
TEST_F(MatchOnTheDemo, APostingQueuedForApprovalIsNotKeptAsInput)
{
    api.held = {QStringLiteral("postBankLine")};
    awaitTask(finished(session.refreshCapabilities()));
    const qint64 id =
        addLine(Direction::Inflow, 1000000, QStringLiteral("Noma'lum"), QStringLiteral("Aniqlanmagan"));
    BankMatchScreen *p = openLine(id);
    ASSERT_NE(p, nullptr);
    click(p, QStringLiteral("post-type-suspense"));
    type(p, QStringLiteral("post-gross"), QStringLiteral("1000000"));
    ASSERT_TRUE(p->keptInput().has_value()) << "typed input is not kept";
    click(p, QStringLiteral("post-go"));
    ConfirmDialog *confirm = waitDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    confirm->accept();
    ASSERT_TRUE(done(p));
    ASSERT_EQ(api.heldKeys.size(), 1);
    EXPECT_EQ(p->postType(), QStringLiteral("suspense")) << "the page no longer holds the posting";
    EXPECT_FALSE(p->keptInput().has_value()) << "the posting queued for approval would be offered again";

    type(p, QStringLiteral("post-gross"), QStringLiteral("900000"));
    const std::optional<KeptForm::Input> changed = p->keptInput();
    ASSERT_TRUE(changed.has_value()) << "input changed after the approval is not kept";
    EXPECT_EQ(changed->map.value("amount", std::string()),
              Money::som(900000).toDecimalString().toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    BankLine, HeldWrite,
    ::testing::Values(HeldWriteCase{"Post", "postBankLine",
                                    [](MatchOnTheDemo &f, BankMatchScreen *p) {
                                        static_cast<HeldWrite &>(f).postSuspense(p);
                                    }},
                      HeldWriteCase{"Settle", "settleBankLine",
                                    [](MatchOnTheDemo &f, BankMatchScreen *p) {
                                        static_cast<HeldWrite &>(f).settleTransit(p);
                                    }}),
    [](const ::testing::TestParamInfo<HeldWriteCase> &i) { return std::string(i.param.name); });

} // namespace bank_match_flow_test
