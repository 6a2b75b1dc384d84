/*
 * Serves and replaces the material-request settings that live in the API object itself: an
 * optional assignee and a markup percent. A read builds its answer anew from those two values and
 * the current user list, so the candidates follow the users' status while a stored assignee stays
 * as saved. A save checks the permission, then the markup, then the assignee, and assigns both
 * fields after the last check, so a refused change leaves the old settings whole.
 */
#include "api/demo/demo_material_config_api.h"

#include "api/api_error.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_texts.h"
#include "api/models/material_config.h"
#include "api/models/settings_admin.h"

#include <cmath>

namespace orv {

namespace {

MaterialRequestConfig materialConfigOf(const DemoFrame &d, std::optional<qint64> assignee, double markup)
{
    MaterialRequestConfig out;
    out.assigneeId = assignee;
    out.markupPercent = markup;
    out.markupText = QString::number(markup);
    // An empty name falls back to the username.
    for (const AccountingUser &u : d.users())
        if (u.status == QLatin1String("active"))
            out.candidates.push_back({u.id, u.name.isEmpty() ? u.username : u.name});
    return out;
}

} // namespace

QCoro::Task<MaterialRequestConfig> DemoMaterialConfigApi::materialRequestConfig()
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("materialRequestConfig"));
    co_return materialConfigOf(demo(), m_materialAssignee, m_materialMarkup);
}

QCoro::Task<void> DemoMaterialConfigApi::saveMaterialRequestConfig(MaterialConfigChange change)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("saveMaterialRequestConfig"));
    DemoFrame &d = demo();
    d.require(QStringLiteral("accounting.admin.manage"));
    // NaN fails both comparisons, so the range test alone would let it through; 0 and 1000
    // themselves are accepted.
    if (!std::isfinite(change.markupPercent) || change.markupPercent < 0 || change.markupPercent > 1000)
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Ustama 0 dan 1000 gacha boʻlsin"), 422,
                        Json(), FieldErrors{{QStringLiteral("markup_percent"), {QStringLiteral("0–1000")}}});
    // No assignee is a valid choice and clears the stored one.
    if (change.assigneeId) {
        const AccountingUser *user = d.user(*change.assigneeId);
        if (!user || user->status != QLatin1String("active"))
            throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Xodim topilmadi"), 422, Json(),
                            FieldErrors{{QStringLiteral("qv_assignee_id"), {QStringLiteral("Xodim topilmadi")}}});
    }
    m_materialAssignee = change.assigneeId;
    m_materialMarkup = change.markupPercent;
}

} // namespace orv
