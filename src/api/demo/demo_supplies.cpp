/*
 * Seeds the demo's supply documents into the feature state and serves them: the pricing settings,
 * a filtered page of documents, and the pricing of one document. Seeding is lazy and guarded by a
 * flag; the list and the pricing call run it before they touch the documents. Pricing works on a
 * copy of the stored document, puts its items through one line calculation, adds up the results
 * and writes the copy back, so later listings show it. One role test decides both the canPrice
 * flag and whether a pricing request is accepted.
 */
#include "api/api_error.h"
#include "api/demo/demo_extras_api.h"
#include "api/demo/demo_feature_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_texts.h"
#include "api/demo/demo_warehouse_api.h"
#include "api/models/accountant.h"
#include "api/models/supplies.h"
#include "l10n/text_rules.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// The firms that deliver the supplied materials are the firm's own suppliers, named as the supplier
// list names them: the paper house and the ink market.
constexpr qint64 kPaperSupplier = 300;
constexpr qint64 kInkSupplier = 302;

// An id the ledger does not know gives an empty name instead of an error, so the seed and the
// settings can still be built.
QString supplierName(const DemoFrame &d, qint64 id)
{
    const Counterparty *s = d.ledger.supplier(id);
    return s ? s->name : QString();
}

SupplyLineCalc supplyLine(double quantity, const DecimalNumber &price, const Money &total, const Money &freight,
                          double vat, double markup)
{
    // The arguments change order here. Quantity, markup and VAT are all doubles, and freight and
    // total are both Money, so a swapped pair would still compile and quietly give wrong sums.
    return SupplyLineCalc::of(freight, markup, price, quantity, total, vat);
}

// The quantity is in kilograms, while stockQty counts in stockUnit. Neither is computed from the
// other: the caller passes matching figures, such as 1250 kg beside 7500 list.
SupplyItem supplyItem(qint64 id, qint64 materialId, const QString &code, const QString &name,
                      const QString &stockUnit, double quantity, double stockQty)
{
    SupplyItem i;
    i.id = id;
    i.materialId = materialId;
    i.code = code;
    i.name = name;
    i.unit = QStringLiteral("kg");
    i.stockUnit = stockUnit;
    i.quantity = quantity;
    i.stockQty = stockQty;
    return i;
}

} // namespace

void ensureDemoSupplies(DemoFrame &d)
{
    DemoFeatureState &f = *d.features;
    // The flag, not an empty list, marks the seed as done, so a later call cannot overwrite
    // documents that have been priced since.
    if (f.suppliesSeeded)
        return;
    f.suppliesSeeded = true;
    // Document dates count back from the day the demo booted, not from the moment of the first
    // request.
    const QDate today = d.bootTime.date();
    const EmployeeRef *creator = d.ledger.employee(FakeData::kAccountantId);
    const QString createdBy = creator ? creator->name : QStringLiteral("Usmonova Dilnoza");
    const auto supply = [&](qint64 id, const QString &number, int daysAgo, const QString &supplier,
                            const QString &spec, const QString &department, const QString &note) {
        Supply s;
        s.id = id;
        s.number = number;
        s.docDate = DemoFrame::midnight(today.addDays(-daysAgo));
        s.supplier = supplier;
        s.specNumber = spec;
        s.vatPercent = 12;
        s.markupPercent = 10;
        s.status = QStringLiteral("received");
        s.department = department;
        s.createdBy = createdBy;
        s.note = note;
        return s;
    };
    // The supplied materials are the stock list's own rows: one code names one material everywhere.
    const auto material = [&d](const QString &code) {
        for (const StockValueRow &row : d.ledger.stock)
            if (row.code == code)
                return row;
        // A code missing from the stock gives a row holding just that code, so seeding goes on
        // without a name for the material.
        StockValueRow none;
        none.code = code;
        return none;
    };
    const StockValueRow paper = material(QStringLiteral("MP001"));
    const StockValueRow board = material(QStringLiteral("KR002"));
    const StockValueRow cyan = material(QStringLiteral("BY001"));
    const QString paperFirm = supplierName(d, kPaperSupplier);
    const QString inkFirm = supplierName(d, kInkSupplier);
    Supply first = supply(3001, QStringLiteral("NK-2026-0031"), 1, paperFirm, QStringLiteral("SP-118"),
                          QStringLiteral("ofset"), QStringLiteral("Melovka 2 pallet"));
    first.items = {supplyItem(1, paper.materialId, paper.code, paper.name, QStringLiteral("list"), 1250, 7500),
                   supplyItem(2, board.materialId, board.code, board.name, QStringLiteral("list"), 840, 4000)};
    Supply second = supply(3002, QStringLiteral("NK-2026-0030"), 3, inkFirm, QString(),
                           QStringLiteral("fleksa"), QString());
    second.items = {supplyItem(3, cyan.materialId, cyan.code, cyan.name, QStringLiteral("kg"), 20, 20)};
    Supply third = supply(3003, QStringLiteral("NK-2026-0028"), 9, paperFirm, QStringLiteral("SP-112"),
                          QStringLiteral("ofset"), QString());
    // These sums are written out, not calculated, and must agree: 1000 kg at 15000 is 15 000 000,
    // 12% VAT adds 1 800 000 for a cost of 16 800 000, and 10% markup (1 680 000) plus 150 000
    // freight gives 18 630 000. The document totals below repeat them because this is its one
    // item.
    SupplyItem priced = supplyItem(4, paper.materialId, paper.code, paper.name, QStringLiteral("list"), 1000, 6000);
    priced.price = 15000;
    priced.freight = Money::som(150000);
    priced.vatAmount = Money::som(1800000);
    priced.costTotal = Money::som(16800000);
    priced.saleTotal = Money::som(18630000);
    third.items = {priced};
    third.status = QStringLiteral("priced");
    third.pricedAt = DemoFrame::midnight(today.addDays(-8));
    third.costTotal = Money::som(16800000);
    third.vatTotal = Money::som(1800000);
    third.saleTotal = Money::som(18630000);
    third.freightTotal = Money::som(150000);
    f.supplies = {first, second, third};
}

namespace {

bool canPriceNow(const DemoFrame &d)
{
    const QStringList &roles = d.me().accountingRoles;
    return roles.contains(QStringLiteral("accountant")) || roles.contains(QStringLiteral("director"));
}

void checkPricingNumber(bool valid, const QString &field)
{
    if (!valid)
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Kiritilgan maʼlumot notoʻgʻri"),
                       422, Json(), FieldErrors{{field, {QStringLiteral("Notoʻgʻri qiymat")}}});
}

} // namespace

QCoro::Task<SupplyConfig> DemoExtrasApi::supplyConfig()
{
    const DemoVisit visit = co_await demo().wait();
    SupplyConfig c;
    c.canPrice = canPriceNow(demo());
    c.markupPercent = 10;
    c.firms = {supplierName(demo(), kPaperSupplier), supplierName(demo(), kInkSupplier)};
    co_return c;
}

QCoro::Task<Paged<Supply>> DemoExtrasApi::supplies(ListQuery query)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    ensureDemoSupplies(d);
    const QString status = query.f(QStringLiteral("status")).value_or(QString());
    const QString search = searchFolded(query.search.trimmed());
    const bool canPrice = canPriceNow(d);
    std::vector<Supply> rows;
    for (const Supply &s : d.features->supplies) {
        if (!status.isEmpty() && s.status != status)
            continue;
        if (!search.isEmpty() && !searchHas(s.number, search) && !searchHas(s.supplier, search) &&
            !searchHas(s.specNumber, search))
            continue;
        // A document without a date passes both date limits.
        if (s.docDate && query.from && *s.docDate < DemoFrame::midnight(*query.from))
            continue;
        // The last day counts in full: the limit is the midnight after it, so a document dated at
        // any hour of that day stays in.
        if (s.docDate && query.to && !(*s.docDate < DemoFrame::midnight(query.to->addDays(1))))
            continue;
        // The flag depends on who is asking, so it goes on a copy and the stored document is left
        // alone.
        Supply copy = s;
        copy.canPrice = canPrice;
        rows.push_back(std::move(copy));
    }
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0);
    // Newest first. A document without a date sorts as 1970, after the dated ones, and documents
    // of equal date keep their stored order.
    std::stable_sort(rows.begin(), rows.end(), [&epoch](const Supply &a, const Supply &b) {
        return a.docDate.value_or(epoch) > b.docDate.value_or(epoch);
    });
    co_return pageLocally(rows, query);
}

QCoro::Task<QString> DemoExtrasApi::priceSupply(qint64 supplyId, QList<SupplyPriceLine> lines,
                                                double vatPercent)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    // The role is tested before the lookup, so a caller who may not price gets this refusal even
    // for an id that does not exist.
    if (!canPriceNow(d))
        throw demoError(QStringLiteral("PRICE_FORBIDDEN"),
                       QStringLiteral("Narxni faqat zevardor yoki rahbar qoʻyadi"), 409);
    ensureDemoSupplies(d);
    auto it = std::find_if(d.features->supplies.begin(), d.features->supplies.end(),
                           [supplyId](const Supply &s) { return s.id == supplyId; });
    if (it == d.features->supplies.end())
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Naqladnoy topilmadi"), 404);
    // Numbers that are not finite or below zero would be stored into every total of the document.
    checkPricingNumber(std::isfinite(vatPercent) && vatPercent >= 0, QStringLiteral("vat_percent"));
    for (const SupplyPriceLine &line : std::as_const(lines)) {
        checkPricingNumber(!line.price.isNegative(), QStringLiteral("price"));
        checkPricingNumber(!line.total.isNegative(), QStringLiteral("total"));
        checkPricingNumber(!line.freight.isNegative(), QStringLiteral("freight"));
    }
    // Work goes on in a copy, so an exception on the way leaves the stored document as it was.
    Supply next = *it;
    bool allValid = true;
    Money cost, vat, sale, freight;
    for (SupplyItem &item : next.items) {
        const auto line = std::find_if(lines.cbegin(), lines.cend(),
                                       [&item](const SupplyPriceLine &l) { return l.id == item.id; });
        DecimalNumber price = item.price;
        // An item the request leaves out is recalculated from its stored values, since the VAT
        // rate may have changed. With a positive price the total goes in as zero, so the old cost,
        // such as 16 800 000 at 12%, does not compete with the price; without one the stored total
        // is the input.
        Money total = item.price.isPositive() ? Money() : item.costTotal;
        Money itemFreight = item.freight;
        if (line != lines.cend()) {
            price = line->price;
            total = line->total;
            itemFreight = line->freight;
        }
        const SupplyLineCalc r =
            supplyLine(item.quantity, price, total, itemFreight, vatPercent, next.markupPercent);
        allValid = allValid && r.valid;
        item.price = price;
        item.freight = itemFreight;
        item.vatAmount = r.vat;
        item.costTotal = r.total;
        item.saleTotal = r.sale;
        cost += r.total;
        vat += r.vat;
        sale += r.sale;
        freight += itemFreight;
    }
    next.vatPercent = vatPercent;
    // Sums of whole tiyin: exact, nothing left to round.
    next.costTotal = cost;
    next.vatTotal = vat;
    next.saleTotal = sale;
    next.freightTotal = freight;
    // One invalid line keeps the whole document at "received" and clears an earlier pricing time,
    // though the entered values and sums are stored all the same.
    next.status = allValid ? QStringLiteral("priced") : QStringLiteral("received");
    next.pricedAt = allValid ? std::optional<QDateTime>(d.now()) : std::nullopt;
    *it = std::move(next);
    // A copy: the coroutine promise moves from a non-const lvalue it is given.
    auto written = QString(it->status);
    demo().names(DemoAuditObject{QStringLiteral("supply"), it->id, Json{{"number", it->number.toStdString()}}});
    co_return written;
}

} // namespace orv
