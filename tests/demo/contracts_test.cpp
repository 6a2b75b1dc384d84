// The demo's contracts: derivation from the seed's orders, the list and its PDF, and contract
// references found in bank payment purposes.
#include "api/demo/demo_contracts.h"
#include "api/demo/demo_pdf.h"
#include "api/models/bank_lines.h"
#include "api/models/contracts.h"
#include "demo_fixture.h"
#include "lang_guard.h"
#include "money/format.h"
#include "pdf_tools.h"

namespace contracts_test {

using namespace orv;
using namespace orv::test;

// Runs the strict reader over purposes that name a year and a number. Letter case, ordinary and
// no-break spaces, and a dash, a slash or no separator before the year make no difference; leading
// zeros are dropped, so 00012 reads as 12.
TEST(ContractRef, StrictReferences)
{
    const struct
    {
        const char *text;
        int year;
        qint64 sequence;
    } cases[] = {
        {"SH-2026-00012 boʻyicha", 2026, 12},
        {"toʻlov sh 2026/12", 2026, 12},
        {"Sh\u00A02026\u00A0-\u202F0012", 2026, 12},
        {"SH -1999- 7", 1999, 7},
        {"(SH2026-1234567)", 2026, 1234567},
        {"XSH-2026-12", 0, 0},
        {"SH-2026-0", 0, 0},
        {"SH-2026-000", 0, 0},
        {"SH-2026-12345678", 0, 0},
        {"SH-1899-12", 0, 0},
        {"SH-2026-\u0661\u0662", 0, 0},
        {"SH-2026-12.5", 2026, 12},
        {"", 0, 0},
    };
    for (const auto &c : cases) {
        const std::optional<DemoContractRef> ref = demoContractRef(QString::fromUtf8(c.text));
        // Year 0 in the table marks a text that must give no reference.
        if (c.year == 0) {
            EXPECT_FALSE(ref.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(ref.has_value()) << c.text;
        EXPECT_EQ(ref->year, c.year) << c.text;
        EXPECT_EQ(ref->sequence, c.sequence) << c.text;
    }
}

// Runs the loose reader over purposes that give a contract number without a year. Besides the
// number it returns the exact stretch of text it matched, so "Договор № 45 от 01.02.2026" gives 45
// and only "Договор № 45".
TEST(ContractRef, LooseReferences)
{
    const struct
    {
        const char *text;
        qint64 number;
        const char *matched;
    } cases[] = {
        {"12-sonli shartnoma boʻyicha", 12, "12-sonli shartnoma"},
        {"12 СОНЛИ ШАРТНОМА", 12, "12 СОНЛИ ШАРТНОМА"},
        {"oplata 7\u00A0-\u202Fsonli\u2009Shartnoma", 7, "7\u00A0-\u202Fsonli\u2009Shartnoma"},
        {"Договор № 45 от 01.02.2026", 45, "Договор № 45"},
        {"shartnomaga N7", 7, "shartnomaga N7"},
        {"dogovor No. 8", 8, "dogovor No. 8"},
        {"ДОГОВОРУ №0", 0, "ДОГОВОРУ №0"},
        {"1.12-sonli shartnoma", -1, ""},
        {"1234567-sonli shartnoma", -1, ""},
        {"договор №12%", -1, ""},
        {"shartnoma 5", -1, ""},
        {"12-sonlishartnoma", -1, ""},
    };
    for (const auto &c : cases) {
        const std::optional<DemoLooseContractRef> ref = demoLooseContractRef(QString::fromUtf8(c.text));
        // Here -1 marks no match, because 0 is a number the loose reader can return, as "№0"
        // shows.
        if (c.number < 0) {
            EXPECT_FALSE(ref.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(ref.has_value()) << c.text;
        EXPECT_EQ(ref->number, c.number) << c.text;
        EXPECT_EQ(ref->text, QString::fromUtf8(c.matched)) << c.text;
    }
}

// Texts built to make backtracking patterns run away find nothing (bench/demo_statement_reader_bench.cpp times
// them; a pattern that ran away would hold this test until its time limit).
TEST(ContractRef, LongPurposesFindNothing)
{
    // Each text begins like a reference, or repeats pieces of one, but lacks the part that would
    // complete it: a number, the word for contract, or a sequence of allowed length.
    const QString texts[] = {
        QStringLiteral("shartnoma").repeated(100000),
        QStringLiteral("SH") + QString(200000, QChar(0x00A0)) + QStringLiteral("x"),
        QStringLiteral("1 - ").repeated(50000) + QStringLiteral("sonli"),
        QStringLiteral("договор").repeated(50000) + QStringLiteral(" № x"),
        QStringLiteral("SH-2026-") + QString(300000, u'0'),
    };
    for (const QString &text : texts) {
        EXPECT_FALSE(demoContractRef(text).has_value());
        EXPECT_FALSE(demoLooseContractRef(text).has_value());
    }
}

// Fixture with lookups into the demo's books. They return pointers into the lists they walk, not
// copies, and null when nothing fits, so tests check the result before using it where absence is
// possible.
class Contracts : public DemoTest
{
protected:
    const FakeOrder *order(qint64 id)
    {
        for (const FakeOrder &o : ledger().orders)
            if (o.id == id)
                return &o;
        return nullptr;
    }
    const DemoContract *contractOf(qint64 orderId)
    {
        for (const DemoContract &c : demoContracts(frame()))
            if (c.orderId == orderId)
                return &c;
        return nullptr;
    }
    // An open contract of a company customer (it has a tax number), numbered in the given year.
    const DemoContract *openCompanyContract(int year)
    {
        // The trailing dash keeps the year whole. For 2026 the prefix is "SH-2026-", eight
        // characters, which the suggestions test relies on when it cuts the number out.
        const QString prefix = QStringLiteral("SH-%1-").arg(year);
        for (const DemoContract &c : demoContracts(frame())) {
            const ContractRow row = demoContractRow(frame(), c);
            // The suggestions test pays against this contract, so it needs an open debt to match
            // the amount and a tax number to match the payer.
            if (!c.cancelled && row.debt.isPositive() && !row.customerInn.isEmpty() && c.number.startsWith(prefix))
                return &c;
        }
        return nullptr;
    }
};

TEST_F(Contracts, DerivedFromOrders)
{
    // Orders 7000 and 7004 have no contract. 7002 is at its second version, dated two days after
    // the order, and 7038 was cancelled while its first of two versions was current.
    const struct
    {
        qint64 orderId;
        bool exists;
        int version;
        int versions;
        int daysAfterOrder;
        bool cancelled;
    } cases[] = {
        {7000, false, 0, 0, 0, false}, {7004, false, 0, 0, 0, false}, {7001, true, 1, 1, 0, false},
        {7002, true, 2, 2, 2, false},  {7038, true, 1, 2, 0, true},
    };
    for (const auto &c : cases) {
        const DemoContract *contract = contractOf(c.orderId);
        ASSERT_EQ(contract != nullptr, c.exists) << c.orderId;
        EXPECT_EQ(demoContractNumberOf(frame(), c.orderId).has_value(), c.exists);
        if (!contract)
            continue;
        // Ids leave ten places per order, so versions 1 to 9 stay distinct: order 7002 in version
        // 2 gives 90000 + 70020 + 2 = 160022.
        EXPECT_EQ(contract->id, 90000 + 10 * c.orderId + c.version);
        EXPECT_EQ(contract->version, c.version);
        EXPECT_EQ(contract->versionsCount, c.versions);
        EXPECT_EQ(contract->cancelled, c.cancelled);
        // A later version moves the contract's date, but firstDate stays on the day of the order.
        EXPECT_EQ(contract->date.date(), order(c.orderId)->date.addDays(c.daysAfterOrder));
        EXPECT_EQ(contract->firstDate.date(), order(c.orderId)->date);
    }

    // Numbers run from 00001 within each year, in order date order, without gaps.
    std::map<int, qint64> last;
    // A default QDate sorts before valid dates, so the first contract passes the order check.
    QDate previous;
    for (const DemoContract &c : demoContracts(frame())) {
        const QDate day = order(c.orderId)->date;
        EXPECT_LE(previous, day);
        previous = day;
        // A year seen for the first time starts at 0 in the map, so its first contract must be
        // 00001; any gap or repeat breaks the equality below.
        const qint64 sequence = ++last[day.year()];
        EXPECT_EQ(c.number, QStringLiteral("SH-%1-%2").arg(day.year()).arg(sequence, 5, 10, QLatin1Char('0')));
    }
    // Without contracts the loop above would check nothing and still pass.
    EXPECT_FALSE(last.empty());
}

TEST_F(Contracts, ListHidesCancelledButCountsThem)
{
    ListQuery all(1, 100);
    const Paged<ContractRow> page = awaitTask(api.contracts(all));
    qint64 cancelled = 0;
    for (const DemoContract &c : demoContracts(frame()))
        cancelled += c.cancelled ? 1 : 0;
    // The checks on hidden contracts mean something only if at least one is cancelled.
    ASSERT_GT(cancelled, 0);
    // The count by state includes the cancelled contracts although neither the rows nor the total
    // do.
    EXPECT_EQ(page.meta.at("states").value("cancelled", qint64(-1)), cancelled);
    EXPECT_EQ(page.total, qint64(demoContracts(frame()).size()) - cancelled);
    for (const ContractRow &row : page.rows)
        EXPECT_NE(row.paymentState, ContractPaymentState::Cancelled);
    EXPECT_EQ(page.meta.value("scope", ""), "all");

    ListQuery onlyCancelled(1, 100);
    // Naming the state in the filter is what brings the cancelled contracts back into the rows.
    onlyCancelled.filters.insert(QStringLiteral("payment"), QStringLiteral("cancelled"));
    const Paged<ContractRow> gone = awaitTask(api.contracts(onlyCancelled));
    EXPECT_EQ(gone.total, cancelled);
    for (const ContractRow &row : gone.rows) {
        EXPECT_EQ(row.orderStatus, QStringLiteral("cancelled"));
        // A cancelled contract no longer has anything to pay.
        EXPECT_EQ(row.debt, Money());
    }

    // A page size of 30 is not taken as asked; the answer uses 25.
    EXPECT_EQ(awaitTask(api.contracts(ListQuery(1, 30))).perPage, 25);
}

TEST_F(Contracts, SearchByReferenceText)
{
    ListQuery q(1, 100);
    q.search = QStringLiteral("sh 2026/12");
    // All four states are listed, so the contract is found whatever its state; otherwise a
    // cancelled one would be hidden.
    q.filters.insert(QStringLiteral("payment"), QStringLiteral("paid,partial,unpaid,cancelled"));
    const Paged<ContractRow> page = awaitTask(api.contracts(q));
    // The text is read as a reference, so 12 means exactly number 00012 and not every number
    // containing 12.
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0].number, QStringLiteral("SH-2026-00012"));

    // With a number of zero this is no reference, as the strict cases show, so it is searched as
    // the beginning of a number.
    q.search = QStringLiteral("sh-2026-0");
    for (const ContractRow &row : awaitTask(api.contracts(q)).rows)
        EXPECT_TRUE(row.number.startsWith(QStringLiteral("SH-2026-0")));
}

TEST_F(Contracts, CashiersMayNotList)
{
    signIn(QStringLiteral("kassir"));
    const ApiError e = refusal(api.contracts(ListQuery()));
    EXPECT_EQ(e.code, QStringLiteral("FORBIDDEN"));
    EXPECT_EQ(e.status, 403);
}

TEST_F(Contracts, Pdf)
{
    EXPECT_EQ(refusal(api.contractPdf(1)).code, QStringLiteral("NOT_FOUND"));
    const DemoContract *failed = contractOf(7018);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->pdfStatus, QStringLiteral("failed"));
    // The contract exists but its PDF failed, which is answered with a 409 conflict, unlike the
    // unknown id above.
    const ApiError notReady = refusal(api.contractPdf(failed->id));
    EXPECT_EQ(notReady.code, QStringLiteral("CONTRACT_NOT_READY"));
    EXPECT_EQ(notReady.status, 409);

    const DemoContract *ready = contractOf(7001);
    const QByteArray pdf = awaitTask(api.contractPdf(ready->id));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(pdf.contains(pdfText(QStringLiteral("SHARTNOMA ") + ready->number)));
    EXPECT_TRUE(qpdfAccepts(pdf));

    // In English the contract reads in English, its date as the screens write it.
    LangGuard lang(AppLang::En);
    // Read while English is in force, so that the date and amount formatted below are worded like
    // those in the PDF.
    const ContractRow row = demoContractRow(frame(), *ready);
    ASSERT_TRUE(row.date);
    // The same contract id was already fetched with the heading SHARTNOMA; the answer must follow
    // the current language and not repeat that first document.
    const QByteArray english = awaitTask(api.contractPdf(ready->id));
    EXPECT_TRUE(english.contains(pdfText(QStringLiteral("CONTRACT ") + ready->number)));
    EXPECT_TRUE(english.contains(pdfText(QStringLiteral("Tashkent, ") + Fmt::date(*row.date))));
    EXPECT_TRUE(english.contains(pdfText(Fmt::som(row.amount))));
}

TEST_F(Contracts, SuggestionsScoreTheEvidence)
{
    const DemoContract *contract = openCompanyContract(2026);
    ASSERT_TRUE(contract);
    const ContractRow row = demoContractRow(frame(), *contract);
    // Skips the eight characters of "SH-2026-", so "SH-2026-00012" leaves 00012, which becomes 12.
    const qint64 sequence = contract->number.mid(8).toLongLong();
    const QString loose = QString::number(sequence) + QStringLiteral("-sonli shartnoma boʻyicha");
    const QString strict = contract->number + QStringLiteral(" boʻyicha toʻlov");
    // The loose text names no year, so the payment day has to lie in the contract's year for the
    // number to find it.
    const QDate day(2026, 3, 17);
    // One som more than the debt, so that the amount does not match in the cases marked as not
    // exact.
    const Money other = row.debt + Money::som(1);

    // A strict reference scores 0.60; a matching tax number adds 0.15 and an exact amount 0.20, so
    // all three give 0.95. A loose one scores 0.45 plus the same additions, for example 0.45 +
    // 0.15 = 0.60, but drops to 0.25 when neither supports it.
    const struct
    {
        const QString *purpose;
        bool inn;
        bool exact;
        double score;
        int reasons;
    } cases[] = {
        {&loose, false, false, 0.25, 2}, {&loose, true, false, 0.60, 2},  {&loose, false, true, 0.65, 2},
        {&loose, true, true, 0.80, 3},   {&strict, false, false, 0.60, 1}, {&strict, true, false, 0.75, 2},
        {&strict, false, true, 0.80, 2}, {&strict, true, true, 0.95, 3},
    };
    for (const auto &c : cases) {
        // An empty tax number stands for a payer whose number is not known.
        const std::vector<MatchSuggestion> found = demoContractSuggestions(
            frame(), *c.purpose, day, c.exact ? row.debt : other, c.inn ? row.customerInn : QString());
        ASSERT_EQ(found.size(), 1u) << c.purpose->toStdString();
        EXPECT_DOUBLE_EQ(found[0].score, c.score) << c.purpose->toStdString() << c.inn << c.exact;
        EXPECT_EQ(found[0].why.size(), c.reasons) << c.purpose->toStdString() << c.inn << c.exact;
        // Each reason is worded for its reader: a Russian one reads no Uzbek.
        for (const QString &why : found[0].why)
            EXPECT_FALSE(readableTextIn(AppLang::Ru, why).contains(QStringLiteral("Maqsadda")) ||
                         readableTextIn(AppLang::Ru, why).contains(QStringLiteral(" mos")))
                << readableTextIn(AppLang::Ru, why).toStdString();
        EXPECT_EQ(found[0].kind, QStringLiteral("post"));
        // The suggestion points to the order, not to the contract; the contract's number travels
        // in the target.
        EXPECT_EQ(found[0].id, row.orderId);
        // The amount offered is the open debt, even where the payment differs from it by one som.
        EXPECT_EQ(found[0].amount, row.debt);
        EXPECT_EQ(found[0].target.value("contract_number", ""), contract->number.toStdString());
    }

    // Another year's line reads a loose number as that year's contract; cancelled gives nothing.
    EXPECT_TRUE(demoContractSuggestions(frame(), QStringLiteral("nothing here"), day, row.debt, {}).empty());
    const DemoContract *cancelled = contractOf(7038);
    EXPECT_TRUE(demoContractSuggestions(frame(), cancelled->number, day, Money::som(1), {}).empty());
}

} // namespace contracts_test
