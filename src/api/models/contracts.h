#pragma once

#include "api/enum_codes.h"
#include "api/json.h"
#include "api/labels.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orv {

enum class ContractPaymentState { Paid, Partial, Unpaid, Cancelled };
template<>
struct EnumCodes<ContractPaymentState>
{
    static constexpr std::array<std::pair<ContractPaymentState, std::string_view>, 4> table{
        {{ContractPaymentState::Paid, "paid"},
         {ContractPaymentState::Partial, "partial"},
         {ContractPaymentState::Unpaid, "unpaid"},
         {ContractPaymentState::Cancelled, "cancelled"}}};
    static constexpr ContractPaymentState fallback = ContractPaymentState::Unpaid;
};
template<>
struct LabelPrefix<ContractPaymentState>
{
    static constexpr std::string_view value = "contracts.state.";
};
// The Uzbek label the record writes when the server gave none (the screens use label()).
QString builtInLabel(ContractPaymentState state);

// The latest contract version of one customer order.
struct ContractRow
{
    qint64 id = 0;
    QString number;
    qint64 version = 1;
    qint64 versionsCount = 1;
    QString status = QStringLiteral("ready");
    QString statusLabel;
    // JSON "template" (a C++ keyword).
    QString templateName;
    std::optional<QDateTime> date;
    std::optional<QDateTime> firstDate;
    qint64 customerId = 0;
    QString customerName;
    QString customerInn;
    qint64 orderId = 0;
    QString orderNumber;
    QString orderStatus;
    std::optional<QDateTime> dueDate;
    Money amount;
    Money paid;
    Money debt;
    std::optional<Money> contractAmount;
    ContractPaymentState paymentState = ContractPaymentState::Unpaid;
    QString paymentStateLabel;
    // The server's path of the generated PDF; never used as a local path.
    std::optional<QString> pdfPath;
    std::optional<qint64> managerId;
    QString managerName;

    // Throws BadAmountException when an amount is present but unreadable.
    static ContractRow fromJson(const Json &json);
    Json toJson() const;

    // The name the downloaded PDF is saved under: "<contract>-<number>-v<version>.pdf" with the word for
    // a contract in the interface language ("shartnoma", "договор", "contract"), the server's
    // number made safe as a file name (no separators, no reserved characters).
    QString pdfFileName() const;
    bool pdfReady() const;
    bool amountDiffers() const;
};

} // namespace orv
