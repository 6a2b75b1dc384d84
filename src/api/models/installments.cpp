/*
 * Decodes an order's installment plan from the server's JSON and derives amounts from it. Decoding
 * runs top down: the plan reads its active version and the list of versions, a version reads its
 * items, and an item reads its settlements. The derived figures prefer what the server sent and
 * fall back to sums or differences over the decoded items. The derived methods change nothing, so
 * they can be called in any order once the plan is decoded.
 */
#include "api/models/installments.h"

#include "api/json_rules.h"
#include "platform/clock.h"

#include <algorithm>

namespace orv {

InstallmentSettlement InstallmentSettlement::fromJson(const Json &json)
{
    InstallmentSettlement s;
    s.number = jr::s(jr::at(json, "number"));
    s.date = jr::dt(jr::at(json, "date"));
    s.amount = jr::m(jr::at(json, "amount"));
    return s;
}

InstallmentItem InstallmentItem::fromJson(const Json &json)
{
    InstallmentItem it;
    it.seq = jr::i(jr::at(json, "seq"));
    // The fallback is the time of decoding, so two decodes of the same answer can differ here.
    it.dueDate = jr::dt(jr::at(json, "due_date")).value_or(Clock::current().now());
    it.amount = jr::m(jr::at(json, "amount"));
    it.paid = jr::m(jr::at(json, "paid"));
    it.remaining = jr::mn(jr::at(json, "remaining"));
    it.status = jr::s(jr::at(json, "status"));
    it.settlements = jr::listOf(jr::at(json, "settlements"), InstallmentSettlement::fromJson);
    return it;
}

// Presence decides, not value: a sent zero is returned even when amount − paid is not zero.
Money InstallmentItem::left() const
{
    return remaining ? *remaining : amount - paid;
}

InstallmentVersion InstallmentVersion::fromJson(const Json &json, bool active)
{
    InstallmentVersion v;
    v.id = jr::in(jr::at(json, "id"));
    // history() compares these numbers, so two versions that both lack one get 1 and count as the
    // same.
    v.version = jr::i(jr::firstOf(json, {"version", "revision"}), 1);
    v.items = jr::listOf(jr::at(json, "items"), InstallmentItem::fromJson);
    v.itemsCount = jr::i(jr::at(json, "items_count"));
    v.reason = jr::s(jr::at(json, "reason"));
    v.createdBy = jr::name(jr::at(json, "created_by"));
    v.createdAt = jr::dt(jr::at(json, "created_at"));
    v.supersededAt = jr::dt(jr::at(json, "superseded_at"));
    v.status = jr::s(jr::at(json, "status"), active ? QStringLiteral("active") : QString());
    v.serverTotal = jr::mn(jr::at(json, "total"));
    v.scheduleGap = jr::mn(jr::at(json, "schedule_gap"));
    // Not kept, but an unreadable amount still fails the version.
    jr::mn(jr::at(json, "outstanding"));
    return v;
}

Money InstallmentVersion::total() const
{
    if (serverTotal)
        return *serverTotal;
    Money sum;
    for (const InstallmentItem &it : items)
        sum += it.amount;
    return sum;
}

Money InstallmentVersion::paid() const
{
    Money sum;
    for (const InstallmentItem &it : items)
        sum += it.paid;
    return sum;
}

qint64 InstallmentVersion::count() const
{
    // The decoded items win over the sent count: 3 items with a count of 5 give 3, no items give
    // 5.
    return items.empty() ? itemsCount : qint64(items.size());
}

InstallmentPlan InstallmentPlan::fromJson(const Json &value)
{
    const Json &json = value.is_object() ? value : jr::null();
    // A named local, because orderDebt below may refer into it.
    const Json order = jr::map(jr::at(json, "order"));
    InstallmentPlan p;
    const Json &orderDebt = jr::at(order, "debt");
    p.debt = jr::mn(orderDebt.is_null() ? jr::at(json, "remaining") : orderDebt);
    const Json &active = jr::at(json, "active");
    if (active.is_object())
        p.active = InstallmentVersion::fromJson(active, true);
    p.versions =
        jr::listOf(jr::at(json, "versions"), [](const Json &v) { return InstallmentVersion::fromJson(v); });
    // history() relies on this order for its result. The stable sort keeps versions with equal
    // numbers in the order the server sent them.
    std::stable_sort(
        p.versions.begin(), p.versions.end(),
        [](const InstallmentVersion &a, const InstallmentVersion &b) { return a.version > b.version; });
    return p;
}

std::vector<InstallmentVersion> InstallmentPlan::history() const
{
    if (!active)
        return versions;
    std::vector<InstallmentVersion> out;
    for (const InstallmentVersion &v : versions)
        if (v.version != active->version)
            out.push_back(v);
    return out;
}

} // namespace orv
