// The demo's exports: every list and report a screen offers as a file, read through the operations
// the screen itself reads, so a file never holds anything else than the screen.

#include "api/demo/demo_export_reports.h"

#include "api/api_error.h"
#include "api/demo/demo_firm.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_texts.h"
#include "api/json_rules.h"
#include "api/labels.h"
#include "api/models/accountable_advances.h"
#include "api/models/accounts.h"
#include "api/models/audit_words.h"
#include "api/models/calendar.h"
#include "api/models/cash_handovers.h"
#include "api/models/cash_reports.h"
#include "api/models/clients.h"
#include "api/models/collections.h"
#include "api/models/contracts.h"
#include "api/models/debts.h"
#include "api/models/expense_analysis.h"
#include "api/models/expense_templates.h"
#include "api/models/expenses.h"
#include "api/models/finance_release.h"
#include "api/models/money_record.h"
#include "api/models/nettings.h"
#include "api/models/payroll.h"
#include "api/models/security_records.h"
#include "api/models/session.h"
#include "api/models/settings_admin.h"
#include "api/models/warehouse.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "l10n/text_rules.h"

#include <functional>

namespace orv {

namespace {

using XrRow = std::vector<ExportValue>;

// Reads one param as text. A null value reads as an empty string, which callers rely on for their
// defaults: xrYear's toInt() then fails and gives this year, and xrMonthParam gets an invalid date
// and gives this month.
QString xrParam(const Json &params, std::string_view key)
{
    const Json &value = jr::at(params, key);
    return value.is_null() ? QString() : jr::textForm(value);
}

// The list query an export's params describe: the filters with their date range, the search, the sort
// and the screen's other parameters, every page read.
ListQuery xrQuery(const Json &params)
{
    // The page and its size are only starting values: xrAllPages sets both again before it reads.
    // Builders that don't read through xrList, such as xrCashboxes and xrCalendar, leave them
    // unused.
    ListQuery query(1, 100);
    const Json filter = jr::map(jr::at(params, "filter"));
    for (auto it = filter.begin(); it != filter.end(); ++it) {
        // The date filter holds a range object, not a single value. It goes into the query's own
        // from and to, and the continue keeps it out of the filter map, where its text form would
        // mean nothing to a filter.
        if (it.key() == "date") {
            const Json range = jr::map(it.value());
            if (const auto from = jr::dt(jr::at(range, "gte")))
                query.from = from->date();
            // As with the lower end, just the day is kept and the time is dropped. A missing or
            // unreadable end leaves its field unset.
            if (const auto to = jr::dt(jr::at(range, "lte")))
                query.to = to->date();
            continue;
        }
        // A filter sent with empty text counts as not set. Were it stored, xrScope would print a
        // filter line with nothing after its label, and the list would no longer be described as
        // unfiltered.
        const QString value = jr::textForm(it.value());
        if (!value.isEmpty())
            query.filters.insert(QString::fromStdString(it.key()), value);
    }
    // Trimming makes a search of blanks the same as no search, so xrScope writes no search line
    // for it.
    query.search = xrParam(params, "q").trimmed();
    // The is_object() test stands in the loop's condition because it.key() below can be asked of
    // an object's iterator alone; on another kind of value it throws. Params that are no object
    // thus leave the query with its defaults.
    for (auto it = params.begin(); params.is_object() && it != params.end(); ++it) {
        // The filter and the search were taken apart above. Copying them here as well would put
        // the filter object's text among the parameters.
        if (it.key() == "filter" || it.key() == "q" || it.value().is_null())
            continue;
        const QString value = jr::textForm(it.value());
        if (value.isEmpty())
            continue;
        // The sort has a field of its own. What else the screen sends, such as "view", "as_of",
        // "month" or "tab", lands in params, from where the builders below read it with query.p().
        if (it.key() == "sort")
            query.sort = value;
        else
            query.params.insert(QString::fromStdString(it.key()), value);
    }
    return query;
}

// A screen's filter as the export names it: its label and how a value reads.
struct XrFilter
{
    // The name the filter has in the query, looked up first among the filters and then among the
    // parameters.
    const char *key;
    const char *label;
    // Turns the raw value of the query into the words of the scope line. xrScope calls it just for
    // a filter that is set, so it need not handle a missing value, but it must return something
    // readable for a value it doesn't know.
    std::function<QString(const QString &)> value;
};

// For filters whose value is shown as it came, such as an id that no table here turns into a name.
QString xrPlain(const QString &value)
{
    return value;
}

// Reads the wire code into the enum and returns that enum's label, so a filter line uses the same
// words as a table cell that prints label() of the same type.
template<class E>
QString xrLabelOf(const QString &value)
{
    return label(parse<E>(value));
}

// Builds a text key from a prefix and the filter's value: with the prefix "dir." the value "in"
// looks up "dir.in". The returned function keeps the pointer, not a copy of the prefix, so the
// prefix must outlive it; the callers here pass string literals.
std::function<QString(const QString &)> xrKeyed(const char *prefix)
{
    return [prefix](const QString &value) { return orv::tr(std::string(prefix) + value.toStdString()); };
}

// The scope lines of a list: its period (or the day it stands at), every filter set, the search.
QStringList xrScope(const ListQuery &q, const std::vector<XrFilter> &filters)
{
    // The order of the lines matters to callers. When the query has a period, its line is the
    // first, and xrCalendar counts on that when it inserts its own line at index 1.
    QStringList out;
    if (q.from || q.to) {
        const QDate from = q.from.value_or(*q.to);
        const QDate to = q.to.value_or(*q.from);
        // A range that starts and ends on the same day reads as one day: from and to of 5 March
        // give the "day" text, while 1 to 31 March give the "period" text.
        out << (from == to ? orv::tr("demo.export.day", {{"date", Fmt::date(from)}})
                           : orv::tr("demo.export.period", {{"from", Fmt::date(from)}, {"to", Fmt::date(to)}}));
    }
    // An "as of" day that can't be parsed is printed as it was sent instead of being dropped, so
    // the reader still sees what was asked for.
    if (const std::optional<QString> asOf = q.p(QStringLiteral("as_of"))) {
        const QDate day = QDate::fromString(*asOf, Qt::ISODate);
        out << orv::tr("demo.export.asOf", {{"date", day.isValid() ? Fmt::date(day) : *asOf}});
    }
    // Tracks filters and the search, but not the period or the "as of" day. A list narrowed by
    // dates alone therefore still says that no filters are set.
    bool any = false;
    // The lines follow the order of the filters vector, not of the query. A filter in the query
    // that the vector doesn't name gets no line, so a new screen filter has to be added to its
    // builder's vector to be seen in the file.
    for (const XrFilter &f : filters) {
        // A screen's filter travels as a filter or, for some lists, as a parameter of the query.
        std::optional<QString> value = q.f(QString::fromLatin1(f.key));
        if (!value)
            value = q.p(QString::fromLatin1(f.key));
        if (!value)
            continue;
        any = true;
        out << orv::tr("demo.export.filter", {{"label", orv::tr(f.label)}, {"value", f.value(*value)}});
    }
    if (!q.search.isEmpty()) {
        any = true;
        out << orv::tr("demo.export.search", {{"text", q.search}});
    }
    if (!any)
        out << orv::tr("demo.export.noFilters");
    return out;
}

// The head of every export: the title, who made it and when, and a file name of the title and what it
// covers, in the request's language.
ExportDoc xrDoc(const DemoFrame &d, const QString &title, const QString &covers)
{
    // The scope and the sections are left empty. A caller fills the scope and calls xrMade, which
    // needs the created time set here.
    ExportDoc doc;
    doc.title = title;
    doc.author = demoFirm().name;
    // The moment is read once and kept. xrMade prints this same value, so the time in the scope
    // agrees with the one the document carries for the file's properties.
    doc.created = d.now();
    // The title's first part names the file; what the rest says (the month, the year, whose) is in
    // `covers`.
    const QString first = title.section(QStringLiteral(" \u2014 "), 0, 0).trimmed();
    // For the title "Payroll — March 2026" with covers "2026-03", the first part is "Payroll" and
    // the stem becomes "Payroll_2026-03". Without covers the first part stands alone. Titles
    // joined by this module must use the same spaced long dash, or the whole title would go into
    // the name.
    QString stem = covers.isEmpty() ? first : first + u'_' + covers;
    // This and the loop below work on the joined stem, so they also clean what came with covers,
    // such as an employee's name in xrPayrollHistory. "Money in/out" with the day 2026-03-05 ends
    // as "Money_in-out_2026-03-05".
    stem.replace(u' ', u'_');
    // A title or a name may hold what a file name cannot ("Money in/out"): a separator there would cut
    // the name down to its last part where it is saved.
    for (QChar &c : stem)
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'-';
    doc.stem = stem;
    return doc;
}

// The part of the file name that says what the list covers. A period comes first, then an "as of"
// day, then the fallback, which callers set to today. With both ends set, 1 to 31 March 2026 gives
// "2026-03-01_2026-03-31". ISO dates hold no separator that a file name forbids, and files sort by
// date.
QString xrCovers(const ListQuery &q, const QDate &fallback)
{
    if (q.from || q.to) {
        const QDate from = q.from.value_or(*q.to);
        const QDate to = q.to.value_or(*q.from);
        return from == to ? from.toString(Qt::ISODate)
                          : from.toString(Qt::ISODate) + u'_' + to.toString(Qt::ISODate);
    }
    if (const std::optional<QString> asOf = q.p(QStringLiteral("as_of")))
        return *asOf;
    return fallback.toString(Qt::ISODate);
}

// Adds the line with the time and the current user. The document's author is the firm, so this
// line is where the person is named. It appends, so it has to run after the scope was assigned,
// and it needs a document made by xrDoc.
void xrMade(const DemoFrame &d, ExportDoc &doc)
{
    doc.scope << orv::tr("demo.export.made",
                         {{"when", Fmt::date(doc.created) + u' ' + Fmt::time(doc.created)}, {"who", d.me().name}});
}

// The heading is translated as the column is built, so the document holds finished words and the
// writers need no text keys. The helpers below follow the same way.
ExportColumn xrText(const char *heading)
{
    return {orv::tr(heading), ExportKind::Text};
}

// One of the two things a screen's column shows ("Counterparty / document"), as a column of its own
// headed with that part of the screen's title.
ExportColumn xrPart(const char *heading, int part, ExportKind kind = ExportKind::Text)
{
    // For "Counterparty / document", part 0 gives "Counterparty" and part 1 gives "Document".
    // split() returns at least one piece, so front() is valid; a translation without " / " gives
    // the whole title for either part instead of an empty heading.
    const QStringList parts = orv::tr(heading).split(QStringLiteral(" / "));
    return {Fmt::cap(parts.value(part, parts.front()).trimmed()), kind};
}

// dashZero concerns how a zero looks, not what the cell holds. An amount that is unknown rather
// than zero must be passed as an empty cell, which is what xrMoney does.
ExportColumn xrAmount(const char *heading, bool dashZero = false)
{
    return {orv::tr(heading), ExportKind::Amount, dashZero};
}

ExportColumn xrDate(const char *heading)
{
    return {orv::tr(heading), ExportKind::Date};
}

ExportColumn xrCount(const char *heading)
{
    return {orv::tr(heading), ExportKind::Count};
}

// A missing or invalid moment gives an empty cell, because a default ExportValue holds the
// variant's first alternative, the empty one. The time of day is dropped here; builders that show
// it add a Time column of its own.
ExportValue xrDay(const std::optional<QDateTime> &when)
{
    return when && when->isValid() ? ExportValue(when->date()) : ExportValue();
}

// Keeps "not known" apart from zero: no amount becomes a blank cell, while an amount of zero stays
// a number.
ExportValue xrMoney(const std::optional<Money> &amount)
{
    return amount ? ExportValue(*amount) : ExportValue();
}

// Reads one of the list's totals. A key the list doesn't have gives a default Money instead of a
// blank, so a misspelled key shows as a wrong figure in the total line and not as an error.
Money xrTotal(const OrderedMap<Money> &totals, const char *key)
{
    return totals.value(QString::fromLatin1(key)).value_or(Money());
}

// Every page of a list, read as the screen reads one, and the list's totals.
template<class T>
QCoro::Task<Paged<T>> xrAllPages(std::function<QCoro::Task<Paged<T>>(ListQuery)> load, ListQuery query)
{
    // The reading function and the query are taken by value on purpose. They then live in the
    // coroutine's own frame and stay valid across the waits, even when the caller's objects are
    // gone.
    Paged<T> all;
    query.perPage = 100;
    // Pages are read until they cover the total. With 250 rows, pages 1 and 2 reach 100 and 200,
    // and page 3 reaches 300, which ends the loop; with exactly 200 rows page 2 ends it. An empty
    // page ends it too, so a total larger than the rows that can be read doesn't loop forever.
    for (query.page = 1;; ++query.page) {
        QCoro::Task<Paged<T>> task = load(query);
        Paged<T> page = co_await std::move(task);
        // The rows are moved out, yet page.rows keeps its length, so the empty() test below still
        // tells whether the page brought anything.
        for (T &row : page.rows)
            all.rows.push_back(std::move(row));
        // Replaced, not added: the totals are those of the whole list, so adding them up would
        // count them once for each page read. The values of the last page read remain.
        all.totals = page.totals;
        all.total = page.total;
        all.meta = page.meta;
        if (page.rows.empty() || qint64(query.page) * query.perPage >= page.total)
            break;
    }
    co_return all;
}

// Every page of a list for a query, read through the operation its screen reads it with: the one path
// by which every list's file gets its rows.
template<class T>
QCoro::Task<Paged<T>> xrList(DemoFrame *d, std::function<QCoro::Task<Paged<T>>(OrvApi &, ListQuery)> read,
                             ListQuery query)
{
    // The API object belongs to the frame, and the tasks below keep a pointer to it. The frame
    // must therefore outlive the reading.
    OrvApi *api = &d->request;
    // Binds the API to the reading function, so that xrAllPages needs to know nothing but a query.
    // Both are captured by value, since the function object is copied into the paging coroutine.
    std::function<QCoro::Task<Paged<T>>(ListQuery)> load = [api, read](ListQuery q) {
        return read(*api, std::move(q));
    };
    QCoro::Task<Paged<T>> reading = xrAllPages(load, std::move(query));
    co_return co_await std::move(reading);
}

template<class T, class Api>
QCoro::Task<Paged<T>> xrList(DemoFrame *d, QCoro::Task<Paged<T>> (Api::*read)(ListQuery), ListQuery query)
{
    // This form takes a pointer to an API method, such as &OrvApi::money, and deduces the row type
    // from it. It wraps the pointer in the function the other overload expects. Operations that
    // need more than a query, such as cashbook or payrollMonth, pass a lambda and name the row
    // type, because a lambda gives the compiler nothing to deduce it from.
    std::function<QCoro::Task<Paged<T>>(OrvApi &, ListQuery)> call = [read](OrvApi &api, ListQuery q) {
        return (api.*read)(std::move(q));
    };
    return xrList<T>(d, std::move(call), std::move(query));
}

// The head of a list's file: the screen's title, what the file covers, one scope line per filter the
// screen has set and the search, and who made it when.
ExportDoc xrListDoc(const DemoFrame &d, const QString &title, const QString &covers, const ListQuery &query,
                    const std::vector<XrFilter> &filters)
{
    // The order counts: the scope is assigned, which replaces what was there, so xrMade has to
    // append its line afterwards. Callers that need a further line insert or append it to the
    // finished scope.
    ExportDoc doc = xrDoc(d, title, covers);
    doc.scope = xrScope(query, filters);
    xrMade(d, doc);
    return doc;
}

// The year a yearly report covers: the params' "year", else this year.
int xrYear(const DemoFrame &d, const Json &params)
{
    bool ok = false;
    // A missing year and one that isn't a whole number are treated alike and give this year. The
    // number itself isn't checked against a range.
    const int asked = xrParam(params, "year").toInt(&ok);
    return ok ? asked : d.today().year();
}

// The head of a report of one year: its title with the year, the year it covers, who made it.
ExportDoc xrYearDoc(const DemoFrame &d, const QString &title, int year, const QString &covers = {})
{
    const QString yearText = QString::number(year);
    // The title carries the year after a long dash, and xrDoc cuts the title at the first such
    // dash, so the year must also come through covers to reach the file name. A history title with
    // a name and 2025 passes covers of name and year for that reason.
    ExportDoc doc =
        xrDoc(d, title + QStringLiteral(" \u2014 ") + yearText, covers.isEmpty() ? yearText : covers);
    // The line about who made the file is left to the caller, because xrPayrollHistory first adds
    // a line of its own for the employee.
    doc.scope << orv::tr("demo.export.year", {{"year", yearText}});
    return doc;
}

// The first day of the month a param names ("2026-03"), else of this month.
QDate xrMonthParam(const DemoFrame &d, const QString &month)
{
    // "2026-03" becomes "2026-03-01". An empty param becomes "-01", which is no date and falls
    // back to the first day of the current month, so callers may rely on a valid first day.
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate);
    return first.isValid() ? first : QDate(d.today().year(), d.today().month(), 1);
}

std::vector<XrFilter> xrMoneyFilters(const DemoFrame &d)
{
    // "cashbox" and "bank" stand for a whole kind of account and have their own words. Other
    // values are matched against the keys of the frame's accounts, and one that matches none is
    // shown as it came. The lambda refers to the frame, so the filters may be used just as long as
    // the frame lives.
    const auto account = [&d](const QString &value) {
        if (value == u"cashbox")
            return orv::tr("dash.cash.cap");
        if (value == u"bank")
            return orv::tr("dash.bank.cap");
        for (const AccountRef &a : d.accounts())
            if (a.key() == value)
                return a.name;
        return value;
    };
    // Looks the category up by its id. When the ledger has none, the value is shown as sent, so
    // the scope line is still there.
    const auto category = [&d](const QString &value) {
        const Category *c = d.ledger.category(value.toLongLong());
        return c ? c->name : value;
    };
    return {{"direction", "money.filter.direction", xrKeyed("dir.")},
            {"account", "money.filter.account", account},
            {"category_id", "money.filter.category", category},
            {"operation_type", "money.filter.type", &xrLabelOf<OperationType>},
            {"internal", "money.filter.internal", [](const QString &) { return orv::tr("demo.export.yes"); }},
            {"method", "money.detail.method", &xrLabelOf<PayMethod>},
            {"status", "list.status", xrKeyed("status.")},
            {"counterparty_id", "money.detail.counterparty", &xrPlain},
            {"order_id", "demo.export.col.order", &xrPlain}};
}

// The money journal, and the cash desk's and the bank's views of it: one line per entry with its
// time, the counterparty and the number apart, and the money in and out with the screen's totals.
QCoro::Task<ExportDoc> xrMoney(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    // The view has two uses: here it picks the title, and through the title the file name; it also
    // stays in the query's parameters, so it is passed on to the API with the read. Any other
    // value, or none, gives the whole journal's title.
    const QString view = query.p(QStringLiteral("view")).value_or(QString());
    const char *titleKey = view == u"cash" ? "nav.cash" : view == u"bank" ? "bank.movements" : "nav.money";
    QCoro::Task<Paged<MoneyRecord>> reading = xrList(d, &OrvApi::money, query);
    const Paged<MoneyRecord> all = co_await std::move(reading);

    ExportDoc doc = xrListDoc(*d, orv::tr(titleKey), xrCovers(query, d->today()), query, xrMoneyFilters(*d));
    // The document column names the counterparty, else (an entry with none) the entry's kind, as the
    // screen's does.
    const auto docName = [](const MoneyRecord &r) {
        if (r.counterparty && !r.counterparty->name.isEmpty())
            return r.counterparty->name;
        // The label stored with the entry goes through readableText before it is shown; when there
        // is none, the label of the operation's type stands in.
        return r.operationLabel.isEmpty() ? label(r.operationType) : readableText(r.operationLabel);
    };
    // The status the screen's pill reads, its sign aside: a file's cell holds a plain word.
    const auto statusWord = [](const MoneyRecord &r) {
        // A posted entry reads as its direction, in or out. The other states need the direction as
        // well, because moneyStatusWord chooses its word from both.
        return r.status == MoneyStatus::Posted ? label(r.direction) : moneyStatusWord(r.status, r.direction);
    };
    ExportSection s;
    // The screen's columns, each thing a column shows in a column of its own.
    s.columns = {xrDate("money.col.date"),        {orv::tr("demo.export.col.time"), ExportKind::Time},
                 xrPart("money.col.doc", 0),      xrPart("money.col.doc", 1),
                 xrPart("a.col.typeCategory", 0), xrPart("a.col.typeCategory", 1),
                 xrText("money.detail.comment"),  xrText("money.col.account"),
                 xrText("money.detail.method"),   xrAmount("money.col.in"),
                 xrAmount("money.col.out"),       xrText("money.col.status")};
    for (const MoneyRecord &r : all.rows) {
        // The direction decides which of the two amount columns gets the figure. The other cell is
        // left blank, not zero, so an entry shows one amount.
        const bool in = r.direction == Direction::Inflow;
        // Entries whose source is "click" get a text of their own here in place of the payment
        // method's label.
        const QString via = r.source == QLatin1String("click") ? orv::tr("a.money.clickAuto") : label(r.method);
        // The cells must stand in the order of the columns above, twelve of each. The day comes
        // from the entry's date and the time from the moment it was paid, so an entry without that
        // moment has a day and a blank time.
        s.rows.push_back({r.date.date(),
                          r.paidAt ? ExportValue(r.paidAt->time()) : ExportValue(),
                          docName(r),
                          r.number,
                          FakeData::recordLabel(r),
                          r.category ? r.category->name : QString(),
                          r.comment,
                          r.account.name,
                          via,
                          in ? ExportValue(r.amount) : ExportValue(),
                          in ? ExportValue() : ExportValue(r.amount),
                          statusWord(r)});
    }
    // One cell for each of the twelve columns: the label, eight blanks, the two sums and a blank
    // under the status. The sums are the list's own and are not added up from the rows. A new
    // column needs its cell here too.
    s.total = XrRow{orv::tr("rep.exp.total"), {}, {}, {}, {}, {}, {}, {}, {},
                    xrTotal(all.totals, "in"), xrTotal(all.totals, "out"), {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

// One bank account's book: its entries with the balance after each, opened and closed with the book's
// balances.
QCoro::Task<ExportDoc> xrCashbook(DemoFrame *d, Json params)
{
    ListQuery query = xrQuery(params);
    const std::optional<AccountRef> account = AccountRef::parseKey(query.p(QStringLiteral("account")));
    // A book belongs to one account, so a missing or unreadable account key ends the export with a
    // 422 error instead of a default account. The error is thrown before anything is read.
    if (!account)
        throw demoError(QStringLiteral("VALIDATION_ERROR"), orv::tr("demo.export.noAccount"), 422);
    // The book reads its days from its own parameters.
    if (const std::optional<QString> from = query.p(QStringLiteral("from")))
        query.from = QDate::fromString(*from, Qt::ISODate);
    // Both ends are set after xrQuery ran, so the book's own parameters replace a range that came
    // with the date filter. They also decide the period line and the file name, since xrListDoc
    // and xrCovers read the same query.
    if (const std::optional<QString> to = query.p(QStringLiteral("to")))
        query.to = QDate::fromString(*to, Qt::ISODate);
    // The parsed key identifies the account; the name to show is taken from the frame's accounts
    // when one of them equals it, and else stays what the key gave.
    QString name = account->name;
    for (const AccountRef &a : d->accounts())
        if (a == *account)
            name = a.name;
    // A copy for the lambda below, which captures it by value, so the stored function doesn't
    // depend on the optional above.
    const AccountRef book = *account;
    QCoro::Task<Paged<CashbookRow>> reading = xrList<CashbookRow>(
        d, [book](OrvApi &api, ListQuery q) { return api.cashbook(book, std::move(q)); }, query);
    const Paged<CashbookRow> all = co_await std::move(reading);
    // The opening balance isn't among the totals but in the list's meta data, as text. When it is
    // missing or no amount, the opening line shows a default Money.
    const std::optional<Money> opening = Money::tryParse(jr::textForm(jr::at(all.meta, "opening")));

    ExportDoc doc = xrListDoc(*d, orv::tr("a.bank.book") + QStringLiteral(" \u2014 ") + name,
                              xrCovers(query, d->today()), query, {});
    ExportSection s;
    s.columns = {xrDate("money.col.date"),       {orv::tr("demo.export.col.time"), ExportKind::Time},
                 xrPart("money.col.doc", 0),     xrPart("money.col.doc", 1),
                 xrPart("a.col.typeComment", 0), xrPart("a.col.typeComment", 1),
                 xrAmount("money.col.in"),       xrAmount("money.col.out"),
                 xrAmount("cash.balance")};
    // The book's opening line, put before the entries as an ordinary row: the label stands in the
    // date column as a text, and the balance in the last one. A cell's type comes from its value,
    // so a writer has to expect a text in a column of dates.
    s.rows.push_back({orv::tr("rep.opening"), {}, {}, {}, {}, {}, {}, {}, opening.value_or(Money())});
    for (const CashbookRow &row : all.rows) {
        const MoneyRecord &r = row.record;
        const bool in = r.direction == Direction::Inflow;
        // The balance after each entry comes with the row from the API and isn't computed here, so
        // the order of the rows must be kept as it was read.
        s.rows.push_back({r.date.date(), r.paidAt ? ExportValue(r.paidAt->time()) : ExportValue(),
                          r.counterparty ? r.counterparty->name : QString(), r.number,
                          FakeData::recordLabel(r), r.comment,
                          in ? ExportValue(r.amount) : ExportValue(), in ? ExportValue() : ExportValue(r.amount),
                          row.balanceAfter});
    }
    // The total line serves as the closing line: it holds the money in and out of the book and, in
    // the balance column, the closing balance instead of a sum of the balances above, which would
    // mean nothing.
    s.total = XrRow{orv::tr("rep.closing"), {}, {}, {}, {}, {}, xrTotal(all.totals, "in"),
                    xrTotal(all.totals, "out"), xrTotal(all.totals, "closing")};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

// Shared by the customers' and the suppliers' debts, whose lists filter by the same due state.
std::vector<XrFilter> xrDueFilters()
{
    return {{"due_state", "cal.col.dueState", &xrLabelOf<DueState>}};
}

QCoro::Task<ExportDoc> xrCustomerDebts(DemoFrame *d, Json params)
{
    ListQuery query = xrQuery(params);
    QCoro::Task<Paged<CustomerDebt>> reading = xrList(d, &OrvApi::customerDebts, query);
    const Paged<CustomerDebt> all = co_await std::move(reading);

    ExportDoc doc =
        xrListDoc(*d, orv::tr("nav.customers"), xrCovers(query, d->today()), query, xrDueFilters());
    ExportSection s;
    s.columns = {xrText("cust.col.customer"),        xrText("demo.export.col.phone"),
                 xrAmount("cust.col.debt"),          xrAmount("cust.col.overdue", true),
                 xrAmount("cust.col.advance", true), xrDate("cust.col.nearest"),
                 xrCount("cust.col.days"),           xrCount("cust.col.orders"),
                 xrText("cust.col.manager"),         xrText("list.status")};
    // The days overdue are shown when above zero and left blank otherwise, so a customer who isn't
    // late has no 0 in that column. The status is worked out by the row itself.
    for (const CustomerDebt &r : all.rows)
        s.rows.push_back({r.customer.name, r.phone, r.debt, r.overdue, r.advance, xrDay(r.nextDueDate),
                          r.daysOverdueMax > 0 ? ExportValue(r.daysOverdueMax) : ExportValue(), r.openOrders,
                          r.manager, label(r.dueState())});
    // Debt, overdue part and advance have totals. The days, the order counts and the dates stay
    // blank, since the list's totals are read for amounts alone.
    s.total = XrRow{orv::tr("rep.exp.total"), {}, xrTotal(all.totals, "debt"), xrTotal(all.totals, "overdue"),
                    xrTotal(all.totals, "advance"), {}, {}, {}, {}, {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

QCoro::Task<ExportDoc> xrSupplierDebts(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    QCoro::Task<Paged<SupplierDebt>> reading = xrList(d, &OrvApi::supplierDebts, query);
    const Paged<SupplierDebt> all = co_await std::move(reading);

    ExportDoc doc =
        xrListDoc(*d, orv::tr("nav.suppliers"), xrCovers(query, d->today()), query, xrDueFilters());
    ExportSection s;
    s.columns = {xrText("sup.col.supplier"), xrText("demo.export.col.phone"), xrAmount("a.sup.received"),
                 xrAmount("sup.col.paid"), xrAmount("sup.total"), xrAmount("sup.overdue", true),
                 xrAmount("a.sup.unpaidExpense", true), xrDate("sup.col.due"), xrText("list.status")};
    // The list's totals hold the debt and the overdue part; what was received and paid adds up from
    // the rows, which the file holds every one of.
    Money received, paid;
    for (const SupplierDebt &r : all.rows) {
        s.rows.push_back({r.supplier.name, r.phone, r.received, r.paid, r.debt, r.overdue, r.unpaidExpenses,
                          xrDay(r.nextDueDate), r.stateText()});
        received += r.received;
        paid += r.paid;
    }
    // This line mixes two sources: received and paid are the sums made in the loop above, debt and
    // overdue come from the list. The column of unpaid expenses stays without a total.
    s.total = XrRow{orv::tr("rep.exp.total"), {}, received, paid, xrTotal(all.totals, "debt"),
                    xrTotal(all.totals, "overdue"), {}, {}, {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

QCoro::Task<ExportDoc> xrExpenses(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    QCoro::Task<Paged<Expense>> reading = xrList(d, &OrvApi::expenses, query);
    const Paged<Expense> all = co_await std::move(reading);

    const DemoFrame *frame = d;
    // The category is filtered under "expense_category_id" here, while the money journal uses
    // "category_id"; the keys have to match what each screen sends. An id the ledger doesn't know
    // is printed as it came.
    const std::vector<XrFilter> filters{
        {"payment_status", "list.status", xrKeyed("settle.")},
        {"expense_category_id", "money.filter.category", [frame](const QString &v) {
             const Category *c = frame->ledger.category(v.toLongLong());
             return c ? c->name : v;
         }}};
    ExportDoc doc = xrListDoc(*d, orv::tr("nav.expenses"), xrCovers(query, d->today()), query, filters);
    ExportSection s;
    // The screen's one column of supplier and description becomes two, both headed from the parts
    // of "exp.col.supplier". The rows below must give the supplier first and the description
    // second.
    s.columns = {xrDate("money.col.date"),      xrText("exp.col.number"),
                 xrText("exp.col.category"),    xrPart("exp.col.supplier", 0),
                 xrPart("exp.col.supplier", 1), xrAmount("exp.col.amount"),
                 xrAmount("exp.col.paid"),      xrAmount("exp.col.remaining", true),
                 xrDate("exp.col.due"),         xrText("list.status")};
    // An expense without a supplier gets an empty text, one without a due date a blank cell. The
    // status is looked up under "settle." plus its code, the same prefix as the filter's, so the
    // scope line and the column use the same words.
    for (const Expense &e : all.rows)
        s.rows.push_back({e.date.date(), e.number(), e.category.name, e.supplier ? e.supplier->name : QString(),
                          e.description, e.amount, e.paid, e.remaining, xrDay(e.dueDate),
                          orv::tr(std::string("settle.") + std::string(codeView(e.paymentStatus)))});
    // Amount and remaining have totals from the list; the column of what was paid is left blank.
    s.total = XrRow{orv::tr("rep.exp.total"), {}, {}, {}, {}, xrTotal(all.totals, "amount"), {},
                    xrTotal(all.totals, "remaining"), {}, {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

QCoro::Task<ExportDoc> xrAdvances(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    QCoro::Task<Paged<Advance>> reading = xrList(d, &OrvApi::advances, query);
    const Paged<Advance> all = co_await std::move(reading);

    ExportDoc doc = xrListDoc(*d, orv::tr("payroll.tab.advances"), xrCovers(query, d->today()), query,
                              {{"status", "list.status", xrKeyed("advance.status.")}});
    ExportSection s;
    s.columns = {xrDate("advance.col.date"),   xrText("advance.col.number"),      xrText("payroll.col.employee"),
                 xrText("demo.export.col.month"), xrAmount("exp.col.amount"),     xrAmount("b.pay.adv.withheld"),
                 xrAmount("advance.col.remaining", true), xrText("advance.col.account"), xrText("advance.col.method"),
                 xrText("list.status")};
    // The month is the period the advance belongs to, taken from its own year and month, not from
    // the day it was given. What was withheld is the allocated part, and what remains is the open
    // part.
    for (const Advance &a : all.rows)
        s.rows.push_back({a.date.date(), a.number(), a.user.name, Fmt::monthYear(a.periodYear, a.periodMonth),
                          a.amount, a.allocated, a.open, a.account ? a.account->name : QString(), label(a.method),
                          orv::tr(std::string("advance.status.") + a.shownStatus().toStdString())});
    s.total = XrRow{orv::tr("rep.exp.total"), {}, {}, {}, xrTotal(all.totals, "amount"),
                    xrTotal(all.totals, "allocated"), xrTotal(all.totals, "open"), {}, {}, {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

QCoro::Task<ExportDoc> xrPayrollMonth(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    // The month travels as a parameter of the query. It is parsed once here, and the title, the
    // file name and the API call use the year and number taken from it, so they can't disagree
    // when the current month stands in.
    const QDate month = xrMonthParam(*d, query.p(QStringLiteral("month")).value_or(QString()));
    const int year = month.year();
    const int number = month.month();
    QCoro::Task<Paged<PayrollRow>> reading = xrList<PayrollRow>(
        d, [year, number](OrvApi &api, ListQuery q) { return api.payrollMonth(year, number, std::move(q)); },
        query);
    const Paged<PayrollRow> all = co_await std::move(reading);

    ExportDoc doc = xrListDoc(
        *d, orv::tr("nav.payroll") + QStringLiteral(" \u2014 ") + Fmt::monthYear(year, number),
        Fmt::isoMonth(year, number), query, {{"payment_status", "list.status", xrKeyed("paystatus.")}});
    // The month's columns as its screen shows them: the accrual less the deductions is the net, the
    // advance set off and the payments come off it and leave what is to pay, each with the screen's
    // total; the advance paid beyond the pay stands only when a row has one, with its total.
    bool overAdvance = false;
    // All rows are looked through before the columns are laid out, because the column of the
    // overpaid advance exists for the whole table or not at all. A single row with an amount other
    // than zero is enough.
    for (const PayrollRow &r : all.rows)
        overAdvance = overAdvance || (r.overpaidAdvance && !r.overpaidAdvance->isZero());
    ExportSection s;
    s.columns = {
        xrText("payroll.col.employee"), xrText("demo.export.col.position"), xrText("payroll.col.department"),
        xrAmount("payroll.accrued"),    xrAmount("payroll.deductions"),     xrAmount("rep.fund.net"),
        xrAmount("payroll.advance"),    xrAmount("payroll.paid"),           xrAmount("payroll.remaining")};
    // This test is repeated for the rows and for the total below, and the three must agree. The
    // table is ten columns wide without the extra column and eleven with it; adding the cell in
    // one place and not another would shift the status.
    if (overAdvance)
        s.columns.append(xrAmount("payroll.overAdvance", true));
    s.columns.append(xrText("list.status"));
    for (const PayrollRow &r : all.rows) {
        // Figures the row doesn't have stay blank through xrMoney. The net comes from the row's
        // own net(), so the formula is kept in one place with the model.
        XrRow row{r.employee.name,           r.employee.position,   r.employee.department,
                  xrMoney(r.accrued),        xrMoney(r.deductions), xrMoney(r.net()),
                  xrMoney(r.advanceApplied), xrMoney(r.paid),       xrMoney(r.remaining)};
        if (overAdvance)
            row.push_back(xrMoney(r.overpaidAdvance));
        row.push_back(r.statusText());
        s.rows.push_back(std::move(row));
    }
    XrRow total{orv::tr("rep.exp.total"),
                {},
                {},
                xrTotal(all.totals, "accrued"),
                xrTotal(all.totals, "deductions"),
                xrTotal(all.totals, "net"),
                xrTotal(all.totals, "advance_applied"),
                xrTotal(all.totals, "paid"),
                xrTotal(all.totals, "remaining")};
    if (overAdvance)
        total.push_back(xrTotal(all.totals, "overpaid_advance"));
    // A blank under the status, which makes the total line as wide as the columns in both layouts.
    total.push_back({});
    s.total = std::move(total);
    doc.sections.push_back(std::move(s));
    co_return doc;
}

QCoro::Task<ExportDoc> xrAging(DemoFrame *d, Json params)
{
    ListQuery query = xrQuery(params);
    const QDate asOf = QDate::fromString(query.p(QStringLiteral("as_of")).value_or(QString()), Qt::ISODate);
    // A missing or unreadable day gives today. The day is then handed to the API as an argument of
    // its own, and the same value names the file.
    const QDate day = asOf.isValid() ? asOf : d->today();
    QCoro::Task<Paged<AgingRow>> reading = xrList<AgingRow>(
        d, [day](OrvApi &api, ListQuery q) { return api.agingReport(std::move(q), day); }, query);
    const Paged<AgingRow> all = co_await std::move(reading);

    // Written back so that xrScope prints the day that was really used, also when the request
    // named none. The reading is over by now and had its own copy of the query, so this changes
    // just the head of the file.
    query.params.insert(QStringLiteral("as_of"), day.toString(Qt::ISODate));
    ExportDoc doc = xrListDoc(*d, orv::tr("cust.aging"), day.toString(Qt::ISODate), query, {});
    // Sums for each age bucket over the rows, a fallback for what the list's totals lack. A key
    // seen for the first time starts from a default Money.
    OrderedMap<Money> buckets;
    for (const AgingRow &r : all.rows)
        for (const auto &[key, value] : r.buckets)
            buckets.insert(key, buckets.value(key).value_or(Money()) + value);
    // The buckets to show come from the list's totals, or from the sums of the rows when there are
    // no totals. Columns, rows and the total line all walk this one list of keys, which keeps them
    // in line.
    const QStringList keys = Aging::keysFor(all.totals.isEmpty() ? buckets : all.totals);
    ExportSection s;
    s.columns = {xrText("cust.col.customer"), xrAmount("rep.exp.total")};
    for (const QString &key : keys)
        s.columns.append({Aging::label(key), ExportKind::Amount, true});
    XrRow total{orv::tr("rep.exp.total"), all.totals.value(QStringLiteral("total")).value_or(Money())};
    for (const AgingRow &r : all.rows) {
        XrRow row{r.name, r.total};
        // bucket(key) is asked for each key shown, so a row that has nothing in some bucket still
        // gets a cell there and the later ones don't move.
        for (const QString &key : keys)
            row.push_back(r.bucket(key));
        s.rows.push_back(std::move(row));
    }
    // For each key the list's own total is preferred, then the sum of the rows, then a default
    // Money. A bucket missing from the totals but present in the rows thus still shows its sum.
    for (const QString &key : keys)
        total.push_back(all.totals.value(key).value_or(buckets.value(key).value_or(Money())));
    s.total = std::move(total);
    doc.sections.push_back(std::move(s));
    co_return doc;
}

// A name and an amount, the breakdowns of the reports.
ExportSection xrBreakdown(const QString &heading, const std::vector<NameAmount> &lines, const char *nameHeading)
{
    // The total is added up from the given lines, so it agrees with what stands above it. With no
    // lines the section has its heading, its columns and an empty sum; callers that don't want
    // such a table test for it first, as xrMonthly does for categories.
    ExportSection s;
    s.heading = heading;
    s.columns = {xrText(nameHeading), xrAmount("money.detail.amount")};
    Money sum;
    for (const NameAmount &l : lines) {
        s.rows.push_back({l.name, l.amount});
        sum += l.amount;
    }
    s.total = XrRow{orv::tr("rep.exp.total"), sum};
    return s;
}

std::vector<NameAmount> xrByDirection(const std::vector<NameAmount> &lines, Direction direction)
{
    std::vector<NameAmount> out;
    // A line without a direction counts as money in, so it appears under the inflow and not under
    // the outflow, and no line is lost or shown twice. The order of the lines is kept.
    for (const NameAmount &l : lines)
        if (l.direction.value_or(Direction::Inflow) == direction)
            out.push_back(l);
    return out;
}

QCoro::Task<ExportDoc> xrDaily(DemoFrame *d, Json params)
{
    const QDate asked = QDate::fromString(xrParam(params, "date"), Qt::ISODate);
    // A missing or unreadable date gives today. The title, the scope line and the file name all
    // use the day settled here.
    const QDate day = asked.isValid() ? asked : d->today();
    OrvApi *api = &d->request;
    QCoro::Task<DailyReport> reading = api->dailyReport(day);
    const DailyReport r = co_await std::move(reading);

    // The report isn't a filtered list, so it has no query: the head is put together from xrDoc,
    // one line for the day, and xrMade, without the remark about filters that xrScope would add.
    ExportDoc doc = xrDoc(*d, orv::tr("demo.export.title.daily"), day.toString(Qt::ISODate));
    doc.scope << orv::tr("demo.export.day", {{"date", Fmt::date(day)}});
    xrMade(*d, doc);
    ExportSection accounts;
    accounts.columns = {xrText("money.col.account"), xrAmount("rep.opening"), xrAmount("dir.in"),
                        xrAmount("dir.out"), xrAmount("rep.closing")};
    for (const ReportAccount &a : r.accounts)
        accounts.rows.push_back({a.account.name, a.opening, a.moneyIn, a.moneyOut, a.closing});
    // The totals are the report's own figures, not sums of the account rows above.
    accounts.total = XrRow{orv::tr("rep.exp.total"), r.opening, r.moneyIn, r.moneyOut, r.closing};
    doc.sections.push_back(std::move(accounts));
    // The line the screen shows under the table for a till whose difference still waits for approval.
    for (const ReportAccount &a : r.accounts)
        if (a.account.type == AccountType::Cashbox)
            if (const QString pending = tillPendingText(a.account.name, a.pendingDiff); !pending.isEmpty())
                doc.scope << pending;
    // The operations come as one list and are split by direction into two tables. Both are added
    // even when one side has no lines, so the file has the same tables for any day.
    doc.sections.push_back(
        xrBreakdown(orv::tr("rep.byCategoryIn"), xrByDirection(r.byOperation, Direction::Inflow), "money.filter.type"));
    doc.sections.push_back(xrBreakdown(orv::tr("rep.byCategoryOut"), xrByDirection(r.byOperation, Direction::Outflow),
                                       "money.filter.type"));
    co_return doc;
}

// The monthly report as the screen shows it: its key figures, the days of the cash flow, the money in
// and out by type and by expense category, and the debts at the month's end.
QCoro::Task<ExportDoc> xrMonthly(DemoFrame *d, Json params)
{
    const QDate month = xrMonthParam(*d, xrParam(params, "month"));
    OrvApi *api = &d->request;
    QCoro::Task<MonthlyReport> reading = api->monthlyReport(month.year(), month.month());
    const MonthlyReport r = co_await std::move(reading);

    ExportDoc doc = xrDoc(*d, orv::tr("demo.export.title.monthly") + QStringLiteral(" \u2014 ") +
                                  Fmt::monthYear(month.year(), month.month()),
                          Fmt::isoMonth(month.year(), month.month()));
    // The period runs to the last day of the month: for March 2026, one month added gives 1 April,
    // and one day less gives 31 March. A current month that isn't over is named in full as well.
    doc.scope << orv::tr("demo.export.period",
                         {{"from", Fmt::date(month)}, {"to", Fmt::date(month.addMonths(1).addDays(-1))}});
    xrMade(*d, doc);

    ExportSection figures;
    figures.heading = orv::tr("demo.export.keyFigures");
    figures.columns = {xrText("demo.export.col.item"), xrAmount("dash.cash.cap"), xrAmount("dash.bank.cap"),
                       xrAmount("rep.exp.total")};
    // The opening and closing lines are split into cash and bank. The money in, out and the net
    // are given in total alone, so their two middle cells are left blank instead of zero.
    figures.rows.push_back({orv::tr("rep.opening"), r.openingCash, r.openingBank, r.openingTotal});
    figures.rows.push_back({orv::tr("rep.totalIn"), {}, {}, r.resultIn});
    figures.rows.push_back({orv::tr("rep.totalOut"), {}, {}, r.resultOut});
    figures.rows.push_back({orv::tr("b.rep.net"), {}, {}, r.resultNet});
    figures.rows.push_back({orv::tr("rep.closing"), r.closingCash, r.closingBank, r.closingTotal});
    doc.sections.push_back(std::move(figures));

    ExportSection days;
    days.heading = orv::tr("rep.cashflow");
    days.columns = {xrDate("money.col.date"), xrAmount("money.col.in"), xrAmount("money.col.out"),
                    xrAmount("b.rep.net")};
    // Added up from the days for this table's total line. The key figures above use the report's
    // own results, so the two sets come from different places.
    Money in;
    Money out;
    for (const ReportDay &day : r.days) {
        // The net of a day is in less out: 500 in and 200 out give 300. The total line applies the
        // same formula to the sums, which equals the sum of the daily nets.
        days.rows.push_back({day.date.date(), day.moneyIn, day.moneyOut, day.moneyIn - day.moneyOut});
        in += day.moneyIn;
        out += day.moneyOut;
    }
    days.total = XrRow{orv::tr("rep.exp.total"), in, out, in - out};
    doc.sections.push_back(std::move(days));

    doc.sections.push_back(
        xrBreakdown(orv::tr("rep.byCategoryIn"), xrByDirection(r.byOperation, Direction::Inflow), "money.filter.type"));
    doc.sections.push_back(xrBreakdown(orv::tr("rep.byCategoryOut"), xrByDirection(r.byOperation, Direction::Outflow),
                                       "money.filter.type"));
    // Expense categories are shown for the outflow alone. Unlike the tables by type, this one is
    // left out when it has no lines.
    const std::vector<NameAmount> categories = xrByDirection(r.byCategory, Direction::Outflow);
    if (!categories.empty())
        doc.sections.push_back(xrBreakdown(orv::tr("rep.byExpenseCategory"), categories, "money.detail.category"));

    ExportSection debts;
    debts.heading = orv::tr("demo.export.debtsEnd");
    debts.columns = {xrText("demo.export.col.item"), xrAmount("money.detail.amount")};
    // A debt the report doesn't have gives a default Money, so each line below has an amount.
    const auto debt = [&r](const char *key) { return r.debtsEnd.value(QString::fromLatin1(key)).value_or(Money()); };
    debts.rows.push_back({orv::tr("b.rep.debt.customers"), debt("customers")});
    debts.rows.push_back({orv::tr("cust.advance"), debt("customer_advances")});
    debts.rows.push_back({orv::tr("b.rep.debt.suppliers"), debt("suppliers")});
    debts.rows.push_back({orv::tr("b.rep.debt.payroll"), debt("payroll")});
    // This line and the next aren't debts at the month's end: they come from the report's payroll
    // figures, not from debtsEnd.
    debts.rows.push_back({orv::tr("payroll.accrued"), r.payroll.valueOr(QStringLiteral("accrued"), Money())});
    debts.rows.push_back({orv::tr("payroll.paid"), r.payroll.valueOr(QStringLiteral("paid"), Money())});
    doc.sections.push_back(std::move(debts));
    co_return doc;
}

// The yearly report: every line of the cash flow by month with the year's total.
QCoro::Task<ExportDoc> xrYearly(DemoFrame *d, Json params)
{
    const int year = xrYear(*d, params);
    OrvApi *api = &d->request;
    QCoro::Task<YearlyReport> reading = api->yearlyReport(year);
    const YearlyReport r = co_await std::move(reading);

    ExportDoc doc = xrYearDoc(*d, orv::tr("demo.export.title.yearly"), year);
    xrMade(*d, doc);
    // Adds one column for each month of the report and one for the year. Both tables use it, so
    // their months match. A key such as "2026-03" is shown as month and year; one that is no month
    // is shown as it is.
    const auto monthColumns = [&r](ExportSection &s) {
        for (const QString &key : r.months) {
            const QDate day = QDate::fromString(key + QStringLiteral("-01"), Qt::ISODate);
            s.columns.append(
                {day.isValid() ? Fmt::monthYear(day.year(), day.month()) : key, ExportKind::Amount, true});
        }
        s.columns.append(xrAmount("rep.year.total"));
    };
    ExportSection flow;
    flow.heading = orv::tr("b.rep.year.flow");
    flow.columns = {xrText("b.rep.col.metric")};
    monthColumns(flow);
    for (const YearLine &line : r.lines) {
        // A masked line is left out as a whole, so neither its label nor its figures reach the
        // file.
        if (line.masked)
            continue;
        XrRow row{line.label};
        for (const Money &m : line.months)
            row.push_back(m);
        // Brings the row to the label plus one cell a month before the year's total is added, so
        // the total lands in the last column. With 12 months and a line of 10 amounts, 11 cells
        // grow to 13 by two blanks and the total is the 14th. A line with too many months is cut.
        row.resize(std::size_t(r.months.size()) + 1);
        row.push_back(line.yearTotal);
        flow.rows.push_back(std::move(row));
    }
    doc.sections.push_back(std::move(flow));
    if (!r.categories.empty()) {
        ExportSection categories;
        categories.heading = orv::tr("b.rep.year.byCategory");
        categories.columns = {xrText("money.detail.category")};
        monthColumns(categories);
        // One sum for each month and a last one for the year, so for 12 months there are 13. With
        // the label in front they fill the 14 columns of the total line.
        std::vector<Money> sums(std::size_t(r.months.size()) + 1);
        for (const YearCategory &c : r.categories) {
            XrRow row{c.name};
            Money total;
            // The loop runs over the report's months, not the category's. A category with fewer
            // months gets a default Money for the rest, and here that is an amount and not a
            // blank, because it also goes into the sums.
            for (std::size_t i = 0; i < std::size_t(r.months.size()); ++i) {
                const Money m = i < c.months.size() ? c.months[i] : Money();
                row.push_back(m);
                sums[i] += m;
                total += m;
            }
            // The year's figure of a category is the sum of the months shown in its row. It also
            // feeds the last element of sums, so the corner of the table agrees both across and
            // down.
            row.push_back(total);
            sums.back() += total;
            categories.rows.push_back(std::move(row));
        }
        XrRow total{orv::tr("rep.exp.total")};
        for (const Money &m : sums)
            total.push_back(m);
        categories.total = std::move(total);
        doc.sections.push_back(std::move(categories));
    }
    // The year's largest customers and suppliers, in the screen's order (their place is their row's),
    // and the debts at the end of the year's last month, as the screen shows them under the tables.
    const auto top = [&doc](const char *heading, const char *nameHeading, const std::vector<NameAmount> &lines) {
        // With no lines the section is left out altogether. There is no total line, because the
        // list holds just the largest names and a sum could be taken for the whole year's.
        if (lines.empty())
            return;
        ExportSection s;
        s.heading = orv::tr(heading);
        s.columns = {xrText(nameHeading), xrAmount("money.detail.amount")};
        for (const NameAmount &l : lines)
            s.rows.push_back({l.name, l.amount});
        doc.sections.push_back(std::move(s));
    };
    top("rep.year.top.customers", "cust.col.customer", r.topCustomers);
    top("rep.year.top.suppliers", "sup.col.supplier", r.topSuppliers);
    if (r.debtsEnd && !r.debtsEnd->isEmpty()) {
        QString month;
        // Finds the latest month by comparing the keys as text. That works for keys of the form
        // "2025-09" and "2025-12", where the month has two digits, and doesn't depend on the order
        // in which the map gives them.
        for (const auto &[key, value] : *r.debtsEnd)
            if (key > month)
                month = key;
        const YearDebts debts = r.debtsEnd->valueOr(month, YearDebts());
        const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate);
        ExportSection s;
        // The heading names the month the debts belong to. If the key can't be read as a month,
        // the key itself is shown.
        s.heading = orv::tr("rep.year.debts") + QStringLiteral(" \u2014 ") +
                    orv::tr("b.rep.monthEnd", {{"month", first.isValid() ? Fmt::monthYear(first.year(), first.month()) : month}});
        s.columns = {xrText("demo.export.col.item"), xrAmount("money.detail.amount")};
        s.rows.push_back({orv::tr("b.debt.customersOwe"), debts.customers});
        s.rows.push_back({orv::tr("b.debt.weOweSuppliers"), debts.suppliers});
        doc.sections.push_back(std::move(s));
    }
    co_return doc;
}

QCoro::Task<ExportDoc> xrPayrollFund(DemoFrame *d, Json params)
{
    const int year = xrYear(*d, params);
    OrvApi *api = &d->request;
    QCoro::Task<PayrollFund> reading = api->payrollFund(year);
    const PayrollFund r = co_await std::move(reading);

    ExportDoc doc = xrYearDoc(*d, orv::tr("rep.tab.payrollFund"), year);
    xrMade(*d, doc);
    ExportSection s;
    // The advance column is what advances settled of each month's pay, as on the screen: the row then
    // reads accrued − deductions − set off − paid = to pay.
    s.columns = {xrText("demo.export.col.month"), xrCount("rep.fund.col.employees"), xrAmount("payroll.accrued"),
                 xrAmount("payroll.deductions"),   xrAmount("payroll.advance"),        xrAmount("payroll.paid"),
                 xrAmount("payroll.remaining")};
    // The report's totals aren't used for this column. The sum is built from the values shown, so
    // it also covers months where the loop falls back to another figure.
    Money setOff;
    for (const PayrollMonth &m : r.months) {
        // What was set off against the month's pay is preferred; the month's advances stand in
        // when the report doesn't give it. The cell stays blank when neither is there, and the sum
        // takes nothing for it.
        const std::optional<Money> applied = m.advanceApplied ? m.advanceApplied : m.advances;
        setOff += applied.value_or(Money());
        s.rows.push_back({Fmt::monthYear(m.year, m.month), m.employees, xrMoney(m.accrued), xrMoney(m.deductions),
                          xrMoney(applied), xrMoney(m.paid), xrMoney(m.remaining)});
    }
    // Seven cells for seven columns. The number of employees has no total, since the same people
    // are counted again in each month.
    s.total = XrRow{orv::tr("rep.year.total"), {}, xrTotal(r.totals, "accrued"), xrTotal(r.totals, "deductions"),
                    setOff, xrTotal(r.totals, "paid"), xrTotal(r.totals, "remaining")};
    doc.sections.push_back(std::move(s));
    // The departments' year, as the screen shows it under the months: net − paid = remaining.
    if (!r.byDepartment.empty()) {
        // Added just when the report has departments, and without a total line. Figures a
        // department lacks stay blank.
        ExportSection departments;
        departments.heading = orv::tr("rep.fund.byDepartment");
        departments.columns = {xrText("rep.fund.col.department"), xrAmount("rep.fund.gross"),
                               xrAmount("rep.fund.deductions"), xrAmount("rep.fund.net"), xrAmount("payroll.paid"),
                               xrAmount("payroll.remaining")};
        for (const FundDepartment &dep : r.byDepartment)
            departments.rows.push_back({dep.name, xrMoney(dep.gross), xrMoney(dep.deductions), xrMoney(dep.net),
                                        xrMoney(dep.paid), xrMoney(dep.remaining)});
        doc.sections.push_back(std::move(departments));
    }
    co_return doc;
}

// The expense analysis of a span of months: the categories by month in the measure the screen shows,
// then their accrued, paid and unpaid totals, and the total line.
QCoro::Task<ExportDoc> xrExpenseAnalysis(DemoFrame *d, Json params)
{
    const QString measure = xrParam(params, "measure");
    // Turns a param such as "2026-03" into year and month. Each end falls back to the current
    // month by itself, so a request that names just the start covers the span from there to now.
    const auto month = [d, &params](std::string_view key) -> std::pair<int, int> {
        const QDate day = QDate::fromString(xrParam(params, key) + QStringLiteral("-01"), Qt::ISODate);
        return day.isValid() ? std::pair<int, int>{day.year(), day.month()}
                             : std::pair<int, int>{d->today().year(), d->today().month()};
    };
    const auto [fromYear, fromMonth] = month("from");
    const auto [toYear, toMonth] = month("to");
    OrvApi *api = &d->request;
    QCoro::Task<ExpenseAnalysis> reading = api->expenseAnalysis(fromYear, fromMonth, toYear, toMonth);
    const ExpenseAnalysis report = co_await std::move(reading);
    // Picks the figure for the month cells. "paid" and "unpaid" are the two named measures; any
    // other value, also a missing one, means accrued. The scope line below makes the same choice
    // and must be changed together with this.
    const auto measured = [&measure](const ExpenseCell &c) {
        return measure == u"paid" ? c.paid : measure == u"unpaid" ? c.unpaid : c.accrued;
    };

    ExportDoc doc = xrDoc(*d, orv::tr("rep.tab.expenses"),
                          Fmt::isoMonth(fromYear, fromMonth) + u'_' + Fmt::isoMonth(toYear, toMonth));
    doc.scope << orv::tr("demo.export.period",
                         {{"from", Fmt::monthYear(fromYear, fromMonth)}, {"to", Fmt::monthYear(toYear, toMonth)}});
    // Printed in each case, also for the default, because the month columns don't say by
    // themselves which measure they hold.
    doc.scope << orv::tr("demo.export.filter",
                         {{"label", orv::tr("demo.export.measure")},
                          {"value", orv::tr(measure == u"paid" ? "rep.exp.paid"
                                            : measure == u"unpaid" ? "rep.exp.unpaid"
                                                                   : "rep.exp.accrued")}});
    xrMade(*d, doc);
    QStringList months = report.months;
    // With no months in the report, the table still gets one month column, for the start of the
    // span.
    if (months.isEmpty())
        months << Fmt::isoMonth(fromYear, fromMonth);
    ExportSection s;
    s.columns.append(xrText("rep.exp.category"));
    for (const QString &key : months) {
        const QDate day = QDate::fromString(key + QStringLiteral("-01"), Qt::ISODate);
        s.columns.append({day.isValid() ? Fmt::monthYear(day.year(), day.month()) : key, ExportKind::Amount, true});
    }
    s.columns.append(xrAmount("rep.exp.accrued"));
    s.columns.append(xrAmount("rep.exp.paid"));
    s.columns.append(xrAmount("rep.exp.unpaid"));
    for (const ExpenseAnalysisRow &row : report.rows) {
        // The month cells follow the chosen measure, while the last three cells give accrued, paid
        // and unpaid whatever the measure is. A row is thus one label, the months and three totals
        // wide.
        XrRow cells{row.categoryName};
        for (const QString &key : months)
            cells.push_back(measured(row.month(key)));
        cells.push_back(row.total.accrued);
        cells.push_back(row.total.paid);
        cells.push_back(row.total.unpaid);
        s.rows.push_back(std::move(cells));
    }
    XrRow total{orv::tr("rep.exp.total")};
    for (const QString &key : months) {
        // A month that has no totals counts as a zero cell, so the total line has an amount in
        // each month column.
        const ExpenseCell *cell = report.monthTotals.find(key);
        total.push_back(measured(cell ? *cell : ExpenseCell::zero()));
    }
    total.push_back(report.total.accrued);
    total.push_back(report.total.paid);
    total.push_back(report.total.unpaid);
    s.total = std::move(total);
    doc.sections.push_back(std::move(s));
    co_return doc;
}

QCoro::Task<ExportDoc> xrUsers(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    QCoro::Task<Paged<AccountingUser>> reading = xrList(d, &OrvApi::accountingUsers, query);
    const Paged<AccountingUser> all = co_await std::move(reading);

    // The list has no period, so the file is named by today's date. The other tables of current
    // settings do the same.
    ExportDoc doc = xrListDoc(*d, orv::tr("set.roles"), d->today().toString(Qt::ISODate), query,
                              {{"role", "b.adm.roles.role", &xrPlain}});
    ExportSection s;
    s.columns = {xrText("b.adm.roles.col.user"), xrText("demo.export.col.login"), xrText("demo.export.col.position"),
                 xrText("demo.export.col.phone"), xrText("b.adm.roles.col.roles"), xrText("acc.cashbox"),
                 xrText("list.status")};
    for (const AccountingUser &u : all.rows) {
        QStringList roles;
        for (const AccountingUserRole &r : u.roles)
            roles << r.label;
        // When a user has no roles with labels, the plain list of role codes is shown instead, so
        // the cell isn't empty for someone who does have a role.
        if (roles.isEmpty())
            roles = u.accountingRoles;
        QStringList boxes;
        for (const Ref &b : u.cashboxes)
            boxes << b.name;
        // Several roles or cash desks share one cell, joined by commas, so a user stays one row.
        s.rows.push_back({u.name, u.username, u.position, u.phone, roles.join(QStringLiteral(", ")),
                          boxes.join(QStringLiteral(", ")), orv::tr(std::string("demo.export.user.") + u.status.toStdString())});
    }
    doc.sections.push_back(std::move(s));
    co_return doc;
}

QCoro::Task<ExportDoc> xrCashboxes(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    OrvApi *api = &d->request;
    QCoro::Task<std::vector<Account>> reading = api->adminCashboxes();
    // This operation takes no query and returns all cash desks at once, so there is nothing to
    // page, and the search has to be applied here.
    const std::vector<Account> boxes = co_await std::move(reading);

    ExportDoc doc = xrListDoc(*d, orv::tr("b.adm.cb.title"), d->today().toString(Qt::ISODate), query, {});
    ExportSection s;
    s.columns = {xrText("acc.cashbox"), xrText("b.adm.cb.col.cashiers"), xrText("demo.export.col.shift"),
                 xrAmount("cash.balance"), xrText("list.status")};
    const QString needle = searchFolded(query.search);
    Money sum;
    for (const Account &a : boxes) {
        // Just the cash desk's name is searched, not its cashiers. The needle was folded once
        // before the loop, and a search that folds to nothing lets all desks through.
        if (!needle.isEmpty() && !searchHas(a.ref.name, needle))
            continue;
        // A hidden balance becomes a blank cell instead of a zero, which would be read as an empty
        // cash desk.
        s.rows.push_back({a.ref.name, a.cashiers.join(QStringLiteral(", ")),
                          a.openShift ? orv::tr("b.adm.cb.shiftOpen", {{"by", a.openShift->openedBy}})
                                      : orv::tr("cash.shiftClosed"),
                          a.balanceHidden ? ExportValue() : ExportValue(a.balance),
                          orv::tr(a.isActive ? "b.adm.cb.active" : "set.cat.archived")});
        // Hidden balances are kept out of the sum as well, so the total is that of the balances
        // shown and doesn't give away the others.
        if (!a.balanceHidden)
            sum += a.balance;
    }
    s.total = XrRow{orv::tr("rep.exp.total"), {}, {}, sum, {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

QCoro::Task<ExportDoc> xrDevices(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    QCoro::Task<Paged<Device>> reading = xrList(d, &OrvApi::adminDevices, query);
    const Paged<Device> all = co_await std::move(reading);

    ExportDoc doc = xrListDoc(*d, orv::tr("set.devices"), d->today().toString(Qt::ISODate), query,
                              {{"status", "list.status", xrKeyed("b.set.dev.")}});
    ExportSection s;
    s.columns = {xrText("cp.employee"), xrText("set.pin.device"), xrText("demo.export.col.platform"),
                 xrDate("b.set.dev.lastUnlock"), {orv::tr("demo.export.col.time"), ExportKind::Time},
                 xrText("list.status"), xrText("demo.export.col.reason")};
    // A device may have no user, which gives an empty name, and may not have been unlocked yet,
    // which leaves the day and the time blank. The moment of the last unlock is split into two
    // cells.
    for (const Device &dev : all.rows)
        s.rows.push_back({dev.user ? dev.user->name : QString(), dev.name, dev.platform, xrDay(dev.lastUnlockAt),
                          dev.lastUnlockAt ? ExportValue(dev.lastUnlockAt->time()) : ExportValue(),
                          orv::tr(dev.revoked() ? "b.set.dev.revoked" : "b.set.dev.active"), dev.revokeReason});
    doc.sections.push_back(std::move(s));
    co_return doc;
}

// An audit row whose object has no name of its own, named as the user knows it: a user or an employee
// by their name. The row is otherwise as it came.
AuditLogRow xrAuditNamed(const DemoFrame &d, AuditLogRow row)
{
    // True when the details already hold a non-empty "object". An empty object there doesn't
    // count, and is replaced further down.
    const bool named = row.details.is_object() && row.details.contains("object") &&
                       row.details["object"].is_object() && !row.details["object"].empty();
    // Rows that need no name are returned as they came: those with an object or a number in the
    // details, by which they are known, and those without an id, for which nothing could be looked
    // up.
    if (named || !row.entityId || (row.details.is_object() && row.details.contains("number")))
        return row;
    QString name;
    // Names are looked up for users and employees. The users are tried first, and the ledger's
    // employees when no user has the id. Other kinds of objects, and ids found in neither, leave
    // the row unchanged.
    if (row.entityType == u"users" || row.entityType == u"user" || row.entityType == u"employee") {
        for (const AccountingUser &u : d.users())
            if (u.id == *row.entityId)
                name = u.name;
        if (const EmployeeRef *e = name.isEmpty() ? d.ledger.employee(*row.entityId) : nullptr)
            name = e->name;
    }
    if (!name.isEmpty()) {
        // A name can be set under a key just in an object, so details of another kind are replaced
        // by an empty object first. This happens on the function's own copy of the row.
        if (!row.details.is_object())
            row.details = Json::object();
        row.details["object"] = Json{{"name", name.toStdString()}};
    }
    return row;
}

QCoro::Task<ExportDoc> xrAudit(DemoFrame *d, Json params, bool admin)
{
    const ListQuery query = xrQuery(params);
    QCoro::Task<Paged<AuditLogRow>> reading = xrList(d, &OrvApi::auditLog, query);
    const Paged<AuditLogRow> all = co_await std::move(reading);

    // The flag decides the title alone; the rows, filters and columns are the same for both
    // reports that use this builder.
    ExportDoc doc =
        xrListDoc(*d, orv::tr(admin ? "set.audit" : "f2g.audit.title"), xrCovers(query, d->today()), query,
                  {{"action", "f2g.audit.action", &xrPlain}, {"actor", "f2g.audit.who", &xrPlain}});
    // The screen's columns, one value a cell: the moment apart as its day and its time, the action and
    // the object it touched in words (as the row's screen reads them), who, and the details.
    ExportSection s;
    s.columns = {xrDate("money.col.date"),   {orv::tr("demo.export.col.time"), ExportKind::Time},
                 xrText("f2g.audit.action"), xrText("f2g.audit.object"),
                 xrText("f2g.audit.who"),    xrText("f2g.audit.details")};
    // The object column is worded from the named copy of the row, while the details column uses
    // the row as it was read. The name added for the one therefore doesn't show up as an extra
    // detail in the other.
    for (const AuditLogRow &r : all.rows)
        s.rows.push_back({xrDay(r.at), r.at ? ExportValue(r.at->time()) : ExportValue(), auditActionLabel(r),
                          auditObject(xrAuditNamed(*d, r)), r.actor, auditDetails(r.details)});
    doc.sections.push_back(std::move(s));
    co_return doc;
}

QCoro::Task<ExportDoc> xrNettings(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    QCoro::Task<Paged<Netting>> reading = xrList(d, &OrvApi::nettings, query);
    const Paged<Netting> all = co_await std::move(reading);

    ExportDoc doc = xrListDoc(*d, orv::tr("f2g.net.title"), xrCovers(query, d->today()), query, {});
    ExportSection s;
    s.columns = {xrDate("f2g.col.date"), xrText("f2g.col.doc"),    xrText("f2g.col.customer"), xrText("f2g.col.supplier"),
                 xrAmount("f2g.col.amount"), xrText("f2g.col.reason"), xrText("list.status")};
    Money sum;
    for (const Netting &n : all.rows) {
        // The order of the tests matters: an entry that is itself a reversal is named so before
        // its status is looked at, since it may be posted like any other. A status that is neither
        // posted nor reversed reads as pending.
        const char *state = n.isReversal() ? "f2g.net.reversal"
                            : n.status == u"posted"   ? "f2g.net.posted"
                            : n.status == u"reversed" ? "status.reversed"
                                                      : "f2g.pending.short";
        s.rows.push_back({xrDay(n.date), n.number, n.customer.name, n.supplier.name, n.amount, n.reason, orv::tr(state)});
        // The sum is built from the rows here, not read from the list's totals, and takes in each
        // row of the file.
        sum += n.amount;
    }
    s.total = XrRow{orv::tr("rep.exp.total"), {}, {}, {}, sum, {}, {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

QCoro::Task<ExportDoc> xrHandovers(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    QCoro::Task<Paged<CashHandover>> reading = xrList(d, &OrvApi::cashHandovers, query);
    const Paged<CashHandover> all = co_await std::move(reading);

    ExportDoc doc = xrListDoc(*d, orv::tr("f2g.ho.title"), xrCovers(query, d->today()), query,
                              {{"status", "list.status", xrKeyed("f2g.ho.")}});
    ExportSection s;
    s.columns = {xrDate("f2g.ho.receivedAt"), {orv::tr("demo.export.col.time"), ExportKind::Time},
                 xrText("f2g.col.doc"),       xrText("f2g.ho.who"),
                 xrText("f2g.col.customer"),  xrText("demo.export.col.order"),
                 xrAmount("f2g.col.amount"),  xrText("f2g.ho.debtCol"),
                 xrText("list.status")};
    Money sum;
    for (const CashHandover &h : all.rows) {
        // Any status other than accepted or rejected reads as pending.
        const char *state = h.status == u"accepted" ? "f2g.ho.accepted"
                            : h.status == u"rejected" ? "f2g.ho.rejected"
                                                      : "f2g.ho.pending";
        // The holder, the customer and the order may each be missing and then give an empty text.
        // The day and the time both come from the moment of receipt.
        s.rows.push_back({xrDay(h.receivedAt), h.receivedAt ? ExportValue(h.receivedAt->time()) : ExportValue(),
                          h.number, h.holder ? h.holder->name : QString(), h.customer ? h.customer->name : QString(),
                          h.order ? h.order->name : QString(), h.amount,
                          orv::tr(h.debtReduced ? "f2g.ho.debtReduced" : "f2g.ho.debtNotReduced"), orv::tr(state)});
        sum += h.amount;
    }
    s.total = XrRow{orv::tr("rep.exp.total"), {}, {}, {}, {}, {}, sum, {}, {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

QCoro::Task<ExportDoc> xrAccountable(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    QCoro::Task<Paged<AccountableAdvance>> reading = xrList(d, &OrvApi::accountableAdvances, query);
    const Paged<AccountableAdvance> all = co_await std::move(reading);

    ExportDoc doc = xrListDoc(*d, orv::tr("f2g.acc.title"), xrCovers(query, d->today()), query, {});
    ExportSection s;
    s.columns = {xrDate("f2g.col.date"),      xrText("demo.export.col.number"), xrText("f2g.acc.employee"),
                 xrText("f2g.acc.purpose"),   xrAmount("f2g.acc.amount"),       xrAmount("f2g.acc.reported"),
                 xrAmount("f2g.acc.returned"), xrAmount("f2g.acc.debt"),        xrDate("f2g.acc.due"),
                 xrText("list.status")};
    Money amount;
    Money debt;
    for (const AccountableAdvance &a : all.rows) {
        // The first test that holds gives the state. A cancelled advance is never called anything
        // else, money owed to the employee is shown even if the advance is closed, and overdue is
        // asked last, so a closed advance isn't shown as late.
        const char *state = a.cancelled()                     ? "f2g.acc.cancelled"
                            : a.owedToEmployee().isPositive() ? "f2g.acc.owesEmployee"
                            : a.closed()                      ? "f2g.acc.closed"
                            : a.overdueAt(d->now())           ? "f2g.acc.overdue"
                                                              : "f2g.acc.open";
        s.rows.push_back({xrDay(a.date), a.number, a.employee.name, a.purpose, a.amount, a.reported, a.returned,
                          a.debt(), xrDay(a.dueDate), orv::tr(state)});
        // Amount and debt are added up from the rows. What was reported and returned has no total,
        // so their cells in the total line stay blank.
        amount += a.amount;
        debt += a.debt();
    }
    s.total = XrRow{orv::tr("rep.exp.total"), {}, {}, {}, amount, {}, {}, debt, {}, {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

QCoro::Task<ExportDoc> xrContracts(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    QCoro::Task<Paged<ContractRow>> reading = xrList(d, &OrvApi::contracts, query);
    const Paged<ContractRow> all = co_await std::move(reading);

    ExportDoc doc = xrListDoc(*d, orv::tr("contracts.title"), xrCovers(query, d->today()), query,
                              {{"payment", "contracts.col.state", &xrPlain}});
    ExportSection s;
    s.columns = {xrText("contracts.col.number"), xrDate("contracts.col.date"),      xrText("contracts.col.order"),
                 xrText("contracts.col.customer"), xrText("demo.export.col.inn"),  xrAmount("contracts.col.amount"),
                 xrAmount("contracts.col.paid"),   xrAmount("contracts.col.debt", true), xrText("contracts.col.state")};
    for (const ContractRow &r : all.rows)
        s.rows.push_back({r.number, xrDay(r.date), r.orderNumber, r.customerName, r.customerInn, r.amount, r.paid,
                          r.debt, label(r.paymentState)});
    // The amounts of this line come from the list's totals. The five cells before them are the
    // label and blanks for the date, the order, the customer and the tax number column.
    s.total = XrRow{orv::tr("rep.exp.total"), {}, {}, {}, {}, xrTotal(all.totals, "amount"),
                    xrTotal(all.totals, "paid"), xrTotal(all.totals, "debt"), {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

QCoro::Task<ExportDoc> xrClients(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    QCoro::Task<Paged<ClientRow>> reading = xrList(d, &OrvApi::clients, query);
    const Paged<ClientRow> all = co_await std::move(reading);

    ExportDoc doc = xrListDoc(*d, orv::tr("nav.clients"), xrCovers(query, d->today()), query,
                              {{"segment", "demo.export.col.segment", xrKeyed("cl.seg.")},
                               {"type", "cl.col.type", xrKeyed("cl.type.")}});
    ExportSection s;
    s.columns = {xrText("cl.col.customer"),       xrText("cl.col.type"),
                 xrText("demo.export.col.phone"), xrText("demo.export.col.inn"),
                 xrCount("cl.col.orders"),        xrAmount("cl.col.ordersTotal"),
                 xrAmount("cl.col.paid"),         xrAmount("cl.col.opening", true),
                 xrAmount("cl.col.debt", true),   xrAmount("cl.col.advance", true),
                 xrAmount("cl.col.balance"),      xrAmount("cl.col.overdue", true),
                 xrDate("cl.col.nextDue"),        xrDate("cl.col.lastOrder"),
                 xrText("cl.col.manager")};
    for (const ClientRow &r : all.rows)
        s.rows.push_back({r.name, label(r.type), r.phone, r.inn, r.ordersCount, r.ordersTotal, r.paid,
                          r.openingDebt, r.debt, r.advance, r.balance, r.overdue, xrDay(r.nextDueDate),
                          xrDay(r.lastOrderAt), r.managerName});
    // Fifteen cells for fifteen columns. The number of orders and the opening debt have no total;
    // the remaining amounts come from the list's totals.
    s.total = XrRow{orv::tr("rep.exp.total"),
                    {},
                    {},
                    {},
                    {},
                    xrTotal(all.totals, "orders_total"),
                    xrTotal(all.totals, "paid"),
                    {},
                    xrTotal(all.totals, "debt"),
                    xrTotal(all.totals, "advance"),
                    xrTotal(all.totals, "balance"),
                    xrTotal(all.totals, "overdue"),
                    {},
                    {},
                    {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

// A code's words from the text tables, the code itself where the tables have none.
QString xrWordsOr(const QString &key, const QString &code)
{
    // An empty code gives an empty text before any lookup, since the key would then be a bare
    // prefix. Whether words exist is tested in the Uzbek table, and L10n::t() gives the words; a
    // code without an entry there is shown itself.
    const std::string k = key.toStdString();
    return code.isEmpty() ? QString() : L10n::hasIn(AppLang::Uz, k) ? L10n::t(k) : code;
}

QCoro::Task<ExportDoc> xrTemplates(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    QCoro::Task<Paged<ExpenseTemplate>> reading = xrList(d, &OrvApi::expenseTemplates, query);
    const Paged<ExpenseTemplate> all = co_await std::move(reading);

    ExportDoc doc = xrListDoc(*d, orv::tr("f2g.tpl.title"), d->today().toString(Qt::ISODate), query, {});
    ExportSection s;
    s.columns = {xrText("f2g.tpl.name"),
                 xrText("money.detail.category"),
                 xrText("f2g.col.supplier"),
                 xrAmount("f2g.tpl.amount"),
                 xrCount("f2g.tpl.day"),
                 xrText("f2g.tpl.period"),
                 xrAmount("f2g.tpl.prepaid", true),
                 xrCount("f2g.tpl.posted"),
                 xrText("list.status")};
    for (const ExpenseTemplate &t : all.rows) {
        // A template that is neither cancelled nor finished counts as active, also when its status
        // is one not named here.
        const char *state = t.status == u"cancelled" ? "f2g.tpl.stoppedPill"
                            : t.status == u"finished" ? "f2g.tpl.finished"
                                                      : "f2g.tpl.active";
        // A template without a prepaid sum gets a default Money, and that column shows a zero as a
        // dash. The day of the month and the number of postings are plain counts.
        s.rows.push_back({t.title(), t.category.name, t.supplier ? t.supplier->name : QString(), t.amount,
                          t.dayOfMonth, t.periodText(), t.prepaidTotal.value_or(Money()), t.postedCount,
                          orv::tr(state)});
    }
    // The monthly amount is the one column with a total, and it comes from the list.
    s.total = XrRow{orv::tr("rep.exp.total"), {}, {}, xrTotal(all.totals, "amount"), {}, {}, {}, {}, {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

QCoro::Task<ExportDoc> xrCollections(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    QCoro::Task<Paged<CollectionItem>> reading = xrList(d, &OrvApi::collections, query);
    const Paged<CollectionItem> all = co_await std::move(reading);

    ExportDoc doc = xrListDoc(*d, orv::tr("f2g.coll.title"), d->today().toString(Qt::ISODate), query, {});
    ExportSection s;
    s.columns = {xrText("f2g.col.customer"),     xrText("demo.export.col.phone"),
                 xrAmount("f2g.coll.overdue"),   xrCount("f2g.coll.days"),
                 xrText("f2g.coll.stage"),       xrText("f2g.coll.responsible"),
                 xrDate("f2g.coll.lastContact"), xrText("demo.export.col.result"),
                 xrDate("f2g.coll.promise"),     xrAmount("demo.export.col.promised", true),
                 xrDate("f2g.coll.next"),        xrText("demo.export.col.action")};
    Money overdue;
    for (const CollectionItem &c : all.rows) {
        // The stage uses the words of the age buckets ("aging." plus the code), the last result
        // its own group of texts; xrWordsOr shows the code when there are no words. A missing
        // promised amount becomes a default Money in a column that shows a zero as a dash.
        s.rows.push_back({c.customer.name, c.customer.phone, c.overdueAmount, c.daysOverdue,
                          xrWordsOr(QStringLiteral("aging.") + c.stage, c.stage),
                          c.responsible ? c.responsible->name : QString(), xrDay(c.lastContactAt),
                          xrWordsOr(QStringLiteral("f2g.coll.result.") + c.lastResult, c.lastResult),
                          xrDay(c.promisedDate), c.promisedAmount.value_or(Money()), xrDay(c.nextActionAt),
                          c.nextAction});
        // Added up from the rows, since the total line shows what the file lists as overdue.
        overdue += c.overdueAmount;
    }
    s.total = XrRow{orv::tr("rep.exp.total"), {}, overdue, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

// One employee's year as the history tab shows it: the months with the year's total, then the
// payments and advances of the year.
QCoro::Task<ExportDoc> xrPayrollHistory(DemoFrame *d, Json params)
{
    bool ok = false;
    const qint64 employeeId = xrParam(params, "employee_id").toLongLong(&ok);
    // A history belongs to one employee, so a missing id or one that isn't a number ends the
    // export with a 422 error before anything is read. Whether the employee exists is left to the
    // API call below.
    if (!ok)
        throw demoError(QStringLiteral("VALIDATION_ERROR"), orv::tr("demo.export.noEmployee"), 422);
    const int year = xrYear(*d, params);
    OrvApi *api = &d->request;
    QCoro::Task<EmployeeHistory> reading = api->employeeHistory(employeeId, year);
    const EmployeeHistory h = co_await std::move(reading);

    const QString name = h.employee.name;
    // The title here has two long dashes, before the name and before the year. xrDoc keeps what
    // stands before the first, so the name and the year are passed as covers and the file is
    // called by tab, name and year.
    ExportDoc doc = xrYearDoc(*d, orv::tr("payroll.tab.history") + QStringLiteral(" \u2014 ") + name, year,
                              name + u'_' + QString::number(year));
    // The employee's line reads as name, position and department with dots between. Empty parts
    // are skipped, so there is no dot with nothing beside it.
    QStringList who{name};
    for (const QString &part : {h.employee.position, h.employee.department})
        if (!part.isEmpty())
            who << part;
    doc.scope << orv::tr("demo.export.filter", {{"label", orv::tr("payroll.col.employee")},
                                                {"value", who.join(QStringLiteral(" \u00B7 "))}});
    xrMade(*d, doc);

    ExportSection months;
    // The screen's columns: what is withheld stands between the accrual and the advance, so that each
    // month reads accrued − deductions − advance − paid = to pay.
    months.columns = {xrText("b.pay.col.month"),   xrAmount("payroll.accrued"),   xrAmount("payroll.deductions"),
                      xrAmount("payroll.advance"), xrAmount("payroll.paid"),      xrAmount("payroll.remaining"),
                      xrAmount("payroll.overAdvance"), xrText("list.status")};
    Money accrued, deductions, advance, paid, remaining;
    for (const PayrollRow &r : h.months) {
        // An overpaid advance is shown when it is above zero and left blank otherwise. The column
        // itself is always there, unlike in xrPayrollMonth, where it appears when some row needs
        // it.
        const bool over = r.overpaidAdvance && r.overpaidAdvance->isPositive();
        months.rows.push_back({Fmt::monthYear(r.year, r.month), xrMoney(r.accrued), xrMoney(r.deductions),
                               xrMoney(r.advanceApplied), xrMoney(r.paid), xrMoney(r.remaining),
                               over ? xrMoney(r.overpaidAdvance) : ExportValue(), r.statusText()});
        // A figure the month doesn't have adds nothing to the sum, while its cell above stays
        // blank.
        accrued += r.accrued.value_or(Money());
        deductions += r.deductions.value_or(Money());
        advance += r.advanceApplied.value_or(Money());
        paid += r.paid.value_or(Money());
        remaining += r.remaining.value_or(Money());
    }
    // Without months there is no total line, so a year with no pay doesn't show a row of zeros.
    // The overpaid advance has no total.
    if (!h.months.empty())
        months.total = XrRow{orv::tr("rep.year.total"), accrued, deductions, advance, paid, remaining, {}, {}};
    doc.sections.push_back(std::move(months));

    ExportSection events;
    events.heading = orv::tr("b.pay.events");
    events.columns = {xrDate("money.col.date"),     xrText("demo.export.col.event"),
                      xrText("money.col.account"),  xrText("money.detail.method"),
                      xrText("demo.export.col.by"), xrAmount("money.detail.amount")};
    for (const PayrollEvent &e : h.events) {
        // The kinds named here get their own words; any other kind is called a salary payment.
        const char *title = e.kind == u"advance"          ? "b.pay.ev.advance"
                            : e.kind == u"advance_return" ? "b.pay.ev.return"
                            : e.kind == u"reversal"       ? "b.pay.ev.reversal"
                                                          : "b.pay.ev.salary";
        // Account and method are optional and give an empty text. The events have no total line.
        events.rows.push_back({e.date.date(), orv::tr(title), e.account.value_or(QString()),
                               e.method ? label(*e.method) : QString(), e.by, e.amount});
    }
    doc.sections.push_back(std::move(events));
    co_return doc;
}

// The management report of a period: its key figures, then the managers, the customers (with the
// line of all of them) and the payment methods with their shares.
QCoro::Task<ExportDoc> xrManagement(DemoFrame *d, Json params)
{
    const QDate today = d->today();
    const QDate askedFrom = QDate::fromString(xrParam(params, "from"), Qt::ISODate);
    const QDate askedTo = QDate::fromString(xrParam(params, "to"), Qt::ISODate);
    // The two ends have their own defaults: the first day of the current month and today. A
    // request without dates thus covers the month so far.
    const QDate from = askedFrom.isValid() ? askedFrom : QDate(today.year(), today.month(), 1);
    const QDate to = askedTo.isValid() ? askedTo : today;
    OrvApi *api = &d->request;
    QCoro::Task<ManagementReport> reading = api->managementReport(from, to);
    const ManagementReport r = co_await std::move(reading);

    ExportDoc doc =
        xrDoc(*d, orv::tr("f2g.mgr.title"), from.toString(Qt::ISODate) + u'_' + to.toString(Qt::ISODate));
    doc.scope << orv::tr("demo.export.period", {{"from", Fmt::date(from)}, {"to", Fmt::date(to)}});
    if (!r.label.isEmpty())
        doc.scope << r.label;
    xrMade(*d, doc);

    // Used twice: as a key figure and as the whole from which the shares of the payment methods
    // are taken below, so the two can't differ.
    const Money receipts = managementReceipts(r);
    ExportSection figures;
    figures.heading = orv::tr("demo.export.keyFigures");
    figures.columns = {xrText("demo.export.col.item"), xrAmount("money.detail.amount"),
                       xrText("demo.export.col.note")};
    // For amounts inside a sentence, which need finished text with the currency. A missing one
    // reads as a dash, so the sentence has no gap.
    const auto som = [](const std::optional<Money> &m) {
        return m ? Fmt::som(*m) : QStringLiteral("\u2014");
    };
    QString basis = orv::tr("f2g.mgr.dsoBasis", {{"avg", som(r.dso.avgAr)},
                                                 {"sales", som(r.dso.creditSales)},
                                                 {"days", QString::number(r.dso.days)}});
    if (!r.dso.note.isEmpty())
        basis += QStringLiteral(". ") + r.dso.note;
    // This figure is a text, though the column is one of amounts, and so is the word used when it
    // can't be given. Its basis, with the average debt, the credit sales and the days, stands in
    // the note column beside it.
    figures.rows.push_back(
        {orv::tr("f2g.mgr.dso"), r.dso.display().value_or(orv::tr("f2g.mgr.dsoNone")), basis});
    figures.rows.push_back({orv::tr("f2g.mgr.sales"), managementSales(r), orv::tr("f2g.mgr.salesHint")});
    figures.rows.push_back({orv::tr("f2g.mgr.receipts"), receipts, {}});
    doc.sections.push_back(std::move(figures));

    ExportSection managers;
    managers.heading = orv::tr("f2g.mgr.byManager");
    managers.columns = {xrText("f2g.mgr.manager"), xrCount("f2g.mgr.orders"), xrAmount("f2g.mgr.sales"),
                        xrAmount("f2g.mgr.receipts"), xrAmount("f2g.mgr.debtEnd")};
    // Asked once for the whole report. The same answer must decide the column and the rows' cells,
    // or the rows would be wider or narrower than the header.
    const bool commission = managementShowsCommission(r);
    if (commission)
        managers.columns.append(xrAmount("f2g.mgr.commission"));
    for (const ManagerFinanceRow &m : r.byManager) {
        XrRow row{m.manager && !m.manager->name.isEmpty() ? m.manager->name : orv::tr("f2g.mgr.noManager"),
                  m.orders, m.sales, m.receipts, m.debt};
        // Two cases without a figure are kept apart: a commission the user may not see is said in
        // words, and one that isn't there gives a blank cell.
        if (commission)
            row.push_back(m.commissionHidden ? ExportValue(orv::tr("f2g.mgr.commissionHidden"))
                                             : xrMoney(m.commission));
        managers.rows.push_back(std::move(row));
    }
    doc.sections.push_back(std::move(managers));

    // The total line isn't a sum of the rows: it takes the report's own figures and appears when
    // at least one of them is there. Its change is the end less the start, given just when both
    // are known: 100 at the start and 130 at the end give 30.
    ExportSection customers;
    customers.heading =
        orv::tr("f2g.mgr.byCustomer") + QStringLiteral(" \u2014 ") + managementCustomersHint(r);
    customers.columns = {xrText("f2g.col.customer"), xrAmount("f2g.mgr.receipts"),
                         xrAmount("f2g.mgr.debtStart"), xrAmount("f2g.mgr.debtEnd"),
                         xrAmount("f2g.mgr.change")};
    for (const CustomerDynamicsRow &c : r.byCustomer)
        customers.rows.push_back({c.customer.name, c.receipts, c.debtStart, c.debtEnd, c.change()});
    // The line of every customer, those the report left out of the list too, as the report totals them.
    if (r.receipts || r.debtStart || r.debtEnd)
        customers.total = XrRow{
            orv::tr("f2g.mgr.allCustomers"), xrMoney(r.receipts), xrMoney(r.debtStart), xrMoney(r.debtEnd),
            r.debtStart && r.debtEnd ? ExportValue(*r.debtEnd - *r.debtStart) : ExportValue()};
    doc.sections.push_back(std::move(customers));

    ExportSection methods;
    methods.heading = orv::tr("f2g.mgr.byMethod");
    // The last column is a share, not money, so it is a measure with one decimal fixed. Its
    // heading is the bare sign and needs no translation.
    methods.columns = {xrText("f2g.mgr.method"),
                       xrCount("f2g.mgr.count"),
                       xrAmount("f2g.col.amount"),
                       {QStringLiteral("%"), ExportKind::Measure, false, 1}};
    for (const MethodReceiptRow &m : r.byMethod) {
        // The share is of all receipts of the report. When there is none to give, the cell is
        // blank rather than zero.
        const std::optional<double> share = managementSharePercent(m.amount, receipts);
        methods.rows.push_back({m.label.isEmpty() ? orv::tr("method." + m.method.toStdString()) : m.label,
                                m.count, m.amount,
                                share ? ExportValue(ExportMeasure{*share}) : ExportValue()});
    }
    doc.sections.push_back(std::move(methods));
    co_return doc;
}

// The payment calendar's list as its tab, picked day, direction and search leave it, with its totals.
QCoro::Task<ExportDoc> xrCalendar(DemoFrame *d, Json params)
{
    ListQuery query = xrQuery(params);
    // Without a tab the week is taken. A picked day that can't be read counts as none.
    const QString tab = query.p(QStringLiteral("tab")).value_or(QStringLiteral("week"));
    const QDate picked = QDate::fromString(query.p(QStringLiteral("day")).value_or(QString()), Qt::ISODate);
    const std::optional<QDate> day = picked.isValid() ? std::optional<QDate>(picked) : std::nullopt;
    const QDate today = d->today();
    const CalendarRange shown = calendarRange(tab, day, today);
    // Dates given in the query win over the range of the tab and day. With just a start of 5
    // March, the end becomes 5 March too, a single day, and not the end of the tab's range. With
    // just an end, the start comes from the tab.
    const CalendarRange range{query.from.value_or(shown.from),
                              query.to.value_or(query.from.value_or(shown.to))};
    // Written back so the scope's period and the file name state the range that was really read.
    // Both ends are set from here on.
    query.from = range.from;
    query.to = range.to;
    OrvApi *api = &d->request;
    QCoro::Task<CalendarData> reading = api->calendar(range.from, range.to);
    const CalendarData data = co_await std::move(reading);
    // The API is asked for a range of days alone, so the tab, the picked day and the rest of the
    // query are applied here, after the reading.
    const std::vector<CalendarItem> items = filterCalendarItems(data.items, tab, day.has_value(), query);

    ExportDoc doc = xrListDoc(*d, orv::tr("nav.calendar"), xrCovers(query, today), query,
                              {{"direction", "cal.col.kind", xrKeyed("dir.")}});
    // The overdue tab is no filter of the query, so xrScope doesn't know of it and its line is
    // added here. Index 1 is right after the period, which is the first line because both ends
    // were set above. With a picked day the tab isn't mentioned.
    if (tab == u"overdue" && !day)
        doc.scope.insert(1, orv::tr("demo.export.filter", {{"label", orv::tr("cal.col.dueState")},
                                                           {"value", orv::tr("cal.tab.overdue")}}));
    ExportSection s;
    s.columns = {xrDate("cal.col.due"),   xrDate("demo.export.col.windowEnd"), xrText("cal.col.kind"),
                 xrText("cal.col.basis"), xrText("demo.export.col.number"),    xrAmount("dir.in"),
                 xrAmount("dir.out"),     xrText("cal.col.dueState")};
    for (const CalendarItem &i : items) {
        const QDate due = i.date ? Fmt::dayOnly(*i.date).date() : QDate();
        // The end of the payment window. It is shown below just when it differs from the due day,
        // so an item with a single day doesn't repeat it.
        const QDate until = i.deadline ? Fmt::dayOnly(*i.deadline).date() : QDate();
        const QString kind = calendarKindLabel(i.kind);
        // A title that can be split gives its first part to the number column and its second to
        // the basis. One that can't goes whole into the basis, with no number.
        const std::optional<std::pair<QString, QString>> parts = splitCalendarTitle(i.title);
        const bool in = i.direction == Direction::Inflow;
        // An overdue item says by how many days, counted to the same today that chose the range;
        // the other states have just their label.
        const QString state =
            i.dueState == DueState::Overdue
                ? orv::tr("due.overdueDays", {{"days", QString::number(calendarOverdueDays(i, today))}})
                : label(i.dueState);
        // calendarKindLabel gives a text key, which is translated here; for a kind without one the
        // raw kind is shown. The amount goes into the column of its direction, and the other stays
        // blank.
        s.rows.push_back({due.isValid() ? ExportValue(due) : ExportValue(),
                          until.isValid() && until != due ? ExportValue(until) : ExportValue(),
                          kind.isEmpty() ? i.kind : orv::tr(kind.toStdString()),
                          parts ? parts->second : i.title, parts ? parts->first : QString(),
                          in ? ExportValue(i.amount) : ExportValue(),
                          in ? ExportValue() : ExportValue(i.amount), state});
    }
    // Counted over the filtered items, so the totals belong to the rows in the file and not to all
    // that was read for the range.
    const auto [in, out] = calendarInOut(items);
    s.total = XrRow{orv::tr("rep.exp.total"), {}, {}, {}, {}, in, out, {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

// The orders waiting for finance's release, as the list shows them: what is owed against what was
// agreed, the customer's debt and limit, and what holds the order back.
QCoro::Task<ExportDoc> xrFinanceApprovals(DemoFrame *d, Json params)
{
    const ListQuery query = xrQuery(params);
    QCoro::Task<Paged<FinanceApprovalRow>> reading = xrList(d, &OrvApi::financeApprovals, query);
    const Paged<FinanceApprovalRow> all = co_await std::move(reading);

    // The list's status filter has words of its own. A value that is neither "blocked" nor "all"
    // reads as pending.
    const auto status = [](const QString &value) {
        return orv::tr(value == u"blocked" ? "f2g.fin.blockedFilter"
                       : value == u"all"   ? "f2g.fin.allFilter"
                                           : "f2g.fin.pending");
    };
    ExportDoc doc = xrListDoc(*d, orv::tr("f2g.fin.title"), d->today().toString(Qt::ISODate), query,
                              {{"status", "list.status", status}});
    ExportSection s;
    s.columns = {xrText("f2g.col.order"),   xrText("f2g.mgr.manager"),       xrText("f2g.col.customer"),
                 xrAmount("f2g.fin.total"), xrAmount("f2g.fin.agreed"),      xrAmount("f2g.fin.paid"),
                 xrAmount("f2g.fin.diff"),  xrAmount("f2g.fin.debt"),        xrAmount("f2g.fin.limit"),
                 xrText("f2g.fin.checks"),  xrText("demo.export.col.reason")};
    for (const FinanceApprovalRow &r : all.rows) {
        QString checks;
        QStringList why;
        // A block comes before the checks: a blocked order shows its block reason, even when it
        // has open checks as well. Otherwise the number of checks is shown with their messages,
        // joined by semicolons in the last column, or a remark that there are none.
        if (r.blocked()) {
            checks = orv::tr("f2g.fin.blockedPill");
            why << r.blockReason;
        } else if (!r.checks.empty()) {
            checks = orv::tr("f2g.fin.checksCount", {{"n", QString::number(r.checks.size())}});
            for (const ReleaseCheck &c : r.checks)
                why << c.message;
        } else {
            checks = orv::tr("f2g.fin.noChecks");
        }
        // Three amount columns may hold words instead of a figure: when no advance was agreed,
        // when the advance is covered and so nothing is short, and when the customer has no limit.
        // Blank cells there would leave those cases open.
        s.rows.push_back(
            {r.order.name, r.manager, r.customer.name, xrMoney(r.orderTotal),
             r.agreedAdvance ? ExportValue(*r.agreedAdvance) : ExportValue(orv::tr("f2g.fin.noAgreed")),
             r.paid,
             r.advanceCovered() ? ExportValue(orv::tr("f2g.fin.coveredShort")) : ExportValue(r.shortfall),
             r.customerDebt,
             r.hasLimit() ? ExportValue(*r.creditLimit) : ExportValue(orv::tr("f2g.fin.noLimit")), checks,
             why.join(QStringLiteral("; "))});
    }
    doc.sections.push_back(std::move(s));
    co_return doc;
}

// The stock's value over a month as the stock list shows it, one value a cell (each amount and its
// quantity apart), with the month's usage and costing state of each material.
QCoro::Task<ExportDoc> xrStockValue(DemoFrame *d, Json params)
{
    ListQuery query = xrQuery(params);
    const QDate month = xrMonthParam(*d, query.p(QStringLiteral("month")).value_or(QString()));
    const QString monthKey = Fmt::isoMonth(month.year(), month.month());
    // Put into the query before the reading, so the API is asked for the same month that the title
    // and file name state, also when the request named none or an unreadable one.
    query.params.insert(QStringLiteral("month"), monthKey);
    QCoro::Task<Paged<StockValueRow>> reading = xrList(d, &OrvApi::stockValue, query);
    const Paged<StockValueRow> all = co_await std::move(reading);
    // The usage columns come from the month's consumption report, read as the screen reads it; when it
    // cannot be read they stay blank, as on the screen.
    MaterialUsageMap usage;
    // Just an API error is tolerated here, because the usage is an addition to the stock's value.
    // Other exceptions still end the export, and so does a failure of the main list above.
    try {
        WhReportQuery q;
        q.month = monthKey;
        q.groupBy = QStringLiteral("material");
        q.perPage = 500;
        OrvApi *api = &d->request;
        QCoro::Task<WhReportPage> consumption = api->warehouseReport(QStringLiteral("consumption"), q);
        const WhReportPage report = co_await std::move(consumption);
        usage = usageFromReport(report.rows);
    } catch (const ApiError &) {
        // The map is emptied, so the loop below finds no usage for any material and leaves its
        // columns blank.
        usage.clear();
    }

    ExportDoc doc = xrListDoc(
        *d, orv::tr("nav.stock") + QStringLiteral(" \u2014 ") + Fmt::monthYear(month.year(), month.month()),
        monthKey, query,
        {{"all", "a.stock.show", [](const QString &) { return orv::tr("a.stock.showIdle"); }}});
    // The month travels as a parameter and not as a range, so xrScope writes no period line for
    // it. It is inserted at the front to stand where other lists have theirs.
    doc.scope.insert(0, orv::tr("demo.export.period", {{"from", Fmt::date(month)},
                                                       {"to", Fmt::date(month.addMonths(1).addDays(-1))}}));
    // Quantities leave the number of decimals open, so a whole number is shown without any and
    // others with two: 12 stays 12, and 12.5 reads 12.50.
    const auto qty = [](const char *heading) { return ExportColumn{orv::tr(heading), ExportKind::Measure}; };
    ExportSection s;
    s.columns = {xrText("stock.col.code"),
                 xrText("stock.col.name"),
                 xrText("demo.export.col.category"),
                 xrText("stock.col.unit"),
                 xrAmount("stock.col.price"),
                 qty("demo.export.col.openQty"),
                 xrAmount("stock.open", true),
                 qty("demo.export.col.inQty"),
                 xrAmount("stock.in"),
                 qty("demo.export.col.outQty"),
                 xrAmount("stock.out"),
                 qty("demo.export.col.closeQty"),
                 xrAmount("stock.close"),
                 qty("demo.export.col.assumedG"),
                 qty("demo.export.col.unresolvedG"),
                 xrCount("demo.export.col.allocations"),
                 xrText("stk.costing")};
    for (const StockValueRow &r : all.rows) {
        const auto found = usage.constFind(r.materialId);
        const std::optional<MaterialUsage> used =
            found == usage.constEnd() ? std::nullopt : std::optional<MaterialUsage>(*found);
        // A material that has no usage row, or one without allocations, gets blanks in the three
        // usage columns instead of zeros.
        const bool usedAny = used && used->allocations != 0;
        const QString costing = costingState(used);
        // When the closing quantity isn't given, it is worked out as opening plus in less out: 10
        // + 5 - 3 gives 12. A costing state of "none" leaves its cell empty.
        s.rows.push_back({r.code, r.name, r.category, unitWord(r.unit), r.price, ExportMeasure{r.openQty},
                          r.openSum, ExportMeasure{r.inQty}, r.inSum, ExportMeasure{r.outQty}, r.outSum,
                          ExportMeasure{r.closeQty.value_or(r.openQty + r.inQty - r.outQty)}, r.closeSum(),
                          usedAny ? ExportValue(ExportMeasure{used->assumedGrams}) : ExportValue(),
                          usedAny ? ExportValue(ExportMeasure{used->unresolvedGrams}) : ExportValue(),
                          usedAny ? ExportValue(used->allocations) : ExportValue(),
                          costing == u"none" ? QString() : orv::tr("stk." + costing.toStdString())});
    }
    // Just the four values have totals, each under its own amount column. The quantities stay
    // blank, because each material has its own unit and a sum would mix them.
    s.total = XrRow{orv::tr("rep.exp.total"),
                    {},
                    {},
                    {},
                    {},
                    {},
                    xrTotal(all.totals, "open_sum"),
                    {},
                    xrTotal(all.totals, "in_sum"),
                    {},
                    xrTotal(all.totals, "out_sum"),
                    {},
                    xrTotal(all.totals, "close_sum"),
                    {},
                    {},
                    {},
                    {}};
    doc.sections.push_back(std::move(s));
    co_return doc;
}

} // namespace

namespace {

using ExportBuilder = QCoro::Task<ExportDoc> (*)(DemoFrame *, Json);

// Every report a screen exports: its name on the wire, what builds its file, and the text key of its
// title (what the audit names the export by, in the reader's language).
struct ExportReport
{
    const char *name;
    ExportBuilder build;
    // Fixed for a report, so the audit calls a money export by the journal's title even when the
    // file was made from the cash or bank view and bears that view's title.
    const char *titleKey;
};

const std::vector<ExportReport> &exportReports()
{
    // Built once, at the first call, and not changed after that. The order here is the order
    // demoExportReports() returns, and a name must stand here once, since the search takes the
    // first match. The two audit entries use lambdas without captures, which turn into plain
    // function pointers, to pass the flag that xrAudit needs.
    static const std::vector<ExportReport> reports{
        {"money", &xrMoney, "nav.money"},
        {"cashbook", &xrCashbook, "a.bank.book"},
        {"customer_debts", &xrCustomerDebts, "nav.customers"},
        {"supplier_debts", &xrSupplierDebts, "nav.suppliers"},
        {"expenses", &xrExpenses, "nav.expenses"},
        {"advances", &xrAdvances, "payroll.tab.advances"},
        {"payroll_month", &xrPayrollMonth, "nav.payroll"},
        {"aging", &xrAging, "cust.aging"},
        {"report_daily", &xrDaily, "demo.export.title.daily"},
        {"report_monthly", &xrMonthly, "demo.export.title.monthly"},
        {"report_yearly", &xrYearly, "demo.export.title.yearly"},
        {"payroll_fund", &xrPayrollFund, "rep.tab.payrollFund"},
        {"expense_analysis", &xrExpenseAnalysis, "rep.tab.expenses"},
        {"admin_users", &xrUsers, "set.roles"},
        {"admin_cashboxes", &xrCashboxes, "b.adm.cb.title"},
        {"admin_devices", &xrDevices, "set.devices"},
        {"admin_audit", [](DemoFrame *f, Json p) { return xrAudit(f, std::move(p), true); }, "set.audit"},
        {"audit", [](DemoFrame *f, Json p) { return xrAudit(f, std::move(p), false); }, "f2g.audit.title"},
        {"nettings", &xrNettings, "f2g.net.title"},
        {"cash_handovers", &xrHandovers, "f2g.ho.title"},
        {"accountable_advances", &xrAccountable, "f2g.acc.title"},
        {"contracts", &xrContracts, "contracts.title"},
        {"customers", &xrClients, "nav.clients"},
        {"expense_templates", &xrTemplates, "f2g.tpl.title"},
        {"collections", &xrCollections, "f2g.coll.title"},
        {"payroll_history", &xrPayrollHistory, "payroll.tab.history"},
        {"management", &xrManagement, "f2g.mgr.title"},
        {"calendar", &xrCalendar, "nav.calendar"},
        {"finance_approvals", &xrFinanceApprovals, "f2g.fin.title"},
        {"stock_value", &xrStockValue, "nav.stock"},
    };
    return reports;
}

const ExportReport *exportReport(const QString &report)
{
    // Returns a pointer into the static table, which stays valid for the rest of the program, or
    // null for an unknown name. Both callers test for null.
    for (const ExportReport &r : exportReports())
        if (report == QLatin1String(r.name))
            return &r;
    return nullptr;
}

} // namespace

QCoro::Task<std::optional<ExportDoc>> demoExportDoc(DemoFrame *d, QString report, Json params)
{
    // An unknown report gives no document instead of an error, and the caller decides what to do.
    // Errors in a known report's params are thrown by its builder and pass through the await
    // below.
    const ExportReport *found = exportReport(report);
    if (!found)
        co_return std::nullopt;
    // The builder keeps the frame's pointer while it waits for its data, so the frame must live
    // until this task is done.
    QCoro::Task<ExportDoc> task = found->build(d, std::move(params));
    co_return co_await std::move(task);
}

QString demoExportTitle(const QString &report)
{
    const ExportReport *found = exportReport(report);
    // Returns the coded form of the title's key and not a translated text, so the words can be
    // chosen when someone reads the entry. An unknown report is named by the name it was asked
    // for.
    return found ? codedText(found->titleKey) : report;
}

QStringList demoExportReports()
{
    // The wire names in the table's order. They come from the same table demoExportDoc searches,
    // so each name returned here has a builder.
    QStringList out;
    for (const ExportReport &r : exportReports())
        out << QString::fromLatin1(r.name);
    return out;
}

} // namespace orv
