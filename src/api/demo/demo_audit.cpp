// The demo's audit trail: the administration log, newest first, then three example rows; scoped to
// the reader, masked for non-directors, filtered by period, own actions, action and text, and paged.

#include "api/demo/demo_frame.h"
#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_security_api.h"
#include "api/demo/demo_texts.h"
#include "api/json_rules.h"
#include "api/models/security_records.h"
#include "l10n/tr.h"

#include <algorithm>

namespace orv {

namespace {

const QString &auditMaskText()
{
    static const QString mask = QStringLiteral("•••");
    return mask;
}

// Values a non-director may not read, and phone numbers, which nobody reads in full.
Json auditMask(const QString &key, const Json &value, bool director)
{
    const QString k = key.toLower();
    if (!director &&
        (k.contains(u"amount") || k.contains(u"threshold") || k.contains(u"sum") || k.contains(u"salary")))
        return auditMaskText().toStdString();
    if (k.contains(u"phone")) {
        const QString text = jr::textForm(value);
        return (auditMaskText() + text.right(2)).toStdString();
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = auditMask(QString::fromStdString(it.key()), it.value(), director);
        return out;
    }
    return value;
}

AuditLogRow auditRow(qint64 id, const QString &action, const QString &actor, const QDateTime &at,
                     const Json &details, bool director, std::optional<qint64> entityId = std::nullopt,
                     const QString &entityType = {})
{
    AuditLogRow row;
    row.id = id;
    row.action = action;
    row.actor = actor;
    row.entityType = entityType;
    row.entityId = entityId;
    row.at = at;
    row.details = Json::object();
    if (details.is_object()) {
        for (auto it = details.begin(); it != details.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            const Json masked = auditMask(key, it.value(), director);
            if (jr::textForm(masked) != jr::textForm(it.value()))
                row.maskedFields.append(key);
            row.details[it.key()] = masked;
        }
    }
    row.masked = !row.maskedFields.isEmpty();
    return row;
}

// The texts the search looks through: the row's own, then every (masked) details value.
QStringList auditTexts(const AuditLogRow &row)
{
    QStringList texts{row.actor, row.action, row.actionLabel};
    for (auto it = row.details.begin(); it != row.details.end(); ++it)
        texts.append(jr::textForm(it.value()));
    return texts;
}

} // namespace

QCoro::Task<Paged<AuditLogRow>> DemoSecurityApi::auditLog(ListQuery query)
{
    const DemoVisit visit = co_await demo().planned();
    DemoFrame &d = demo();
    const AccountingUser &me = d.me();
    const bool all = demoPackCan(d, QStringLiteral("audit.log.view"));
    if (!all && me.accountingRoles.isEmpty())
        throw demoError(QStringLiteral("FORBIDDEN"), QStringLiteral("Auditni koʻrish uchun ruxsat yoʻq"), 403);
    const bool director = me.accountingRoles.contains(u"director");

    // The frame decides whose entries the user reaches: their own, or all for who reads the whole
    // trail.
    std::vector<AuditLogRow> rows;
    for (auto it = d.adminAudit.rbegin(); it != d.adminAudit.rend(); ++it) {
        if (!d.reaches(*it))
            continue;
        rows.push_back(auditRow(it->id, it->action, it->actor, it->at, it->details, director, it->entityId,
                                it->entityType));
    }
    const QString accountant = d.ledger.accountantName();
    const EmployeeRef *collector = d.ledger.employee(502);
    const auto example = [&d, &rows](qint64 actorId, AuditLogRow row) {
        AdminAuditRow entry;
        entry.actorId = actorId;
        if (!d.reaches(entry))
            return;
        rows.push_back(std::move(row));
    };
    // The example rows sit on the days before the demo started, at fixed hours: the same on every
    // load and every run of that day.
    const QDateTime startDay = DemoFrame::day(d.bootTime);
    const auto before = [&startDay](int days, int hour, int minute) {
        return startDay.addDays(-days).addSecs(hour * 3600 + minute * 60);
    };
    // The example rows name their object too, so the Object column is never blank for them.
    example(FakeData::kAccountantId,
            auditRow(90003, QStringLiteral("auth.pin.changed"), accountant, before(1, 16, 20),
                     Json{{"object", {{"name", accountant.toStdString()}}}, {"device", "ORV-NOUTBUK (Linux)"}},
                     director, FakeData::kAccountantId,
                     QStringLiteral("users")));
    example(FakeData::kAccountantId,
            auditRow(90002, QStringLiteral("money.storno"), accountant, before(1, 10, 5),
                     Json{{"number", "KR-1041"}, {"amount", "1250000.00"}}, director, 1041,
                     QStringLiteral("money_records")));
    const std::optional<qint64> collection =
        d.pack.collections.empty() ? std::nullopt : std::optional<qint64>(d.pack.collections.front().id);
    // The collection by its customer, as the collections list names it.
    Json called{{"channel", "call"}, {"phone", "+998 90 123 45 67"}};
    if (!d.pack.collections.empty())
        called["object"] = Json{{"name", d.pack.collections.front().customer.name.toStdString()}};
    example(502, auditRow(90001, QStringLiteral("collection.log"), collector ? collector->name : QString(),
                          before(2, 15, 30), called, director, collection, QStringLiteral("collections")));
    // Each action named in the reader's language.
    for (AuditLogRow &row : rows) {
        const std::string key = "f2g.audit.action." + row.action.toStdString();
        const QString label = orv::tr(key);
        if (label != QString::fromStdString(key))
            row.actionLabel = label;
    }

    const QString action = query.p(QStringLiteral("action")).value_or(QString());
    // The period comes as the query's dates, or as the plain "from" and "to" parameters the live
    // client sends; a row's day is its Tashkent day.
    const auto dateParam = [&query](const char *name, const std::optional<QDate> &date) -> std::optional<QDate> {
        if (date)
            return date;
        const QDate parsed =
            QDate::fromString(query.p(QString::fromLatin1(name)).value_or(QString()), Qt::ISODate);
        return parsed.isValid() ? std::optional<QDate>(parsed) : std::nullopt;
    };
    const std::optional<QDate> from = dateParam("from", query.from);
    const std::optional<QDate> to = dateParam("to", query.to);
    std::vector<AuditLogRow> kept;
    for (AuditLogRow &row : rows) {
        if ((from || to) && !DemoFrame::inRange(row.at ? std::optional<QDate>(DemoFrame::day(*row.at).date())
                                                       : std::nullopt,
                                                from, to))
            continue;
        if (!action.isEmpty()) {
            if (action.endsWith(QStringLiteral(".*"))) {
                if (!row.action.startsWith(action.chopped(1)))
                    continue;
            } else if (row.action != action) {
                continue;
            }
        }
        if (!DemoFrame::match(query.search, auditTexts(row)))
            continue;
        kept.push_back(std::move(row));
    }
    query.page = std::max(query.page, 1);
    const Paged<AuditLogRow> page = d.paginate(kept, query);
    co_return demoWithMeta(page, Json{{"scope", all ? "all" : "own"}});
}

} // namespace orv
