// An Uzbek user types the oʻ and gʻ letters with whatever mark the keyboard gives (' ` ’ ‘ ʼ ʻ): every
// search box finds a stored name whichever of the six marks it was stored with and typed with.
#include "api/models/attendance.h"
#include "api/models/calendar.h"
#include "api/models/debts.h"
#include "api/models/payroll.h"
#include "api/models/search_export.h"
#include "demo_fixture.h"
#include "l10n/text_rules.h"

#include <functional>

namespace search_apostrophe_test {

using namespace orv;
using namespace orv::test;

namespace {

// The six marks a user may type for the letter's sign, and the two the books store names with.
const std::array<char16_t, 6> kTyped{u'\'', u'`', 0x2019, 0x2018, 0x02BC, 0x02BB};

// The pattern writes the letter's sign as *, so one literal gives all six spellings: u"qo*qon"
// with 0x2018 becomes qo‘qon. Each * is replaced, so a pattern cannot hold a real asterisk, and it
// must end in a null because no length is passed.
QString withMark(const char16_t *pattern, char16_t mark)
{
    QString s = QString::fromUtf16(pattern);
    s.replace(u'*', QChar(mark));
    return s;
}

ListQuery searching(const QString &text)
{
    ListQuery q(1, 100);
    q.search = text;
    return q;
}

// The name is also the key the seeded test looks a box up by, so a changed wording here must be
// changed in that test's list too.
struct SearchBox
{
    const char *name;
    // The names the box lists for a typed text.
    std::function<QStringList(FakeOrvApi &, const QString &)> found;
};

QStringList counterpartyNames(FakeOrvApi &api, std::vector<CounterpartyType> types, const QString &text)
{
    QStringList out;
    for (const Counterparty &c : awaitTask(api.counterparties(std::move(types), text, 20)))
        out << c.name;
    return out;
}

// Built once and kept: the search below takes begin() and end() from separate calls, and they must
// belong to the same vector.
const std::vector<SearchBox> &boxes()
{
    static const std::vector<SearchBox> all = {
        {"the customer field",
         [](FakeOrvApi &api, const QString &t) { return counterpartyNames(api, {CounterpartyType::Customer}, t); }},
        {"the employee field",
         [](FakeOrvApi &api, const QString &t) { return counterpartyNames(api, {CounterpartyType::Employee}, t); }},
        {"the customers' debts list",
         [](FakeOrvApi &api, const QString &t) {
             QStringList out;
             for (const CustomerDebt &r : awaitTask(api.customerDebts(searching(t))).rows)
                 out << r.customer.name;
             return out;
         }},
        {"the global search",
         [](FakeOrvApi &api, const QString &t) {
             QStringList out;
             // Hits of all groups go into one list, so a check does not depend on which group a
             // name came in.
             for (const SearchGroup &g : awaitTask(api.search(t)).groups)
                 for (const SearchHit &h : g.items)
                     out << h.title;
             return out;
         }},
        {"the payroll list",
         [](FakeOrvApi &api, const QString &t) {
             QStringList out;
             // The month is fixed to February 2026, so an employee can be found here only with a
             // payroll row in that month.
             for (const PayrollRow &r : awaitTask(api.payrollMonth(2026, 2, searching(t))).rows)
                 out << r.employee.name;
             return out;
         }},
    };
    return all;
}

class SearchApostrophes : public DemoTest
{
protected:
    SearchApostrophes() { signIn(QStringLiteral("zevardor")); }

    // Writes straight into the ledger, past the api, so the name is stored with exactly the mark
    // given. The id is not checked: the caller keeps it unique.
    void addCustomer(qint64 id, const QString &name)
    {
        Counterparty c;
        c.type = CounterpartyType::Customer;
        c.id = id;
        c.name = name;
        frame().ledger.customers.push_back(c);
    }
};

} // namespace

TEST(SearchFold, EveryMarkOfTheLetterIsOneLetterAndOtherTextsStayApart)
{
    // All 36 pairs of marks. The typed text also differs in case and is only part of the stored
    // name, so both are covered by the same check.
    for (const char16_t stored : kTyped)
        for (const char16_t typed : kTyped)
            EXPECT_TRUE(searchHas(withMark(u"Qo*qon Shirinlik", stored), withMark(u"qO*QON", typed)))
                << int(stored) << " found by " << int(typed);
    EXPECT_FALSE(searchHas(u"Qoqon", u"Qo'qon")) << "the mark is a letter: it is not dropped";
    EXPECT_FALSE(searchHas(u"Qo\"qon", u"Qo'qon"));
    EXPECT_TRUE(searchHas(u"Anything", u"")) << "an empty search holds everything";
}

TEST(SearchFold, TheCalendarsOwnSearchFoldsTheMarks)
{
    CalendarItem item;
    item.title = QStringLiteral("Qoʻqon Shirinlik: toʻlov");
    for (const char16_t typed : kTyped)
        EXPECT_TRUE(calendarSearchMatches(item, withMark(u"qo*qon", typed))) << int(typed);
}

TEST_F(SearchApostrophes, EverySearchBoxFindsASeededNameByEachMark)
{
    // Seeded with ʻ: a customer, a debtor and an employee paid in the month searched.
    QString debtor;
    // An unfiltered list gives the first debtor whose name has ʻ. Its first word becomes a
    // pattern: Qoʻqon would turn into Qo*qon, ready for withMark.
    for (const CustomerDebt &r : awaitTask(api.customerDebts(searching(QString()))).rows)
        if (debtor.isEmpty() && r.customer.name.contains(QChar(0x02BB)))
            debtor = r.customer.name.section(u' ', 0, 0).replace(QChar(0x02BB), u'*');
    // An empty pattern must stop the test here: each name contains the empty text, so the check
    // below would prove nothing.
    ASSERT_FALSE(debtor.isEmpty()) << "the seed owes money from a customer named with the letter";
    const std::vector<std::pair<const char *, QString>> wanted = {
        {"the customer field", QStringLiteral("Qo*qon")},  {"the customers' debts list", debtor},
        {"the global search", QStringLiteral("Qo*qon")},   {"the employee field", QStringLiteral("Yo*ldoshev")},
        {"the payroll list", QStringLiteral("Yo*ldoshev")},
    };
    for (const auto &[boxName, patternText] : wanted) {
        const auto box = std::find_if(boxes().begin(), boxes().end(),
                                      [&](const SearchBox &b) { return std::string_view(b.name) == boxName; });
        ASSERT_NE(box, boxes().end()) << boxName;
        // The pointer looks into patternText's own buffer, which is null-terminated and stays
        // valid while patternText lives unchanged, here for the whole loop pass.
        const char16_t *pattern = reinterpret_cast<const char16_t *>(patternText.utf16());
        const QString stored = withMark(pattern, 0x02BB);
        for (const char16_t typed : kTyped) {
            const QStringList names = box->found(api, withMark(pattern, typed));
            // Other names may match as well, so one hit is enough. It must hold the ʻ spelling
            // whatever was typed: names come back as stored, not folded.
            EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const QString &n) { return n.contains(stored); }))
                << boxName << " typed with U+" << QString::number(typed, 16).toStdString() << " found "
                << names.join(u", ").toStdString();
        }
    }
}

TEST_F(SearchApostrophes, ANameStoredWithTheKeyboardsApostropheIsFoundByTheLetter)
{
    // The other way round: a name someone typed with ' or ’ is found by the proper letter.
    for (const char16_t stored : {char16_t(u'\''), char16_t(0x2019), char16_t(0x02BC)}) {
        // The mark's code ends the name and shifts the id: ' is 39, giving a name ending in 39 and
        // the id 9739. Customers of earlier passes stay in the ledger and match the same search,
        // so only this number tells which one was found.
        const QString name = withMark(u"Bog* Ko*cha ", stored) + QString::number(int(stored));
        addCustomer(9700 + stored, name);
        for (const char16_t typed : kTyped)
            EXPECT_TRUE(counterpartyNames(api, {CounterpartyType::Customer}, withMark(u"bog* ko*cha", typed))
                            .contains(name))
                << name.toStdString() << " typed with U+" << QString::number(typed, 16).toStdString();
    }
}

} // namespace search_apostrophe_test
