// The documents and exports as a counterparty, a cashier and an auditor would read them, opened by
// readers that did not write them (pdftotext, qpdf, Python's csv module, openpyxl), in three
// languages: cash orders made from what the cash did, tables whose numbers, phones and codes never
// break (every table the program prints, with amounts of thirteen digits and tiyin), page breaks that
// keep an act's end and its signatures together, the contract as agreed, the payslip's names and days,
// and exports that say what their screens say.
#include "api/demo/demo_contracts.h"
#include "api/demo/demo_export_doc.h"
#include "api/demo/demo_export_reports.h"
#include "api/demo/demo_pdf.h"
#include "api/demo/demo_receivables_rules.h"
#include "api/demo/demo_words.h"
#include "api/demo/demo_xlsx.h"
#include "api/models/accounts.h"
#include "api/models/audit_words.h"
#include "api/models/cash_reports.h"
#include "api/models/debts.h"
#include "api/models/finance_release.h"
#include "api/models/money_record.h"
#include "api/models/payroll.h"
#include "api/models/search_export.h"
#include "api/models/security_records.h"
#include "demo_fixture.h"
#include "demo_raw_key.h"
#include "export_readers.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "money/format.h"
#include "write_keys.h"

#include <QRegularExpression>
#include <QUuid>

#include <map>
#include <set>

namespace documents_read_test {

using namespace orv;
using namespace orv::test;

constexpr AppLang kLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

// A text as a reader copies it: every kind of space a plain one.
QString plainSpaces(QString text)
{
    return text.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
}

// The pages of a reader's text (pdftotext ends each page with a form feed).
QStringList pagesOf(const QString &text)
{
    QStringList pages = text.split(u'\f');
    while (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The page (from 0) whose text holds `what` whole, -1 when none does; every page that holds it when
// `all` is given.
int pageHolding(const QStringList &pages, const QString &what, QList<int> *all = nullptr)
{
    int first = -1;
    for (int i = 0; i < pages.size(); ++i)
        if (flat(pages[i]).contains(flat(what))) {
            if (first < 0)
                first = i;
            if (all)
                all->append(i);
        }
    return first;
}



QChar separatorOf(AppLang lang)
{
    return lang == AppLang::En ? u',' : u';';
}

// Thirteen digits and tiyin: the widest amount a table of the program prints.
Money wide(qint64 step = 0)
{
    return Money::parse(QStringLiteral("1234567890123.45")) + Money::fromMinor(step * 101);
}

class ReadDocuments : public DemoTest
{
protected:
    void SetUp() override { signIn(QStringLiteral("zevardor")); }

    CounterpartyRef customerRef(const Counterparty &c)
    {
        CounterpartyRef ref;
        ref.type = CounterpartyType::Customer;
        ref.id = c.id;
        ref.name = c.name;
        return ref;
    }

    // A customer of the books' own, with orders of the amounts given, one a day from 1 February.
    Counterparty customerWithOrders(qint64 id, const QString &name, const QString &kind,
                                    const std::vector<std::pair<QString, Money>> &orders)
    {
        Counterparty c;
        c.type = CounterpartyType::Customer;
        c.id = id;
        c.name = name;
        c.kind = kind;
        c.inn = QStringLiteral("30") + QString::number(id).rightJustified(7, u'0');
        c.phone = QStringLiteral("+998 90 123 45 67");
        frame().ledger.customers.push_back(c);
        for (std::size_t i = 0; i < orders.size(); ++i) {
            FakeOrder o;
            o.id = id * 1000 + qint64(i);
            o.number = QStringLiteral("K-%1").arg(o.id);
            o.custId = c.id;
            o.item = orders[i].first;
            o.date = QDate(2026, 2, 1).addDays(qint64(i) % 27);
            o.total = orders[i].second;
            frame().ledger.orders.push_back(o);
        }
        return c;
    }

    // The act of a customer over February and early March, and the act as the books saved it.
    QByteArray actPdf(const Counterparty &c, const QString &key, ReconAct *saved = nullptr)
    {
        const ReconAct act = awaitTask(api.createReconAct(QDate(2026, 2, 1), c.id, testWriteKey(key),
                                                          QDate(2026, 3, 10), QStringLiteral("customer")));
        EXPECT_TRUE(act.id);
        if (saved)
            *saved = act;
        return act.id ? awaitTask(api.reconActPdf(*act.id)) : QByteArray();
    }
};

// A cash order is made from what the entry did: the money-in order of cash taken in, the money-out
// order of cash paid out, the reversal of money taken in as the money-out order of the cash that left
// (its own amount and words, no minus), the basis said once, and no cash order for a bank's money.
TEST_F(ReadDocuments, CashOrdersFollowTheCash)
{
    const QDate today = clock.now().date();
    const Counterparty customer = ledger().customers.front();
    PostingExtras x;
    x.counterparty = customerRef(customer);
    const Money amount = wide();
    const MoneyRecord in = frame().ledger.addRecord(
        raw(), FakeData::cashbox1(), amount, QStringLiteral("mart"), today, OperationType::CustomerIn, x);
    const MoneyRecord out =
        frame().ledger.addRecord(raw(), FakeData::cashbox1(), Money::som(1250000), QString(), today,
                                 OperationType::OtherOut, PostingExtras{});
    const std::optional<MoneyRecord> storno =
        frame().ledger.reverse(raw(), in.id, QStringLiteral("xato kiritildi"), clock.now());
    ASSERT_TRUE(storno);
    ASSERT_TRUE(storno->amount.isNegative()) << "a reversal books the inflow back as a negative inflow";
    std::optional<MoneyRecord> found;
    for (const std::optional<qint64> id : ledger().seedBookings().givenOnAccount)
        for (const MoneyRecord &r : ledger().records(raw()))
            if (id && r.id == *id && r.account.type == AccountType::Cashbox)
                found = r;
    ASSERT_TRUE(found) << "money given on account from a cash desk";
    const MoneyRecord given = *found;

    // A bank's money has its statement: no cash order.
    PostingExtras bx;
    bx.counterparty = customerRef(customer);
    bx.method = PayMethod::Bank;
    const MoneyRecord bank = frame().ledger.addRecord(raw(), FakeData::bank3(), amount, QString(), today,
                                                      OperationType::CustomerIn, bx);
    const std::optional<ApiError> refused = errorOf(api.receiptPdf(bank.id));
    EXPECT_EQ(refused ? refused->code : QString(), u"NOT_A_CASH_ENTRY");
    EXPECT_FALSE(cashOrderKind(bank));

    struct Made
    {
        AppLang lang;
        const MoneyRecord *record;
        bool in;
        QString path;
    };
    ExportReaders readers;
    std::vector<Made> made;
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        for (const auto &[r, kindIn] : {std::pair{&in, true}, std::pair{&out, false},
                                        std::pair{&*storno, false}, std::pair{&given, false}})
            made.push_back({lang, r, kindIn,
                            readers.add(QStringLiteral("order-%1-%2.pdf").arg(code(lang)).arg(r->id),
                                        awaitTask(api.receiptPdf(r->id)), QStringLiteral("pdf"), u';',
                                        {QStringLiteral("info"), QStringLiteral("plain")})});
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const Made &m : made) {
        LangGuard guard(m.lang);
        SCOPED_TRACE(code(m.lang).toStdString() + " " + m.record->number.toStdString());
        const Json &pdf = (*read)[m.path.toStdString()];
        EXPECT_TRUE(pdf["check"].get<bool>());
        const QString title = orv::tr(m.in ? "demo.doc.order.in.title" : "demo.doc.order.out.title",
                                      {{"number", m.record->number}});
        EXPECT_EQ(jsonText(pdf["info"]["Title"]), title);
        const QString text = flat(jsonText(pdf["plain"]));
        const Money moved = m.record->amount.abs();
        for (const QString &want : {title, Fmt::som(moved), demoAmountInWords(moved, m.lang)})
            EXPECT_TRUE(text.contains(flat(want))) << want.toStdString() << "\n in: " << text.toStdString();
        EXPECT_FALSE(text.contains(QChar(0x2212)) ||
                     text.contains(QStringLiteral(" -") + flat(Fmt::amount(moved))))
            << "no minus on an order: its amount and its words are the cash that moved";
        EXPECT_TRUE(text.contains(flat(orv::tr(m.in ? "demo.doc.order.from" : "demo.doc.order.to"))));
        EXPECT_EQ(text.contains(flat(orv::tr("demo.doc.role.recipient"))), !m.in);
        EXPECT_EQ(text.contains(flat(orv::tr("demo.doc.role.cashierIn"))), m.in);
        // The basis says what the entry was once, however its comment reads.
        const QString label = flat(FakeData::recordLabel(*m.record));
        EXPECT_EQ(text.count(label), 1) << label.toStdString() << "\n in: " << text.toStdString();
    }
}

// A table's number never breaks: every table the program prints (each report a screen exports, the act,
// the contract, the payslip and the cash order) is made with amounts of thirteen digits and tiyin, and
// every amount, date, phone, code and number inside a text stands whole on its line; a table that no
// page holds even in the smallest type goes over parts of whole columns, each under the key column.
TEST_F(ReadDocuments, EveryTableKeepsItsNumbersWhole)
{
    unlockAs(QStringLiteral("direktor"));
    ListQuery month(1, 25);
    month.from = QDate(2026, 3, 1);
    month.to = QDate(2026, 3, 18);
    const Json listed = month.toExportParams();
    ListQuery asOfQuery(1, 25);
    asOfQuery.params.insert(QStringLiteral("as_of"), QStringLiteral("2026-03-18"));
    const Json asOf = asOfQuery.toExportParams();
    Json book = listed;
    book["account"] = FakeData::bank3().key().toStdString();
    const std::map<QString, Json> paramsOf{
        {QStringLiteral("money"), listed},
        {QStringLiteral("cashbook"), book},
        {QStringLiteral("customer_debts"), asOf},
        {QStringLiteral("supplier_debts"), asOf},
        {QStringLiteral("expenses"), listed},
        {QStringLiteral("payroll_month"), Json{{"month", "2026-02"}}},
        {QStringLiteral("payroll_history"),
         Json{{"employee_id", ledger().employees.front().id}, {"year", 2026}}},
        {QStringLiteral("report_daily"), Json{{"date", "2026-03-17"}}},
        {QStringLiteral("report_monthly"), Json{{"month", "2026-03"}}},
        {QStringLiteral("report_yearly"), Json{{"year", 2026}}},
        {QStringLiteral("payroll_fund"), Json{{"year", 2026}}},
        {QStringLiteral("expense_analysis"), Json{{"from", "2025-04"}, {"to", "2026-03"}}},
        {QStringLiteral("management"), Json{{"from", "2026-03-01"}, {"to", "2026-03-18"}}},
        {QStringLiteral("stock_value"), Json{{"month", "2026-03"}}},
    };

    // What must stand whole in a document: each number-bearing value as the page shows it.
    struct Made
    {
        QString name;
        QString path;
        QStringList whole;
        QStringList keys; // the key column's names, repeated on every part of a split table
    };
    std::vector<Made> made;
    ExportReaders readers;
    const auto numbersOf = [](const QString &text, QStringList &out) {
        for (const QString &line : text.split(u'\n'))
            for (const PdfRun &run : pdfRuns(line))
                if (run.number)
                    out << run.text;
    };
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        for (const QString &report : demoExportReports()) {
            const auto p = paramsOf.find(report);
            const Json params = p == paramsOf.end() ? Json::object() : p->second;
            // Made as an export is made: inside the export's own operation.
            std::optional<ExportDoc> doc = frame().as(
                "createExport", [&] { return awaitTask(demoExportDoc(&frame(), report, params)); });
            if (!doc)
                continue;
            Made m{QStringLiteral("%1-%2").arg(report, code(lang)), {}, {}, {}};
            qint64 step = 0;
            for (ExportSection &section : doc->sections) {
                const auto widen = [&](std::vector<ExportValue> &row) {
                    for (std::size_t c = 0; c < row.size(); ++c) {
                        ExportValue &v = row[c];
                        if (auto *money = std::get_if<Money>(&v)) {
                            // The widest amount of its sign: no table shows a wider one.
                            *money = money->isNegative() ? -wide(++step) : wide(++step);
                            m.whole << Fmt::amount(*money);
                        } else if (const auto *day = std::get_if<QDate>(&v)) {
                            if (day->isValid())
                                m.whole << Fmt::date(*day);
                        } else if (const auto *text = std::get_if<QString>(&v)) {
                            numbersOf(readableText(*text), m.whole);
                        }
                    }
                };
                for (auto &row : section.rows) {
                    widen(row);
                    if (!row.empty())
                        if (const auto *name = std::get_if<QString>(&row.front()); name && !name->isEmpty())
                            m.keys << readableText(*name);
                }
                if (section.total)
                    widen(*section.total);
            }
            m.path = readers.add(m.name + QStringLiteral(".pdf"), exportDocFile(*doc, QStringLiteral("pdf")),
                                 QStringLiteral("pdf"), u';', {QStringLiteral("text")});
            if (report != u"expense_analysis")
                m.keys.clear();
            made.push_back(std::move(m));
        }

        // The documents: an act whose items hold quantities, a contract, a payslip and a cash order,
        // each with thirteen-digit amounts.
        const qint64 id = 9100 + qint64(made.size());
        const Counterparty c =
            customerWithOrders(id, QStringLiteral("Oʻn Uch Raqam MChJ"), QStringLiteral("company"),
                               {{QStringLiteral("Vizitka 5 000 dona"), wide(1)},
                                {QStringLiteral("Buklet A4 12 000 dona"), wide(2)},
                                {QStringLiteral("Kalendar 2027 1 500 dona"), wide(3)}});
        Made act{QStringLiteral("act-%1").arg(code(lang)), {}, {}, {}};
        act.whole << QStringLiteral("5 000") << QStringLiteral("12 000") << QStringLiteral("1 500")
                  << QStringLiteral("+998 90 123 45 67");
        for (const qint64 step : {1, 2, 3})
            act.whole << Fmt::amount(wide(step));
        act.path =
            readers.add(act.name + QStringLiteral(".pdf"), actPdf(c, QStringLiteral("wide-%1").arg(id)),
                        QStringLiteral("pdf"), u';', {QStringLiteral("text")});
        made.push_back(std::move(act));

        FakePayroll &salary = frame().ledger.payroll.front();
        salary.accrued = wide(4);
        Made slip{QStringLiteral("payslip-%1").arg(code(lang)), {}, {Fmt::som(wide(4))}, {}};
        slip.path = readers.add(slip.name + QStringLiteral(".pdf"), awaitTask(api.payslipPdf(salary.id)),
                                QStringLiteral("pdf"), u';', {QStringLiteral("text")});
        made.push_back(std::move(slip));

        const MoneyRecord cash =
            frame().ledger.addRecord(raw(), FakeData::cashbox1(), wide(5), QString(), clock.now().date(),
                                     OperationType::OtherIn, PostingExtras{});
        Made order{QStringLiteral("order-%1").arg(code(lang)), {}, {Fmt::som(wide(5))}, {}};
        order.path = readers.add(order.name + QStringLiteral(".pdf"), awaitTask(api.receiptPdf(cash.id)),
                                 QStringLiteral("pdf"), u';', {QStringLiteral("text")});
        made.push_back(std::move(order));
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const Made &m : made) {
        SCOPED_TRACE(m.name.toStdString());
        const Json &pdf = (*read)[m.path.toStdString()];
        EXPECT_TRUE(pdf["check"].get<bool>()) << jsonText(pdf["checkOutput"]).toStdString();
        const QString layout = plainSpaces(jsonText(pdf["text"]));
        for (const QString &value : m.whole)
            EXPECT_TRUE(layout.contains(plainSpaces(value))) << "whole on its line: " << value.toStdString();
        // The analysis of twelve months is wider than any page: each part names its rows again.
        const QStringList pages = pagesOf(layout);
        for (const QString &key : m.keys) {
            // Its first word: a long name wraps inside its cell.
            QList<int> on;
            pageHolding(pages, key.section(u' ', 0, 0), &on);
            EXPECT_GE(on.size(), 2) << "the key column on every part: " << key.toStdString();
        }
    }
}

// Where a page breaks in an act, its end stays together: the closing row with the turnovers and at
// least the last operation before them, the closing sentence whole, and the signatures on the page of
// the closing figures, however many operations the act holds.
TEST_F(ReadDocuments, PageBreaksKeepAnActsEndTogether)
{
    struct Made
    {
        AppLang lang;
        int operations;
        QString lastDoc;
        QString path;
        Money closing;
    };
    std::vector<Made> made;
    ExportReaders readers;
    qint64 id = 9200;
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        // Every place a break can fall, in Uzbek; a few of them in the other two.
        for (int n = 14; n <= 46; n += lang == AppLang::Uz ? 1 : 4) {
            std::vector<std::pair<QString, Money>> orders;
            for (int i = 0; i < n; ++i)
                orders.emplace_back(QStringLiteral("Qutiga bosma %1 000 dona").arg(i + 1),
                                    Money::som(1000000 + i));
            ++id;
            const Counterparty c = customerWithOrders(id, QStringLiteral("Sahifa %1 MChJ").arg(id),
                                                      QStringLiteral("company"), orders);
            ReconAct act;
            const QByteArray pdf = actPdf(c, QStringLiteral("pages-%1").arg(id), &act);
            ASSERT_FALSE(act.lines.empty());
            made.push_back({lang, n, act.lines.back().doc,
                            readers.add(QStringLiteral("act-%1-%2.pdf").arg(code(lang)).arg(n), pdf,
                                        QStringLiteral("pdf"), u';', {QStringLiteral("plain")}),
                            act.closing});
        }
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const Made &m : made) {
        LangGuard guard(m.lang);
        SCOPED_TRACE(code(m.lang).toStdString() +
                     QStringLiteral(", %1 operations").arg(m.operations).toStdString());
        const Json &pdf = (*read)[m.path.toStdString()];
        ASSERT_TRUE(pdf["check"].get<bool>());
        const QStringList pages = pagesOf(jsonText(pdf["plain"]));
        const int closingRow = pageHolding(pages, orv::tr("demo.doc.act.closingRow"));
        ASSERT_GE(closingRow, 0);
        EXPECT_EQ(pageHolding(pages, orv::tr("demo.doc.act.turnover")), closingRow)
            << "the closing row with its turnovers";
        QList<int> lastRow;
        pageHolding(pages, m.lastDoc, &lastRow);
        EXPECT_TRUE(lastRow.contains(closingRow)) << "the last operation with the totals";
        QList<int> signatures;
        pageHolding(pages, orv::tr("demo.doc.sign.hint"), &signatures);
        ASSERT_FALSE(signatures.isEmpty());
        for (const int page : signatures)
            EXPECT_EQ(page, closingRow) << "the signatures with the closing figures";
        const Money closing = m.closing.abs();
        const QString sentence = orv::tr(
            "demo.doc.act.closingWords",
            {{"amount", Fmt::amount(closing) + (closing.tiyinAbs() ? QString() : QStringLiteral(",00")) +
                            QChar(Fmt::kNbsp) + Fmt::currency()},
             {"words", demoAmountInWords(m.closing, m.lang)}});
        EXPECT_EQ(pageHolding(pages, sentence), closingRow) << "the closing sentence whole, on one page";
    }
}

// The contract as the parties agreed it: dated the day it was made (never later than the day it is
// printed), its schedule holding the advance the finance release checks and adding up to the amount,
// its columns sized to what they hold, and a firm signing through its head, a person in person.
TEST_F(ReadDocuments, TheContractAsAgreed)
{
    const QDate today = clock.now().date();
    // Orders of today whose contracts were revised (a second version), one of a firm, one of a person.
    const Money total = Money::parse(QStringLiteral("21333333.33"));
    const Counterparty firm =
        customerWithOrders(9301, QStringLiteral("Baraka Savdo MChJ"), QStringLiteral("company"), {});
    const Counterparty person =
        customerWithOrders(9302, QStringLiteral("Aliyev Sardor"), QStringLiteral("individual"), {});
    for (const auto &[orderId, who] :
         {std::pair{qint64(99951), firm.id}, std::pair{qint64(99987), person.id}}) {
        FakeOrder o;
        o.id = orderId;
        o.number = QStringLiteral("K-%1").arg(orderId);
        o.custId = who;
        o.item = QStringLiteral("Quti");
        o.date = today;
        o.due = today.addDays(14);
        o.total = total;
        frame().ledger.orders.push_back(o);
    }
    frame().closing.contracts.reset();
    std::map<qint64, DemoContract> contracts;
    for (const DemoContract &c : demoContracts(frame()))
        if (c.orderId == 99951 || c.orderId == 99987)
            contracts.emplace(c.orderId, c);
    ASSERT_EQ(contracts.size(), 2u);
    ASSERT_EQ(contracts.at(99951).version, 2) << "a revised contract";
    // What the finance release shows as agreed for the order.
    std::optional<Money> agreed;
    ListQuery q(1, 100);
    q.filters.insert(QStringLiteral("status"), QStringLiteral("all"));
    for (const FinanceApprovalRow &r : awaitTask(api.financeApprovals(q)).rows)
        if (r.order.id == 99951)
            agreed = r.agreedAdvance;
    ASSERT_TRUE(agreed) << "the order waits for its release";
    ASSERT_TRUE(agreed->isPositive());

    ExportReaders readers;
    std::vector<std::tuple<AppLang, qint64, QString>> made;
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        for (const auto &[orderId, contract] : contracts)
            made.emplace_back(lang, orderId,
                              readers.add(QStringLiteral("contract-%1-%2.pdf").arg(code(lang)).arg(orderId),
                                          awaitTask(api.contractPdf(contract.id)), QStringLiteral("pdf"),
                                          u';', {QStringLiteral("text"), QStringLiteral("plain")}));
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const auto &[lang, orderId, path] : made) {
        LangGuard guard(lang);
        SCOPED_TRACE(code(lang).toStdString() + " " + std::to_string(orderId));
        const Json &pdf = (*read)[path.toStdString()];
        EXPECT_TRUE(pdf["check"].get<bool>());
        const QString plain = flat(jsonText(pdf["plain"]));
        const QString layout = plainSpaces(jsonText(pdf["text"]));
        EXPECT_TRUE(plain.contains(flat(orv::tr("demo.doc.contract.place", {{"date", Fmt::date(today)}}))))
            << "dated the day it was made";
        EXPECT_FALSE(plain.contains(Fmt::date(today.addDays(2)))) << "never in the future";
        // The advance as the finance release shows it, the rest on the due date, adding up to the amount.
        EXPECT_TRUE(plain.contains(flat(orv::tr("demo.doc.contract.advance"))));
        EXPECT_TRUE(layout.contains(plainSpaces(Fmt::som(*agreed)))) << layout.toStdString();
        EXPECT_TRUE(layout.contains(plainSpaces(Fmt::som(total - *agreed))));
        EXPECT_TRUE(layout.contains(Fmt::date(today.addDays(14))));
        EXPECT_GE(layout.count(plainSpaces(Fmt::som(total))), 2) << "the amount and the schedule's total";
        // The due date's heading on one line, and the number column no wider than its numbers: its
        // heading stands near the next one.
        const QString number = orv::tr("demo.doc.contract.scheduleNo");
        const QString due = orv::tr("demo.doc.contract.scheduleDue");
        const QString part = orv::tr("demo.doc.contract.schedulePart");
        bool headings = false;
        for (const QString &line : layout.split(u'\n')) {
            if (!line.contains(due) || !line.contains(part))
                continue;
            headings = true;
            const qsizetype gap = line.indexOf(part) - (line.indexOf(number) + number.size());
            EXPECT_LT(gap, 12) << "the number column is narrow: " << line.toStdString();
        }
        EXPECT_TRUE(headings) << "the schedule's headings on one line:\n" << layout.toStdString();
        // A firm signs through its head; a person in person.
        const bool isPerson = orderId == 99987;
        EXPECT_EQ(plain.contains(flat(orv::tr("demo.doc.role.buyerPerson"))), isPerson);
        EXPECT_EQ(plain.count(orv::tr("demo.doc.role.director")), isPerson ? 1 : 2);
    }
}

// The payslip names itself in full, is signed by the chief accountant by name and says the days it is
// paid in as the payroll screen does.
TEST_F(ReadDocuments, ThePayslipNamesItsPeopleAndDays)
{
    const FakePayroll &salary = ledger().payroll.front();
    const EmployeeRef *employee = ledger().employee(salary.empId);
    ASSERT_TRUE(employee);
    std::optional<PayrollMonth> shown;
    for (const PayrollMonth &m : awaitTask(api.payrollMonths(salary.year)))
        if (m.month == salary.month)
            shown = m;
    ASSERT_TRUE(shown && shown->payDay && shown->payDeadline);
    ASSERT_NE(shown->payDay->date(), shown->payDeadline->date()) << "a window of days";
    const QString accountant = ledger().accountantName();
    ASSERT_FALSE(accountant.isEmpty());
    ExportReaders readers;
    std::vector<std::pair<AppLang, QString>> made;
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        made.emplace_back(lang, readers.add(QStringLiteral("payslip-%1.pdf").arg(code(lang)),
                                            awaitTask(api.payslipPdf(salary.id)), QStringLiteral("pdf"), u';',
                                            {QStringLiteral("info"), QStringLiteral("plain")}));
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const auto &[lang, path] : made) {
        LangGuard guard(lang);
        SCOPED_TRACE(code(lang).toStdString());
        const Json &pdf = (*read)[path.toStdString()];
        const QString title = jsonText(pdf["info"]["Title"]);
        EXPECT_TRUE(title.startsWith(orv::tr("demo.doc.payslip.title"))) << title.toStdString();
        EXPECT_TRUE(title.contains(employee->name)) << title.toStdString();
        EXPECT_TRUE(title.contains(Fmt::monthYear(salary.year, salary.month))) << title.toStdString();
        const QString plain = flat(jsonText(pdf["plain"]));
        EXPECT_TRUE(plain.contains(accountant)) << "the chief accountant by name";
        EXPECT_TRUE(plain.contains(flat(Fmt::dayRange(shown->payDay->date(), shown->payDeadline->date()))))
            << "the pay window as the screen shows it: " << plain.toStdString();
    }
}

// Each export says what its screen says: the payroll month with the net, what is to pay and the advance
// paid beyond the pay with their totals; the suppliers' "no debt"; the audit log with one date and one
// time and its objects as the user knows them; phone numbers as they are and a formula made harmless;
// a workbook's sheet named at a word.
// The daily report names a till's difference that waits for approval beside the balance the till
// closes the day on, and its file says the same words.
TEST_F(ReadDocuments, TheDailyFileNamesTheDifferenceWaitingAtTheTill)
{
    unlockAs(QStringLiteral("direktor"));
    const QDate today = frame().today();
    std::optional<Account> box;
    for (const Account &a : awaitTask(api.cashboxes()))
        if (a.ref.key() == FakeData::cashbox1().key())
            box = a;
    ASSERT_TRUE(box && !box->pendingDiff.isZero()) << "no difference waits at the main till";
    const DailyReport report = awaitTask(api.dailyReport(today));
    std::optional<Money> reported;
    for (const ReportAccount &a : report.accounts)
        if (a.account.key() == box->ref.key())
            reported = a.pendingDiff;
    EXPECT_EQ(reported, box->pendingDiff) << "the report's till waits for another difference than the desk's";
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        const QString spelled = box->ref.name + QStringLiteral(" \u00B7 ") +
                                orv::tr(box->pendingDiff.isNegative() ? "a.cash.pending.short" : "a.cash.pending.surplus",
                                        {{"amount", Fmt::som(box->pendingDiff.abs())}});
        const std::optional<ExportDoc> doc = frame().as("createExport", [&] {
            return awaitTask(demoExportDoc(&frame(), QStringLiteral("report_daily"), Json{{"date", Fmt::iso(today).toStdString()}}));
        });
        ASSERT_TRUE(doc);
        EXPECT_TRUE(doc->scope.contains(spelled)) << doc->scope.join(u'|').toStdString();
        const QString csv = QString::fromUtf8(exportDocCsv(*doc));
        EXPECT_TRUE(csv.contains(spelled)) << "the file does not say it";
    }
}

TEST_F(ReadDocuments, ExportsSayWhatTheirScreensSay)
{
    unlockAs(QStringLiteral("direktor"));
    // An advance beyond a month's pay: a salary not yet paid, of less than the advances of its month.
    FakePayroll *over = nullptr;
    for (FakePayroll &p : frame().ledger.payroll)
        if (p.year == 2026 && p.month == 2 && !over &&
            (ledger().advancesFor(p.empId, 2026, 2) + ledger().carriedIn(p.empId, 2026, 2)).isPositive())
            over = &p;
    ASSERT_TRUE(over) << "an employee with an advance in February";
    over->status = QStringLiteral("draft");
    over->paid = Money();
    over->deducted = Money();
    over->accrued = Money::som(1000);
    // The advances hold what a payment withheld from them: a salary put back to draft gives it back.
    for (FakeAdvance &adv : frame().ledger.advances)
        if (adv.empId == over->empId && adv.year == 2026 && adv.month <= 2)
            adv.deducted = Money();
    // A customer named like a formula.
    Counterparty formula;
    formula.type = CounterpartyType::Customer;
    formula.id = 9401;
    formula.name = QStringLiteral("=HYPERLINK(\"http://x\")");
    formula.phone = QStringLiteral("+998 91 000 00 01");
    frame().ledger.customers.push_back(formula);
    // An export, so the audit names one.
    awaitTask(api.createExport(QStringLiteral("customers"), QStringLiteral("csv"), Json::object(),
                               testWriteKey(QStringLiteral("audit-export"))));

    ListQuery asOfQuery(1, 25);
    asOfQuery.params.insert(QStringLiteral("as_of"), QStringLiteral("2026-03-18"));
    struct Made
    {
        AppLang lang;
        QString report;
        QString path;
    };
    std::vector<Made> made;
    ExportReaders readers;
    const auto file = [this](const QString &report, const QString &format, const Json &params) {
        const ExportJob job =
            awaitTask(api.createExport(report, format, params, testWriteKey(QUuid::createUuid().toString())));
        return awaitTask(api.exportDownload(job.id));
    };
    const std::vector<std::pair<QString, Json>> reports{
        {QStringLiteral("payroll_month"), Json{{"month", "2026-02"}}},
        {QStringLiteral("supplier_debts"), asOfQuery.toExportParams()},
        {QStringLiteral("customer_debts"), asOfQuery.toExportParams()},
        {QStringLiteral("customers"), Json::object()},
        {QStringLiteral("audit"), Json::object()},
    };
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        for (const auto &[report, params] : reports)
            made.push_back({lang, report,
                            readers.add(QStringLiteral("%1-%2.csv").arg(report, code(lang)),
                                        file(report, QStringLiteral("csv"), params), QStringLiteral("csv"),
                                        separatorOf(lang))});
        made.push_back({lang, QStringLiteral("report_monthly"),
                        readers.add(QStringLiteral("monthly-%1.xlsx").arg(code(lang)),
                                    file(QStringLiteral("report_monthly"), QStringLiteral("xlsx"),
                                         Json{{"month", "2026-03"}}),
                                    QStringLiteral("xlsx"))});
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";

    const Paged<PayrollRow> payroll = awaitTask(api.payrollMonth(2026, 2, ListQuery(1, 100)));
    const Paged<SupplierDebt> suppliers = awaitTask(api.supplierDebts(asOfQuery));
    for (const Made &m : made) {
        LangGuard guard(m.lang);
        SCOPED_TRACE(m.report.toStdString() + " " + code(m.lang).toStdString());
        const Json &file = (*read)[m.path.toStdString()];
        ASSERT_FALSE(file.contains("error")) << file.dump();
        if (m.report == u"report_monthly") {
            const QString sheet = jsonText(file["sheet"]);
            const QString title = jsonText(file["title"]);
            EXPECT_LE(sheet.size(), 31);
            EXPECT_TRUE(title.startsWith(sheet)) << sheet.toStdString();
            EXPECT_TRUE(title.size() == sheet.size() || title.at(sheet.size()) == u' ')
                << "cut at a word: " << sheet.toStdString();
            EXPECT_EQ(sheet, xlsxSheetName(title, {}));
            continue;
        }
        const QList<QStringList> rows = csvRows(file);
        // Phone numbers as they are; only what a spreadsheet could run is marked.
        for (const QStringList &row : rows)
            for (const QString &cell : row) {
                EXPECT_FALSE(cell.startsWith(QStringLiteral("'+998"))) << cell.toStdString();
                if (cell.contains(QStringLiteral("HYPERLINK"))) {
                    EXPECT_TRUE(cell.startsWith(u'\'')) << cell.toStdString();
                }
            }
        if (m.report == u"payroll_month") {
            const qsizetype head = rowStarting(rows, orv::tr("payroll.col.employee"));
            ASSERT_GE(head, 0);
            const QStringList heading = rows[head];
            const qsizetype net = heading.indexOf(orv::tr("rep.fund.net"));
            const qsizetype toPay = heading.indexOf(orv::tr("payroll.remaining"));
            const qsizetype excess = heading.indexOf(orv::tr("payroll.overAdvance"));
            EXPECT_GT(net, 0) << heading.join(u'|').toStdString();
            EXPECT_GT(toPay, 0);
            EXPECT_GT(excess, 0) << "a row has an advance beyond its pay";
            if (net <= 0 || toPay <= 0 || excess <= 0)
                continue;
            const QStringList total = rows[head + qsizetype(payroll.rows.size()) + 1];
            EXPECT_EQ(total.front(), orv::tr("rep.exp.total"));
            const QChar mark = m.lang == AppLang::En ? u'.' : u',';
            EXPECT_EQ(total[net],
                      exportPlainAmount(payroll.totals.valueOr(QStringLiteral("net"), Money()), mark));
            EXPECT_EQ(total[toPay],
                      exportPlainAmount(payroll.totals.valueOr(QStringLiteral("remaining"), Money()), mark));
            EXPECT_EQ(
                total[excess],
                exportPlainAmount(payroll.totals.valueOr(QStringLiteral("overpaid_advance"), Money()), mark));
            EXPECT_FALSE(total[excess].isEmpty());
        } else if (m.report == u"supplier_debts") {
            const qsizetype head = rowStarting(rows, orv::tr("sup.col.supplier"));
            ASSERT_GE(head, 0);
            const qsizetype state = rows[head].indexOf(orv::tr("list.status"));
            ASSERT_GT(state, 0);
            bool noDebt = false;
            for (std::size_t i = 0; i < suppliers.rows.size(); ++i) {
                EXPECT_EQ(rows[head + 1 + qsizetype(i)][state], suppliers.rows[i].stateText());
                noDebt = noDebt || suppliers.rows[i].owesNothing();
            }
            EXPECT_TRUE(noDebt) << "a supplier owed nothing";
        } else if (m.report == u"audit") {
            const qsizetype head = rowStarting(rows, orv::tr("money.col.date"));
            ASSERT_GE(head, 0);
            const QStringList heading = rows[head];
            EXPECT_EQ(heading, (QStringList{orv::tr("money.col.date"), orv::tr("demo.export.col.time"),
                                            orv::tr("f2g.audit.action"), orv::tr("f2g.audit.object"),
                                            orv::tr("f2g.audit.who"), orv::tr("f2g.audit.details")}));
            const QStringList body = [&] {
                QStringList objects;
                for (qsizetype i = head + 1; i < rows.size(); ++i)
                    objects << rows[i].value(3);
                return objects;
            }();
            for (const QString &object : body) {
                EXPECT_FALSE(object.contains(QStringLiteral("money_records")) ||
                             object.contains(QStringLiteral("users #")) || object == u"export")
                    << "an object as the user knows it: " << object.toStdString();
            }
            EXPECT_TRUE(body.join(u'\n').contains(QStringLiteral("KR-1041"))) << "an entry by its number";
            EXPECT_TRUE(body.join(u'\n').contains(ledger().accountantName())) << "a user by name";
            EXPECT_TRUE(body.join(u'\n').contains(orv::tr("nav.clients"))) << "an export by its report";
        }
    }
}

} // namespace documents_read_test
