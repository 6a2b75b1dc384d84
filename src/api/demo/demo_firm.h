#pragma once

#include <QString>

#include <vector>

namespace orv {

// One of the firm's bank accounts: the ledger account it is, the bank and its code, the number.
struct DemoFirmAccount
{
    qint64 accountId = 0;
    QString bank;
    QString mfo;
    QString number; // 20 digits

    // "•••• 4417", as the screens show the number.
    QString masked() const;
};

// The demo firm's own details, kept once: the bank section, Settings, the header's firm, the
// notifications the firm sends and every document it prints read this record, so they cannot tell
// different stories about the same firm.
struct DemoFirm
{
    qint64 id = 1;
    // The short name the firm goes by (the header, the texts sent to customers).
    QString shortName;
    // The registered name documents carry.
    QString name;
    QString inn;
    QString address;
    std::vector<DemoFirmAccount> accounts; // the main account first

    const DemoFirmAccount &mainAccount() const { return accounts.front(); }
    // The account of a ledger bank account; the main one for any other id.
    const DemoFirmAccount &account(qint64 accountId) const;
};

const DemoFirm &demoFirm();

// "2020 8000 9001 1580 4417": the number in groups of four, the way documents print it.
QString demoGroupedAccount(const QString &number);

} // namespace orv
