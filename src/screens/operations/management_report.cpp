/*
 * Builds the management report page: a bar with period picker and export buttons, and below it a
 * scrolling body made anew from each server answer. The chosen period is the shared state. The
 * picker, the loader, the export parameters and the reload key all read it through period(),
 * start() and end(), so a change of period has to store the new value before it renews the key.
 * The loader fetches a report for those two dates and a static builder turns it into cards, tables
 * and notes, using nothing but the report. A change of the firm's day enters by its own path,
 * which depends on whether the report is on screen.
 */
#include "screens/operations/management_report.h"

#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "screens/kit_env_of.h"
#include "screens/pack/pack_page.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/async_view.h"
#include "widgets/book_watch.h"
#include "widgets/clamped_text.h"
#include "widgets/empty_state.h"
#include "widgets/export/export_buttons.h"
#include "widgets/icon_badge.h"
#include "widgets/icon_btn.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/col.h"
#include "widgets/list/data_list_page.h"
#include "widgets/list/orv_table.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/period/period_button.h"
#include "widgets/plain_label.h"
#include "widgets/stat_tile.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace orv {

namespace {

// All is not offered here, yet setPeriod() accepts whatever period it is given, so start(), end()
// and dayChanged() still handle one that lacks a bound or is not tied to a day.
const std::vector<PeriodPreset> kManagementPresets{
    PeriodPreset::Today,     PeriodPreset::Yesterday, PeriodPreset::Week, PeriodPreset::Month,
    PeriodPreset::PrevMonth, PeriodPreset::Quarter,   PeriodPreset::Year};

// Colorize also turns on the sign, so a coloured amount carries its direction in the text too.
QWidget *mgrAmount(const std::optional<Money> &amount, bool muted = false, bool colorize = false)
{
    // Absent and zero are different things: an empty optional becomes a muted dash, while a
    // present zero goes on to cellMoney as a real amount.
    if (!amount)
        return cellMuted(QStringLiteral("—"));
    return cellMoney(amount, {.style = Tx::tnum(Tx::money()).withWeight(600),
                              .isSigned = colorize,
                              .colorize = colorize,
                              .muted = muted});
}

// The text counterpart of mgrAmount, for amounts placed inside a sentence. It keeps the same dash
// for an absent value.
QString mgrSom(const std::optional<Money> &amount)
{
    return amount ? Fmt::som(*amount) : QStringLiteral("—");
}

QWidget *mgrTable(QWidget *table)
{
    auto *box = new QWidget;
    auto *column = lay::column(box);
    column->addWidget(table);
    return box;
}

// `note` wraps under the title instead of being cut: it says on which base the figures stand, and
// the part that would be cut is the part that tells two figures apart.
QWidget *mgrPanel(const QString &title, const QString &subtitle, QWidget *content, const QString &key,
                  const QString &note = {})
{
    auto *card = new QWidget;
    auto *column = lay::column(card, 0);
    column->addWidget(new PanelHeader(title, subtitle));
    // The note takes its side and bottom padding from the header and has no top margin, so it
    // lines up under the title and reads as part of it. An empty note adds no label, hence no
    // stray gap above the content.
    if (!note.isEmpty()) {
        auto *text = new PlainLabel(note, Tx::caption());
        text->setObjectName(key + QStringLiteral("-note"));
        const QMargins pad = PanelHeader::defaultPadding();
        text->setContentsMargins(pad.left(), 0, pad.right(), pad.bottom());
        column->addWidget(text);
    }
    column->addWidget(content);
    auto *panel = new Panel(card);
    // The key names the panel and, with a suffix, its note: "mgr-managers" gives
    // "mgr-managers-note". Changing a key renames both objects.
    panel->setObjectName(key);
    return panel;
}

// Makes a new widget at each call, because a widget can have only one parent and several tables
// may be empty at once.
QWidget *mgrEmpty()
{
    return new EmptyState(false, {}, {}, true);
}

} // namespace

QString managementCommissionNote(const ManagementReport &report)
{
    // The server's note wins even when the rows carry amounts. The rows are looked at only without
    // one, and the first amount found is enough to leave the panel without a note.
    if (const QString *note = report.notes.find(QStringLiteral("commission")))
        return *note;
    for (const ManagerFinanceRow &r : report.byManager)
        if (r.commission)
            return QString();
    return orv::tr("f2g.mgr.noCommission");
}

// The callbacks handed out below hold a QPointer to the view and test it before use, since they
// may be called after the view is gone. period(), start() and end() already work here: they need
// only m_today, set in the initializer list, and m_period, which starts empty.
ManagementReportView::ManagementReportView(OrvReceivablesApi *api, const KitEnv &env, QDate today,
                                           QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_env(env)
    , m_today(today)
{
    setObjectName(QStringLiteral("mgr-report"));
    auto *column = lay::column(this, 14);

    auto *bar = new QWidget;
    auto *row = lay::row(bar, 10);
    QPointer<ManagementReportView> self(this);
    m_periodButton = new PeriodButton(period(), m_today,
                                      {.onChanged =
                                           [self](const Period &p) {
                                               if (self)
                                                   self->setPeriod(p);
                                           },
                                       .presets = kManagementPresets});
    m_periodButton->setObjectName(QStringLiteral("mgr-period"));
    row->addWidget(m_periodButton);
    row->addStretch(1);
    // The dates are read when the parameters are asked for, not when the button is built, so an
    // export covers the period in force at that moment.
    m_exports = new ExportButtons({.report = QStringLiteral("management"),
                                   .params =
                                       [self] {
                                           if (!self)
                                               return Json::object();
                                           return Json{{"from", Fmt::iso(self->start()).toStdString()},
                                                       {"to", Fmt::iso(self->end()).toStdString()}};
                                       }},
                                  env.exports);
    m_exports->setObjectName(QStringLiteral("mgr-export"));
    row->addWidget(m_exports);
    column->addWidget(bar);

    OrvReceivablesApi *reports = api;
    // The loader is an ordinary function that returns the API's task, not a coroutine itself. Both
    // dates are therefore read at the call, and the returned task does not depend on the lambda's
    // captures staying alive. Adding co_await here would change that.
    m_view = new AsyncView<ManagementReport>(
        [self, reports]() -> QCoro::Task<ManagementReport> {
            const QDate from = self ? self->start() : QDate();
            const QDate to = self ? self->end() : QDate();
            return reports->managementReport(from, to);
        },
        [self](const ManagementReport &report, std::function<void()>) -> QWidget * {
            // Without the view an empty widget is returned rather than null, so the caller still
            // receives a widget.
            return self ? buildBody(report) : new QWidget;
        },
        {.reloadKey = Fmt::iso(start()) + u'_' + Fmt::iso(end())});
    m_view->setObjectName(QStringLiteral("mgr-view"));
    // Only the report scrolls. The bar was added to the outer column, so the period and export
    // buttons stay in place, and the stretch of 1 gives the remaining height to the report.
    auto *scroll = lay::scrollArea(m_view, lay::ScrollBars::VerticalOnly);
    column->addWidget(scroll, 1);
    // Sales, receipts and the debt move with every receipt, sale and netting.
    followBooks(m_view, env, Books(Book::CustomerDebts) | Book::Cash | Book::Bank);
    // The date passed in is ignored: dayChanged() asks the environment for today itself and
    // compares that with m_today.
    FirmDayWatch::follow(this, [self](const QDate &) {
        if (self)
            self->dayChanged();
    });
}

// Moves the view to a new firm day. With March chosen as "this month" when 31 March ends, a report
// on screen stays on its March dates as a custom range, while a hidden one becomes April's.
void ManagementReportView::dayChanged()
{
    // An invalid date or the day already known ends the method here, so a repeated signal neither
    // freezes the period nor renews the key.
    const QDate today = m_env.todayDate();
    if (!today.isValid() || today == m_today)
        return;
    // The report in view keeps the days it shows, named by their dates: "this month" would no longer be
    // true of them.
    const Period shown = period();
    // In Qt this is false when a parent is hidden, but a minimized or covered window still counts
    // as visible, and its report keeps its dates. The period has to be taken before m_today
    // changes, because the default month is derived from m_today and would already be the new one.
    const bool read = isVisible();
    if (read && shown.from && shown.to)
        m_period = Period::custom(*shown.from, *shown.to);
    m_today = today;
    m_periodButton->setReference(today);
    // Presets tied to the day are worked out again from the new date; Custom and All are left as
    // they are. With no period chosen there is nothing to store, since period() derives the month
    // from m_today, updated just above.
    if (!read && m_period && m_period->preset != PeriodPreset::Custom && m_period->preset != PeriodPreset::All)
        m_period = Period::of(m_period->preset, today);
    m_periodButton->setPeriod(period());
    // For a report frozen above, the dates and so the key come out the same as before. For a
    // hidden one that moved, the key names the new days.
    m_view->setReloadKey(Fmt::iso(start()) + u'_' + Fmt::iso(end()));
}

Period ManagementReportView::period() const
{
    // The default is computed at each call and not stored, so m_period stays empty until a period
    // is set or a report on screen is frozen by a day change.
    return m_period.value_or(Period::of(PeriodPreset::Month, m_today));
}

QDate ManagementReportView::start() const
{
    const Period p = period();
    // A period without a first day starts on the first of the current month: on 15 March that is 1
    // March. With end() falling back to today, the request has two real dates even for an open
    // period.
    return p.from.value_or(QDate(m_today.year(), m_today.month(), 1));
}

QDate ManagementReportView::end() const
{
    return period().to.value_or(m_today);
}

void ManagementReportView::setPeriod(const Period &period)
{
    // Stored first, because start() and end() in the key below read m_period. Building the key
    // earlier would name the old days.
    m_period = period;
    m_periodButton->setPeriod(period);
    m_view->setReloadKey(Fmt::iso(start()) + u'_' + Fmt::iso(end()));
}

// Does nothing while the report is off screen, and the caller then gets a task that is already
// finished, so awaiting it works in both cases.
QCoro::Task<> ManagementReportView::reload()
{
    // The lambda captures nothing, so its coroutine does not depend on the temporary lambda
    // object, which is gone once this statement ends.
    if (!m_view->isVisible())
        return []() -> QCoro::Task<> { co_return; }();
    return m_view->reload();
}

// Returns a widget without a parent, for the caller to place. Cell and total callbacks that need a
// figure from outside their row capture it by value, because the report is only borrowed for this
// call.
QWidget *ManagementReportView::buildBody(const ManagementReport &r)
{
    auto *box = new QWidget;
    auto *column = lay::column(box, 14);

    // DSO card, sales and receipts, one row of equal height.
    auto *figures = new QWidget;
    auto *figureRow = lay::row(figures, 14);
    auto *dsoBox = new QWidget;
    auto *dsoRow = new QHBoxLayout(dsoBox);
    dsoRow->setContentsMargins(18, 16, 18, 16);
    dsoRow->setSpacing(14);
    dsoRow->addWidget(new IconBadge(Glyph::Hourglass, Tone::Violet), 0, Qt::AlignTop);
    auto *dsoText = new QVBoxLayout;
    dsoText->setSpacing(Space::kXs);
    dsoText->addWidget(new TextLine(orv::tr("f2g.mgr.dso"), Tx::caption().withColor(Pal::muted())));
    // With no figure to display, the card keeps its place and shows a muted text instead. The
    // basis line below is shown either way, with dashes for missing amounts.
    const std::optional<QString> dso = r.dso.display();
    auto *value = new TextLine(dso.value_or(orv::tr("f2g.mgr.dsoNone")),
                               dso ? Tx::keyFigure() : Tx::keyFigure().withColor(Pal::muted()));
    value->setObjectName(QStringLiteral("mgr-dso-value"));
    dsoText->addWidget(value);
    auto *basis = new PlainLabel(orv::tr("f2g.mgr.dsoBasis", {{"avg", mgrSom(r.dso.avgAr)},
                                                              {"sales", mgrSom(r.dso.creditSales)},
                                                              {"days", QString::number(r.dso.days)}}),
                                 Tx::caption().withColor(Pal::muted()));
    basis->setObjectName(QStringLiteral("mgr-dso-basis"));
    dsoText->addWidget(basis);
    if (!r.dso.note.isEmpty()) {
        // Two lines at most, the rest behind "…" and in the tooltip.
        auto *note = new ClampedText(readableText(r.dso.note), Tx::caption().withColor(Pal::muted()), 2);
        note->setObjectName(QStringLiteral("mgr-dso-note"));
        dsoText->addWidget(note);
    }
    dsoRow->addLayout(dsoText, 1);
    auto *dsoCard = new Panel(dsoBox);
    dsoCard->setObjectName(QStringLiteral("mgr-dso"));
    // The stretches 3, 2 and 2 share the row's width: of 700 pixels left after the gaps, the card
    // gets 300 and each tile 200, as long as their minimum widths allow it.
    figureRow->addWidget(dsoCard, 3);
    auto *sales = new StatTile(orv::tr("f2g.mgr.sales"), Tone::Info,
                               {.amount = managementSales(r), .caption = orv::tr("f2g.mgr.salesHint")});
    sales->setObjectName(QStringLiteral("mgr-sales"));
    figureRow->addWidget(sales, 2);
    // Kept in a variable because the percentage column of the methods table divides by it too, so
    // those shares refer to the very total shown on this tile. The tile's caption takes its dates
    // from the answer, not the picker, and so names the days the figures belong to.
    const Money receiptsTotal = managementReceipts(r);
    auto *receipts = new StatTile(
        orv::tr("f2g.mgr.receipts"), Tone::Success,
        {.amount = receiptsTotal, .caption = Fmt::date(r.from) + QStringLiteral(" – ") + Fmt::date(r.to)});
    receipts->setObjectName(QStringLiteral("mgr-receipts"));
    figureRow->addWidget(receipts, 2);
    column->addWidget(figures);

    // Managers.
    std::vector<Col<ManagerFinanceRow>> managerCols;
    managerCols.push_back({.title = orv::tr("f2g.mgr.manager"),
                           .cell =
                               [](const ManagerFinanceRow &m) {
                                   // A missing manager and one with an empty name are treated
                                   // alike, so orders without a named manager still have a
                                   // readable row.
                                   const bool named = m.manager && !m.manager->name.isEmpty();
                                   return cellText(named ? m.manager->name : orv::tr("f2g.mgr.noManager"),
                                                   Tx::cell().withWeight(600));
                               },
                           .flex = 3,
                           .names = true});
    managerCols.push_back(
        {.title = orv::tr("f2g.mgr.orders"),
         .cell = [](const ManagerFinanceRow &m) { return cellText(QString::number(m.orders)); },
         .width = 80,
         .align = kAlignNumeric});
    managerCols.push_back({.title = orv::tr("f2g.mgr.sales"),
                           .cell = [](const ManagerFinanceRow &m) { return mgrAmount(m.sales); },
                           .flex = 2,
                           .align = kAlignNumeric});
    managerCols.push_back({.title = orv::tr("f2g.mgr.receipts"),
                           .cell = [](const ManagerFinanceRow &m) { return mgrAmount(m.receipts); },
                           .flex = 2,
                           .align = kAlignNumeric});
    // The manager's customers' debt at the end of the period: the same figure, under the same heading,
    // as the customers' column, added up by manager.
    managerCols.push_back({.title = orv::tr("f2g.mgr.debtEnd"),
                           .cell = [](const ManagerFinanceRow &m) { return mgrAmount(m.debt); },
                           .flex = 2,
                           .align = kAlignNumeric});
    if (managementShowsCommission(r)) {
        managerCols.push_back({.title = orv::tr("f2g.mgr.commission"),
                               .cell = [](const ManagerFinanceRow &m) -> QWidget * {
                                   // Tested before the amount, so a hidden commission shows the
                                   // padlock whatever the amount field holds. A dash in this
                                   // column therefore means that there is no amount, not that it
                                   // is withheld.
                                   if (m.commissionHidden) {
                                       auto *hidden = new IconBtn(
                                           Glyph::Padlock, orv::tr("f2g.mgr.commissionHidden"), {.size = 16});
                                       hidden->setObjectName(QStringLiteral("mgr-commission-hidden"));
                                       auto *cell = new QWidget;
                                       auto *line = new QHBoxLayout(cell);
                                       line->setContentsMargins(0, 0, Space::kL, 0);
                                       // The stretch pushes the icon to the right, where the
                                       // numbers of this column stand.
                                       line->addStretch(1);
                                       line->addWidget(hidden);
                                       return cell;
                                   }
                                   return mgrAmount(m.commission);
                               },
                               .flex = 2,
                               .align = kAlignNumeric});
    }
    auto *managers = new OrvTable<ManagerFinanceRow>(
        std::move(managerCols), r.byManager,
        {.rowHeight = 40, .placeholder = r.byManager.empty() ? mgrEmpty() : nullptr, .shrinkWrap = true});
    managers->setObjectName(QStringLiteral("mgr-managers-table"));
    column->addWidget(mgrPanel(orv::tr("f2g.mgr.byManager"), QString(), mgrTable(managers),
                               QStringLiteral("mgr-managers"), managementCommissionNote(r)));

    // Customers and methods side by side.
    auto *pair = new QWidget;
    auto *pairRow = lay::row(pair, 14);
    std::vector<Col<CustomerDynamicsRow>> customerCols;
    customerCols.push_back({.title = orv::tr("f2g.col.customer"),
                            .cell = [](const CustomerDynamicsRow &c) { return cellText(c.customer.name); },
                            .flex = 3,
                            .names = true});
    customerCols.push_back({.title = orv::tr("f2g.mgr.receipts"),
                            .cell = [](const CustomerDynamicsRow &c) { return mgrAmount(c.receipts); },
                            .flex = 2,
                            .align = kAlignNumeric});
    customerCols.push_back({.title = orv::tr("f2g.mgr.debtStart"),
                            .cell = [](const CustomerDynamicsRow &c) { return mgrAmount(c.debtStart, true); },
                            .flex = 2,
                            .align = kAlignNumeric});
    customerCols.push_back({.title = orv::tr("f2g.mgr.debtEnd"),
                            .cell = [](const CustomerDynamicsRow &c) { return mgrAmount(c.debtEnd); },
                            .flex = 2,
                            .align = kAlignNumeric});
    customerCols.push_back(
        {.title = orv::tr("f2g.mgr.change"),
         .cell = [](const CustomerDynamicsRow &c) { return mgrAmount(c.change(), false, true); },
         .flex = 2,
         .align = kAlignNumeric});
    // The last total row is every customer's, also those the server left out of the list: the receipts
    // and the debts at both ends as the report totals them. When the list is cut, the rows shown have
    // their own total above it, so what the list shows adds up where it stands.
    const bool customerTotals = r.receipts || r.debtStart || r.debtEnd;
    const qint64 shownCustomers = qint64(r.byCustomer.size());
    // Without a total count from the server the list is taken as complete. With 20 rows shown, a
    // count of 57 means cut and a count of 20 does not.
    const bool customersCut = r.customersTotal && *r.customersTotal > shownCustomers;
    if (customerTotals) {
        const std::optional<Money> receipts = r.receipts;
        const std::optional<Money> start = r.debtStart;
        const std::optional<Money> end = r.debtEnd;
        Money shownReceipts, shownStart, shownEnd, shownChange;
        // These sums cover just the rows in the list and feed the total of the shown customers.
        // The grand total uses the report's own figures instead, as the two differ when the list
        // is cut.
        for (const CustomerDynamicsRow &c : r.byCustomer) {
            shownReceipts += c.receipts;
            shownStart += c.debtStart;
            shownEnd += c.debtEnd;
            shownChange += c.change();
        }
        // Gives null for an absent amount. One of the three report totals is enough for the totals
        // to appear, so the others may be missing. The sums of shown rows are plain amounts and
        // are present each time.
        const auto total = [](const std::optional<Money> &amount, bool grand,
                              bool isSigned = false) -> QWidget * {
            return amount ? totalMoneyCell(*amount, grand, isSigned) : nullptr;
        };
        // Totals are attached by position: 1 receipts, 2 opening debt, 3 closing debt, 4 change.
        // Inserting or moving a column above means changing these indexes, or a total lands under
        // the wrong heading.
        customerCols[1].total = [total, receipts, shownReceipts](bool grand) {
            return total(grand ? receipts : shownReceipts, grand);
        };
        customerCols[2].total = [total, start, shownStart](bool grand) {
            return total(grand ? start : shownStart, grand);
        };
        customerCols[3].total = [total, end, shownEnd](bool grand) {
            return total(grand ? end : shownEnd, grand);
        };
        customerCols[4].total = [total, start, end, shownChange](bool grand) -> QWidget * {
            if (!grand)
                return total(shownChange, false, true);
            // The report's overall change is derived and needs both ends: from 1,000 at the start
            // to 750 at the end gives -250. With one end missing there is no figure, since
            // treating it as zero would show a false change.
            return start && end ? total(*end - *start, true, true) : nullptr;
        };
    }
    auto *customers = new OrvTable<CustomerDynamicsRow>(
        std::move(customerCols), r.byCustomer,
        {.rowHeight = 40,
         .totalsLabels =
             std::make_pair(orv::tr("f2g.mgr.shownCustomers", {{"n", QString::number(shownCustomers)}}),
                            orv::tr("f2g.mgr.allCustomers")),
         .showTotals = customerTotals,
         .placeholder = r.byCustomer.empty() ? mgrEmpty() : nullptr,
         .shrinkWrap = true});
    // For a complete list both totals would cover the same customers, so the one for the shown
    // rows is left off.
    customers->setShowPageTotals(customersCut);
    customers->setObjectName(QStringLiteral("mgr-customers-table"));
    // Top alignment lets each of the two panels keep its own height; without it the shorter would
    // be stretched to match the taller.
    pairRow->addWidget(mgrPanel(orv::tr("f2g.mgr.byCustomer"), managementCustomersHint(r), mgrTable(customers),
                                QStringLiteral("mgr-customers")),
                       3, Qt::AlignTop);
    std::vector<Col<MethodReceiptRow>> methodCols;
    methodCols.push_back({.title = orv::tr("f2g.mgr.method"),
                          .cell =
                              [](const MethodReceiptRow &m) {
                                  // A label from the server comes first. Otherwise the translation
                                  // key is put together from the method's code, so "cash" looks up
                                  // "method.cash"; a text search for the full key will not lead
                                  // here.
                                  if (!m.label.isEmpty())
                                      return cellText(m.label);
                                  const std::string key = "method." + m.method.toStdString();
                                  return cellText(orv::tr(key));
                              },
                          .flex = 2});
    methodCols.push_back(
        {.title = orv::tr("f2g.mgr.count"),
         .cell = [](const MethodReceiptRow &m) { return cellText(QString::number(m.count)); },
         .width = 60,
         .align = kAlignNumeric});
    methodCols.push_back({.title = orv::tr("f2g.col.amount"),
                          .cell = [](const MethodReceiptRow &m) { return mgrAmount(m.amount); },
                          .flex = 2,
                          .align = kAlignNumeric});
    methodCols.push_back({.title = QStringLiteral("%"),
                          .cell =
                              [receiptsTotal](const MethodReceiptRow &m) {
                                  return cellMuted(managementShare(m.amount, receiptsTotal));
                              },
                          .width = 64,
                          .align = kAlignNumeric});
    auto *methods = new OrvTable<MethodReceiptRow>(
        std::move(methodCols), r.byMethod,
        {.rowHeight = 40, .placeholder = r.byMethod.empty() ? mgrEmpty() : nullptr, .shrinkWrap = true});
    methods->setObjectName(QStringLiteral("mgr-methods-table"));
    pairRow->addWidget(
        mgrPanel(orv::tr("f2g.mgr.byMethod"), QString(), mgrTable(methods), QStringLiteral("mgr-methods")), 2,
        Qt::AlignTop);
    column->addWidget(pair);

    // The order is fixed by this list, not by the order of the notes in the answer, and a key
    // without a note adds no line. The commission note is not repeated here, as it stands in the
    // managers panel.
    for (const char *key : {"receipts", "debt"}) {
        if (const QString *note = r.notes.find(QString::fromLatin1(key))) {
            auto *line = new PlainLabel(*note, Tx::caption().withColor(Pal::muted()));
            line->setObjectName(QStringLiteral("mgr-note-") + QString::fromLatin1(key));
            column->addWidget(line);
        }
    }
    // What the receipts count, beside the cash report's money in: the payments that stand.
    auto *counts = new PlainLabel(orv::tr("f2g.mgr.receiptsCount"), Tx::caption().withColor(Pal::muted()));
    counts->setObjectName(QStringLiteral("mgr-receipts-counts"));
    counts->setWordWrap(true);
    column->addWidget(counts);
    // The report's label, when there is one, is joined in front as a sentence of its own, and the
    // closing note follows in either case.
    auto *last =
        new PlainLabel(r.label.isEmpty() ? orv::tr("f2g.mgr.profitNote")
                                         : r.label + QStringLiteral(". ") + orv::tr("f2g.mgr.profitNote"),
                       Tx::caption().withColor(Pal::muted()));
    last->setObjectName(QStringLiteral("mgr-profit-note"));
    column->addWidget(last);
    // Takes up spare height at the bottom, so a short report stays at the top instead of being
    // spread over the page.
    column->addStretch(1);
    return box;
}

ManagementReportScreen::ManagementReportScreen(Services &services, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mgr-screen"));
    const KitEnv &env = kitEnvOf(services);
    // Created without a parent and handed to the page as its body. The view stores its own copy of
    // the environment, so the reference is needed only during construction.
    m_view = new ManagementReportView(services.api, env, env.todayDate());
    auto *outer = lay::column(this);
    outer->addWidget(new PackPage(
        {.title = orv::tr("f2g.mgr.title"), .subtitle = orv::tr("f2g.mgr.subtitle"), .body = m_view}));
}

} // namespace orv
