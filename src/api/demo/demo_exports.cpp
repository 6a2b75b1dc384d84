// The demo server's exports and global search.

#include "api/demo/demo_export_doc.h"
#include "api/demo/demo_export_reports.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_money_api.h"
#include "api/demo/demo_pdf.h"
#include "api/demo/demo_reports_api.h"
#include "api/demo/demo_texts.h"
#include "api/json_rules.h"
#include "api/labels.h"
#include "api/models/expense_analysis.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "api/models/search_export.h"
#include "api/write_key_wire.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/format.h"

#include <algorithm>
#include <array>

namespace orv {

namespace {

// Exports of up to this many rows are handed over done by the request that asks for them.
constexpr qint64 kExportShortRows = 1000;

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
    const QString idempotencyKey = wireText(writeKey);
    // The export's own right is checked before anything is read. The rows are then read through the
    // operations the screen reads them with, so the file holds what the screen shows (and a user who may
    // not read a report cannot export it); each of those has its own visit, and the export's row holds
    // again once they end.
    const DemoVisit visit = co_await demo().wait();
    DemoFrame::checkTextLength(report, QStringLiteral("report"), DemoFrame::kMaxName);
    QCoro::Task<std::optional<ExportDoc>> reading = demoExportDoc(&demo(), report, params);
    const std::optional<ExportDoc> doc = co_await std::move(reading);
    // A report no screen exports is refused: a file that is not the report is never handed over.
    if (!doc)
        throw demoError(QStringLiteral("NOT_FOUND"), orv::tr("demo.export.unknown", {{"report", report}}), 404);
    DemoFrame &d = demo();
    const Json request = demoRequest(report, format, params);
    co_return d.idempotent<ExportJob>(idempotencyKey, request, [&d, &report, &format, &doc] {
        const qint64 rows = doc->rows();
        const QByteArray file = exportDocFile(*doc, format);
        // The file is the asker's: its id tells nobody another's.
        const QString id = DemoFrame::unguessableId(QStringLiteral("e"));
        const QString extension = format == u"pdf"   ? QStringLiteral("pdf")
                                  : format == u"csv" ? QStringLiteral("csv")
                                                     : QStringLiteral("xlsx");
        ExportJob done;
        done.id = id;
        done.status = ExportStatus::Done;
        done.rows = rows;
        // Named in the request's language after what it is and what it covers.
        done.fileName = doc->stem + u'.' + extension;
        // The table keeps text; a file's bytes are kept one character per byte (Latin-1 is lossless).
        d.add(d.exports, DemoExport{done, QString::fromLatin1(file), d.currentUserId});
        d.names(DemoAuditObject{QStringLiteral("export"), std::nullopt,
                                Json{{"report", demoExportTitle(report).toStdString()}, {"format", format.toStdString()}}},
                Json{{"rows", rows}});
        // The file is ready at once: a short export is handed over done; a long one reports its rows
        // while it runs, so the wait shows how much is coming.
        if (rows <= kExportShortRows)
            return done;
        ExportJob running = done;
        running.status = ExportStatus::Running;
        return running;
    });
}

QCoro::Task<ExportJob> DemoReportsApi::exportStatus(QString exportId)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const DemoExport *found = d.reachOne(d.exports, [&exportId](const DemoExport &e) { return e.job.id == exportId; });
    if (!found)
        throw exportNotFound();
    // A copy: the coroutine promise moves from a non-const lvalue it is given.
    co_return ExportJob(found->job);
}

QCoro::Task<QByteArray> DemoReportsApi::exportDownload(QString exportId)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const DemoExport *found = d.reachOne(d.exports, [&exportId](const DemoExport &e) { return e.job.id == exportId; });
    if (!found)
        throw exportNotFound();
    co_return found->file.toLatin1();
}

QCoro::Task<SearchResult> DemoReportsApi::search(QString text)
{
    const DemoVisit visit = co_await demo().wait();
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
                hit.title = r.number + QStringLiteral(" — ") + FakeData::recordLabel(r);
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
    // A cashier is offered only what they may open: their own cashboxes' entries. A customer would
    // open a debt card the role does not read.
    for (const CounterpartyType type : kHitTypes) {
        if (!demo().canType(type) || demo().restricted())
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
        const QString needle = searchFolded(query);
        SearchGroup group;
        for (const FakeOrder &o : d.ledger.orders) {
            if (group.items.size() >= 5)
                break;
            if (!searchHas(o.number, needle))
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
