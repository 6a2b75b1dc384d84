// The demo server's exports, cash receipts and global search.

#include "api/demo/demo_frame.h"
#include "api/demo/demo_money_api.h"
#include "api/demo/demo_pdf.h"
#include "api/demo/demo_reports_api.h"
#include "api/demo/demo_texts.h"
#include "api/json_rules.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "api/models/search_export.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/format.h"

#include <algorithm>
#include <array>

namespace orv {

namespace {

// A param in its text form; a missing or null one is the empty text.
QString exportParam(const Json &params, std::string_view key)
{
    const Json &value = jr::at(params, key);
    return value.is_null() ? QString() : jr::textForm(value);
}

QString csvCell(const QString &value)
{
    QString cell = value;
    cell.replace(u'"', QStringLiteral("\"\""));
    return u'"' + cell + u'"';
}

QString moneyCsv(const std::vector<MoneyRecord> &rows)
{
    QStringList lines;
    const auto line = [](const QStringList &cells) {
        QStringList quoted;
        for (const QString &c : cells)
            quoted.append(csvCell(c));
        return quoted.join(u';');
    };
    lines.append(line({QStringLiteral("Sana"), QStringLiteral("Raqam"), QStringLiteral("Tur"),
                       QStringLiteral("Kontragent"), QStringLiteral("Hisob"), QStringLiteral("Kirim"),
                       QStringLiteral("Chiqim"), QStringLiteral("Holat")}));
    for (const MoneyRecord &r : rows) {
        const bool in = r.direction == Direction::Inflow;
        lines.append(line({Fmt::date(r.date), r.number, FakeData::operationLabel(r.operationType),
                           r.counterparty ? r.counterparty->name : QString(), r.account.name,
                           in ? r.amount.toDecimalString() : QString(),
                           in ? QString() : r.amount.toDecimalString(), code(r.status)}));
    }
    return lines.join(u'\n');
}

// The journal query an export's params describe: filters, their date range and the search text.
ListQuery exportQuery(const Json &params)
{
    ListQuery query(1, 100);
    const Json filter = jr::map(jr::at(params, "filter"));
    for (auto it = filter.begin(); it != filter.end(); ++it) {
        if (it.key() == "date") {
            const Json range = jr::map(it.value());
            if (const auto from = jr::dt(jr::at(range, "gte")))
                query.from = from->date();
            if (const auto to = jr::dt(jr::at(range, "lte")))
                query.to = to->date();
            continue;
        }
        query.filters.insert(QString::fromStdString(it.key()), jr::textForm(it.value()));
    }
    query.search = exportParam(params, "q");
    return query;
}

bool adminTextMatch(const QString &haystack, const QString &needle)
{
    return needle.isEmpty() || haystack.toLower().contains(needle);
}

qint64 adminExportCount(DemoFrame &d, const QString &report, const Json &params)
{
    d.require(QStringLiteral("accounting.admin.manage"));
    const QString text = exportParam(params, "q").trimmed().toLower();
    qint64 count = 0;
    if (report == u"admin_users") {
        const std::vector<QString> roles = DemoFrame::csv(exportParam(params, "role"));
        for (const AccountingUser &u : d.users()) {
            if (!adminTextMatch(u.name + u' ' + u.username + u' ' + u.position, text))
                continue;
            if (!roles.empty() && std::none_of(roles.begin(), roles.end(), [&u](const QString &role) {
                    return u.accountingRoles.contains(role);
                }))
                continue;
            ++count;
        }
    } else if (report == u"admin_cashboxes") {
        for (const AccountRef &box : d.ledger.cashboxRefs)
            if (adminTextMatch(box.name, text))
                ++count;
    } else if (report == u"admin_devices") {
        d.seedDevices();
        const QString status = exportParam(params, "status");
        for (const FakeDevice &device : d.devices) {
            if (!status.isEmpty() && device.status != status)
                continue;
            const AccountingUser *owner = d.user(device.userId);
            if (!text.isEmpty() && !adminTextMatch(device.name, text) &&
                !(owner && adminTextMatch(owner->name, text)))
                continue;
            ++count;
        }
    } else if (report == u"admin_audit") {
        const QString action = exportParam(params, "action");
        for (const AdminAuditRow &row : d.adminAudit) {
            if (!action.isEmpty() && row.action != action)
                continue;
            if (!adminTextMatch(row.action + u' ' + row.actor + u' ' + jr::textForm(row.details), text))
                continue;
            ++count;
        }
    }
    return count;
}

QString exportSummary(const QString &report, qint64 count)
{
    return QStringLiteral("namuna eksport: ") + report + QStringLiteral(", ") + QString::number(count) +
           QStringLiteral(" qator");
}

std::pair<qint64, QString> exportRows(DemoFrame &d, const QString &report, const Json &params)
{
    if (report.startsWith(QStringLiteral("admin_"))) {
        const qint64 count = adminExportCount(d, report, params);
        return {count, exportSummary(report, count)};
    }
    if (report == u"money") {
        const std::vector<MoneyRecord> rows = d.moneyFiltered(exportQuery(params));
        return {qint64(rows.size()), moneyCsv(rows)};
    }
    qint64 count = 0;
    if (report == u"customer_debts")
        count = qint64(d.customerRows(d.today()).size());
    else if (report == u"supplier_debts")
        count = qint64(d.supplierRows(d.today()).size());
    else if (report == u"expenses")
        count = qint64(d.ledger.expenses.size());
    else if (report == u"advances")
        count = qint64(d.ledger.advances.size());
    return {count, exportSummary(report, count)};
}

ApiError exportNotFound()
{
    return demoError(QStringLiteral("NOT_FOUND"), QString(), 404);
}

QString hitSubtitle(const Counterparty &c)
{
    QStringList parts;
    for (const QString &part : {c.phone, c.inn, c.position})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral(" · "));
}

} // namespace

QCoro::Task<ExportJob> DemoReportsApi::createExport(QString report, QString format, Json params,
                                                    WriteKey writeKey)
{
    const QString idempotencyKey = writeKey.text();
    co_await demo().wait();
    DemoFrame &d = demo();
    co_return d.idempotent<ExportJob>(idempotencyKey, [&d, &report, &format, &params] {
        DemoFrame::checkTextLength(report, QStringLiteral("report"), DemoFrame::kMaxName);
        auto [rows, text] = exportRows(d, report, params);
        const QString id = QStringLiteral("e") + QString::number(++d.nextExportId);
        const QString extension = format == u"pdf"   ? QStringLiteral("pdf")
                                  : format == u"csv" ? QStringLiteral("csv")
                                                     : QStringLiteral("xlsx");
        ExportJob done;
        done.id = id;
        done.status = ExportStatus::Done;
        done.rows = rows;
        done.fileName = report + u'_' + d.bootTime.date().toString(Qt::ISODate) + u'.' + extension;
        d.exports[id] = {done, std::move(text)};
        ExportJob queued;
        queued.id = id;
        queued.status = ExportStatus::Queued;
        return queued;
    });
}

QCoro::Task<ExportJob> DemoReportsApi::exportStatus(QString exportId)
{
    co_await demo().wait();
    const auto it = demo().exports.find(exportId);
    if (it == demo().exports.end())
        throw exportNotFound();
    // A copy: the coroutine promise moves from a non-const lvalue it is given.
    co_return ExportJob(it->second.first);
}

QCoro::Task<QByteArray> DemoReportsApi::exportDownload(QString exportId)
{
    co_await demo().wait();
    const auto it = demo().exports.find(exportId);
    if (it == demo().exports.end())
        throw exportNotFound();
    co_return QByteArray("\xEF\xBB\xBF") + it->second.second.toUtf8();
}

QCoro::Task<QByteArray> DemoMoneyApi::receiptPdf(qint64 id)
{
    co_await demo().wait();
    const DemoFrame &d = demo();
    const MoneyRecord *r = d.record(id);
    if (!r)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Yozuv topilmadi"), 404);
    d.requireCashbox(r->account);
    // The document speaks the request's language; names the firm typed stay as typed.
    const QString title = orv::tr(r->direction == Direction::Inflow ? "demo.doc.receipt.in" : "demo.doc.receipt.out");
    QString basis = FakeData::operationLabel(r->operationType);
    if (!r->comment.isEmpty())
        basis += QStringLiteral(" — ") + r->comment;
    const QStringList lines{
        orv::tr("demo.doc.document", {{"number", r->number}}),
        orv::tr("demo.doc.date", {{"date", Fmt::date(r->date)}}),
        orv::tr("demo.doc.counterparty", {{"name", r->counterparty ? r->counterparty->name : QStringLiteral("—")}}),
        orv::tr("demo.doc.basis", {{"basis", basis}}),
        orv::tr("demo.doc.account", {{"account", r->account.name}}),
        orv::tr("demo.doc.amount", {{"amount", Fmt::som(r->amount)}}),
        QString(),
        orv::tr("demo.doc.receipt.signatures"),
    };
    co_return fakePdf(title, lines);
}

QCoro::Task<SearchResult> DemoReportsApi::search(QString text)
{
    co_await demo().wait();
    const QString query = ecmaTrimmed(text).toString();
    const bool isAmount = Money::tryParse(removeEcmaSpaces(query)).has_value();
    SearchResult result;
    if (query.size() < 2 && !isAmount)
        co_return result;

    {
        const DemoFrame &d = demo();
        if (d.can(QStringLiteral("payments.payment.view"))) {
            ListQuery q;
            q.search = query;
            const std::vector<MoneyRecord> rows = d.moneyFiltered(q);
            SearchGroup group;
            for (std::size_t i = 0; i < rows.size() && i < 5; ++i) {
                const MoneyRecord &r = rows[i];
                SearchHit hit;
                hit.type = QStringLiteral("money");
                hit.id = r.id;
                hit.title = r.number + QStringLiteral(" — ") + FakeData::operationLabel(r.operationType);
                hit.subtitle = (r.counterparty ? r.counterparty->name : QString()) + QStringLiteral(" · ") +
                               Fmt::date(r.date.date());
                hit.amount = r.amount;
                hit.direction = r.direction;
                hit.screen = QStringLiteral("money");
                group.items.push_back(std::move(hit));
            }
            if (!group.items.empty())
                result.groups.push_back(std::move(group));
        }
    }
    if (query.size() < 2)
        co_return result;

    static constexpr std::array<CounterpartyType, 3> kHitTypes{
        CounterpartyType::Customer, CounterpartyType::Supplier, CounterpartyType::Employee};
    for (const CounterpartyType type : kHitTypes) {
        if (!demo().canType(type))
            continue;
        OrvApi &server = demo().request;
        std::vector<CounterpartyType> only(1, type);
        const std::vector<Counterparty> found = co_await server.counterparties(std::move(only), query, 5);
        const DemoFrame &d = demo();
        SearchGroup group;
        for (const Counterparty &c : found) {
            SearchHit hit;
            hit.type = code(type);
            hit.id = c.id;
            hit.title = c.name;
            hit.subtitle = hitSubtitle(c);
            hit.amount = c.debt;
            if (type == CounterpartyType::Customer)
                hit.screen = d.can(QStringLiteral("customers.customer.finance"))
                                 ? QStringLiteral("customer_debt")
                                 : QStringLiteral("money");
            else if (type == CounterpartyType::Supplier)
                hit.screen = QStringLiteral("supplier_debt");
            else
                hit.screen = QStringLiteral("payroll_history");
            group.items.push_back(std::move(hit));
        }
        if (!group.items.empty())
            result.groups.push_back(std::move(group));
    }

    const DemoFrame &d = demo();
    if (d.can(QStringLiteral("customers.customer.finance")) && !d.restricted()) {
        const QString needle = query.toLower();
        SearchGroup group;
        for (const FakeOrder &o : d.ledger.orders) {
            if (group.items.size() >= 5)
                break;
            if (!o.number.toLower().contains(needle))
                continue;
            const Counterparty *c = d.ledger.customer(o.custId);
            SearchHit hit;
            hit.type = QStringLiteral("order");
            hit.id = o.id;
            hit.title = o.number;
            hit.subtitle = c ? c->name : QString();
            hit.amount = o.total;
            hit.screen = QStringLiteral("debt_order");
            hit.customerId = o.custId;
            group.items.push_back(std::move(hit));
        }
        if (!group.items.empty())
            result.groups.push_back(std::move(group));
    }
    co_return result;
}

} // namespace orv
