/*
 * Builds three report pages, customer debts, managers' bonuses and owners' shares, plus the dialog
 * showing one debtor. Each page hands an AsyncView a loader that asks the API for JSON and a
 * builder that turns the answer into widgets; followBooks ties that view to the books its figures
 * depend on. The debts and shares pages keep one view and change its reload key, while the bonuses
 * page replaces its view for a new year and filters the loaded rows in memory. Both year pages
 * keep a flag that stops the firm's new year from moving a year the reader has settled on.
 * Callbacks that may outlive their page hold it through QPointer and test it before use.
 */
#include "screens/reports/extras_screens.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/reports/report_cell.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/free_text.h"
#include "widgets/async_view.h"
#include "widgets/book_watch.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/col.h"
#include "widgets/list/orv_table.h"
#include "widgets/orv_dialog.h"
#include "widgets/page_body.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/plain_label.h"
#include "widgets/period/steppers.h"
#include "widgets/progress_line.h"
#include "widgets/text_line.h"

#include <QCoro/QCoroSignal>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// A bonus table line: a press and release of the left button on it taps it (its chevron button
// answers its own click).
class BonusTapLine final : public QWidget
{
public:
    // Left empty on the heading and total lines, which then pass their mouse events on as plain
    // widgets do.
    std::function<void()> onTap;

protected:
    // Accepting the press is what brings the release here: an ignored press goes on to the parent,
    // and the parent would then receive the release too.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onTap) {
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must land inside the line, so pressing, dragging off and letting go cancels
        // the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) {
            // The tap rebuilds the table and drops this very line, so the callable is copied first
            // and no member is touched after the call.
            const auto tap = onTap;
            tap();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
};

// The line's open button: an icon of 20 in its 36 square.
constexpr int kBonusTapWidth = 36;

QString exText(const Json &obj, const char *key)
{
    return extras::text(jr::at(obj, key));
}

QColor exGreen()
{
    return Pal::positiveText();
}

QColor exRed()
{
    return Pal::negativeText();
}

// A figure tile: the label small and grey above the value, large and bold in its colour.
QWidget *exKpi(const QString &label, const QString &value, const QColor &color, const QString &key)
{
    // The key is both the object name and the id in the style selector. Selecting by id keeps the
    // border and rounding on this frame and off any framed widget inside it, so the key must also
    // be valid as a style sheet id.
    auto *box = new QFrame;
    box->setObjectName(key);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 10px; }")
                           .arg(key, Pal::line().name()));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(Space::kXl, Space::kL, Space::kXl, Space::kL);
    col->setSpacing(Space::kXs);
    col->addWidget(new TextLine(label, Tx::caption().withColor(Pal::muted())));
    col->addWidget(new TextLine(value, Tx::tnum(Tx::keyFigure()).withColor(color)));
    return box;
}

// A choice chip: filled blue with white bold text when selected, else white with a thin border.
Btn *exChip(const QString &label, bool selected, const QString &key, std::function<void()> onPressed)
{
    return new Btn(label, selected ? BtnKind::Primary : BtnKind::Secondary,
                   {.dense = true, .key = key, .onPressed = std::move(onPressed)});
}

QWidget *exCentred(const QString &text, const QString &key)
{
    auto *label = new TextLine(text, Tx::body().withColor(Pal::muted()));
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(key);
    // The height keeps the message clear of the controls above it when it stands in place of a
    // whole table.
    label->setMinimumHeight(120);
    return label;
}

QWidget *exScroll(QWidget *content)
{
    auto *scroll = lay::scrollArea(content);
    return scroll;
}

QWidget *exColumnBox(QVBoxLayout *&column)
{
    // The layout goes back through the reference while the widget is the return value. The box
    // owns the layout, so the column may be filled for as long as the box lives.
    auto *box = new QWidget;
    column = lay::column(box, 14);
    return box;
}

QWidget *exPage(QWidget *self, const QString &title, std::vector<QWidget *> actions, QWidget *body)
{
    // Takes over the layout of self, so a screen calls this once, from its constructor. The body
    // gets the stretch and the header keeps its own height.
    auto *column = lay::column(self);
    auto *inner = new QWidget;
    auto *innerColumn = lay::column(inner, 14);
    innerColumn->addWidget(new PageHeader(title, {}, std::move(actions)));
    innerColumn->addWidget(body, 1);
    auto *page = new PageBody(inner, false);
    column->addWidget(page);
    return page;
}

// A table cell with a text in a colour and weight, right-aligned unless told.
ReportCell *exCell(const QString &text, const QColor &color, int weight = 400, bool right = true)
{
    return new ReportCell(text, Tx::tnum(Tx::cell()).withColor(color).withWeight(weight),
                          (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

} // namespace

// Reads the list page by page into one result. The strings are taken by value because the
// coroutine runs on after its caller's arguments are gone. One bad page fails the whole load, so
// the reader sees an error and not a list with a hole in it.
QCoro::Task<DebtorsList> fetchDebtors(OrvExtrasApi *api, QString filter, QString search, QPointer<QObject> owner)
{
    // Noted before the first wait, while a pointer that was null from the start can still be told
    // from one whose object died later. Without an owner the load runs to its end; with one, the
    // owner's death stops it.
    const bool owned = !owner.isNull();
    DebtorsList out;
    for (qint64 page = 1; page <= extras::kDebtorsMaxPages; ++page) {
        // Tested before each request: if the screen closes while page 2 is being read, page 3 is
        // not asked for.
        if (owned && !owner)
            throw ApiError(QStringLiteral("CANCELLED"), QString());
        const Json answer = co_await api->extrasGet(QStringLiteral("/v1/debtors"),
                                                    extras::debtorsQuery(filter, search, page));
        if (!extras::addDebtorsPage(out.fetch, answer))
            throw ApiError(QStringLiteral("BAD_ANSWER"), orv::tr("ex.err.answer"));
        // Without a page count the loop could not tell a finished list from a partial one, so a
        // missing count is an error like an unreadable page.
        const std::optional<qint64> pages = extras::pageCount(answer);
        if (!pages)
            throw ApiError(QStringLiteral("BAD_ANSWER"), orv::tr("ex.err.answer"));
        out.pagesRead = page;
        // The total is kept at no less than the page just read. An answer counting 0 pages for an
        // empty list gives pagesRead 1 and pagesTotal 1.
        out.pagesTotal = std::max(*pages, page);
        // With 3 pages the loop stops after the third, both numbers at 3. If the page limit ends
        // the loop first, pagesRead stays below pagesTotal, which records that rows are left
        // unread.
        if (page >= *pages)
            break;
    }
    co_return out;
}

// The order of the steps matters: the search field and the list slot must exist before the first
// reload, which reads the one and fills the other, and the view made by that reload must exist
// before followBooks is given it.
DebtorsScreen::DebtorsScreen(OrvApi *api, const KitEnv &env, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
{
    setObjectName(QStringLiteral("debtors"));
    QVBoxLayout *column = nullptr;
    QWidget *body = exColumnBox(column);
    auto *filters = new QWidget;
    auto *flow = new FlowLayout(filters, 8, 8);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("ex-search"));
    m_search->setPlaceholderText(orv::tr("ex.search"));
    m_search->setFixedWidth(320);
    m_search->addAction(glyphIcon(Glyph::Search, Pal::muted()), QLineEdit::LeadingPosition);
    flow->addWidget(m_search);
    // The chips are stored in this order, and paintChips finds a chip's value by its index. Both
    // lists must change together.
    for (const char *value : {"all", "overdue", "soon"}) {
        const QString v = QString::fromLatin1(value);
        Btn *chip = exChip(orv::tr("ex.f." + v.toStdString()), v == m_filter, QStringLiteral("ex-f-") + v,
                           [this, v] { setFilter(v); });
        m_chips.push_back(chip);
        flow->addWidget(chip);
    }
    column->addWidget(filters);
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(350);
    // Each change restarts the single-shot timer, so a load starts 350 ms after the last
    // keystroke. Typing at 0, 200 and 400 ms gives one reload at 750 ms.
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_debounce->start(); });
    connect(m_debounce, &QTimer::timeout, this, [this] { reload(); });
    auto *slot = new QWidget;
    // reload() puts the view into this layout on its first run.
    m_listSlot = lay::column(slot);
    column->addWidget(slot, 1);
    exPage(this, orv::tr("nav.debtors"), {}, body);
    reload();
    followBooks(m_view, env, Book::CustomerDebts);
    // The refresh command goes through reload() as well. With the filter and search unchanged it
    // reads the same list again.
    if (SectionActions *keys = SectionActionsScope::maybeOf(parent ? parent : this))
        keys->onRefresh.set(this, [this] { reload(); });
}

DebtorsScreen::~DebtorsScreen() = default;

void DebtorsScreen::setFilter(const QString &filter)
{
    // The filter is stored first, since both calls below read it. The reload also takes the search
    // text straight from the field, so words typed a moment ago are included without waiting for
    // the timer.
    m_filter = filter;
    paintChips();
    reload();
}

void DebtorsScreen::paintChips()
{
    // Index for index the same as the chips made in the constructor. The chips are recoloured in
    // place, not made again.
    static const char *const values[] = {"all", "overdue", "soon"};
    for (std::size_t i = 0; i < m_chips.size(); ++i)
        static_cast<Btn *>(m_chips[i])
            ->setKind(m_filter == QLatin1String(values[i]) ? BtnKind::Primary : BtnKind::Secondary);
}

void DebtorsScreen::reload()
{
    // The view's reload key is the filter and the search: a change of either drops the rows shown and
    // loads the new list, and the view lets only the newest load reach the screen.
    const QStringList key{m_filter, m_search->text()};
    // There are three cases: the first call makes the view, a changed key loads another list, and
    // an unchanged key reads the same list again. The key is compared by value, so retyping the
    // same search counts as unchanged.
    if (!m_view) {
        OrvExtrasApi *api = m_api;
        QPointer<DebtorsScreen> self(this);
        m_view = new AsyncView<DebtorsList>(
            [api, self] {
                // The loader takes the filter and search from the view's key at the moment it
                // runs, not from the call that made it, so one loader serves later keys too.
                // Position 0 is the filter and position 1 the search, as in the key above.
                const QStringList now = self ? self->m_view->reloadKey().toStringList() : QStringList();
                return fetchDebtors(api, now.value(0), now.value(1), self.data());
            },
            [self](const DebtorsList &list, std::function<void()>) -> QWidget * {
                // The answer may arrive after the screen has gone; an empty widget then meets the
                // builder's duty to return one.
                return self ? self->buildTable(list) : new QWidget;
            },
            {.reloadKey = key});
        m_listSlot->addWidget(m_view);
    } else if (m_view->reloadKey() != QVariant(key)) {
        m_view->setReloadKey(key);
    } else if (m_view->generation() > 0) {
        // Reached when the key is the same, as after a refresh. A view whose generation is still 0
        // is left to itself.
        spawn(m_view->reload(), "reload the debtors");
    }
    // Set again on each call, because the name carries the current filter.
    m_view->setObjectName(QStringLiteral("ex-debtors-") + m_filter);
}

// Makes the whole content from one loaded list: the cut notice, the table, then the total line.
// The totals come from the fetch result, so the customer count may be larger than the number of
// rows shown.
QWidget *DebtorsScreen::buildTable(const DebtorsList &list)
{
    const std::vector<Json> &rows = list.fetch.rows;
    if (rows.empty())
        return exCentred(orv::tr("ex.empty"), QStringLiteral("ex-empty"));
    const extras::DebtorsTotals totals = extras::debtorsTotals(list.fetch);
    QVBoxLayout *column = nullptr;
    QWidget *box = exColumnBox(column);
    column->setSpacing(10);
    // The notice names both numbers, the rows read and the customers counted in the totals, so a
    // partial list is not taken for the full one.
    if (list.cut()) {
        auto *banner = new InfoBanner(orv::tr("ex.deb.cut", {{"n", QString::number(rows.size())},
                                                             {"total", QString::number(totals.customers)}}),
                                      Tone::Warning, Glyph::WarningTriangle);
        banner->setObjectName(QStringLiteral("ex-deb-cut"));
        column->addWidget(banner);
    }
    // The column callback receives just the row, so its number is looked up by the row's address.
    // This works while the table hands out references into the same shared vector; a copied row
    // would have an unknown address and at() would throw. The map is shared because the callback
    // outlives this method.
    auto positions = std::make_shared<std::map<const Json *, int>>();
    auto shared = std::make_shared<const std::vector<Json>>(rows);
    // Runs after the shared vector is complete and constant, so the addresses stay put. Index 0 is
    // shown as number 1.
    for (std::size_t i = 0; i < shared->size(); ++i)
        (*positions)[&(*shared)[i]] = int(i);
    std::vector<Col<Json>> cols;
    cols.push_back({.title = QStringLiteral("№"),
                    .cell = [positions](const Json &r) {
                        return exCell(QString::number(positions->at(&r) + 1), Pal::muted(), 400, false);
                    },
                    .width = 46});
    cols.push_back({.title = orv::tr("ex.col.client"),
                    .cell = [](const Json &r) {
                        const QString orders = exText(r, "orders");
                        // The count is compared as text: exactly "1" takes the singular wording,
                        // and anything else, "21" included, takes the plural one.
                        const QString noun = orders == u"1" ? orv::tr("ex.orders.one") : orv::tr("ex.orders");
                        return new TextLine(oneLine(exText(r, "name")) + QStringLiteral("  ") + orders + u' ' + noun,
                                            Tx::cell().withWeight(600));
                    },
                    .flex = 4,
                    .names = true});
    cols.push_back({.title = orv::tr("ex.col.phone"),
                    .cell = [](const Json &r) {
                        const QString phone = oneLine(exText(r, "phone"));
                        return cellText(phone.isEmpty() ? QStringLiteral("\u2014") : phone);
                    },
                    .width = 150});
    // The days overdue are a figure: the column holds the longest wording whole ("Просрочено на 365 дн.").
    cols.push_back({.title = orv::tr("ex.dueOn"),
                    .cell = [](const Json &r) {
                        // The wording and the colour both come from the row itself, so they
                        // describe the same state.
                        return exCell(extras::debtorDueText(r), toneText(extras::debtorTone(r)), 700, false);
                    },
                    .width = 190});
    cols.push_back({.title = orv::tr("ex.lastCall"),
                    // What was said on the last call is free text: it gives way to the name.
                    .cell = [](const Json &r) { return freeText(cellMuted(oneLine(extras::debtorLastCall(r)))); },
                    .flex = 4});
    cols.push_back({.title = orv::tr("ex.nextCall"),
                    .cell = [](const Json &r) {
                        const Json &next = jr::at(r, "next_contact_at");
                        // A customer with no call planned gets a faint dash, so the accent colour
                        // stands for a real date.
                        if (next.is_null())
                            return exCell(QStringLiteral("\u2014"), Pal::faint(), 400, false);
                        return exCell(extras::day(next), Pal::accent(), 700, false);
                    },
                    .width = 160});
    cols.push_back(
        {.title = orv::tr("ex.debt"),
         .cell = [](const Json &r) { return exCell(extras::sumText(jr::at(r, "debt")), exRed(), 700); },
         // Wide enough for the currency word after a debt of billions.
         .width = 180,
         .align = kAlignNumeric});
    QPointer<DebtorsScreen> self(this);
    auto *table = new OrvTable<Json>(
        std::move(cols), shared,
        {.onTap =
             [self](const Json &r) {
                 // The table may deliver a tap after the screen has gone, hence the test. The id
                 // is read from the row at the moment of the tap.
                 if (self)
                     self->openCard(jr::i(jr::at(r, "id")));
             },
         .rowHeight = 44,
         .rowKey = [](const Json &r) { return QStringLiteral("ex-deb-") + exText(r, "id"); }});
    table->setObjectName(QStringLiteral("ex-deb-table"));
    // A short list stands in a box as tall as its lines, the total line right under it; a long one
    // scrolls between the head and the total line.
    table->setMaximumHeight(48 + 44 * int(shared->size()));
    // Expanding lets the table take the free height up to the maximum set above, and the total
    // line keeps its own size.
    table->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *framed = new QWidget;
    auto *inner = lay::column(framed, 0);
    inner->addWidget(table, 1);
    auto *total = new QWidget;
    total->setObjectName(QStringLiteral("ex-deb-total"));
    auto *line = new QHBoxLayout(total);
    line->setContentsMargins(Space::kXxl, Space::kM, Space::kXxl, Space::kM);
    line->addWidget(new TextLine(orv::tr("ex.all") + QStringLiteral(": ") + QString::number(totals.customers),
                                 Tx::bodyStrong()));
    line->addStretch(1);
    auto *sum = exCell(extras::sumText(totals.debt), exRed(), 700);
    sum->setObjectName(QStringLiteral("ex-deb-total-debt"));
    line->addWidget(sum);
    inner->addWidget(total);
    const int linesHeight = 48 + 44 * int(shared->size());
    // Up to 12 lines the panel may shrink to its content; from 13 on it takes all the room there
    // is.
    const bool fits = shared->size() <= 12;
    // The page does not scroll: a list never asks more height than a few lines, so where the page has
    // less room than all its lines (the wide rail, the cut banner, a strip given to a meeting card) its
    // lines scroll within it instead of running past the page's bottom edge out of reach.
    table->setMinimumHeight(std::min(linesHeight, 320));
    auto *panel = new Panel(framed);
    if (fits) {
        // Where there is room, a short list stands as tall as its lines with the total right under it,
        // and the room left over stays below the panel.
        framed->setMaximumHeight(linesHeight + total->sizeHint().height());
        // Makes the panel obey its content's smallest and largest size. Without it the panel would
        // stretch past the height limit set on the frame inside.
        panel->layout()->setSizeConstraint(QLayout::SetMinAndMaxSize);
        // The heavy weight of 1000 against 1 gives the panel nearly all the height until it
        // reaches its limit; what remains goes to the stretch below it.
        column->addWidget(panel, 1000);
        column->addStretch(1);
    } else {
        column->addWidget(panel, 1);
    }
    return box;
}

void DebtorsScreen::openCard(qint64 id)
{
    // The coroutine keeps the dialog alive by itself, so this returns at once and the list stays
    // as it is behind the card.
    spawn(showDebtorCard(this, m_api, id), "open the debtor card");
}

namespace {

// The debtor card's dialog: reads the card once it is open and shows it, or the failure.
class DebtorCardDialog final : public OrvDialog
{
public:
    DebtorCardDialog(QWidget *context, OrvApi *api, qint64 id)
        : OrvDialog(context, orv::tr("nav.debtors"))
    {
        setObjectName(QStringLiteral("ex-deb-card"));
        setMaximumSize(620, 720);
        resize(560, 620);
        OrvExtrasApi *extrasApi = api;
        // Guards the builder: the dialog can be closed while the card is still being read.
        QPointer<DebtorCardDialog> self(this);
        m_view = new AsyncView<Json>(
            [extrasApi, id]() -> QCoro::Task<Json> {
                // The id is captured by value, so loading again asks for the same debtor.
                return extrasApi->extrasGet(QStringLiteral("/v1/debtors/") + QString::number(id));
            },
            [self](const Json &answer, std::function<void()>) -> QWidget * {
                return self ? self->build(extras::map(jr::at(answer, "data"))) : new QWidget;
            },
            {.compact = true});
        // The view takes the stretch, so loading, failure and the finished card all fill the space
        // above the buttons.
        content()->addWidget(m_view, 1);
        addAction(new Btn(orv::tr("btn.close"), BtnKind::Secondary,
                          {.key = QStringLiteral("ex-card-close"), .onPressed = [this] { reject(); }}));
    }

private:
    static QWidget *section(QVBoxLayout *column, const QString &title)
    {
        auto *head = new TextLine(title.toUpper(), Tx::captionStrong().withColor(Pal::muted()));
        column->addSpacing(8);
        column->addWidget(head);
        return head;
    }
    // Adds a line when there is something to show. A null or empty value leaves the whole line
    // out, label included, so the card lists just the details known about the customer.
    static void kv(QVBoxLayout *column, const QString &label, const Json &value)
    {
        const QString text = extras::text(value);
        if (value.is_null() || text.isEmpty())
            return;
        auto *row = new QHBoxLayout;
        auto *l = new TextLine(label, Tx::body().withColor(Pal::muted()));
        // One fixed width for the labels makes the values line up in a column of their own.
        l->setFixedWidth(170);
        row->addWidget(l);
        row->addWidget(new TextLine(oneLine(text), Tx::bodyStrong()), 1);
        column->addLayout(row);
    }

    // Lays the card out from top to bottom: title, contact details, order summary, unpaid orders,
    // then calls. Section headings are added whether or not lines follow them.
    QWidget *build(const Json &data)
    {
        QVBoxLayout *column = nullptr;
        QWidget *box = exColumnBox(column);
        column->setSpacing(Space::kS);
        const Json customer = extras::map(jr::at(data, "customer"));
        const Json summary = extras::map(jr::at(data, "summary"));
        QString title = exText(customer, "company_name");
        // The company name is preferred; a customer without one is titled by the personal name.
        if (title.isEmpty())
            title = exText(customer, "name");
        auto *head = new TextLine(oneLine(title), Tx::dialogTitle());
        head->setObjectName(QStringLiteral("ex-card-title"));
        column->addWidget(head);
        section(column, orv::tr("ex.card.info"));
        kv(column, orv::tr("ex.card.phone"), jr::at(customer, "phone"));
        kv(column, orv::tr("acc.cust.f.inn"), jr::at(customer, "inn"));
        kv(column, orv::tr("ex.card.address"), jr::at(customer, "address"));
        kv(column, QStringLiteral("Email"), jr::at(customer, "email"));
        section(column, orv::tr("ex.card.summary"));
        kv(column, orv::tr("ex.card.ordersAll"), jr::at(summary, "orders_total"));
        // kv() takes JSON, so the formatted sum is wrapped back into a JSON string. The sums are
        // formatted first because kv() would otherwise print the raw value.
        kv(column, orv::tr("ex.card.ordersSum"),
           Json(extras::sumText(jr::at(summary, "orders_sum")).toStdString()));
        kv(column, orv::tr("ex.card.paid"), Json(extras::sumText(jr::at(summary, "paid")).toStdString()));
        kv(column, orv::tr("ex.debt"), Json(extras::sumText(jr::at(summary, "debt")).toStdString()));
        section(column, orv::tr("ex.card.debtOrders"));
        // If the orders cannot be read as a list, an empty one stands in, and the rest of the card
        // is still shown.
        for (const Json &order : extras::maps(jr::at(data, "debt_orders")).value_or(std::vector<Json>())) {
            // Lateness decides the colour of the order's text: 0 days overdue stays in plain ink
            // and 1 turns it red. The debt on the right is red either way.
            const bool late = extras::number(jr::at(order, "days_overdue")) > 0;
            auto *row = new QHBoxLayout;
            row->addWidget(new TextLine(oneLine(exText(order, "number")) + QStringLiteral("  \u00B7  ") +
                                            extras::debtOrderState(order),
                                        Tx::body().withColor(late ? exRed() : Pal::ink())),
                           1);
            row->addWidget(exCell(extras::sumText(jr::at(order, "debt")), exRed(), 700));
            column->addLayout(row);
        }
        section(column, orv::tr("ex.card.calls"));
        const std::vector<Json> calls = extras::maps(jr::at(data, "calls")).value_or(std::vector<Json>());
        // Covers both a customer never called and an answer without a readable list of calls.
        if (calls.empty())
            column->addWidget(new TextLine(orv::tr("ex.noCalls"), Tx::body().withColor(Pal::muted())));
        // A call takes up to three lines: a grey one with the day, the caller and the outcome,
        // then the note, then the next planned call. The day and the caller are always written;
        // the other parts appear when the answer holds them.
        for (const Json &call : calls) {
            const Json &at = jr::at(call, "at");
            QString head2 = extras::day(at);
            head2 += QStringLiteral(" \u00B7 ") + exText(call, "by");
            if (!jr::at(call, "outcome").is_null())
                head2 += QStringLiteral(" \u00B7 ") + readableText(exText(call, "outcome"));
            column->addWidget(new TextLine(oneLine(head2), Tx::caption().withColor(Pal::muted())));
            if (const QString note = exText(call, "note"); !note.isEmpty())
                column->addWidget(new PlainLabel(readableText(note)));
            if (const Json &next = jr::at(call, "next_contact_at"); !next.is_null())
                column->addWidget(
                    new TextLine(orv::tr("ex.nextCall") + QStringLiteral(": ") + extras::day(next),
                                 Tx::bodyStrong().withColor(Pal::accent())));
        }
        // Keeps a short card's lines together at the top instead of spreading them over the
        // dialog's height.
        column->addStretch(1);
        QWidget *scroll = exScroll(box);
        // The card reads as one white sheet, not as a page behind it.
        static_cast<QScrollArea *>(scroll)->viewport()->setStyleSheet(QStringLiteral("background: white;"));
        return scroll;
    }

    AsyncView<Json> *m_view;
};

} // namespace

// The coroutine's frame owns the dialog, so the dialog lives exactly as long as the wait and is
// destroyed when the coroutine ends. Whoever awaits the task continues after the card is closed.
QCoro::Task<> showDebtorCard(QWidget *context, OrvApi *api, qint64 id)
{
    auto dialog = std::make_unique<DebtorCardDialog>(context, api, id);
    // Opening does not block, unlike exec(): the event loop keeps running, which the loading of
    // the card depends on.
    dialog->open();
    co_await qCoro(dialog.get(), &QDialog::finished);
}

BonusesScreen::BonusesScreen(OrvApi *api, const KitEnv &env, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_env(env)
    , m_year(m_env.todayDate().year())
{
    setObjectName(QStringLiteral("bonuses"));
    auto *yearBox = new QWidget;
    auto *yearRow = lay::row(yearBox);
    auto *prev = new IconBtn(Glyph::ChevronLeft, orv::tr("ex.bonus.prevYear"));
    prev->setObjectName(QStringLiteral("ex-bonus-prev"));
    auto *next = new IconBtn(Glyph::ChevronRight, orv::tr("ex.bonus.nextYear"));
    next->setObjectName(QStringLiteral("ex-bonus-next"));
    auto *label = new TextLine(QString::number(m_year), Tx::bodyStrong());
    label->setObjectName(QStringLiteral("ex-bonus-year"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(56);
    // showYear() casts this member back to TextLine, so no widget of another class may be kept
    // here.
    m_yearLabel = label;
    yearRow->addWidget(prev);
    yearRow->addWidget(label);
    yearRow->addWidget(next);
    // The kit's icon button is enabled by its action: given here, not through clicked().
    prev->setOnPressed([this] { setYear(m_year - 1); });
    // Both arrows count from the year shown at the moment of the press and go through setYear(),
    // which marks the year as the reader's own choice.
    next->setOnPressed([this] { setYear(m_year + 1); });
    auto *slot = new QWidget;
    // showYear() adds the view to this layout, so the layout has to exist before the call below.
    m_slot = lay::column(slot);
    exPage(this, orv::tr("nav.bonuses"), {yearBox}, slot);
    // Calls showYear() and not setYear(), so the opening year does not count as chosen and can
    // still follow the firm's calendar.
    showYear(m_year);
    // The year shown by default is the firm's: it turns with the firm's new year, unless the page is
    // being read then (the year stays the reader's).
    FirmDayWatch::follow(this, [this](const QDate &) {
        // The year is read again from the environment; the date handed to the callback is not
        // used.
        const int year = m_env.todayDate().year();
        // Being on screen when the day turns counts as a choice. The flag is not cleared here, so
        // the page keeps its year at later turns as well.
        if (isVisible())
            m_yearChosen = true;
        // Without a change of year nothing is rebuilt, so an ordinary midnight leaves the page as
        // it was.
        if (!m_yearChosen && year != m_year)
            showYear(year);
    });
}

BonusesScreen::~BonusesScreen() = default;

// The way in for a reader's choice. Code that moves the year on its own calls showYear() directly,
// which leaves the flag alone.
void BonusesScreen::setYear(int year)
{
    m_yearChosen = true;
    showYear(year);
}

// Gives the year a view of its own instead of changing a reload key. The open month, the filters
// and the search belong to the body inside the old view, so they go with it.
void BonusesScreen::showYear(int year)
{
    m_year = year;
    static_cast<TextLine *>(m_yearLabel)->setText(QString::number(year));
    // There is no old view on the first call. Later the old one is detached at once, which takes
    // it out of the slot before the new one is added, and it is deleted when control returns to
    // the event loop.
    if (m_view) {
        m_view->setParent(nullptr);
        m_view->deleteLater();
    }
    OrvExtrasApi *api = m_api;
    OrvApi *full = m_api;
    QPointer<BonusesScreen> self(this);
    m_view = new AsyncView<Json>(
        [api, year]() -> QCoro::Task<Json> {
            // The year is captured by value: this view stays tied to the year it was made for, and
            // a repeated load asks for the same one.
            QueryMap q;
            q.insert(QStringLiteral("year"), QString::number(year));
            return api->extrasGet(QStringLiteral("/v1/bonuses/monthly"), q);
        },
        [self, full, env = m_env, year](const Json &answer, std::function<void()>) -> QWidget * {
            // The body receives the full API object and not the loader's narrower one, and later
            // uses it to read the orders of a single month.
            auto *body = new BonusesBody(full, env, extras::map(jr::at(answer, "data")), year);
            // Points at the newest body. The scroll area returned below holds the widget, so this
            // member does not own it.
            if (self)
                self->m_body = body;
            return exScroll(body);
        });
    m_view->setObjectName(QStringLiteral("ex-bonus-") + QString::number(year));
    m_slot->addWidget(m_view);
    // A receipt pays an order, and the manager's bonus on it is received.
    followBooks(m_view, m_env, Books(Book::CustomerDebts) | Book::Payroll);
}

// Sets up what stays for the body's whole life, the hint and the search field, and leaves the
// chips, tiles and table to rebuild(). The rows are taken out of the answer once; changing a
// filter afterwards needs no request.
BonusesBody::BonusesBody(OrvApi *api, const KitEnv &env, Json data, int year, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_env(env)
    , m_data(std::move(data))
    , m_rows(extras::maps(jr::at(m_data, "rows")).value_or(std::vector<Json>()))
    , m_year(year)
{
    setObjectName(QStringLiteral("ex-bonus-body"));
    m_content = lay::column(this, 14);
    auto *hint = new PlainLabel(orv::tr("ex.bonus.hint", {{"p", QString::number(extras::bonusPercent(m_data))}}),
                                Tx::body().withColor(Pal::muted()));
    hint->setObjectName(QStringLiteral("ex-bonus-hint"));
    m_content->addWidget(hint);
    auto *filters = new QWidget;
    auto *flow = new FlowLayout(filters, 8, 8);
    // The field is made here and not in rebuild(), because a rebuild runs at every keystroke and a
    // new field would lose the text, the cursor and the focus.
    auto *search = new QLineEdit;
    search->setObjectName(QStringLiteral("ex-bonus-search"));
    search->setPlaceholderText(orv::tr("ex.bonus.search"));
    search->setFixedWidth(260);
    search->addAction(glyphIcon(Glyph::Search, Pal::muted()), QLineEdit::LeadingPosition);
    connect(search, &QLineEdit::textChanged, this, [this](const QString &text) { setSearch(text); });
    flow->addWidget(search);
    m_chipsBox = new QWidget;
    // The layout is made without a parent and installed by setLayout(). rebuild() empties and
    // refills it through m_chipsBox, so it must be in place before the first rebuild.
    m_chipsBox->setLayout(new FlowLayout(nullptr, 8, 8));
    flow->addWidget(m_chipsBox);
    // Position 1 is right under the hint; the part that rebuild() appends comes below both.
    m_content->insertWidget(1, filters);
    rebuild();
}

void BonusesBody::setTerm(const QString &term)
{
    // A new filter also closes the open month, since its line may no longer be among those shown.
    // If that month is still being read, loadMonth() finds another value in m_expanded and drops
    // the answer.
    m_filter.term = term;
    m_expanded.reset();
    rebuild();
}

void BonusesBody::setStatus(const QString &status)
{
    m_filter.status = status;
    m_expanded.reset();
    rebuild();
}

void BonusesBody::setSearch(const QString &text)
{
    // Applied at once, with no delay timer as on the debtors page, because the search runs over
    // rows already in memory.
    m_filter.search = text;
    m_expanded.reset();
    rebuild();
}

// Opens a month or closes it when it is already open. One identity is kept, so opening a second
// month closes the first.
void BonusesBody::toggle(const QString &identity, const QString &month, qint64 userId)
{
    // Closing needs no request: clearing the identity is enough for the rebuild to leave the
    // orders out.
    if (m_expanded == identity) {
        m_expanded.reset();
        rebuild();
        return;
    }
    m_expanded = identity;
    // The previous month's orders and error are cleared before the rebuild, or they would stand
    // under the newly opened line until its own answer came.
    m_items.clear();
    m_detailError.clear();
    m_detailLoading = true;
    rebuild();
    // Started after the rebuild, so the progress line is already in place. The identity was stored
    // earlier still, because loadMonth() compares against it when the answer arrives.
    spawn(loadMonth(identity, month, userId), "load a bonus month");
}

// Reads one manager's orders for one month. The arguments are taken by value because they are
// needed after the wait, when the line that supplied them may have been replaced.
QCoro::Task<> BonusesBody::loadMonth(QString identity, QString month, qint64 userId)
{
    // The body can be deleted during the wait, so everything after it goes through this pointer
    // and not through this.
    QPointer<BonusesBody> self(this);
    QueryMap q;
    q.insert(QStringLiteral("month"), month);
    q.insert(QStringLiteral("user_id"), QString::number(userId));
    OrvExtrasApi *api = m_api;
    std::optional<Json> answer;
    QString failure;
    try {
        answer = co_await api->extrasGet(QStringLiteral("/v1/bonuses/month"), q);
    } catch (const std::exception &e) {
        // The failure is kept as text and handled below, so an error passes the same test for a
        // stale answer as a good reply does.
        failure = errorDisplayText(e);
    }
    // Drops an answer nobody waits for. Open March, then April before March is read: m_expanded
    // holds April, so March's reply leaves the loading mark and the orders untouched.
    if (!self || self->m_expanded != identity)
        co_return;
    self->m_detailLoading = false;
    if (answer) {
        // An answer that is not a list becomes an error, while an empty list goes on as a month
        // without orders, and the two are shown with different wording.
        const std::optional<std::vector<Json>> items = extras::maps(jr::at(*answer, "data"));
        if (items)
            self->m_items = *items;
        else
            self->m_detailError = orv::tr("ex.err.answer");
    } else {
        self->m_detailError = failure;
    }
    self->rebuild();
}

// Draws everything below the search field afresh from the rows, the filter and the state of the
// open month. It makes no request, so it may be called after any change of state; the widgets it
// replaces are not reused.
void BonusesBody::rebuild()
{
    // The chips carry their shown labels as keys, so they are made again with the selection.
    QLayout *chips = m_chipsBox->layout();
    // Taking an item out hands it to the caller, so the item is deleted here. Its widget is
    // deleted later instead: the chip just pressed is among them, and its handler is still
    // running.
    while (QLayoutItem *item = chips->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The flag says which of the two filters a chip belongs to. It is needed because the value
    // "all" occurs in both groups.
    const auto addChip = [&](const QString &value, const char *labelKey, bool status) {
        const QString label = orv::tr(labelKey);
        const bool selected = (status ? m_filter.status : m_filter.term) == value;
        chips->addWidget(exChip(label, selected, QStringLiteral("ex-bonus-chip-") + label, [this, value, status] {
            if (status)
                setStatus(value);
            else
                setTerm(value);
        }));
    };
    addChip(QStringLiteral("all"), "ex.f.all", false);
    addChip(QStringLiteral("short"), "ex.term.short", false);
    addChip(QStringLiteral("long"), "ex.term.long", false);
    addChip(QStringLiteral("all"), "ex.st.all", true);
    addChip(QStringLiteral("pending"), "ex.pending", true);
    addChip(QStringLiteral("received"), "ex.received", true);

    if (m_shown) {
        // A tap on a line inside this widget leads here, so it is detached now and deleted after
        // the tap's handler has returned.
        m_shown->setParent(nullptr);
        m_shown->deleteLater();
    }
    const std::vector<Json> shown = extras::shownBonusRows(m_rows, m_filter, m_env.todayDate());
    // Summed over the rows shown, so the tiles and the total line follow the filter and the
    // search.
    const extras::BonusSums sums = extras::bonusSums(shown);
    // Judged on all the year's rows and not on those shown, so the manager column does not come
    // and go as the search narrows the list.
    const bool managers = extras::manyManagers(m_rows);
    QVBoxLayout *column = nullptr;
    m_shown = exColumnBox(column);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(Space::kL);
    tiles->addWidget(exKpi(orv::tr("ex.bonus"), extras::sumText(sums.total), Pal::ink(),
                           QStringLiteral("ex-bonus-kpi-total")),
                     1);
    tiles->addWidget(exKpi(orv::tr("ex.received"), extras::sumText(sums.received), exGreen(),
                           QStringLiteral("ex-bonus-kpi-received")),
                     1);
    tiles->addWidget(exKpi(orv::tr("ex.pending"), extras::sumText(sums.pending), exRed(),
                           QStringLiteral("ex-bonus-kpi-pending")),
                     1);
    column->addLayout(tiles);
    if (m_rows.empty() && m_year > 0) {
        // The year holds no bonus at all: said as such, not as a filter that found nothing.
        column->addWidget(exCentred(orv::tr("ex.bonus.noYear", {{"year", QString::number(m_year)}}),
                                    QStringLiteral("ex-bonus-none")));
    } else if (shown.empty()) {
        column->addWidget(exCentred(orv::tr("ex.empty"), QStringLiteral("ex-empty")));
    } else {
        auto *table = new QFrame;
        table->setObjectName(QStringLiteral("ex-bonus-table"));
        table->setStyleSheet(QStringLiteral("QFrame#ex-bonus-table { background: white; border: 1px solid %1; "
                                            "border-radius: 10px; }")
                                 .arg(Pal::line().name()));
        auto *lines = new QVBoxLayout(table);
        // The margin of 1 equals the frame's border. The lines paint their own background and
        // would cover the border without it.
        lines->setContentsMargins(1, 1, 1, 1);
        lines->setSpacing(0);
        // Makes a line of cells with equal weights, used for the heading, the months and the
        // total. The returned line does nothing on a tap until onTap is set, which is done for the
        // months alone.
        const auto line = [&](std::vector<QWidget *> cells, const QColor &ground) {
            auto *row = new BonusTapLine;
            row->setAutoFillBackground(true);
            QPalette p = row->palette();
            p.setColor(QPalette::Window, ground);
            row->setPalette(p);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(16, 10, 16, 10);
            h->setSpacing(Space::kL);
            for (QWidget *c : cells)
                h->addWidget(c, 3);
            lines->addWidget(row);
            return row;
        };
        std::vector<QWidget *> head{exCell(orv::tr("ex.month"), Pal::muted(), 700, false)};
        if (managers)
            head.push_back(exCell(orv::tr("ex.manager"), Pal::muted(), 700, false));
        head.push_back(exCell(orv::tr("ex.bonus"), Pal::muted(), 700));
        head.push_back(exCell(orv::tr("ex.received"), Pal::muted(), 700));
        head.push_back(exCell(orv::tr("ex.pending"), Pal::muted(), 700));
        line(head, Pal::raised());
        int index = 0;
        for (const Json &r : shown) {
            const QString month = exText(r, "month");
            // The month by name, as every screen writes months, with the count of its orders.
            const QString monthShown = extras::bonusMonthShown(month);
            std::vector<QWidget *> cells{
                exCell(orv::tr("lang.bonus.month", {{"month", monthShown}, {"n", exText(r, "orders")}}),
                       Pal::ink(), 600, false)};
            if (managers)
                cells.push_back(exCell(oneLine(exText(r, "user_name")), Pal::ink(), 400, false));
            cells.push_back(exCell(extras::sumText(jr::at(r, "total")), Pal::ink(), 800));
            cells.push_back(exCell(extras::sumText(jr::at(r, "received")), exGreen()));
            cells.push_back(exCell(extras::sumText(jr::at(r, "pending")), exRed()));
            // Months alternate from the first, index 0 white and index 1 raised. The orders under
            // an open month are not counted, so opening one does not change the colours below it.
            QWidget *row = line(cells, index % 2 ? Pal::raised() : Pal::white());
            // Compared with m_expanded further down, so it must come out the same for the same row
            // on every rebuild; that is how an open month stays open.
            const QString identity = extras::bonusIdentity(r);
            row->setObjectName(QStringLiteral("ex-bonus-row-") + exText(r, "user_id") + u'-' + month);
            row->setCursor(Qt::PointingHandCursor);
            const qint64 userId = jr::i(jr::at(r, "user_id"));
            // The whole line opens and closes its month, as its hand cursor says.
            static_cast<BonusTapLine *>(row)->onTap = [this, identity, month, userId] {
                toggle(identity, month, userId);
            };
            // The arrow points down on the open month and to the right on the others.
            auto *tap = new IconBtn(m_expanded == identity ? Glyph::ExpandMore : Glyph::ChevronRight,
                                    orv::tr("ex.bonus.orders"));
            tap->setObjectName(QStringLiteral("ex-bonus-open-") + exText(r, "user_id") + u'-' + month);
            tap->setOnPressed([this, identity, month, userId] { toggle(identity, month, userId); });
            // Added without a weight, so the button keeps its own width and the cells share the
            // rest.
            row->layout()->addWidget(tap);
            ++index;
            // Closed months end here; what follows is built for the open one.
            if (m_expanded != identity)
                continue;
            auto *detail = new QWidget;
            detail->setObjectName(QStringLiteral("ex-bonus-detail"));
            detail->setAutoFillBackground(true);
            QPalette dp = detail->palette();
            dp.setColor(QPalette::Window, toneSoft(Tone::Info));
            detail->setPalette(dp);
            auto *dl = new QVBoxLayout(detail);
            // The same margins, gaps and weights as the lines above, so each figure stands under its heading.
            dl->setContentsMargins(16, Space::kM, 16, Space::kM);
            // The order of the tests matters: the list of orders is empty during loading and after
            // a failure too, so "nothing found" may be said just when both have been ruled out.
            if (m_detailLoading) {
                dl->addWidget(new ProgressLine);
            } else if (!m_detailError.isEmpty()) {
                auto *err = new PlainLabel(m_detailError, Tx::body().withColor(exRed()));
                err->setObjectName(QStringLiteral("ex-bonus-detail-error"));
                dl->addWidget(err);
            } else if (m_items.empty()) {
                auto *none = new TextLine(orv::tr("ex.empty"), Tx::body().withColor(Pal::muted()));
                none->setObjectName(QStringLiteral("ex-bonus-detail-empty"));
                dl->addWidget(none);
            } else {
                for (const Json &item : m_items) {
                    // Under the month (and manager): the order and its sum; under "Bonus" the order's
                    // bonus; its state under "Received" or under "Pending", whichever it is.
                    auto *h = new QHBoxLayout;
                    h->setSpacing(Space::kL);
                    auto *order = new QWidget;
                    auto *orderColumn = lay::column(order, 0);
                    orderColumn->addWidget(exCell(
                        oneLine(exText(item, "number") + QStringLiteral("  ") + exText(item, "customer")),
                        Pal::ink(), 400, false));
                    auto *orderSum =
                        exCell(extras::sumText(jr::at(item, "order_total")), Pal::muted(), 400, false);
                    orderSum->setObjectName(QStringLiteral("ex-bonus-item-sum"));
                    orderColumn->addWidget(orderSum);
                    // With a manager column the order takes the weight of two columns, 3 + 3 = 6;
                    // without it, that of the month alone, 3.
                    h->addWidget(order, managers ? 6 : 3);
                    auto *bonus = exCell(extras::sumText(jr::at(item, "amount")), Pal::ink(), 700);
                    bonus->setObjectName(QStringLiteral("ex-bonus-item-bonus"));
                    h->addWidget(bonus, 3);
                    // Just a literal true counts as received. False, null or an absent field is
                    // shown as pending.
                    const bool received = jr::at(item, "received") == Json(true);
                    auto *state = exCell(orv::tr(received ? "ex.received" : "ex.pending"),
                                         received ? exGreen() : exRed());
                    state->setObjectName(received ? QStringLiteral("ex-bonus-item-received")
                                                  : QStringLiteral("ex-bonus-item-pending"));
                    // Fills the column the state does not use. Both columns are added either way,
                    // so the bonus before them keeps its width.
                    auto *blank = new QWidget;
                    h->addWidget(received ? static_cast<QWidget *>(state) : blank, 3);
                    h->addWidget(received ? blank : static_cast<QWidget *>(state), 3);
                    // Leaves out the strip that the open button takes at the end of the line
                    // above: the button's 36 and the gap before it.
                    h->addSpacing(kBonusTapWidth + Space::kL);
                    dl->addLayout(h);
                }
            }
            lines->addWidget(detail);
        }
        std::vector<QWidget *> foot{exCell(
            orv::tr("ex.all") + QStringLiteral(": ") + extras::amount(sums.orders), exGreen(), 700, false)};
        // An empty cell holds the manager's place; without it the sums would move one column to
        // the left.
        if (managers)
            foot.push_back(new QWidget);
        foot.push_back(exCell(extras::sumText(sums.total), Pal::ink(), 700));
        foot.push_back(exCell(extras::sumText(sums.received), exGreen(), 700));
        foot.push_back(exCell(extras::sumText(sums.pending), exRed(), 700));
        QWidget *footRow = line(foot, Pal::raised());
        footRow->setObjectName(QStringLiteral("ex-bonus-total"));
        // The total line has no button, so a spacer of the button's width and its gap keeps the
        // sums from spreading into that strip.
        footRow->layout()->addItem(new QSpacerItem(kBonusTapWidth + Space::kL, 1));
        column->addWidget(table);
    }
    // Takes up the spare height, so the tiles and a short table stay at the top.
    column->addStretch(1);
    m_content->addWidget(m_shown, 1);
}

// Keeps one view for the screen's whole life and puts the year in its reload key. The view comes
// first, since the page, followBooks and the day watch all work with it.
StakeholdersScreen::StakeholdersScreen(OrvApi *api, const KitEnv &env, QWidget *parent)
    : QWidget(parent)
    , m_year(env.todayDate().year())
{
    setObjectName(QStringLiteral("stakeholders"));
    OrvExtrasApi *extrasApi = api;
    QPointer<StakeholdersScreen> self(this);
    m_view = new AsyncView<Json>(
        [extrasApi, self]() -> QCoro::Task<Json> {
            // The year is read when the load runs, so the same loader serves whichever year is
            // shown. The value 2000 just stands in when the screen has already gone.
            const int year = self ? self->m_year : 2000;
            QueryMap q;
            // The request covers the whole calendar year, both ends written with four digits: 2025
            // gives 2025-01-01 and, below, 2025-12-31.
            q.insert(QStringLiteral("from"), QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0')));
            q.insert(QStringLiteral("to"), QStringLiteral("%1-12-31").arg(year, 4, 10, QLatin1Char('0')));
            return extrasApi->extrasGet(QStringLiteral("/v1/finance/stakeholders"), q);
        },
        [self](const Json &answer, std::function<void()>) -> QWidget * {
            const int year = self ? self->m_year : 2000;
            const Json data = extras::map(jr::at(answer, "data"));
            QVBoxLayout *column = nullptr;
            QWidget *box = exColumnBox(column);
            // The figures are the year's: the line says which period the accrual and the withdrawals
            // count, the one the screen asked for.
            auto *period = new PlainLabel(orv::tr("ex.stk.period", {{"from", Fmt::date(QDate(year, 1, 1))},
                                                                     {"to", Fmt::date(QDate(year, 12, 31))}}),
                                          Tx::caption().withColor(Pal::muted()));
            period->setObjectName(QStringLiteral("ex-stk-period"));
            column->addWidget(period);
            const Json &unassigned = jr::at(data, "unassigned_withdrawn");
            // An amount that cannot be read counts as zero, so the warning appears for a sum above
            // zero and stays away for a missing, zero or negative one.
            if (extras::money(unassigned).value_or(Money()).isPositive()) {
                auto *strip = new InfoBanner(orv::tr("ex.stk.unassigned") + QStringLiteral(": ") +
                                                 extras::sumText(unassigned),
                                             Tone::Warning, Glyph::WarningTriangle);
                strip->setObjectName(QStringLiteral("ex-stk-unassigned"));
                column->addWidget(strip);
            }
            const std::vector<Json> rows = extras::maps(jr::at(data, "stakeholders")).value_or(std::vector<Json>());
            // Also reached when the answer holds no readable list of owners. The period line above
            // is shown in either case.
            if (rows.empty()) {
                column->addWidget(exCentred(orv::tr("ex.stk.none"), QStringLiteral("ex-stk-none")));
            } else {
                std::vector<Col<Json>> cols;
                cols.push_back({.title = orv::tr("ex.stk.name"),
                                .cell = [](const Json &r) { return exCell(oneLine(exText(r, "name")), Pal::ink(), 800, false); },
                                .flex = 4});
                cols.push_back({.title = orv::tr("ex.stk.percent"),
                                .cell = [](const Json &r) {
                                    return exCell(extras::percentText(jr::at(r, "percent")), Pal::ink(), 800);
                                },
                                .flex = 3,
                                .align = kAlignNumeric});
                cols.push_back({.title = orv::tr("ex.stk.accrued"),
                                .cell =
                                    [](const Json &r) {
                                        return exCell(extras::sumText(jr::at(r, "accrued")), Pal::ink());
                                    },
                                .flex = 3,
                                .align = kAlignNumeric});
                cols.push_back({.title = orv::tr("ex.stk.withdrawn"),
                                .cell =
                                    [](const Json &r) {
                                        return exCell(extras::sumText(jr::at(r, "withdrawn")), exRed());
                                    },
                                .flex = 3,
                                .align = kAlignNumeric});
                cols.push_back({.title = orv::tr("ex.stk.balance"),
                                .cell =
                                    [](const Json &r) {
                                        return exCell(extras::sumText(jr::at(r, "balance")), exGreen(), 800);
                                    },
                                .flex = 3,
                                .align = kAlignNumeric});
                // The table is wrapped to its lines because the scroll area returned below moves
                // the whole column, unlike the debtors' table, which scrolls its own lines.
                auto *table = new OrvTable<Json>(
                    std::move(cols), rows,
                    {.rowHeight = 44,
                     .shrinkWrap = true,
                     .rowKey = [](const Json &r) { return QStringLiteral("ex-stk-") + exText(r, "id"); }});
                table->setObjectName(QStringLiteral("ex-stk-table"));
                column->addWidget(new Panel(table));
            }
            column->addStretch(1);
            return exScroll(box);
        },
        {.reloadKey = m_year});
    m_view->setObjectName(QStringLiteral("ex-stk-view"));
    // Last year's shares stay one step back after the year turns.
    m_stepper = new YearStepper(
        m_year,
        [self](int year) {
            // The stepper reports the reader's own step, so it goes through setYear() and pins the
            // year.
            if (self)
                self->setYear(year);
        },
        m_year);
    m_stepper->setObjectName(QStringLiteral("ex-stk-year"));
    exPage(this, orv::tr("nav.stakeholders"), {m_stepper}, m_view);
    // The owners' withdrawals and the year's result move with the money.
    followBooks(m_view, env, Books(Book::Cash) | Book::Bank | Book::Expenses | Book::Payroll);
    // "This year" is the firm's: its new year is offered once it turns, and shown unless the page is
    // being read then (the year stays the reader's).
    FirmDayWatch::follow(this, [self, env](const QDate &) {
        if (!self)
            return;
        const int year = env.todayDate().year();
        // Done before the test of visibility, so a reader who stays on the old year can still step
        // to the new one.
        self->m_stepper->setLatestYear(year);
        // As on the bonuses page, a page on screen when the day turns keeps its year from then on,
        // even after it is hidden.
        if (self->isVisible())
            self->m_yearChosen = true;
        // Reached with the flag unset just when the page was hidden and its year had not been
        // picked, so nobody sees the figures change under them.
        if (!self->m_yearChosen && year != self->m_year)
            self->showYear(year);
    });
}

void StakeholdersScreen::setYear(int year)
{
    // Set before the year is shown and not cleared here, so the firm's new year no longer moves
    // this screen.
    m_yearChosen = true;
    showYear(year);
}

void StakeholdersScreen::showYear(int year)
{
    // Stored first, because the loader and the builder read m_year when the view runs them; a key
    // changed earlier could load the previous year.
    m_year = year;
    m_stepper->setYear(year);
    // The new key is what makes the view load again, so no separate reload is called.
    m_view->setReloadKey(year);
}

} // namespace orv
