// The cash handovers page on the demo server: a handover recorded against a customer's order,
// accepted by another user into a cashbox (the cashbox's balance and the customer's debt move), another
// rejected; a count that differs never reaches the server; bad input stays in the form.
#include "write_keys.h"
#include "ops_demo_fixture.h"
#include "demo_raw_key.h"

#include "api/api_error.h"
#include "api/models/debts.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "screens/operations/handover_screen.h"
#include "screens/pack/pack_page.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/icon_btn.h"
#include "widgets/money_text.h"
#include "widgets/status_pill.h"

#include <map>

namespace handover_flow_test {

using namespace orv;
using namespace orv::test;

namespace {

class HandoverFlow : public OpsDemoTest
{
protected:
    CashHandoversScreen *open()
    {
        auto *screen = new CashHandoversScreen(services);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([screen] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
        settle();
        return screen;
    }

    std::map<qint64, Money> cashboxBalances()
    {
        std::map<qint64, Money> out;
        for (const AccountRef &box : ledger().cashboxRefs(orv::test::raw()))
            out[box.id] = ledger().balanceOf(orv::test::raw(), box);
        return out;
    }

    Money customerDebt(qint64 customerId) { return awaitTask(api.customerDebt(customerId)).summary.debt; }

    const CashHandover *handover(const QString &number)
    {
        for (const CashHandover &h : frame().pack.handovers.raw(orv::test::raw()))
            if (h.number == number)
                return &h;
        return nullptr;
    }

    static QStringList rowNumbers(CashHandoversScreen *screen)
    {
        QStringList out;
        for (const CashHandover &h : screen->list()->page()->rows)
            out << h.number;
        return out;
    }

    // Fills the record form for customer 100 with its first open order; gives the order's id.
    qint64 fillRecord(PackForm *f, const QString &amount, const QString &comment = {})
    {
        const Counterparty *customer = ledger().customer(100);
        EXPECT_NE(customer, nullptr);
        pickCounterparty(f, QStringLiteral("ho-customer"), customer->name, 100);
        auto *orders = f->findChild<SelectField<qint64> *>(QStringLiteral("ho-order"));
        EXPECT_NE(orders, nullptr);
        EXPECT_TRUE(waitUntil([orders] { return !orders->options().empty(); })) << "the customer's orders";
        settle();
        EXPECT_TRUE(orders->isEnabled());
        Q_EMIT orders->activated(0);
        settle();
        type(f, QStringLiteral("ho-amount"), amount);
        if (!comment.isEmpty())
            type(f, QStringLiteral("ho-comment"), comment);
        return orders->options().front().first;
    }
};

} // namespace

TEST_F(HandoverFlow, RecordedThenAcceptedByAnotherUserMovesTheCashboxAndTheDebt)
{
    signIn(QStringLiteral("zevardor"));
    CashHandoversScreen *screen = open();
    EXPECT_EQ(rowNumbers(screen), (QStringList{"NT-00103", "NT-00102", "NT-00101"})) << "pending ones only";
    EXPECT_EQ(screen->policyBanner()->text(), orv::tr("f2g.ho.policy.on_accept"));
    const std::size_t records = ledger().records(orv::test::raw()).size();
    const std::map<qint64, Money> boxesBefore = cashboxBalances();
    const Money debtBefore = customerDebt(100);

    click(screen, QStringLiteral("ho-record"));
    PackForm *f = form();
    ASSERT_NE(f, nullptr);
    const qint64 orderId = fillRecord(f, QStringLiteral("300 000"), QStringLiteral("Ofisda oldi"));
    click(f, QStringLiteral("ho-record-submit"));
    ASSERT_TRUE(waitUntil([] { return visibleDialog<PackForm>() == nullptr; })) << f->errorText().toStdString();
    EXPECT_EQ(toastText(), orv::tr("f2g.ho.recorded", {{"sum", Fmt::som(Money::som(300000))}}));

    const CashHandover recorded = frame().pack.handovers.raw(orv::test::raw()).back();
    EXPECT_EQ(recorded.amount, Money::som(300000));
    EXPECT_EQ(recorded.customer->id, 100);
    ASSERT_TRUE(recorded.order);
    EXPECT_EQ(recorded.order->id, orderId);
    EXPECT_EQ(recorded.comment, u"Ofisda oldi");
    EXPECT_EQ(recorded.receivedAt, QDateTime(QDate(2026, 3, 18), QTime(10, 30)));
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records) << "recording books nothing";
    EXPECT_EQ(customerDebt(100), debtBefore) << "under the on_accept policy the debt waits for the cashier";

    // The list shows it; its holder may not accept it himself.
    ASSERT_TRUE(waitUntil([screen, &recorded] { return rowNumbers(screen).contains(recorded.number); }));
    settle();
    const QString id = QString::number(recorded.id);
    EXPECT_NE(screen->findChild<StatusPill *>(QStringLiteral("ho-self-") + id), nullptr);
    EXPECT_EQ(screen->findChild<QAbstractButton *>(QStringLiteral("ho-accept-") + id), nullptr);

    // The director counts and accepts it.
    signIn(QStringLiteral("direktor"));
    screen = open();
    click(screen, QStringLiteral("ho-accept-") + id);
    f = form();
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f->findChild<InfoBanner *>(QStringLiteral("ho-no-diff")), nullptr) << "prefilled with the amount";
    click(f, QStringLiteral("ho-accept-submit"));
    ASSERT_TRUE(waitUntil([] { return visibleDialog<PackForm>() == nullptr; })) << f->errorText().toStdString();
    EXPECT_EQ(toastText(), orv::tr("f2g.ho.acceptedToast", {{"sum", Fmt::som(Money::som(300000))}}));

    const CashHandover *accepted = handover(recorded.number);
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(accepted->status, u"accepted");
    ASSERT_TRUE(accepted->cashbox);
    std::map<qint64, Money> boxesAfter = cashboxBalances();
    for (const auto &[box, before] : boxesBefore)
        EXPECT_EQ(boxesAfter[box] - before, box == accepted->cashbox->id ? Money::som(300000) : Money())
            << "cashbox " << box;
    EXPECT_EQ(debtBefore - customerDebt(100), Money::som(300000)) << "the customer's debt went down";
    ASSERT_TRUE(waitUntil([screen, &recorded] { return !rowNumbers(screen).contains(recorded.number); }))
        << "the pending list no longer holds it";
}

TEST_F(HandoverFlow, ARejectedHandoverBooksNothing)
{
    signIn(QStringLiteral("direktor"));
    CashHandoversScreen *screen = open();
    const std::map<qint64, Money> boxes = cashboxBalances();
    const std::size_t records = ledger().records(orv::test::raw()).size();
    const CashHandover *target = handover(QStringLiteral("NT-00102"));
    ASSERT_NE(target, nullptr);
    const QString id = QString::number(target->id);

    click(screen, QStringLiteral("ho-reject-") + id);
    giveReason(QStringLiteral("Pul kassaga kelmadi"));
    ASSERT_TRUE(waitUntil([this] { return handover(QStringLiteral("NT-00102"))->status == u"rejected"; }));
    EXPECT_EQ(handover(QStringLiteral("NT-00102"))->rejectReason, u"Pul kassaga kelmadi");
    EXPECT_TRUE(waitUntil([] { return toastText() == orv::tr("f2g.ho.rejectedToast"); }));
    EXPECT_EQ(cashboxBalances(), boxes);
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records);
    ASSERT_TRUE(waitUntil([screen] { return !rowNumbers(screen).contains(QStringLiteral("NT-00102")); }));

    // The list's own status filter brings it back as rejected.
    screen->list()->setFilter(QStringLiteral("status"), QStringLiteral("rejected"));
    ASSERT_TRUE(waitUntil([screen] { return rowNumbers(screen) == QStringList{QStringLiteral("NT-00102")}; }));
    settle();
    auto *pill = screen->findChild<StatusPill *>(QStringLiteral("ho-status-") + id);
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->label(), orv::tr("f2g.ho.rejected"));
    EXPECT_EQ(pill->toolTip(), u"Pul kassaga kelmadi");
    EXPECT_EQ(screen->findChild<QAbstractButton *>(QStringLiteral("ho-accept-") + id), nullptr);
}

// A count that differs from the recorded amount, by 1 000 under or a tiyin over, is refused in the form:
// the server is never asked and nothing moves; the recorded amount itself goes through.
TEST_F(HandoverFlow, OnlyTheRecordedAmountIsEverSentForAcceptance)
{
    signIn(QStringLiteral("direktor"));
    CashHandoversScreen *screen = open();
    const std::map<qint64, Money> boxes = cashboxBalances();
    const CashHandover *target = handover(QStringLiteral("NT-00101"));
    ASSERT_NE(target, nullptr);
    const Money recorded = target->amount;

    click(screen, QStringLiteral("ho-accept-") + QString::number(target->id));
    PackForm *f = form();
    ASSERT_NE(f, nullptr);
    struct Case
    {
        QString counted;
        Money diff;
    };
    const std::vector<Case> cases{{QStringLiteral("2 499 000"), Money::som(-1000)},
                                  {QStringLiteral("2 500 000,01"), Money::fromMinor(1)}};
    for (const Case &c : cases) {
        type(f, QStringLiteral("ho-counted"), c.counted);
        auto *diff = f->findChild<InfoBanner *>(QStringLiteral("ho-diff"));
        ASSERT_NE(diff, nullptr) << c.counted.toStdString();
        EXPECT_EQ(diff->tone(), Tone::Danger);
        EXPECT_EQ(diff->text(), orv::tr("f2g.ho.diff", {{"diff", Fmt::som(c.diff, true)}}));
        click(f, QStringLiteral("ho-accept-submit"));
        const QString mismatch = orv::tr("f2g.ho.mismatch", {{"diff", Fmt::som(c.diff, true)}});
        EXPECT_EQ(f->errorText(), mismatch);
        EXPECT_TRUE(fieldError(f, QStringLiteral("ho-counted")).isEmpty()) << "the banner under it says it";
        EXPECT_FALSE(testKeyOf(f->keyedWrite())) << "nothing was sent";
        EXPECT_TRUE(frame().pack.events.empty());
        EXPECT_TRUE(handover(QStringLiteral("NT-00101"))->pending());
    }
    // An emptied count shows no difference but is refused all the same.
    type(f, QStringLiteral("ho-counted"), QString());
    EXPECT_NE(f->findChild<InfoBanner *>(QStringLiteral("ho-no-diff")), nullptr);
    click(f, QStringLiteral("ho-accept-submit"));
    EXPECT_EQ(fieldError(f, QStringLiteral("ho-counted")), orv::tr("form.amount.positive"));
    EXPECT_EQ(cashboxBalances(), boxes);

    type(f, QStringLiteral("ho-counted"), QStringLiteral("2 500 000"));
    click(f, QStringLiteral("ho-accept-submit"));
    ASSERT_TRUE(waitUntil([] { return visibleDialog<PackForm>() == nullptr; })) << f->errorText().toStdString();
    EXPECT_EQ(frame().pack.events.back(), QStringLiteral("handover.accept:") + QString::number(target->id) + QStringLiteral(":2500000.00"));
    EXPECT_EQ(handover(QStringLiteral("NT-00101"))->counted, recorded);
}

// Cash goes only into a cashbox with an open shift: the form offers no other, and with every shift
// closed it says where to open one and sends nothing.
TEST_F(HandoverFlow, TheAcceptFormOffersOnlyCashboxesWhoseShiftIsOpen)
{
    signIn(QStringLiteral("direktor"));
    // The server seeds its handovers on the first list.
    CashHandoversScreen *screen = open();
    const CashHandover *target = handover(QStringLiteral("NT-00101"));
    ASSERT_NE(target, nullptr);
    const QString id = QString::number(target->id);
    ASSERT_TRUE(ledger().openShiftOf(orv::test::raw(), 1));
    ASSERT_FALSE(ledger().openShiftOf(orv::test::raw(), 2)) << "the workshop's cashbox is closed";

    click(screen, QStringLiteral("ho-accept-") + id);
    PackForm *f = form();
    ASSERT_NE(f, nullptr);
    auto *picker = f->findChild<AccountPicker *>(QStringLiteral("ho-cashbox"));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->cards().size(), 1u);
    EXPECT_EQ(picker->cards().front()->account().ref.id, 1);
    EXPECT_EQ(picker->selected(), picker->cards().front()->account().ref);
    f->reject();
    ASSERT_TRUE(waitUntil([] { return visibleDialog<PackForm>() == nullptr; }));

    // Every shift closed: nothing to choose and nothing sent.
    for (FakeShift &s : frame().ledger.shifts(orv::test::raw()))
        if (!s.closeTime)
            s.closeTime = clock.now();
    frame().ledger.refreshAccounts();
    click(screen, QStringLiteral("ho-accept-") + id);
    f = form();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->findChild<AccountPicker *>(QStringLiteral("ho-cashbox")), nullptr);
    auto *none = f->findChild<InfoBanner *>(QStringLiteral("ho-no-open-shift"));
    ASSERT_NE(none, nullptr);
    const QString noShift = ApiError::known(QStringLiteral("SHIFT_REQUIRED")).value_or(QString());
    EXPECT_EQ(none->text(), noShift);
    // The acceptance the server would refuse is not offered, and the closed shift is said once.
    auto *accept = f->findChild<Btn *>(QStringLiteral("ho-accept-submit"));
    ASSERT_NE(accept, nullptr);
    EXPECT_FALSE(accept->isEnabled());
    QTest::mouseClick(accept, Qt::LeftButton, {}, accept->rect().center());
    settle();
    int said = 0;
    for (QWidget *w : f->findChildren<QWidget *>())
        if (w->isVisible() && w->property("text").toString() == noShift)
            ++said;
    EXPECT_EQ(said, 1);
    EXPECT_TRUE(f->errorText().isEmpty());
    EXPECT_FALSE(testKeyOf(f->keyedWrite())) << "nothing was sent";
    EXPECT_TRUE(handover(QStringLiteral("NT-00101"))->pending());
}

// Amounts of nothing or less and overlong comments are named under their fields; the server never
// gets them and the books stay as they were.
TEST_F(HandoverFlow, BadInputStaysInTheRecordForm)
{
    signIn(QStringLiteral("zevardor"));
    CashHandoversScreen *screen = open();
    const std::size_t handovers = frame().pack.handovers.raw(orv::test::raw()).size();
    const std::map<qint64, Money> boxes = cashboxBalances();
    click(screen, QStringLiteral("ho-record"));
    PackForm *f = form();
    ASSERT_NE(f, nullptr);

    click(f, QStringLiteral("ho-record-submit"));
    const QString noCustomer = ApiError::known(QStringLiteral("CUSTOMER_REQUIRED")).value_or(QString());
    EXPECT_EQ(f->errorText(), noCustomer);
    EXPECT_EQ(fieldError(f, QStringLiteral("ho-customer")), noCustomer);

    fillRecord(f, QStringLiteral("1 000"));
    struct Case
    {
        QString amount;
        QString comment;
        QString field;
        QString message;
    };
    const QString tooLong = orv::tr("f2g.ops.tooLong", {{"max", QStringLiteral("500")}});
    const std::vector<Case> cases{
        {QString(), QString(), QStringLiteral("ho-amount"), orv::tr("form.amount.positive")},
        {QStringLiteral("0"), QString(), QStringLiteral("ho-amount"), orv::tr("form.amount.positive")},
        {QStringLiteral("0,00"), QString(), QStringLiteral("ho-amount"), orv::tr("form.amount.positive")},
        {QStringLiteral("1 000"), QString(501, u'x'), QStringLiteral("ho-comment"), tooLong},
    };
    for (const Case &c : cases) {
        type(f, QStringLiteral("ho-amount"), c.amount);
        type(f, QStringLiteral("ho-comment"), c.comment);
        click(f, QStringLiteral("ho-record-submit"));
        EXPECT_EQ(f->errorText(), c.message) << c.amount.toStdString();
        EXPECT_EQ(fieldError(f, c.field), c.message) << c.amount.toStdString();
        EXPECT_TRUE(f->isVisible());
    }
    EXPECT_EQ(api.creates, 0) << "nothing reached the server";
    EXPECT_EQ(frame().pack.handovers.raw(orv::test::raw()).size(), handovers);
    EXPECT_EQ(cashboxBalances(), boxes);

    // Once corrected, the same form records it.
    type(f, QStringLiteral("ho-comment"), QStringLiteral("Ofisda"));
    click(f, QStringLiteral("ho-record-submit"));
    ASSERT_TRUE(waitUntil([] { return visibleDialog<PackForm>() == nullptr; })) << f->errorText().toStdString();
    EXPECT_EQ(frame().pack.handovers.raw(orv::test::raw()).size(), handovers + 1);
}

// A cashier may accept every pending handover he did not record; the summary groups the page's
// pending cash by holder and shows the server's total over all of it.
TEST_F(HandoverFlow, TheSummaryShowsWhoHoldsTheCash)
{
    signIn(QStringLiteral("kassir"));
    CashHandoversScreen *screen = open();
    EXPECT_TRUE(screen->effectiveCanAccept());
    for (const char *number : {"NT-00101", "NT-00102", "NT-00103"}) {
        const QString id = QString::number(handover(QString::fromLatin1(number))->id);
        EXPECT_NE(screen->findChild<QAbstractButton *>(QStringLiteral("ho-accept-") + id), nullptr) << number;
        EXPECT_NE(screen->findChild<QAbstractButton *>(QStringLiteral("ho-reject-") + id), nullptr) << number;
    }
    // The chips of the page's pending rows, largest first, and the server's total.
    auto *summary = screen->findChild<QWidget *>(QStringLiteral("ho-by-employee"));
    ASSERT_NE(summary, nullptr);
    auto *first = summary->findChild<StatusPill *>(QStringLiteral("ho-chip-0"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->label().contains(Fmt::amount(Money::som(3700000)))) << first->label().toStdString();
    EXPECT_TRUE(first->label().endsWith(QStringLiteral("(2)")));
    auto *total = summary->findChild<MoneyText *>(QStringLiteral("ho-pending-total"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->money(), Money::som(4500000));

    // A page of accepted handovers holds no waiting cash, yet cash waits: the summary does not say
    // none does beside the total of what waits.
    screen->list()->setFilter(QStringLiteral("status"), QStringLiteral("accepted"));
    ASSERT_TRUE(waitUntil([screen] { return rowNumbers(screen) == QStringList{QStringLiteral("NT-00098")}; }));
    settle();
    QWidget *header = screen->list()->headerView();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->findChild<QWidget *>(QStringLiteral("ho-none-pending")), nullptr);
    total = header->findChild<MoneyText *>(QStringLiteral("ho-pending-total"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->money(), Money::som(4500000));

    // With nothing waiting anywhere it says so.
    api.handoverMeta = Json::parse(R"({"summary":{"pending_count":0,"pending_amount":"0.00"}})");
    screen = open();
    screen->list()->setFilter(QStringLiteral("status"), QStringLiteral("accepted"));
    ASSERT_TRUE(waitUntil([screen] { return rowNumbers(screen) == QStringList{QStringLiteral("NT-00098")}; }));
    settle();
    header = screen->list()->headerView();
    ASSERT_NE(header, nullptr);
    EXPECT_NE(header->findChild<QWidget *>(QStringLiteral("ho-none-pending")), nullptr);
}

// The list answer's meta overrides the capabilities: "can_accept" false hides every row's buttons, a
// text "can_accept" is ignored, and a "policy" changes the banner; an empty one leaves the capability's.
TEST_F(HandoverFlow, TheAnswersMetaOverridesTheCapabilities)
{
    signIn(QStringLiteral("direktor"));
    // The server seeds its handovers on the first list.
    open();
    ASSERT_NE(handover(QStringLiteral("NT-00101")), nullptr);
    const QString id = QString::number(handover(QStringLiteral("NT-00101"))->id);
    struct Case
    {
        const char *meta;
        bool buttons;
        const char *policyKey;
    };
    const Case cases[] = {
        {R"({"can_accept":false,"policy":"on_record"})", false, "f2g.ho.policy.on_record"},
        {R"({"can_accept":"false","policy":""})", true, "f2g.ho.policy.on_accept"},
    };
    for (const Case &c : cases) {
        api.handoverMeta = Json::parse(c.meta);
        CashHandoversScreen *screen = open();
        EXPECT_EQ(screen->findChild<QAbstractButton *>(QStringLiteral("ho-accept-") + id) != nullptr, c.buttons) << c.meta;
        EXPECT_EQ(screen->findChild<QAbstractButton *>(QStringLiteral("ho-reject-") + id) != nullptr, c.buttons) << c.meta;
        EXPECT_EQ(screen->policyBanner()->text(), orv::tr(c.policyKey)) << c.meta;
    }

    // The empty first entry of the status filter lifts it: every handover, the decided one too.
    CashHandoversScreen *screen = open();
    screen->list()->setFilter(QStringLiteral("status"), std::nullopt);
    ASSERT_TRUE(waitUntil([screen] { return rowNumbers(screen).size() == 4; }));
    EXPECT_TRUE(rowNumbers(screen).contains(QStringLiteral("NT-00098")));
}

// The user picks one customer, then another before the first customer's orders came back: the late
// answer must not offer the first customer's orders for the second, nor send one of them.
TEST_F(HandoverFlow, ALateOrderLookupDoesNotAnswerForAnotherCustomer)
{
    signIn(QStringLiteral("zevardor"));
    CashHandoversScreen *screen = open();
    qint64 other = 0;
    for (const FakeOrder &o : ledger().orders)
        if (o.custId != 100 && o.open().isPositive() && ledger().customer(o.custId)) {
            other = o.custId;
            break;
        }
    ASSERT_NE(other, 0) << "the seed has another customer with an open order";
    Gate firstAnswer;
    api.debtGates[100] = &firstAnswer;

    click(screen, QStringLiteral("ho-record"));
    PackForm *f = form();
    ASSERT_NE(f, nullptr);
    pickCounterparty(f, QStringLiteral("ho-customer"), ledger().customer(100)->name, 100);
    ASSERT_TRUE(waitUntil([&firstAnswer] { return firstAnswer.waiting() == 1; }));
    auto *customer = f->findChild<CounterpartyField *>(QStringLiteral("ho-customer"));
    QTest::mouseClick(customer->clearButton(), Qt::LeftButton);
    settle();
    pickCounterparty(f, QStringLiteral("ho-customer"), ledger().customer(other)->name, other);
    auto *orders = f->findChild<SelectField<qint64> *>(QStringLiteral("ho-order"));
    ASSERT_TRUE(waitUntil([orders] { return !orders->options().empty(); }));
    const auto otherChoices = orders->options();
    for (const auto &[orderId, label] : otherChoices)
        for (const FakeOrder &o : ledger().orders) {
            if (o.id == orderId) {
                EXPECT_EQ(o.custId, other) << label.toStdString();
            }
        }

    firstAnswer.open();
    ASSERT_TRUE(waitUntil([&firstAnswer] { return firstAnswer.waiting() == 0; }));
    settle();
    EXPECT_EQ(orders->options(), otherChoices) << "the first customer's late answer was dropped";

    Q_EMIT orders->activated(0);
    type(f, QStringLiteral("ho-amount"), QStringLiteral("1000"));
    click(f, QStringLiteral("ho-record-submit"));
    ASSERT_TRUE(waitUntil([] { return visibleDialog<PackForm>() == nullptr; })) << f->errorText().toStdString();
    const CashHandover &recorded = frame().pack.handovers.raw(orv::test::raw()).back();
    EXPECT_EQ(recorded.customer->id, other);
    ASSERT_TRUE(recorded.order);
    EXPECT_EQ(recorded.order->id, otherChoices.front().first);
}

// A rejection whose send ended unclear goes again under its key with the reason that went: the user
// is not asked for the reason a second time, and the handover is rejected once, with that reason.
TEST_F(HandoverFlow, ARejectionAfterAnUnclearEndReusesItsHeldReason)
{
    signIn(QStringLiteral("direktor"));
    CashHandoversScreen *screen = open();
    const CashHandover *target = handover(QStringLiteral("NT-00102"));
    ASSERT_NE(target, nullptr);
    const QString id = QString::number(target->id);
    api.loseRejects = 1;

    click(screen, QStringLiteral("ho-reject-") + id);
    giveReason(QStringLiteral("Pul kassaga kelmadi"));
    ASSERT_TRUE(waitUntil([this] { return api.rejects.size() == 1; }));
    ASSERT_TRUE(waitUntil([] { return !toastText().isEmpty(); })) << "the unclear end is reported";
    settle();
    EXPECT_EQ(handover(QStringLiteral("NT-00102"))->status, u"pending");
    Toast::hide();

    ASSERT_TRUE(waitUntil([screen, &id] {
        return screen->findChild<QAbstractButton *>(QStringLiteral("ho-reject-") + id) != nullptr;
    }));
    click(screen, QStringLiteral("ho-reject-") + id);
    ASSERT_TRUE(waitUntil([this] { return api.rejects.size() == 2; }));
    EXPECT_EQ(visibleDialog<ReasonDialog>(), nullptr) << "the held reason goes again without asking";
    EXPECT_EQ(api.rejects[1], api.rejects[0]) << "the same key and the same reason";
    ASSERT_TRUE(waitUntil([this] { return handover(QStringLiteral("NT-00102"))->status == u"rejected"; }));
    EXPECT_EQ(handover(QStringLiteral("NT-00102"))->rejectReason, u"Pul kassaga kelmadi");
    EXPECT_TRUE(waitUntil([] { return toastText() == orv::tr("f2g.ho.rejectedToast"); }));
}

} // namespace handover_flow_test
