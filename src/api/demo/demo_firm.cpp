/*
 * Supplies the demo's one fixed firm with its bank accounts, and formats account numbers for
 * display, either masked or in groups.
 */
#include "api/demo/demo_firm.h"

#include "api/demo/demo_close_state.h"

namespace orv {

QString DemoFirmAccount::masked() const
{
    return demoMaskAccount(number);
}

// An unknown id falls back to the main account, so callers cannot tell a miss from a hit without
// comparing ids.
const DemoFirmAccount &DemoFirm::account(qint64 accountId) const
{
    for (const DemoFirmAccount &a : accounts)
        if (a.accountId == accountId)
            return a;
    return mainAccount();
}

const DemoFirm &demoFirm()
{
    // Built on the first call and kept until the program ends, so references to it stay valid.
    static const DemoFirm firm{
        1,
        QStringLiteral("Q-SOLMI"),
        QStringLiteral("«Q-SOLMI» MChJ"),
        QStringLiteral("307418265"),
        QStringLiteral("Toshkent sh., Chilonzor t., Bunyodkor koʻchasi, 12-uy"),
        {DemoFirmAccount{3, QStringLiteral("Kapitalbank"), QStringLiteral("01158"),
                         QStringLiteral("20208000900115804417")},
         DemoFirmAccount{4, QStringLiteral("Ipoteka bank"), QStringLiteral("00873"),
                         QStringLiteral("20208000600087319052")}},
    };
    return firm;
}

// Splits into fours from the left: 1234567890 becomes 1234 5678 90, and an empty number stays
// empty.
QString demoGroupedAccount(const QString &number)
{
    QString out;
    for (qsizetype i = 0; i < number.size(); i += 4)
        out += (i ? QStringLiteral(" ") : QString()) + number.mid(i, 4);
    return out;
}

} // namespace orv
