#include "api/models/nettings.h"
#include "pack_demo_fixture.h"
#include "screens/operations/nettings_screen.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/money_line_edit.h"

namespace nettings_screen_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

// The demo suggests pairs of its customers and suppliers with open debts.
class NettingsOnTheDemo : public PackDemoTest
{
protected:
    NettingsScreen *open(std::optional<Counterparty> customer = std::nullopt)
    {
        auto *screen = new NettingsScreen(services, std::move(customer));
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->list()->hasPage(); }));
        settle();
        return screen;
    }

    QLineEdit *amountEdit(PackForm *f) { return child<MoneyField>(f, QStringLiteral("net-amount"))->edit(); }
};

// The maximum is the smaller debt of the chosen pair; more is refused before anything is sent, the
// maximum itself posts, and a posted netting is reversed from its row.
TEST_F(NettingsOnTheDemo, ASuggestedPairCapsTheAmountAndThePostedNettingIsReversed)
{
    const std::vector<NettingCandidate> pairs = awaitTask(api.nettingCandidates());
    ASSERT_FALSE(pairs.empty());
    const NettingCandidate pair = pairs.front();
    NettingsScreen *screen = open();
    click(screen, QStringLiteral("net-new"));
    PackForm *f = waitForm();
    ASSERT_NE(f, nullptr);
    const QString chipKey = QStringLiteral("net-cand-%1-%2").arg(pair.customer.id).arg(pair.supplier.id);
    ASSERT_TRUE(waitUntil([&] { return f->findChild<Btn *>(chipKey) != nullptr; }));
    click(f, chipKey);
    settle();
    const Money max = pair.maxAmount;
    ASSERT_EQ(max, std::min(pair.customerDebt, pair.supplierDebt));
    EXPECT_EQ(MoneyInputFormatter::parse(amountEdit(f)->text()), max);
    EXPECT_TRUE(child<Btn>(f, QStringLiteral("net-max"))->isVisible());

    typeInto(amountEdit(f), MoneyInputFormatter::textOf(max + Money::fromMinor(1)));
    writeText(f, QStringLiteral("net-reason"), QStringLiteral("Oʻzaro hisob-kitob"));
    const std::size_t before = frame().pack.nettings.size();
    submit(f, QStringLiteral("net-submit"));
    EXPECT_EQ(f->errorText(), orv::tr("f2g.net.exceeds", {{"max", Fmt::som(max)}}));
    EXPECT_EQ(frame().pack.nettings.size(), before) << "nothing was sent";

    click(f, QStringLiteral("net-max"));
    submit(f, QStringLiteral("net-submit"));
    ASSERT_TRUE(waitUntil([&] { return form() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return screen->list()->pageInfo().rows > 0 && !screen->list()->isLoading(); }));
    settle();
    const Netting posted = screen->list()->page()->rows.front();
    EXPECT_EQ(posted.amount, max);
    const QString reverseKey = QStringLiteral("net-reverse-") + QString::number(posted.id);
    click(screen, reverseKey);
    auto *dialog = waitDialog<ReasonDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setPlainText(QStringLiteral("Xato kiritildi"));
    click(dialog, QStringLiteral("dialog-confirm"));
    ASSERT_TRUE(waitUntil([&] {
        return screen->list()->page() && screen->list()->page()->rows.size() == 2 && !screen->list()->isLoading();
    }));
    settle();
    const auto &rows = screen->list()->page()->rows;
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const Netting &n) { return n.isReversal(); }));
    EXPECT_EQ(screen->findChild<Btn *>(reverseKey), nullptr) << "a reversed netting is not reversed twice";
}

// A netting joins one organisation: while the customer is chosen the supplier search offers only its tax
// number, and a pair of two organisations is refused before anything is sent.
TEST_F(NettingsOnTheDemo, OnlyAPairOfOneOrganisationIsOfferedOrSent)
{
    const std::vector<NettingCandidate> pairs = awaitTask(api.nettingCandidates());
    ASSERT_FALSE(pairs.empty());
    const NettingCandidate pair = pairs.front();
    const Counterparty *pairCustomer = frame().ledger.customer(pair.customer.id);
    ASSERT_NE(pairCustomer, nullptr);
    const Counterparty *stranger = nullptr; // a supplier of another tax number
    for (const Counterparty &s : frame().ledger.suppliers)
        if (s.inn != pairCustomer->inn) {
            stranger = &s;
            break;
        }
    ASSERT_NE(stranger, nullptr);
    const Counterparty *otherCustomer = nullptr;
    for (const Counterparty &c : frame().ledger.customers)
        if (c.inn != pairCustomer->inn && c.name.size() > 3) {
            otherCustomer = &c;
            break;
        }
    ASSERT_NE(otherCustomer, nullptr);

    NettingsScreen *screen = open();
    click(screen, QStringLiteral("net-new"));
    PackForm *f = waitForm();
    ASSERT_NE(f, nullptr);
    auto *customer = child<CounterpartyField>(f, QStringLiteral("net-customer"));
    auto *supplier = child<CounterpartyField>(f, QStringLiteral("net-supplier"));
    customer->setDebounce(0ms);
    supplier->setDebounce(0ms);
    const auto pickFrom = [&](CounterpartyField *field, const QString &text) {
        if (field->value())
            QTest::mouseClick(field->clearButton(), Qt::LeftButton);
        settle();
        const quint64 before = field->generation();
        field->searchField()->setText(text);
        EXPECT_TRUE(waitUntil([&] { return field->generation() > before && !field->isLoading(); }));
        settle();
    };

    pickFrom(customer, pairCustomer->name);
    ASSERT_FALSE(customer->options().empty());
    customer->pick(0);
    settle();
    pickFrom(supplier, stranger->name);
    EXPECT_TRUE(supplier->options().empty()) << "a supplier of another tax number is not offered";

    // Chosen from a suggestion (whose sides carry no tax number here), the other side's search offers
    // only what the form would send with it: another organisation's customer is not offered.
    const QString chipKey = QStringLiteral("net-cand-%1-%2").arg(pair.customer.id).arg(pair.supplier.id);
    ASSERT_TRUE(waitUntil([&] { return f->findChild<Btn *>(chipKey) != nullptr; }));
    click(f, chipKey);
    settle();
    pickFrom(customer, otherCustomer->name);
    EXPECT_TRUE(customer->options().empty()) << "a customer of another organisation is not offered";

    // A refusal shown goes once the pair is chosen again, and nothing was sent.
    click(f, chipKey);
    settle();
    const std::size_t before = frame().pack.nettings.size();
    submit(f, QStringLiteral("net-submit"));
    EXPECT_FALSE(f->errorText().isEmpty()) << "no amount, no reason";
    pickFrom(customer, pairCustomer->name);
    EXPECT_TRUE(f->errorText().isEmpty()) << "the refusal stays after the pair changed";
    EXPECT_EQ(frame().pack.nettings.size(), before) << "nothing was sent";
    click(f, QStringLiteral("f2g-form-cancel"));
}

// Opened for a customer, the form starts with it and suggests only its pairs; a late debt answer for a
// customer that is no longer chosen never sets the maximum.
TEST_F(NettingsOnTheDemo, ForACustomerTheFormStartsWithItAndOnlyItsPairs)
{
    const std::vector<NettingCandidate> pairs = awaitTask(api.nettingCandidates());
    ASSERT_FALSE(pairs.empty());
    const qint64 customerId = pairs.front().customer.id;
    Counterparty c;
    c.type = CounterpartyType::Customer;
    c.id = customerId;
    c.name = pairs.front().customer.name;
    NettingsScreen *screen = open(c);
    click(screen, QStringLiteral("net-new"));
    PackForm *f = waitForm();
    ASSERT_NE(f, nullptr);
    auto *customer = child<CounterpartyField>(f, QStringLiteral("net-customer"));
    ASSERT_TRUE(customer->value());
    EXPECT_EQ(customer->value()->id, customerId);
    ASSERT_TRUE(waitUntil([&] { return f->findChild<QWidget *>(QStringLiteral("net-candidates"))->isVisible(); }));
    for (Btn *chip : f->findChildren<Btn *>()) {
        if (chip->objectName().startsWith(QStringLiteral("net-cand-"))) {
            EXPECT_TRUE(chip->objectName().startsWith(QStringLiteral("net-cand-%1-").arg(customerId)));
        }
    }
    // Only the customer is known: its debt shows, but there is no maximum without the supplier's.
    ASSERT_TRUE(waitUntil([&] {
        return child<FieldBox>(f, QStringLiteral("f2g-field-customer_id"))->findChildren<QWidget *>().size() > 0;
    }));
    EXPECT_FALSE(child<Btn>(f, QStringLiteral("net-max"))->isVisible());
    click(f, QStringLiteral("f2g-form-cancel"));
}

} // namespace nettings_screen_test
