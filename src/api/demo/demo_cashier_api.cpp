/*
 * Serves the cash desk's staff list and keeps the cashier transfers in memory, inside the object
 * itself. Sending checks the draft, then puts a pending row at the front of the list that the
 * listing call returns. Nothing here changes a row's status or posts money to the ledger.
 */
#include "api/demo/demo_cashier_api.h"

#include "api/api_error.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_texts.h"
#include "api/json_rules.h"
#include "api/models/cashier.h"
#include "api/models/settings_admin.h"
#include "api/refs.h"
#include "api/write_key_wire.h"

#include <QDateTime>

namespace orv {

QCoro::Task<std::vector<StaffOption>> DemoCashierApi::kassaStaff()
{
    const DemoVisit visit = co_await demo().wait();
    std::vector<StaffOption> out;
    // Only active users are offered, and one without a name is shown by the username, so that the
    // option does not come out blank.
    for (const AccountingUser &u : demo().users())
        if (u.status == QLatin1String("active"))
            out.push_back({QString::number(u.id), u.name.isEmpty() ? u.username : u.name});
    co_return out;
}

QCoro::Task<CashierTransferList> DemoCashierApi::cashierTransfers()
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("cashierTransfers"));
    CashierTransferList out;
    out.items = m_cashierTransfers;
    // The pending number is counted from the rows at each call, so it cannot drift from the list.
    for (const Json &t : m_cashierTransfers)
        if (jr::textForm(jr::at(t, "status")) == QLatin1String("pending"))
            ++out.pending;
    co_return out;
}

QCoro::Task<CashierSendOutcome> DemoCashierApi::sendCashierTransfer(CashierTransferDraft draft,
                                                                    WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("sendCashierTransfer"));
    DemoFrame &d = demo();
    // Once per key and request: the same request again answers as the first did; another request under
    // a used key is refused, never answered with the transfer the key made.
    const Json request = demoRequest(draft);
    // The checks and the insert both sit inside the callback, so a repeated request that is
    // answered from its key adds no second row and uses up no id.
    co_return d.idempotent<CashierSendOutcome>(idempotencyKey, request, [this, &d, &draft] {
        const std::optional<AccountRef> from = AccountRef::parseKey(draft.from);
        // A key that does not parse, names another type of account or an unknown bank ends as a
        // null pointer and gets the same refusal as a bank that cannot pay.
        const Account *bank = from && from->type == AccountType::Bank ? d.bank(from->id) : nullptr;
        if (!bank || !bank->canPay)
            throw demoError(QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Bank hisobini tanlang"), 422);
        if (draft.amount <= 0)
            throw demoError(QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Summani kiriting"), 422);
        Json row = Json::object();
        row["id"] = m_nextCashierTransferId++;
        row["created_at"] = d.now().toString(Qt::ISODate).toStdString();
        row["amount"] = draft.amount;
        row["from_account"] = bank->ref.name.toStdString();
        row["status"] = "pending";
        const QString comment = draft.comment.trimmed();
        if (!comment.isEmpty())
            row["comment"] = comment.toStdString();
        // Inserting at the front keeps the newest transfer first, so the listing needs no sort.
        m_cashierTransfers.insert(m_cashierTransfers.begin(), std::move(row));
        return CashierSendOutcome::Sent;
    });
}

} // namespace orv
