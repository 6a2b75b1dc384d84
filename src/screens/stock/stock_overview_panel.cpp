/*
 * Draws a foldable panel of stock figures: a header and five tiles, and when unfolded also a date
 * range with its own tiles, the use by order and the material requests. Members hold the state,
 * and rebuild() replaces the whole body with one drawn from them, so a change is made by setting
 * members and then calling rebuild(). A new range also runs load(), which fetches the figures and
 * then the requests, and redraws at its start and end. Picking a date and opening a request are
 * coroutines that check the panel still exists after each wait before they use it.
 */
#include "screens/stock/stock_overview_panel.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "money/firm_clock.h"
#include "platform/spawn.h"
#include "screens/stock/stock_rules.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/layout_kit.h"
#include "widgets/orv_dialog.h"
#include "widgets/panel.h"
#include "widgets/plain_label.h"
#include "widgets/spinner.h"
#include "widgets/stat_tile.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

namespace orv {

namespace {

// A day of the request detail: the moment's day on the firm's clock as DD.MM.YYYY, "—" when it did not read.
QString ovDay(const QDateTime &t)
{
    return t.isValid() ? Fmt::date(firmDay(t)) : QStringLiteral("—");
}

StatTile *ovTile(const char *label, const QString &amount, Tone tone, const QString &key, const QString &caption = {})
{
    // A tile without a caption gets a no-break space, so StatTile is not handed an empty caption.
    auto *tile = new StatTile(orv::tr(label), tone, {.text = amount, .caption = caption.isEmpty() ? QString(QChar(Fmt::kNbsp)) : caption});
    tile->setObjectName(key);
    return tile;
}

// The header row: tapping anywhere on it but its buttons folds the card.
class OverviewHeader final : public QWidget
{
public:
    explicit OverviewHeader(std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Qt sends the release to the widget that took the press, even when the pointer has left it;
    // the rect() test lets the user cancel a tap by dragging off the row. Request rows use this
    // class too, with a callback that opens the request.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

class RequestDetailDialog final : public OrvDialog
{
public:
    RequestDetailDialog(QWidget *context, const MaterialRequestDetail &request)
        : OrvDialog(context, request.number + QStringLiteral(" — ") + request.statusLabel)
    {
        setObjectName(QStringLiteral("sov-request-dialog"));
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(Space::kS);
        // Heads and cells are matched by position, so another column means changing both arrays,
        // both loop limits of 7 and the c >= 5 test that right-aligns the two quantity columns.
        const char *heads[] = {"sov.no", "sov.cat", "sov.prod", "sov.reqDate", "sov.arrDate", "sov.qty", "sov.recv"};
        for (int c = 0; c < 7; ++c) {
            auto *h = new PlainLabel(orv::tr(heads[c]), Tx::columnHead());
            grid->addWidget(h, 0, c, c >= 5 ? Qt::AlignRight : Qt::AlignLeft);
        }
        // Row 0 holds the heads, so the first item goes into row 1.
        int r = 1;
        for (const MaterialRequestDetail::Item &item : request.items) {
            const QString cells[] = {
                item.no,
                item.category.isEmpty() ? QStringLiteral("—") : item.category,
                item.name,
                ovDay(item.requestedAt),
                item.receivedAt ? ovDay(*item.receivedAt) : QStringLiteral("—"),
                item.quantity + u' ' + unitWord(item.unit),
                item.receivedQty,
            };
            for (int c = 0; c < 7; ++c)
                grid->addWidget(new PlainLabel(cells[c], Tx::tnum(Tx::cell())), r, c, c >= 5 ? Qt::AlignRight : Qt::AlignLeft);
            ++r;
        }
        auto *box = new QWidget;
        box->setLayout(grid);
        box->setMinimumWidth(720);
        content()->addWidget(box);
        addAction(Btn::secondary(orv::tr("sov.close"), {.key = QStringLiteral("sov-request-close"),
                                                        .onPressed = [this] { accept(); }}));
    }
};

// A calendar from 2020-01-01 to the given day. The dialog only reports accepted or rejected;
// ovPick() reads the chosen day from the public calendar member.
class OverviewDateDialog final : public OrvDialog
{
public:
    OverviewDateDialog(QWidget *context, const QString &title, const QDate &initial, const QDate &today)
        : OrvDialog(context, title)
        , calendar(new QCalendarWidget)
    {
        // The limits come before the selected day because the calendar keeps its selection inside
        // them.
        calendar->setMinimumDate(QDate(2020, 1, 1));
        calendar->setMaximumDate(today);
        calendar->setSelectedDate(initial);
        content()->addWidget(calendar);
        addAction(Btn::secondary(orv::tr("btn.cancel"), {.onPressed = [this] { reject(); }}));
        addAction(Btn::primary(orv::tr("btn.ok"), {.onPressed = [this] { accept(); }}));
    }

    QCalendarWidget *calendar;
};

// Asks for one end of the range and passes the other through as it was when the dialog opened.
// With from true and no end day set, picking 5 March calls setRange(5 March, none), so the end
// stays on its default. The arguments are taken by value because the coroutine goes on after its
// caller has returned.
QCoro::Task<> ovPick(QPointer<StockOverviewPanel> panel, QString title, QDate initial, QDate today, bool from,
                     std::optional<QDate> other)
{
    if (!panel)
        co_return;
    auto dialog = std::make_unique<OverviewDateDialog>(panel, title, initial, today);
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (!panel || result != QDialog::Accepted)
        co_return;
    // The closed dialog still lives in this coroutine's frame, so its calendar can be read here.
    const QDate picked = dialog->calendar->selectedDate();
    if (from)
        panel->setRange(picked, other);
    else
        panel->setRange(other, picked);
}

} // namespace

StockOverviewPanel::StockOverviewPanel(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("stock-overview"));
    m_column = lay::column(this);
    rebuild();
    QPointer<StockOverviewPanel> self(this);
    // The first load waits for the event loop, so the code that creates the panel finishes first,
    // and load() reads the range as it stands by then. Until that point the rebuild() above shows
    // zero figures.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                spawn(self->load(), "load the stock overview");
        },
        Qt::QueuedConnection);
    // Left open over the firm's midnight: what was issued "today" is the new day's, the default range
    // (this month to today) moves with it, and the pickers reach the new day.
    FirmDayWatch::follow(this, [this](const QDate &) {
        rebuild();
        spawn(load(), "move the stock overview to the firm's new day");
    });
}

StockOverviewPanel::~StockOverviewPanel() = default;

void StockOverviewPanel::setExpanded(bool expanded)
{
    // Folding needs no request: load() fetches the same data whether the panel is folded or not.
    m_expanded = expanded;
    rebuild();
}

void StockOverviewPanel::preset(const QString &which)
{
    const auto [from, to] = overviewPreset(which, Services::today());
    setRange(from, to);
}

void StockOverviewPanel::setRange(std::optional<QDate> from, std::optional<QDate> to)
{
    m_from = from;
    m_to = to;
    // load() redraws as well, but returns before that when there is no API, so the new dates are
    // drawn here first.
    rebuild();
    spawn(load(), "load the stock overview");
}

namespace {

// The overview and the latest requests; the requests are none when their list could not be read.
struct SovAnswer
{
    StockOverview overview;
    std::optional<std::vector<MaterialRequestRow>> requests;
};

// Runs on its own copies and touches no panel state, so it does not depend on the panel while it
// waits. A failed overview throws out of here before the requests are asked for, and load() then
// reports an error.
QCoro::Task<SovAnswer> sovFetch(OrvApi *api, std::optional<QDate> from, std::optional<QDate> to)
{
    SovAnswer out;
    {
        auto task = api->stockOverview(from, to);
        out.overview = co_await std::move(task);
    }
    // A failure of the list is kept apart from the figures: requests stays without a value, the
    // overview is still returned, and load() turns the gap into m_requestsFailed.
    try {
        auto task = api->materialRequests(30);
        out.requests = co_await std::move(task);
    } catch (const std::exception &) {
    }
    co_return out;
}

} // namespace

QCoro::Task<> StockOverviewPanel::load()
{
    OrvApi *api = m_services.api;
    if (!api)
        co_return;
    // The range is copied so that this request keeps its own period even if setRange() changes the
    // members while it runs.
    const std::optional<QDate> from = m_from, to = m_to;
    m_loading = true;
    rebuild();
    std::function<QCoro::Task<SovAnswer>()> request = [api, from, to] { return sovFetch(api, from, to); };
    // Both callbacks hold a bare this, so they depend on m_loads not calling them once the panel
    // is gone.
    auto task = m_loads.run(
        std::move(request),
        [this](SovAnswer answer) {
            m_overview = std::move(answer.overview);
            m_error = false;
            // Without a new list the rows of the last good load stay in m_requests, and rebuild()
            // shows the failure text only when there are no rows.
            m_requestsFailed = !answer.requests.has_value();
            if (answer.requests)
                m_requests = std::move(*answer.requests);
            // Cleared before rebuild(), which draws the spinner from this flag.
            m_loading = false;
            rebuild();
        },
        [this](const std::exception_ptr &) {
            // The figures already shown stay; the line says they are not the period's.
            m_error = true;
            m_loading = false;
            rebuild();
        });
    co_await std::move(task);
}

// Fetches one request and shows it in a dialog. When the fetch fails, the coroutine ends and no
// dialog opens.
QCoro::Task<> StockOverviewPanel::showRequest(qint64 id)
{
    QPointer<StockOverviewPanel> self(this);
    OrvApi *api = m_services.api;
    MaterialRequestDetail request;
    try {
        auto task = api->materialRequest(id);
        request = co_await std::move(task);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self)
        co_return;
    auto dialog = std::make_unique<RequestDetailDialog>(this, request);
    dialog->open();
    // The wait keeps the dialog alive: the frame owns it, and returning right after open() would
    // destroy it at once.
    co_await qCoro(dialog.get(), &QDialog::finished);
}

void StockOverviewPanel::pickDate(bool from)
{
    const QDate today = Services::today();
    // An end that is not set opens the calendar on today.
    const QDate initial = (from ? m_from : m_to).value_or(today);
    const QString title = orv::tr(from ? "sov.from" : "sov.to");
    spawn(ovPick(QPointer<StockOverviewPanel>(this), title, initial, today, from, from ? m_to : m_from),
          "pick a day of the overview");
}

QWidget *StockOverviewPanel::requestRow(const MaterialRequestRow &request)
{
    // The id is copied because request refers to an element of m_requests, which a later load
    // replaces while the row can still be tapped.
    auto *row = new OverviewHeader([this, id = request.id] { spawn(showRequest(id), "open a material request"); });
    row->setObjectName(QStringLiteral("sov-req-") + request.idText);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, Space::kXs, 0, Space::kXs);
    h->setSpacing(Space::kL);
    const QString cells[] = {
        request.number,
        request.day,
        request.orderNumber.value_or(orv::tr("sov.general")),
    };
    for (const QString &c : cells)
        h->addWidget(new PlainLabel(c, Tx::tnum(Tx::cell())));
    auto *status = new PlainLabel(request.statusLabel, Tx::cellMuted());
    status->setMinimumWidth(40);
    h->addWidget(status, 1);
    h->addWidget(new PlainLabel(countText("lang.sov.items", request.itemsCount, request.itemsCountText), Tx::cellMuted()));
    h->addWidget(new PlainLabel(orv::tr("sov.detail"), Tx::cell().withColor(Pal::accent())));
    return row;
}

void StockOverviewPanel::rebuild()
{
    // The old body is hidden at once, since deleteLater() leaves it in place until control returns
    // to the event loop and both bodies would show. Deleting it directly is not possible here:
    // rebuild() often runs inside a tap on the header or a button that belongs to that body.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(18, 12, 18, 14);
    column->setSpacing(10);

    auto *header = new OverviewHeader([this] { setExpanded(!m_expanded); });
    header->setObjectName(QStringLiteral("sov-header"));
    auto *hrow = lay::row(header, 10);
    hrow->addWidget(new PlainLabel(m_expanded ? QStringLiteral("▾") : QStringLiteral("▸"), Tx::bodyStrong()));
    hrow->addWidget(new PlainLabel(orv::tr("sov.title"), Tx::panelTitle()));
    hrow->addStretch(1);
    if (m_expanded) {
        const QDate today = Services::today();
        for (const char *p : {"today", "month", "year"}) {
            // One word drives the whole button: "month" gives the text sov.monthBtn, the key
            // sov-month and the argument of preset().
            const QString which = QString::fromLatin1(p);
            hrow->addWidget(Btn::ghost(orv::tr(std::string("sov.") + p + "Btn"),
                                       {.dense = true, .key = QStringLiteral("sov-") + which,
                                        .onPressed = [this, which] { preset(which); }}));
        }
        // The defaults are only shown, not stored. On 18 March 2024 with no range set the buttons
        // read 01.03.2024 and 18.03.2024, while m_from and m_to stay empty and so follow the
        // calendar.
        const QDate shownFrom = m_from.value_or(QDate(today.year(), today.month(), 1));
        const QDate shownTo = m_to.value_or(today);
        hrow->addWidget(Btn::secondary(orv::tr("sov.from") + QStringLiteral(": ") + Fmt::date(shownFrom),
                                       {.dense = true,
                                        .key = QStringLiteral("sov-pick-from"),
                                        .onPressed = [this] { pickDate(true); }}));
        hrow->addWidget(Btn::secondary(
            orv::tr("sov.to") + QStringLiteral(": ") + Fmt::date(shownTo),
            {.dense = true, .key = QStringLiteral("sov-pick-to"), .onPressed = [this] { pickDate(false); }}));
    }
    if (m_loading)
        hrow->addWidget(new Spinner(16));
    column->addWidget(header);

    if (m_error) {
        auto *err = new PlainLabel(orv::tr("sov.loadFailed"), Tx::body().withColor(Pal::danger()));
        err->setObjectName(QStringLiteral("sov-error"));
        column->addWidget(err);
    }

    // Before the first answer every figure is zero.
    const StockOverview shown = m_overview.value_or(StockOverview());
    QString caption;
    // With 12 materials in stock out of 40 the caption starts "12 / 40", followed by the
    // translated words.
    if (shown.hasStockNow)
        caption = shown.materialsInStock + QStringLiteral(" / ") + shown.materials + u' ' + orv::tr("sov.sub");
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(Space::kL);
    // The stock value has stretch 2 against 1 for the other four, so it takes two of six shares of
    // the width.
    tiles->addWidget(ovTile("sov.now", overviewAmount(shown.stockValue), Tone::Info, QStringLiteral("sov-now"), caption), 2);
    tiles->addWidget(ovTile("sov.today", overviewAmount(shown.todayNetOut), Tone::Warning, QStringLiteral("sov-today")), 1);
    tiles->addWidget(ovTile("sov.month", overviewAmount(shown.monthNetOut), Tone::Warning, QStringLiteral("sov-month")), 1);
    tiles->addWidget(ovTile("sov.yearOut", overviewAmount(shown.yearNetOut), Tone::Warning, QStringLiteral("sov-year-out")), 1);
    tiles->addWidget(ovTile("sov.yearIn", overviewAmount(shown.yearIn), Tone::Success, QStringLiteral("sov-year-in")), 1);
    column->addLayout(tiles);

    if (m_expanded) {
        // The server's ISO days as every screen writes dates.
        const auto day = [](const QString &text) {
            const std::optional<QDateTime> date = Fmt::parseDate(text);
            return date ? Fmt::date(date->date()) : text;
        };
        // The period comes from the answer and not from m_from and m_to, so it names the days the
        // figures belong to, even while another range is loading or after its load failed.
        const QString from = day(shown.from);
        const QString to = day(shown.to);
        column->addWidget(new PlainLabel(orv::tr("sov.range") + QStringLiteral(": ") + from + QStringLiteral(" — ") + to,
                                         Tx::bodyMuted()));
        auto *rangeTiles = new QHBoxLayout;
        rangeTiles->setSpacing(Space::kL);
        // The amounts are references into shown, so this table must not be used beyond the life of
        // that local copy.
        const struct
        {
            const char *label, *key;
            const Money &amount;
            Tone tone;
        } figures[] = {{"sov.in", "in", shown.range.in, Tone::Success},
                       {"sov.out", "out", shown.range.out, Tone::Warning},
                       {"sov.orders", "to_orders", shown.range.toOrders, Tone::Info},
                       {"sov.defect", "defect", shown.range.defect, Tone::Danger},
                       {"sov.unfit", "unfit", shown.range.unfit, Tone::Danger},
                       {"sov.net", "net_out", shown.range.netOut, Tone::Neutral}};
        for (const auto &f : figures) {
            StatTile *t = ovTile(f.label, overviewAmount(f.amount), f.tone,
                                 QStringLiteral("sov-range-") + QString::fromLatin1(f.key));
            // Wrapping both sides compares the characters; a plain == on the two char pointers
            // would compare addresses.
            if (QLatin1String(f.key) == QLatin1String("net_out"))
                t->setToolTip(orv::tr("sov.netTip"));
            rangeTiles->addWidget(t, 1);
        }
        column->addLayout(rangeTiles);

        column->addWidget(new PlainLabel(orv::tr("sov.ordersTitle"), Tx::bodyStrong()));
        if (shown.orders.empty()) {
            column->addWidget(new PlainLabel(orv::tr("sov.none"), Tx::bodyMuted()));
        } else {
            auto *list = new QWidget;
            auto *lc = lay::column(list, Space::kXs);
            for (const StockOverview::OrderUse &o : shown.orders) {
                auto *r = new QHBoxLayout;
                r->addWidget(new PlainLabel(o.order, Tx::cell()), 1);
                r->addWidget(new PlainLabel(overviewAmount(o.value), Tx::tnum(Tx::cell())));
                lc->addLayout(r);
            }
            auto *scroll = lay::scrollArea(list);
            scroll->setObjectName(QStringLiteral("sov-orders"));
            // The cap keeps a long list from stretching the panel; further orders are reached by
            // scrolling.
            scroll->setMaximumHeight(200);
            scroll->viewport()->setAutoFillBackground(false);
            list->setAutoFillBackground(false);
            column->addWidget(scroll);
        }

        column->addWidget(new PlainLabel(orv::tr("sov.reqTitle"), Tx::bodyStrong()));
        if (m_requests.empty()) {
            // A list that could not be read says so; "no requests" only when the server said so.
            auto *none = new PlainLabel(orv::tr(m_requestsFailed ? "sov.loadFailed" : "sov.reqNone"),
                                        m_requestsFailed ? Tx::body().withColor(Pal::danger()) : Tx::bodyMuted());
            none->setObjectName(QStringLiteral("sov-req-none"));
            column->addWidget(none);
        } else {
            auto *list = new QWidget;
            auto *lc = lay::column(list, 0);
            for (const MaterialRequestRow &r : m_requests)
                lc->addWidget(requestRow(r));
            auto *scroll = lay::scrollArea(list);
            scroll->setObjectName(QStringLiteral("sov-requests"));
            scroll->setMaximumHeight(220);
            // Neither the viewport nor the list paints its own background, so the panel's shows
            // through.
            scroll->viewport()->setAutoFillBackground(false);
            list->setAutoFillBackground(false);
            column->addWidget(scroll);
        }
    }
    // The new body is remembered here so that the next rebuild() can retire it.
    m_body = new Panel(box);
    m_column->addWidget(m_body);
}

} // namespace orv
