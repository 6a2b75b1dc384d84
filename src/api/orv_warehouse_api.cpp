#include "api/orv_warehouse_api.h"

#include <QStringList>

namespace orv {

bool OrvWarehouseApi::isWarehouseReport(const QString &name)
{
    static const QStringList names = {
        QStringLiteral("stock-balance"), QStringLiteral("consumption"), QStringLiteral("orders"),
        QStringLiteral("waste"),         QStringLiteral("allocations"), QStringLiteral("customers"),
        QStringLiteral("review-queue")};
    return names.contains(name);
}

} // namespace orv
