// The demo's seeded bank statement: yesterday's statement of the main bank account, committed, with
// its lines made directly from the books.

#include "api/demo/demo_close_state.h"
#include "api/demo/demo_frame.h"
#include "money/format.h"

namespace orv {

namespace {

// Caps how many ledger payments become statement lines. With four found, three lines are seeded as
// matched and the fourth is left open.
constexpr int kSeedPayments = 4;
const char16_t *const kSeedFirmName = u"«Nurafshon Savdo» MChJ";
const char16_t *const kSeedFirmInn = u"302914587";

// Fills the fields that all the seeded lines share; direction, amount and texts are left to the
// caller. The line is returned by value and joins the books only when the caller pushes it.
DemoBankLine seedLine(DemoFrame &d, qint64 importId, const QDate &day, int rowNo)
{
    DemoBankLine line;
    // Incremented before use, so lineSeq holds the last id given out. matchSeq below is
    // incremented after use and holds the next free id instead.
    line.id = ++d.closing.lineSeq;
    line.accountId = 3;
    line.importId = importId;
    line.date = day;
    line.rowNo = rowNo;
    return line;
}

} // namespace

// Lays out the rows in a fixed order: up to four customer payments, a bank fee, a receipt from a
// firm given by constants, and one payment naming a contract. Row numbers run on from n, so with
// no payments in the books the fee is row 1 and the receipt row 2.
void demoSeedBank(DemoFrame &d)
{
    const FakeData &books = d.ledger;
    const QDate yesterday = d.bootTime.date().addDays(-1);
    const QString accountant = books.accountantName();

    std::vector<const MoneyRecord *> payments;
    const DemoRawKey key;
    for (const MoneyRecord &r : books.records(key)) {
        if (int(payments.size()) >= kSeedPayments)
            break;
        // The account type is tested beside the id, so an account of another type that also has id
        // 3 doesn't qualify.
        if (r.status == MoneyStatus::Posted && r.account.type == AccountType::Bank && r.account.id == 3 &&
            r.date.date() == yesterday && r.direction == Direction::Inflow &&
            r.operationType == OperationType::CustomerIn)
            payments.push_back(&r);
    }

    DemoImport statement;
    statement.id = ++d.closing.importSeq;
    statement.accountId = 3;
    statement.fileName = QStringLiteral("kochirma_") + Fmt::iso(yesterday) + QStringLiteral(".csv");
    statement.bytes = QByteArrayLiteral("# namuna koʻchirma\n");
    statement.sha256 = QStringLiteral("seed");
    statement.format = QStringLiteral("csv");
    statement.createdBy = accountant;
    // 72000 seconds is 20 hours: a boot at 10:00 puts the import at 14:00 on the day before.
    statement.createdAt = d.bootTime.addSecs(-72000);
    statement.status = QStringLiteral("committed");
    statement.stage = QStringLiteral("committed");
    statement.committedAt = statement.createdAt;
    statement.headers = QStringList{QStringLiteral("Sana"),  QStringLiteral("Hujjat"), QStringLiteral("Kontragent"),
                                    QStringLiteral("Kirim"), QStringLiteral("Chiqim"), QStringLiteral("Maqsad")};
    // The id and the commit time are copied out here because the statement is moved into the list
    // just below, and the lines still need both.
    const qint64 importId = statement.id;
    const QDateTime committedAt = *statement.committedAt;
    d.closing.imports.push_back(std::move(statement));

    // Counts the lines really pushed, since the contract line may be left out; the total goes into
    // the import at the end.
    int made = 0;
    const int n = int(payments.size());
    for (int i = 1; i <= n; ++i) {
        const MoneyRecord &payment = *payments[std::size_t(i - 1)];
        DemoBankLine line = seedLine(d, importId, yesterday, i);
        // The last payment gets no match, so the statement keeps an open line whose payment is in
        // the books. With n = 4, rows 1 to 3 are matched in full and row 4 is open; with n = 1 the
        // only line is open.
        if (i < n) {
            DemoLineMatch match;
            match.id = d.closing.matchSeq++;
            match.paymentId = payment.id;
            match.amount = payment.amount;
            match.createdBy = accountant;
            match.createdAt = committedAt;
            line.matches.push_back(std::move(match));
        }
        line.direction = Direction::Inflow;
        line.amount = payment.amount;
        line.counterparty = payment.counterparty ? payment.counterparty->name : QString();
        line.docNumber = QStringLiteral("PP-") + QString::number(100 + i);
        // Built from the payment id, so no two payment lines share a key; the other lines use
        // fixed words after the same prefix.
        line.dedupeKey = QStringLiteral("seed:") + QString::number(payment.id);
        line.purpose = QStringLiteral("Buyurtma uchun toʻlov");
        d.closing.lines.push_back(std::move(line));
        ++made;
    }

    DemoBankLine fee = seedLine(d, importId, yesterday, n + 1);
    fee.direction = Direction::Outflow;
    fee.amount = Money::som(18500);
    const auto bank = books.banks(key).find(3);
    fee.counterparty = bank != books.banks(key).end() ? bank->second.bankName : QString();
    fee.docNumber = QStringLiteral("K-") + QString::number(yesterday.day());
    fee.dedupeKey = QStringLiteral("seed:fee");
    fee.purpose = QStringLiteral("Hisob yuritish komissiyasi");
    d.closing.lines.push_back(std::move(fee));
    ++made;

    DemoBankLine receipt = seedLine(d, importId, yesterday, n + 2);
    receipt.direction = Direction::Inflow;
    receipt.amount = Money::som(2350000);
    receipt.counterparty = QString::fromUtf16(kSeedFirmName);
    receipt.docNumber = QStringLiteral("PP-777");
    receipt.dedupeKey = QStringLiteral("seed:nur");
    receipt.purpose = QStringLiteral("Hisob-faktura 1182 boʻyicha toʻlov");
    receipt.inn = QString::fromUtf16(kSeedFirmInn);
    d.closing.lines.push_back(std::move(receipt));
    ++made;

    const FakeOrder *open = nullptr;
    // There is no break, so the last order that passes is the one used. Order 93 passes when it
    // has debt (93 % 4 = 1, 93 % 23 = 1), while 92 is divisible by both and is skipped.
    for (const FakeOrder &order : books.orders)
        if (order.open().isPositive() && order.id % 4 != 0 && order.id % 23 != 0)
            open = &order;
    if (open) {
        // Without a contract number the line is not made at all, and the count stays at n + 2.
        if (const std::optional<QString> number = demoContractNumberOf(d, open->id)) {
            const Counterparty *customer = books.customer(open->custId);
            DemoBankLine contract = seedLine(d, importId, yesterday, n + 3);
            contract.direction = Direction::Inflow;
            contract.amount = open->open();
            contract.counterparty = customer ? customer->name : QString();
            contract.docNumber = QStringLiteral("PP-") + QString::number(open->id);
            contract.dedupeKey = QStringLiteral("seed:contract");
            contract.purpose = *number + QStringLiteral(" shartnoma boʻyicha toʻlov (") + open->item + u')';
            contract.inn = customer ? customer->inn : QString();
            d.closing.lines.push_back(std::move(contract));
            ++made;
        }
    }

    // The import is looked up again by id because the local object was moved away. Four payments
    // and a contract line give 4 + 1 + 1 + 1 = 7.
    if (DemoImport *seeded = d.closing.import(importId))
        seeded->committed = made;
}

} // namespace orv
