// Bank reconciliation on the demo server: the statement against the books for one account and period,
// what explains the gap, and the approval of a reconciled period.
#include "api/models/bank_recon.h"
#include "demo_raw_key.h"
#include "bank_line_fixture.h"
#include "money/format.h"
#include "write_keys.h"

namespace bank_recon_test {

using namespace orv;
using namespace orv::test;

// A period after the seeded books end, so only what a test adds lies in it.
class DemoBankRecon : public BankLineTest
{
protected:
    const QDate from{2026, 3, 25};
    const QDate to{2026, 3, 27};

    void statement(const Money &opening, const Money &closing, qint64 importId = 41)
    {
        addImport(importId, QStringLiteral("committed"), 3,
                  {{QStringLiteral("from"), Fmt::iso(from)},
                   {QStringLiteral("to"), Fmt::iso(to)},
                   {QStringLiteral("opening"), opening.toDecimalString()},
                   {QStringLiteral("closing"), closing.toDecimalString()}});
    }

    BankReconciliation recon(QDate f, QDate t)
    {
        return awaitTask(api.bankReconciliation(FakeData::bank3(), f, t));
    }
    BankReconciliation recon() { return recon(from, to); }

    ApiError approveRefused(const QString &k = key())
    {
        return refusalOf(api.approveBankReconciliation(FakeData::bank3(), QStringLiteral("ok"), from,
                                                       testWriteKey(k), to));
    }

    void approve(const QString &k)
    {
        awaitTask(finished(api.approveBankReconciliation(FakeData::bank3(), QStringLiteral("ok"), from,
                                                         testWriteKey(k), to)));
    }

    // Statement lines in 500 (linked), out 200 (posted from the line), in 300 (open) and an open bank
    // fee of 50; in the books also an outflow of 100 the bank has not shown. Returns the book
    // balance at the start of the period.
    Money standardPeriod()
    {
        const Money opening = books().accountOpeningAt(raw(), FakeData::bank3(), from);
        const qint64 linked = addLine({.amount = som(500), .date = from});
        const MoneyRecord r = addRecord(FakeData::bank3(), som(500), from);
        awaitTask(api.matchBankLine(linked, {{r.id, som(500)}}, testWriteKey(key())));

        const qint64 posted =
            addLine({.direction = Direction::Outflow, .amount = som(200), .date = from.addDays(1)});
        BankPostDraft d;
        d.operationType = QStringLiteral("expense_out");
        d.expenseCategoryId = categoryNamed(books(), QStringLiteral("Elektr"))->id;
        awaitTask(api.postBankLine(posted, d, testWriteKey(key())));
        EXPECT_TRUE(booksBalance(books()));

        addLine({.amount = som(300), .date = to, .docNumber = QStringLiteral("77")});
        addLine({.direction = Direction::Outflow,
                 .amount = som(50),
                 .date = to,
                 .purpose = QStringLiteral("Bank komissiyasi")});
        addRecord(FakeData::bank3(), som(100), from.addDays(1), OperationType::OtherOut);
        // Outside the period or of the other account: never counted.
        addLine({.amount = som(999), .date = to.addDays(1)});
        addLine({.account = 4, .amount = som(999), .date = from});
        return opening;
    }
};

TEST_F(DemoBankRecon, ExplainedGapReconcilesAndCanBeApprovedOnce)
{
    const Money opening = standardPeriod();
    statement(opening, opening + som(550));

    const BankReconciliation r = recon();
    EXPECT_EQ(r.statementOpening, opening);
    EXPECT_EQ(r.statementIn, som(800));
    EXPECT_EQ(r.statementOut, som(250));
    EXPECT_EQ(r.statementLines, 4);
    EXPECT_EQ(r.statementCheck, QStringLiteral("ok"));
    EXPECT_EQ(r.bookOpening, opening);
    EXPECT_EQ(r.bookClosing, opening + som(200));
    ASSERT_EQ(r.unmatched.size(), 2u);
    EXPECT_EQ(r.unmatched[0].category, QStringLiteral("unmatched"));
    EXPECT_EQ(r.unmatched[0].docNumber, QStringLiteral("77"));
    EXPECT_EQ(r.unmatched[1].category, QStringLiteral("fee_unposted"));
    EXPECT_EQ(r.unmatchedTotal, som(250));
    ASSERT_EQ(r.outstanding.size(), 1u);
    EXPECT_EQ(r.outstanding[0].unmatched, som(100));
    EXPECT_EQ(r.outstandingTotal, -som(100));
    EXPECT_EQ(r.feesUnposted, som(50));
    EXPECT_EQ(r.inTransit, Money());
    EXPECT_EQ(r.difference, Money());
    EXPECT_EQ(r.status, QStringLiteral("reconciled"));
    EXPECT_FALSE(r.approved());

    const QString k = key();
    approve(k);
    const BankReconciliation after = recon();
    EXPECT_EQ(after.approvedBy, frame().me().name);
    EXPECT_EQ(after.approvedAt, frame().bootTime);
    // Only the same account and the very same days are that approval.
    EXPECT_FALSE(recon(from, to.addDays(1)).approved());

    approve(k);
    EXPECT_EQ(frame().closing.reconApprovals.size(), 1u);
    EXPECT_EQ(approveRefused().code, QStringLiteral("ALREADY_RECONCILED"));
}

TEST_F(DemoBankRecon, StatementThatDoesNotAddUpIsNeverReconciled)
{
    const Money opening = standardPeriod();
    const struct
    {
        const char *name;
        Money opening;
        Money closing;
        const char *check;
        Money difference;
    } cases[] = {
        {"closing short of the movements", opening, opening + som(500), "mismatch", -som(50)},
        // The books agree with the closing, but the statement's own sums do not.
        {"opening off, no difference", opening + som(50), opening + som(550), "mismatch", Money()},
    };
    for (const auto &tc : cases) {
        frame().closing.imports.clear();
        statement(tc.opening, tc.closing);
        const BankReconciliation r = recon();
        EXPECT_EQ(r.statementCheck, QString::fromLatin1(tc.check)) << tc.name;
        EXPECT_EQ(r.difference, tc.difference) << tc.name;
        EXPECT_EQ(r.status, QStringLiteral("unreconciled")) << tc.name;
        const ApiError e = approveRefused();
        EXPECT_EQ(e.code, QStringLiteral("RECONCILIATION_DIFFERENCE")) << tc.name;
        EXPECT_EQ(jr::s(jr::at(e.details, "difference")), tc.difference.toDecimalString()) << tc.name;
        EXPECT_EQ(jr::s(jr::at(e.details, "statement_check")), QString::fromLatin1(tc.check)) << tc.name;
    }
    EXPECT_TRUE(frame().closing.reconApprovals.empty());
}

TEST_F(DemoBankRecon, WithoutStatementBalancesNothingCanBeApproved)
{
    const Money opening = standardPeriod();
    // A statement of another period, and one whose balances cannot be read, confirm nothing.
    addImport(40, QStringLiteral("committed"), 3,
              {{QStringLiteral("from"), Fmt::iso(from.addDays(-1))},
               {QStringLiteral("opening"), QStringLiteral("1")}});
    addImport(42, QStringLiteral("committed"), 3,
              {{QStringLiteral("from"), Fmt::iso(from)},
               {QStringLiteral("to"), Fmt::iso(to)},
               {QStringLiteral("opening"), QStringLiteral("bir million")},
               {QStringLiteral("closing"), QStringLiteral("?")}});
    const BankReconciliation r = recon();
    EXPECT_EQ(r.status, QStringLiteral("statement_balance_unconfirmed"));
    EXPECT_EQ(r.statementCheck, QStringLiteral("unconfirmed"));
    EXPECT_FALSE(r.statementOpening.has_value());
    EXPECT_FALSE(r.statementClosing.has_value());
    EXPECT_FALSE(r.difference.has_value());

    const QString k = key();
    EXPECT_EQ(approveRefused(k).code, QStringLiteral("STATEMENT_BALANCE_UNCONFIRMED"));
    // The refusal stored nothing under its key: once the statement confirms, the same key approves.
    statement(opening, opening + som(550), 43);
    approve(k);
    EXPECT_TRUE(recon().approved());
}

TEST_F(DemoBankRecon, AccountsOutsideTheBankBooksAreUnknown)
{
    for (const AccountRef &account : {AccountRef{AccountType::Bank, 9, {}}, FakeData::cashbox1()}) {
        const ApiError e = refusal(api.bankReconciliation(account, from, to));
        EXPECT_EQ(e.code, QStringLiteral("NOT_FOUND"));
        EXPECT_EQ(e.status, 404);
    }
}

} // namespace bank_recon_test
