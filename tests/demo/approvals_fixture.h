#pragma once

#include "api/demo/demo_approvals.h"
#include "api/models/approvals.h"
#include "demo_fixture.h"
#include "write_keys.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace orv::test {

// The PendingApproval a write was held with; none when it ran or failed otherwise.
template<class T> std::optional<PendingApproval> heldWith(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const PendingApproval &held) {
        return held;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

inline std::optional<PendingApproval> heldWith(QCoro::Task<void> task)
{
    return heldWith(finished(std::move(task)));
}

// The demo server as one of its users sees it: the accountant (501), the director (1) or a cashier
// (508, who may not decide).
class DemoApprovalsTest : public DemoTest
{
protected:
    static constexpr qint64 kAccountant = 501;
    static constexpr qint64 kDirector = 1;
    static constexpr qint64 kCashier = 508;

    explicit DemoApprovalsTest(QDateTime now = demoMorning())
        : DemoTest(std::move(now))
    {}

    void as(qint64 userId) { frame().currentUserId = userId; }
    static QString key() { return QUuid::createUuid().toString(); }

    std::vector<qint64> ids(const Paged<Approval> &page)
    {
        std::vector<qint64> out;
        for (const Approval &a : page.rows)
            out.push_back(a.id);
        return out;
    }

    Paged<Approval> list(const QString &scope, const QString &status = {}, int page = 1, int perPage = 25)
    {
        ListQuery q(page, perPage);
        if (!scope.isEmpty())
            q.filters.insert(QStringLiteral("scope"), scope);
        if (!status.isEmpty())
            q.filters.insert(QStringLiteral("status"), status);
        return awaitTask(api.approvals(q));
    }

    ApprovalDecision decide(qint64 id, bool approve, const QString &k,
                            std::optional<QString> comment = std::nullopt)
    {
        return awaitTask(api.decideApproval(id, approve, testWriteKey(k), comment));
    }
};

} // namespace orv::test
