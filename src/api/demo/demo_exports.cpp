// The demo server's exports, cash receipts and global search.

#include "api/demo/demo_frame.h"
#include "api/demo/demo_money_api.h"
#include "api/demo/demo_pdf.h"
#include "api/demo/demo_reports_api.h"
#include "api/demo/demo_texts.h"
#include "api/demo/demo_xlsx.h"
#include "api/json_rules.h"
#include "api/labels.h"
#include "api/models/expense_analysis.h"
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

// Exports of up to this many rows are handed over done by the request that asks for them.
constexpr qint64 kExportShortRows = 1000;

// A param in its text form; a missing or null one is the empty text.
QString exportParam(const Json &params, std::string_view key)
{
    const Json &value = jr::at(params, key);
    return value.is_null() ? QString() : jr::textForm(value);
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

// `devices`: the firm's devices as the administrator's own list reads them (the export's row shows
// only the user's own records).
qint64 adminExportCount(DemoFrame &d, const QString &report, const Json &params, std::optional<qint64> devices)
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
        for (const AccountRef &box : d.accounts())
            if (box.type == AccountType::Cashbox && adminTextMatch(box.name, text))
                ++count;
    } else if (report == u"admin_devices") {
        count = devices.value_or(0);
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

// The count and the summary text of a report that is not written out row by row.
std::pair<qint64, QString> exportRows(DemoFrame &d, const QString &report, const Json &params,
                                      std::optional<qint64> devices)
{
    if (report.startsWith(QStringLiteral("admin_"))) {
        const qint64 count = adminExportCount(d, report, params, devices);
        return {count, exportSummary(report, count)};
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

// A report as the screen shows it: its columns, its rows (all pages of the filtered list) and its
// totals, every cell in the screen's format. An amount cell also keeps its amount for a workbook.
struct ExportColumn
{
    QString heading;
    double share = 1;
    bool amount = false;
};

struct ExportLine
{
    QStringList cells;
    std::vector<std::optional<Money>> amounts;
    bool total = false;
};

struct ExportTable
{
    QString title;
    QString subtitle;
    QList<ExportColumn> columns;
    std::vector<ExportLine> lines;
    qint64 rows = 0; // the data rows, totals not counted
};

ExportLine exportLine(const QList<std::pair<QString, std::optional<Money>>> &cells, bool total = false)
{
    ExportLine line;
    line.total = total;
    for (const auto &[text, amount] : cells) {
        line.cells.append(text);
        line.amounts.push_back(amount);
    }
    return line;
}

// An amount the way a list shows it: grouped, the sign only when negative.
std::pair<QString, std::optional<Money>> exportAmount(const Money &amount)
{
    return {Fmt::amount(amount), amount};
}

std::pair<QString, std::optional<Money>> exportText(const QString &text)
{
    return {text, std::nullopt};
}

// Two lines of a cell, as the screen stacks them.
QString exportTwoLines(const QString &first, const QString &second)
{
    return second.isEmpty() ? first : first + u'\n' + second;
}

QString exportMoneyStatus(const MoneyRecord &r)
{
    if (r.status == MoneyStatus::Posted)
        return r.direction == Direction::Inflow ? QStringLiteral("+ ") + orv::tr("dir.in")
                                                : QStringLiteral("\u2212 ") + orv::tr("dir.out");
    return label(r.status);
}

// The money journal: every page of the list the screen reads with the same query, and its totals.
QCoro::Task<ExportTable> moneyExportTable(DemoFrame *d, Json params)
{
    ExportTable table;
    table.title = orv::tr("nav.money");
    table.columns = {{orv::tr("money.col.date"), 0.9},     {orv::tr("money.col.doc"), 1.6},
                     {orv::tr("a.col.typeCategory"), 1.5}, {orv::tr("money.col.account"), 1.3},
                     {orv::tr("money.col.in"), 1.1, true}, {orv::tr("money.col.out"), 1.1, true},
                     {orv::tr("money.col.status"), 0.9}};
    // The screen's whole query: its filters, search, extra parameters and sort.
    ListQuery query = exportQuery(params);
    for (auto it = params.begin(); params.is_object() && it != params.end(); ++it) {
        if (it.key() == "filter" || it.key() == "q" || it.value().is_null())
            continue;
        if (it.key() == "sort")
            query.sort = jr::textForm(it.value());
        else
            query.params.insert(QString::fromStdString(it.key()), jr::textForm(it.value()));
    }
    query.perPage = 100;
    OrderedMap<Money> totals;
    for (query.page = 1;; ++query.page) {
        OrvApi &server = d->request;
        QCoro::Task<Paged<MoneyRecord>> fetch = server.money(query);
        const Paged<MoneyRecord> page = co_await std::move(fetch);
        for (const MoneyRecord &r : page.rows) {
            const bool in = r.direction == Direction::Inflow;
            const QString name = r.counterparty && !r.counterparty->name.isEmpty()
                                     ? r.counterparty->name
                                     : FakeData::operationLabel(r.operationType);
            const QString second = r.category && !r.category->name.isEmpty() ? r.category->name : r.comment;
            const QString via =
                r.source == QLatin1String("click") ? orv::tr("a.money.clickAuto") : label(r.method);
            table.lines.push_back(exportLine(
                {exportText(Fmt::date(r.date)), exportText(exportTwoLines(name, r.number)),
                 exportText(exportTwoLines(FakeData::operationLabel(r.operationType), second)),
                 exportText(exportTwoLines(r.account.name, via)),
                 in ? exportAmount(r.amount) : exportText(QString()),
                 in ? exportText(QString()) : exportAmount(r.amount), exportText(exportMoneyStatus(r))}));
        }
        totals = page.totals;
        if (page.rows.empty() || query.page * query.perPage >= page.total)
            break;
    }
    table.rows = qint64(table.lines.size());
    table.lines.push_back(exportLine(
        {exportText(orv::tr("rep.exp.total")), exportText(QString()), exportText(QString()),
         exportText(QString()), exportAmount(totals.value(QStringLiteral("in")).value_or(Money())),
         exportAmount(totals.value(QStringLiteral("out")).value_or(Money())), exportText(QString())},
        true));
    co_return table;
}

// The expense analysis of a span of months: the categories by month in the measure the screen shows,
// then their accrued, paid and unpaid totals, and the total line.
QCoro::Task<ExportTable> expenseExportTable(DemoFrame *d, Json params)
{
    const QString measure = exportParam(params, "measure");
    const auto month = [d, &params](std::string_view key) -> std::pair<int, int> {
        const QDate day = QDate::fromString(exportParam(params, key) + QStringLiteral("-01"), Qt::ISODate);
        return day.isValid() ? std::pair<int, int>{day.year(), day.month()}
                             : std::pair<int, int>{d->today().year(), d->today().month()};
    };
    const auto [fromYear, fromMonth] = month("from");
    const auto [toYear, toMonth] = month("to");
    OrvApi &server = d->request;
    QCoro::Task<ExpenseAnalysis> fetch = server.expenseAnalysis(fromYear, fromMonth, toYear, toMonth);
    const ExpenseAnalysis report = co_await std::move(fetch);

    const auto measured = [&measure](const ExpenseCell &c) {
        return measure == u"paid" ? c.paid : measure == u"unpaid" ? c.unpaid : c.accrued;
    };
    // A month cell with nothing in it shows a dash, as on screen.
    const auto monthCell = [](const Money &m) {
        return m.isZero() ? exportText(QStringLiteral("\u2014")) : exportAmount(m);
    };

    ExportTable table;
    table.title = orv::tr("rep.tab.expenses");
    table.subtitle =
        Fmt::monthYear(fromYear, fromMonth) + QStringLiteral(" \u2013 ") + Fmt::monthYear(toYear, toMonth);
    QStringList months = report.months;
    if (months.isEmpty())
        months << Fmt::isoMonth(fromYear, fromMonth);
    table.columns.append({orv::tr("rep.exp.category"), 1.8});
    for (const QString &key : months) {
        const QDate day = QDate::fromString(key + QStringLiteral("-01"), Qt::ISODate);
        table.columns.append({day.isValid() ? Fmt::monthYear(day.year(), day.month()) : key, 1.1, true});
    }
    table.columns.append({orv::tr("rep.exp.accrued"), 1.2, true});
    table.columns.append({orv::tr("rep.exp.paid"), 1.2, true});
    table.columns.append({orv::tr("rep.exp.unpaid"), 1.2, true});
    for (const ExpenseAnalysisRow &row : report.rows) {
        QList<std::pair<QString, std::optional<Money>>> cells{exportText(row.categoryName)};
        for (const QString &key : months)
            cells.append(monthCell(measured(row.month(key))));
        cells << exportAmount(row.total.accrued) << exportAmount(row.total.paid)
              << exportAmount(row.total.unpaid);
        table.lines.push_back(exportLine(cells));
    }
    table.rows = qint64(table.lines.size());
    QList<std::pair<QString, std::optional<Money>>> total{exportText(orv::tr("rep.exp.total"))};
    for (const QString &key : months) {
        const ExpenseCell *cell = report.monthTotals.find(key);
        total.append(monthCell(measured(cell ? *cell : ExpenseCell::zero())));
    }
    total << exportAmount(report.total.accrued) << exportAmount(report.total.paid)
          << exportAmount(report.total.unpaid);
    table.lines.push_back(exportLine(total, true));
    co_return table;
}

// The table of a report that is written out row by row; none for the others.
QCoro::Task<std::optional<ExportTable>> exportTable(DemoFrame *d, QString report, Json params)
{
    if (report == u"money") {
        QCoro::Task<ExportTable> task = moneyExportTable(d, std::move(params));
        co_return co_await std::move(task);
    }
    if (report == u"expense_analysis") {
        QCoro::Task<ExportTable> task = expenseExportTable(d, std::move(params));
        co_return co_await std::move(task);
    }
    co_return std::nullopt;
}

QString exportCsvCell(const QString &value)
{
    QString cell = value;
    cell.replace(u'"', QStringLiteral("\"\""));
    return u'"' + cell + u'"';
}

// The file of a table: a CSV text in UTF-8 with a byte order mark (spreadsheet programs then read
// Cyrillic and oʻ), a workbook, or a PDF document with the table over as many pages as it needs.
QByteArray exportFile(const ExportTable &table, const QString &format)
{
    if (format == u"pdf") {
        PdfDocument doc(table.title);
        if (!table.subtitle.isEmpty())
            doc.text(table.subtitle);
        doc.space(4);
        QList<PdfColumn> columns;
        for (const ExportColumn &c : table.columns)
            columns.append({c.heading, c.share, c.amount});
        std::vector<PdfRow> rows;
        for (const ExportLine &line : table.lines)
            rows.push_back(PdfRow{line.cells, line.total});
        doc.table(columns, rows);
        return doc.bytes();
    }
    QStringList headings;
    for (const ExportColumn &c : table.columns)
        headings.append(c.heading);
    if (format == u"csv") {
        QStringList lines;
        QStringList cells;
        for (const QString &h : headings)
            cells.append(exportCsvCell(h));
        lines.append(cells.join(u';'));
        for (const ExportLine &line : table.lines) {
            cells.clear();
            for (const QString &c : line.cells)
                cells.append(exportCsvCell(c));
            lines.append(cells.join(u';'));
        }
        return QByteArray("\xEF\xBB\xBF") + lines.join(u'\n').toUtf8();
    }
    std::vector<std::vector<XlsxCell>> rows;
    for (const ExportLine &line : table.lines) {
        std::vector<XlsxCell> cells;
        for (qsizetype i = 0; i < line.cells.size(); ++i) {
            const std::optional<Money> amount =
                std::size_t(i) < line.amounts.size() ? line.amounts[std::size_t(i)] : std::nullopt;
            cells.push_back(XlsxCell{line.cells[i], amount, line.total});
        }
        rows.push_back(std::move(cells));
    }
    std::vector<double> widths;
    for (const ExportColumn &c : table.columns)
        widths.push_back(c.amount ? 16 : 12 * c.share);
    return demoXlsx(table.title, headings, rows, widths);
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
    // The export's own right is checked before anything is read. The rows are then read through the
    // operations the screen reads them with, so the file holds what the screen shows (and a user who may
    // not read a report cannot export it); each of those has its own visit, and the export's row holds
    // again once they end.
    const DemoVisit visit = co_await demo().wait();
    QCoro::Task<std::optional<ExportTable>> reading = exportTable(&demo(), report, params);
    const std::optional<ExportTable> table = co_await std::move(reading);
    DemoFrame &d = demo();
    // The firm's computers are read as the administrator's list reads them: the export's own row
    // shows only the user's own.
    std::optional<qint64> devices;
    if (report == u"admin_devices")
        devices = d.as("adminDevices", [&d, &params] {
            d.seedDevices();
            const QString text = exportParam(params, "q").trimmed().toLower();
            const QString status = exportParam(params, "status");
            qint64 count = 0;
            for (const FakeDevice *device : d.reach(d.devices)) {
                if (!status.isEmpty() && device->status != status)
                    continue;
                const AccountingUser *owner = d.user(device->userId);
                if (!text.isEmpty() && !adminTextMatch(device->name, text) &&
                    !(owner && adminTextMatch(owner->name, text)))
                    continue;
                ++count;
            }
            return count;
        });
    co_return d.idempotent<ExportJob>(idempotencyKey, [&d, &report, &format, &params, &table, devices] {
        DemoFrame::checkTextLength(report, QStringLiteral("report"), DemoFrame::kMaxName);
        qint64 rows = 0;
        QByteArray file;
        if (table) {
            rows = table->rows;
            file = exportFile(*table, format);
        } else {
            // A report the demo does not write out row by row: its one-line summary, in the format
            // asked for, so a .pdf is a PDF and a .xlsx a workbook.
            auto [count, text] = exportRows(d, report, params, devices);
            rows = count;
            ExportTable summary;
            summary.title = report;
            summary.columns = {{report, 1}};
            summary.lines.push_back(exportLine({exportText(text)}));
            file =
                format == u"csv" ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : exportFile(summary, format);
        }
        // The file is the asker's: its id tells nobody another's.
        const QString id = DemoFrame::unguessableId(QStringLiteral("e"));
        const QString extension = format == u"pdf"   ? QStringLiteral("pdf")
                                  : format == u"csv" ? QStringLiteral("csv")
                                                     : QStringLiteral("xlsx");
        ExportJob done;
        done.id = id;
        done.status = ExportStatus::Done;
        done.rows = rows;
        done.fileName = report + u'_' + d.bootTime.date().toString(Qt::ISODate) + u'.' + extension;
        // The table keeps text; a file's bytes are kept one character per byte (Latin-1 is lossless).
        d.add(d.exports, DemoExport{done, QString::fromLatin1(file), d.currentUserId});
        d.names(DemoAuditObject{QStringLiteral("export"), std::nullopt,
                                Json{{"report", report.toStdString()}, {"format", format.toStdString()}}},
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

QCoro::Task<QByteArray> DemoMoneyApi::receiptPdf(qint64 id)
{
    const DemoVisit visit = co_await demo().wait();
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
