/*
 * Checks the rules behind the customer screens as plain functions, with no window and no server:
 * links from other sections, digits of a tax number, the choice of orders for a card, due-soon
 * dates, tooltips and contract texts. Larger sets of inputs sit in tables that pair each input
 * with its expected result, and a failing row is named by its trace or message. Tests whose result
 * depends on the language set it with a guard first, since the functions take no language
 * argument.
 */
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "screens/customers/customers_rules.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace customers_rules_test {

using namespace orv;
using orv::test::LangGuard;

// One link and what both readers must make of it. The search, the customer to open and the name
// are expected to be the same for debts and clients; only the filters differ. An open of 0 means
// no customer is to be opened.
struct LinkCase
{
    const char *what;
    OrderedMap<QString> filter;
    std::optional<QString> q;
    qint64 open;
    QString name;
    OrderedMap<QString> debtsFilters;
    OrderedMap<QString> clientsFilters;
};

TEST(CustomerLinks, TakeApartWhatOtherSectionsLeave)
{
    const QString Q = QStringLiteral("q"), O = QStringLiteral("open"), N = QStringLiteral("name");
    // A customer id counts only when the whole text is a positive number in ASCII digits: "42"
    // gives 42, while "42abc", "-3" and Arabic digits give 0. For the search, nullopt means the
    // link says nothing and an empty string means it clears the search. In the last row debts
    // keeps all three filters as they came, while clients drops "colour", puts segment before sort
    // and turns "all" into an empty string.
    const std::vector<LinkCase> cases{
        {"open only", {{O, QStringLiteral("42")}}, std::nullopt, 42, {}, {}, {}},
        {"open with a name",
         {{O, QStringLiteral("7")}, {N, QStringLiteral("Anvar")}},
         std::nullopt,
         7,
         QStringLiteral("Anvar"),
         {},
         {}},
        {"open not a number", {{O, QStringLiteral("x")}}, std::nullopt, 0, {}, {}, {}},
        {"open with a tail", {{O, QStringLiteral("42abc")}}, std::nullopt, 0, {}, {}, {}},
        {"open negative", {{O, QStringLiteral("-3")}}, std::nullopt, 0, {}, {}, {}},
        {"open in other digits", {{O, QString::fromUtf8("٤٢")}}, std::nullopt, 0, {}, {}, {}},
        {"an empty search clears", {{Q, QString()}}, QString(), 0, {}, {}, {}},
        {"due state of the dashboard",
         {{QStringLiteral("due_state"), QStringLiteral("overdue")}},
         std::nullopt,
         0,
         {},
         {{QStringLiteral("due_state"), QStringLiteral("overdue")}},
         {}},
        {"register keys in their order, all as none",
         {{QStringLiteral("sort"), QStringLiteral("-debt")},
          {QStringLiteral("segment"), QStringLiteral("all")},
          {QStringLiteral("colour"), QStringLiteral("red")},
          {Q, QString()}},
         QString(),
         0,
         {},
         {{QStringLiteral("sort"), QStringLiteral("-debt")},
          {QStringLiteral("segment"), QStringLiteral("all")},
          {QStringLiteral("colour"), QStringLiteral("red")}},
         {{QStringLiteral("segment"), QString()}, {QStringLiteral("sort"), QStringLiteral("-debt")}}},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.what);
        const CustomerLink debts = debtsLink(c.filter);
        const CustomerLink clients = clientsLink(c.filter);
        for (const CustomerLink *link : {&debts, &clients}) {
            EXPECT_EQ(link->q, c.q);
            EXPECT_EQ(link->open, c.open);
            EXPECT_EQ(link->name, c.name);
        }
        EXPECT_EQ(debts.filters, c.debtsFilters);
        EXPECT_EQ(clients.filters, c.clientsFilters);
    }
}

TEST(TaxNumberDigits, OnlyAsciiDigitsCount)
{
    // Spaces and punctuation drop out and the ASCII digits keep their order. Digits of other
    // scripts and full-width ones are dropped too, not converted, so those rows end up empty.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("123 456 789"), QStringLiteral("123456789")},
        {QStringLiteral("12-34.56/789"), QStringLiteral("123456789")},
        {QString::fromUtf8("١٢٣٤٥٦٧٨٩"), QString()},
        {QString::fromUtf8("１２３"), QString()},
        {QStringLiteral("abc"), QString()},
    };
    for (const auto &[text, digits] : cases)
        EXPECT_EQ(asciiDigits(text), digits) << text.toStdString();
}

// Sets only the id and the debt and leaves the other fields at their defaults.
DebtOrder order(qint64 id, const char *debt)
{
    DebtOrder o;
    o.orderId = id;
    o.debt = Money::parse(QString::fromLatin1(debt));
    return o;
}

// Keeps the order of the input, so comparing the ids also checks the sequence.
std::vector<qint64> ids(const std::vector<DebtOrder> &orders)
{
    std::vector<qint64> out;
    for (const DebtOrder &o : orders)
        out.push_back(o.orderId);
    return out;
}

TEST(CardOrders, OpenOrdersInTheServersOrderElseTheFirstFive)
{
    // Eight orders without debt: none is open, so the card falls back to the first five, 1 to 5.
    std::vector<DebtOrder> settled;
    for (qint64 i = 1; i <= 8; ++i)
        settled.push_back(order(i, "0"));
    EXPECT_EQ(ids(cardOrders(settled)), (std::vector<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(openOrderCount(settled), 0);

    // Only ids 3 and 1 have a debt above zero; zero and -1 do not count as open. 3 stays before 1,
    // so the ids are not sorted, and the settled orders are not used to fill up to five.
    std::vector<DebtOrder> mixed{order(9, "0"), order(3, "100"), order(8, "0"), order(1, "5.50"),
                                 order(2, "-1")};
    EXPECT_EQ(ids(cardOrders(mixed)), (std::vector<qint64>{3, 1}));
    EXPECT_EQ(openOrderCount(mixed), 2);
    EXPECT_TRUE(cardOrders({}).empty());
}

TEST(CardSubtitle, NamesOnlyWhatIsKnown)
{
    // The words "TIN" and "Manager" are translated, so the language is fixed for the comparison.
    LangGuard lang(AppLang::En);
    struct Case
    {
        QString phone, inn, manager, want;
    };
    // The separator stands only between parts that are present: a tax number alone has no dot
    // around it, and a customer with nothing known gives an empty text.
    const std::vector<Case> cases{
        {QStringLiteral("+998 90"), QString(), QString(), QStringLiteral("+998 90")},
        {QString(), QString(), QString(), QString()},
        {QStringLiteral("+998 90"), QStringLiteral("301234567"), QStringLiteral("Olim"),
         QStringLiteral("+998 90 · TIN 301234567 · Manager: Olim")},
        {QString(), QStringLiteral("301234567"), QString(), QStringLiteral("TIN 301234567")},
    };
    for (const Case &c : cases) {
        CustomerDebt d;
        d.phone = c.phone;
        d.inn = c.inn;
        d.manager = c.manager;
        EXPECT_EQ(customerCardSubtitle(d), c.want);
    }
}

TEST(ClientsDueWithin, ChosenElseServersElseSeven)
{
    EXPECT_EQ(clientsDueWithin(14, 3), 14);
    EXPECT_EQ(clientsDueWithin(std::nullopt, 3), 3);
    EXPECT_EQ(clientsDueWithin(std::nullopt, std::nullopt), 7);
    // Zero and negative numbers are not usable periods, so both the choice and the server's value
    // are passed over and 7 remains.
    EXPECT_EQ(clientsDueWithin(0, -5), 7);

    const QDate today(2025, 3, 14);
    // The last day is included: from 14 March, 7 days reach 21 March, while 22 March is out. A
    // date already past is highlighted as well, and an order without a date is not.
    const std::vector<std::tuple<QDate, int, bool>> cases{
        {today.addDays(7), 7, true},   {today.addDays(8), 7, false},
        {today.addDays(-40), 7, true}, {today, 3, true},
        {today.addDays(14), 14, true}, {today.addDays(15), 14, false},
        {QDate(), 7, false},
    };
    for (const auto &[due, days, want] : cases)
        EXPECT_EQ(dueSoonHighlighted(due, today, days), want)
            << due.toString(Qt::ISODate).toStdString() << " " << days;
}

TEST(PlainTip, MarkupFromOutsideShowsAsItStands)
{
    EXPECT_EQ(plainTip(QStringLiteral("ready")), QStringLiteral("ready"));
    const QString tip = plainTip(QStringLiteral("<b>bold</b>"));
    // The escaped tip must still look like rich text to Qt. Only then are the entities decoded,
    // and the reader sees the tags as typed instead of &lt;b&gt;.
    EXPECT_TRUE(Qt::mightBeRichText(tip));
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt;")));
}

TEST(ContractStateText, ServerLabelOnlyInUzbek)
{
    ContractRow row;
    row.paymentState = ContractPaymentState::Partial;
    {
        // Without a server label the built-in Uzbek wording is used; once a label is set, it wins.
        LangGuard lang(AppLang::Uz);
        EXPECT_EQ(contractStateText(row), QString::fromUtf8("Qisman toʻlangan"));
        row.paymentStateLabel = QStringLiteral("Yarim");
        EXPECT_EQ(contractStateText(row), QStringLiteral("Yarim"));
    }
    // The row still carries the label "Yarim", and English passes over it in favour of its own
    // wording.
    LangGuard lang(AppLang::En);
    EXPECT_EQ(contractStateText(row), QStringLiteral("Partly paid"));
    // The document status follows another rule than the payment state: this code shows as it is
    // while there is no label, and the server's label is used even in English.
    row.status = QStringLiteral("generating");
    EXPECT_EQ(contractStatusText(row), QStringLiteral("generating"));
    row.statusLabel = QStringLiteral("Tayyorlanmoqda");
    EXPECT_EQ(contractStatusText(row), QStringLiteral("Tayyorlanmoqda"));
}

} // namespace customers_rules_test
