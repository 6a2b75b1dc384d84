// The demo's seeded bank statement: yesterday's committed statement of the main account and its lines.
#include "money/firm_clock.h"
#include "api/demo/demo_contracts.h"
#include "demo_raw_key.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "demo_fixture.h"
#include "write_keys.h"

namespace bank_seed_test {

using namespace orv;
using namespace orv::test;

// Builds the demo with the firm's clock at 09:00 on the parameter day, so every expected date
// comes from GetParam() and "yesterday" is the day before it. The test compares the import read
// through the api, the lines in frame().closing and the payments in the ledger.
class SeededStatement : public DemoTest, public ::testing::WithParamInterface<QDate>
{
protected:
    SeededStatement()
        : DemoTest(firmMoment(GetParam(), QTime(9, 0)))
    {}

    // Yesterday's customer payments into account 3, as the books hold them.
    std::vector<MoneyRecord> yesterdaysPayments()
    {
        // Keeps the first four matches in the ledger's own order. The test pairs payments[i] with
        // lines[i] by index, so sorting here would break the comparison.
        std::vector<MoneyRecord> out;
        for (const MoneyRecord &r : ledger().records(orv::test::raw()))
            if (out.size() < 4 && r.status == MoneyStatus::Posted && r.account == FakeData::bank3() &&
                r.date.date() == GetParam().addDays(-1) && r.direction == Direction::Inflow &&
                r.operationType == OperationType::CustomerIn)
                out.push_back(r);
        return out;
    }
};

TEST_P(SeededStatement, HoldsYesterdaysLines)
{
    const QDate yesterday = GetParam().addDays(-1);
    const Paged<BankImport> list = awaitTask(api.bankImports(ListQuery()));
    ASSERT_EQ(list.rows.size(), 1u);
    const BankImport &statement = list.rows[0];
    EXPECT_EQ(statement.id, 41);
    EXPECT_EQ(statement.status, BankImportStatus::Committed);
    EXPECT_EQ(statement.fileName, QStringLiteral("kochirma_") + yesterday.toString(Qt::ISODate) + QStringLiteral(".csv"));
    // 72000 seconds are 20 hours, so 09:00 today becomes 13:00 yesterday.
    EXPECT_EQ(statement.createdAt, firmMoment(GetParam(), QTime(9, 0)).addSecs(-72000));
    EXPECT_EQ(statement.createdBy, ledger().accountantName());
    EXPECT_EQ(statement.headers.size(), 6);

    const std::vector<MoneyRecord> payments = yesterdaysPayments();
    const std::size_t n = payments.size();
    const std::vector<DemoBankLine> &lines = frame().closing.lines;
    // The lines are n payments, a fee and a receipt, sometimes followed by a contract payment:
    // with n = 4, six or seven lines. These are ASSERTs because lines[n] and lines[n + 1] are
    // indexed below.
    ASSERT_GE(lines.size(), n + 2);
    ASSERT_LE(lines.size(), n + 3);
    EXPECT_EQ(statement.rows.committed, qint64(lines.size()));
    EXPECT_EQ(statement.rows.total, 0);
    EXPECT_EQ(statement.progress.done, qint64(lines.size()));
    EXPECT_EQ(statement.progress.total, 0);
    std::vector<QString> codes;
    for (const ImportIssue &issue : statement.validation.issues)
        codes.push_back(issue.code);
    EXPECT_EQ(codes, (std::vector<QString>{"ACCOUNT_UNVERIFIED", "NO_VALID_ROWS", "BALANCE_UNCONFIRMED"}));

    // Ids run without gaps and rows count from 1: six lines have ids 901 to 906 and rows 1 to 6.
    qint64 id = 901;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DemoBankLine &line = lines[i];
        EXPECT_EQ(line.id, id++);
        EXPECT_EQ(line.rowNo, int(i) + 1);
        EXPECT_EQ(line.date, yesterday);
        EXPECT_EQ(line.importId, 41);
        EXPECT_EQ(line.accountId, 3);
        EXPECT_EQ(line.version, 1);
    }
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(lines[i].amount, payments[i].amount);
        EXPECT_EQ(lines[i].dedupeKey, QStringLiteral("seed:") + QString::number(payments[i].id));
        EXPECT_EQ(lines[i].docNumber, QStringLiteral("PP-") + QString::number(101 + i));
        EXPECT_EQ(lines[i].status(), i + 1 < n ? QStringLiteral("matched") : QStringLiteral("unmatched"));
        if (i + 1 < n) {
            EXPECT_EQ(lines[i].matches.at(0).id, qint64(i) + 1);
            EXPECT_EQ(lines[i].matches.at(0).paymentId, payments[i].id);
        }
    }
    const DemoBankLine &fee = lines[n];
    EXPECT_EQ(fee.direction, Direction::Outflow);
    EXPECT_EQ(fee.amount, Money::som(18500));
    // The day number has no leading zero: 17 March gives K-17 and 9 April gives K-9.
    EXPECT_EQ(fee.docNumber, QStringLiteral("K-") + QString::number(yesterday.day()));
    EXPECT_EQ(fee.counterparty, ledger().banks(orv::test::raw()).at(3).bankName);
    const DemoBankLine &receipt = lines[n + 1];
    EXPECT_EQ(receipt.amount, Money::som(2350000));
    EXPECT_EQ(receipt.dedupeKey, QStringLiteral("seed:nur"));
    EXPECT_EQ(receipt.inn.size(), 9);

    // The contract payment names its contract in the purpose, so the bank suggestions find its order.
    if (lines.size() == n + 3) {
        const DemoBankLine &paid = lines[n + 2];
        EXPECT_EQ(paid.dedupeKey, QStringLiteral("seed:contract"));
        const std::vector<MatchSuggestion> found =
            demoContractSuggestions(frame(), paid.purpose, paid.date, paid.amount, paid.inn);
        // Exactly one order may be found, and the next lines index it. Its id must rebuild the
        // line's document number.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(QStringLiteral("PP-") + QString::number(found[0].id), paid.docNumber);
        EXPECT_EQ(found[0].amount, paid.amount);
    }

    EXPECT_EQ(awaitTask(api.bankImportFile(41)), QByteArray("# namuna koʻchirma\n"));
}

// The two statement days are 17 March and 9 April, a two-digit and a one-digit day for the fee's
// number.
INSTANTIATE_TEST_SUITE_P(Days, SeededStatement, ::testing::Values(QDate(2026, 3, 18), QDate(2026, 4, 10)));

// SeededStatement's constructor calls GetParam(), which GoogleTest allows only in parameterised
// tests, so this TEST_F needs its own fixture.
class SeededStatementDay : public DemoTest
{
};

// The seeded keys are the demo's own: a real file with the same rows is no duplicate of them.
TEST_F(SeededStatementDay, UploadedRowsAreNoDuplicatesOfTheSeed)
{
    awaitTask(api.bankImports(ListQuery()));
    QByteArray file = "Sana;Hujjat;Kontragent;Summa;Maqsad\n";
    // The file has no direction column, so an outflow such as the fee is written with a leading
    // minus.
    for (const DemoBankLine &line : frame().closing.lines)
        file += line.date.toString(QStringLiteral("dd.MM.yyyy")).toUtf8() + ';' + line.docNumber.toUtf8() + ';' +
                line.counterparty.toUtf8() + ';' + (line.direction == Direction::Outflow ? "-" : "") +
                line.amount.toDecimalString().toUtf8() + ';' + line.purpose.toUtf8() + '\n';
    const BankImport imp = awaitTask(api.createBankImport(
        3, file, QStringLiteral("copy.csv"), QStringLiteral("csv"), testWriteKey(QStringLiteral("k1"))));
    EXPECT_EQ(imp.rows.duplicate, 0);
    // Shows that each seeded line came through as a valid row, so the zero duplicates above do not
    // come from an empty parse.
    EXPECT_EQ(imp.rows.valid, qint64(frame().closing.lines.size()));
}

} // namespace bank_seed_test
