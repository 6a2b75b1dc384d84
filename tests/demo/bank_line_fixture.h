#pragma once

#include "api/demo/demo_close_state.h"
#include "demo_raw_key.h"
#include "api/demo/demo_statements.h"
#include "api/json_rules.h"
#include "api/models/bank_lines.h"
#include "demo_fixture.h"

#include <QUuid>

namespace orv::test {

// One committed statement line as a test wants it; what is not named takes a plain default.
struct LineSetup
{
    qint64 account = 3;
    Direction direction = Direction::Inflow;
    Money amount = Money::som(100);
    QDate date{2026, 3, 10};
    QString counterparty{};
    QString purpose = QStringLiteral("Toʻlov");
    QString docNumber{};
    QString externalId{};
    QString inn{};
    qint64 importId = 41;
};

// What a record can still be linked for: its amount less the open links of every line, read from the
// books and the lines as they stand.
inline Money capacityOf(DemoFrame &f, qint64 recordId)
{
    const MoneyRecord *r = f.ledger.find(raw(), recordId);
    if (!r)
        return Money();
    Money linked;
    for (const DemoBankLine &line : f.closing.lines)
        for (const DemoLineMatch &m : line.matches)
            if (!m.unmatchedAt && m.paymentId == recordId)
                linked += m.amount.abs();
    return r->amount - linked;
}

// A demo server whose bank lines are only those a test adds (the seeded statements stay out), with
// the accountant signed in.
class BankLineTest : public DemoTest
{
protected:
    void SetUp() override
    {
        signIn(QStringLiteral("zevardor"));
        frame().closing.seeded = true;
    }

    FakeData &books() { return frame().ledger; }

    qint64 addLine(const LineSetup &setup)
    {
        DemoCloseState &f = frame().closing;
        DemoBankLine line;
        line.id = ++f.lineSeq;
        line.accountId = setup.account;
        line.date = setup.date;
        line.direction = setup.direction;
        line.amount = setup.amount;
        line.importId = setup.importId;
        line.rowNo = int(f.lines.size()) + 1;
        line.docNumber = setup.docNumber;
        line.externalId = setup.externalId;
        line.counterparty = setup.counterparty;
        line.inn = setup.inn;
        line.purpose = setup.purpose;
        line.dedupeKey = QStringLiteral("test:") + QString::number(line.id);
        f.lines.push_back(line);
        return line.id;
    }

    DemoBankLine &line(qint64 id) { return *frame().closing.line(id); }

    // A posted money record of the books; its direction follows the type.
    MoneyRecord addRecord(const AccountRef &account, const Money &amount, const QDate &date,
                          OperationType type = OperationType::OtherIn, const QString &counterparty = {},
                          const QString &comment = QStringLiteral("test"))
    {
        PostingExtras extras;
        if (!counterparty.isEmpty())
            extras.counterparty =
                CounterpartyRef{CounterpartyType::Other, std::nullopt, counterparty, std::nullopt};
        return books().addRecord(raw(), account, amount, comment, date, type, std::move(extras));
    }

    void addImport(qint64 id, const QString &status, qint64 account = 3, std::map<QString, QString> meta = {})
    {
        DemoImport import;
        import.id = id;
        import.accountId = account;
        import.status = status;
        import.meta = std::move(meta);
        // As the file's read does it: the balances are taken from the metadata once.
        demoReadDeclaredBalances(import);
        frame().closing.imports.push_back(std::move(import));
    }

    static QString key() { return QUuid::createUuid().toString(); }
    static Money som(qint64 n) { return Money::som(n); }
    static Money tiyin(qint64 n) { return Money::fromMinor(n); }
};

} // namespace orv::test
