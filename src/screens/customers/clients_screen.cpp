/*
 * Shows the client register: a paged list with type tabs above it, segment chips and total tiles
 * as its header, and a column set that depends on the window's width. A tab, chip or tile changes
 * a filter on m_controller; the list then calls load(), which copies the filters into m_type,
 * m_segment and m_within and redraws the header. When the page arrives, its counts go to m_counts
 * and the header is drawn again. The screen also follows filters handed over by the shell and the
 * firm's change of day, and reloads after a customer card closes or a new customer is saved.
 */
#include "screens/customers/clients_screen.h"

#include "api/labels.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/customers/customer_detail.h"
#include "screens/customers/customer_form.h"
#include "screens/customers/customers_rules.h"
#include "screens/kit_env_of.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/flow_layout.h"
#include "widgets/kit_button.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/page_header.h"
#include "widgets/segment_tabs.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace orv {

namespace {

// The chips appear in this order. The array's size is fixed at 8, so a new segment needs a larger
// size as well as an entry, and a tone in clientSegmentTone if Neutral does not suit it.
constexpr std::array<ClientSegment, 8> kClientSegments{
    ClientSegment::All,     ClientSegment::Ordered, ClientSegment::Debtors, ClientSegment::Advance,
    ClientSegment::DueSoon, ClientSegment::Overdue, ClientSegment::Settled, ClientSegment::NoOrders};

Tone clientSegmentTone(ClientSegment s)
{
    // There is no default label, so a compiler that warns about unhandled enum values can point at
    // a segment added later. All and NoOrders break out to Neutral.
    switch (s) {
    case ClientSegment::Ordered:
        return Tone::Info;
    case ClientSegment::Debtors:
    case ClientSegment::Overdue:
        return Tone::Danger;
    case ClientSegment::Advance:
    case ClientSegment::Settled:
        return Tone::Success;
    case ClientSegment::DueSoon:
        return Tone::Warning;
    case ClientSegment::All:
    case ClientSegment::NoOrders:
        break;
    }
    return Tone::Neutral;
}

QString segmentWire(ClientSegment s)
{
    // The length is passed on because a string_view need not end in a zero byte. The result serves
    // both as the filter value and as the key into the counts, so chip, query and counts must
    // agree on it.
    const std::string_view code = codeView(s);
    return QString::fromLatin1(code.data(), qsizetype(code.size()));
}

// A segment chip: its label and a count badge in the segment's tone; drawn selected on the soft accent.
class ClientSegChip final : public KitButton
{
public:
    // The tone colours the count badge alone; selection shows in the bold text here and in
    // paintEvent's colours. The selected state is fixed at construction, so fillSummary makes new
    // chips when the segment changes.
    ClientSegChip(const QString &text, const QString &count, Tone tone, bool selected,
                  std::function<void()> onPressed)
        : m_selected(selected)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(Space::kL, Space::kS, Space::kM, Space::kS);
        row->setSpacing(Space::kM);
        row->addWidget(new TextLine(text, selected ? Tx::bodyStrong() : Tx::body()));
        auto *badge = new StatusPill(count, tone, false, true);
        badge->setObjectName(QStringLiteral("count"));
        row->addWidget(badge);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [onPressed] {
            if (onPressed)
                onPressed();
        });
    }
    bool isChipSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel off each side puts the 1-pixel outline on pixel centres, so it stays sharp
        // and inside the widget. A radius of half the height gives round ends: a chip 30 high
        // draws a 29-high rectangle with radius 14.5.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(m_selected ? Pal::accent() : Pal::line(), 1));
        p.setBrush(m_selected ? Pal::accentSoft() : (underMouse() ? Pal::hover() : Pal::white()));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }

private:
    bool m_selected;
};

QWidget *clientPillCell(StatusPill *pill, const QString &key)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    pill->setObjectName(key);
    row->addWidget(pill);
    row->addStretch(1);
    return box;
}

// Turns zero into a muted dash whatever style was asked for. Other amounts get the strong style
// only when they are not muted and the caller left the style at Tx::money(): the paid column's
// muted argument and the advance column's coloured style therefore pass through unchanged.
QWidget *clientAmount(const Money &amount, MoneyTextArgs args = {})
{
    if (amount.isZero())
        return cellText(QStringLiteral("—"), Tx::cell().withColor(Pal::muted()));
    if (!args.muted && args.style == Tx::money())
        args.style = Tx::moneyStrong();
    return cellMoney(amount, args);
}

// The page-total of a key: the server's, else the sum of the page's rows.
QWidget *clientsTotal(const DataListPage<ClientRow>::PageRef &page, const QString &key, bool grand,
                      Money (*of)(const ClientRow &), bool isSigned = false)
{
    if (!page)
        return nullptr;
    // The grand total is left to totalCell even when its key is missing, since the rows at hand
    // cover one page and their sum could be too small. A page total without a server value is
    // added up here: rows of 100 and 250 give 350.
    if (grand || page->pageTotals.contains(key))
        return totalCell(page, key, grand, isSigned);
    Money sum;
    for (const ClientRow &r : page->rows)
        sum = sum + of(r);
    return totalMoneyCell(sum, false, isSigned);
}

// The fixed column widths. They leave the name column room beside the rail at the narrowest window of
// each layout (1366 and 1600 pixels): wider columns would run past the table's edge there. The narrow
// layout has no type and no last order column (the type tabs and the client's card show them): the
// name and the phone under it need that room.
struct ClientColumnWidths
{
    int type, orders, ordersTotal, paid, opening, debt, advance, balance, overdue, nextDue, lastOrder;
};
// Added up, the fixed widths take 832 pixels here and 1224 in the wide set. Of a 1366-pixel window
// that leaves 534 for the rail, the margins and the name; of a 1600-pixel one, 376, shared with
// the manager column as well. Widening one column takes that room from the name. The zeros belong
// to columns that columns() does not add in the narrow layout.
constexpr ClientColumnWidths kClientNarrow{0, 112, 0, 112, 88, 124, 72, 120, 104, 100, 0};
constexpr ClientColumnWidths kClientWide{136, 80, 124, 116, 112, 112, 104, 128, 112, 100, 100};

Capabilities clientCaps(const Services &services)
{
    return services.session ? services.session->caps() : Capabilities();
}

} // namespace

ClientsScreen::ClientsScreen(Services &services, ShellController *shell, CustomerButtons buttons,
                             QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
    , m_buttons(std::move(buttons))
    , m_today(kitEnvOf(services).todayDate())
{
    setObjectName(QStringLiteral("clients"));
    const Capabilities caps = clientCaps(services);
    // The actions row has to exist before the list is made: load() and the list's loaded callback
    // both call rebuildHeaderActions(), which works on its layout.
    m_actions = new QWidget;
    lay::row(m_actions, Space::kL);
    auto *header = new PageHeader(orv::tr("nav.clients"), orv::tr("cl.subtitle"), {m_actions});

    // Balances are read as of a day, so the first query already carries the firm's today in as_of;
    // the day watch below keeps it current.
    ListQuery initial(1, 25);
    initial.params.insert(QStringLiteral("as_of"), Fmt::iso(m_today));
    std::vector<ListFilter> filters{
        {.key = QStringLiteral("sort"),
         .label = orv::tr("cl.sort"),
         .options = {{QStringLiteral("name"), orv::tr("cl.sort.name")},
                     {QStringLiteral("-orders_count"), orv::tr("cl.sort.ordersCount")},
                     {QStringLiteral("-debt"), orv::tr("cl.sort.debt")},
                     {QStringLiteral("-advance"), orv::tr("cl.sort.advance")},
                     {QStringLiteral("-overdue"), orv::tr("cl.sort.overdue")},
                     {QStringLiteral("next_due"), orv::tr("cl.sort.nextDue")},
                     {QStringLiteral("-last_order"), orv::tr("cl.sort.lastOrder")},
                     {QStringLiteral("-created"), orv::tr("cl.sort.created")}},
         .allLabel = orv::tr("cl.sort.ordersTotal"),
         .param = true,
         .width = 210}};
    std::optional<QString> exportReport;
    if (caps.flag(QStringLiteral("customers"), QStringLiteral("export"), true))
        exportReport = QStringLiteral("customers");

    m_list = new DataListPage<ClientRow>(
        kitEnvOf(services),
        [this](ListQuery q) { return load(std::move(q)); },
        [this](const DataListPage<ClientRow>::PageRef &page) { return columns(page); },
        {.exportReport = exportReport,
         .initial = initial,
         .filters = std::move(filters),
         .onTap = [this](const ClientRow &row) { openCustomer(row.id, row.name); },
         .controller = &m_controller,
         .searchHint = orv::tr("cl.search"),
         .showTotals = true,
         .header = [this](const Paged<ClientRow> *page) { return summary(page); },
         .onLoaded =
             [this](const Paged<ClientRow> &page) {
                 // The counts are stored first, because the tab labels and the summary built next
                 // read them from m_counts.
                 m_counts = ClientCounts::of(page);
                 rebuildHeaderActions();
                 fillSummary();
             },
         .sectionKeys = true,
         .key = QStringLiteral("clients"),
         .rowKey =
             [](const ClientRow &row) { return QStringLiteral("client-row-") + QString::number(row.id); },
         // A receipt, a netting or an accepted handover moves a client's debt and advance.
         .books = Books(Book::CustomerDebts)});

    QVBoxLayout *column = lay::page(this);
    column->addWidget(header);
    column->addWidget(m_list, 1);
    rebuildHeaderActions();

    if (m_shell)
        connect(m_shell, &ShellController::changed, this, &ClientsScreen::onShell);
    // A filter may have been set before this screen connected to the shell, in which case no
    // further change announces it. One look on the next turn of the event loop picks it up once
    // construction is over; the timer is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { onShell(); });
    // Left open over the firm's midnight, balances and "due soon" are read as of the new day.
    FirmDayWatch::follow(this, [this](const QDate &) {
        // m_today changes before the query is set, since columns() compares due dates with it when
        // the page is drawn. The query is a copy of the current one with as_of replaced, so the
        // rest of the user's choices are kept.
        m_today = kitEnvOf(m_services).todayDate();
        ListQuery q = m_list->query();
        q.params.insert(QStringLiteral("as_of"), Fmt::iso(m_today));
        m_list->setQuery(q);
    });
}

ClientsScreen::~ClientsScreen() = default;

// Settles the due-soon window from the days in the filter and the days reported with the counts.
// The tile's caption, the day tabs and the amber due dates use it, so they speak of the same
// window.
int ClientsScreen::dueWithinDays() const
{
    return clientsDueWithin(m_within, m_counts.dueWithin);
}

bool ClientsScreen::isNarrow() const
{
    // The top-level window is measured, not this widget, as the rail makes the screen smaller than
    // the window. While the screen has no parent, window() returns the screen itself and its own
    // width counts. A width equal to kWideWindow is already wide.
    const QWidget *w = window();
    return (w ? w->width() : width()) < kWideWindow;
}

QCoro::Task<Paged<ClientRow>> ClientsScreen::load(ListQuery query)
{
    // Requests for rows pass through here, so the filters are read back from the query, whoever
    // set them: a tab, a tile or a link from the shell. The setters leave m_type, m_segment and
    // m_within alone; this is where they are assigned. An absent type or segment becomes an empty
    // string, which stands for all.
    const QString type = query.filters.valueOr(QStringLiteral("type"), QString());
    const QString segment = query.filters.valueOr(QStringLiteral("segment"), QString());
    std::optional<qint64> within;
    if (const std::optional<QString> w = query.filters.value(QStringLiteral("due_within")))
        within = wholeNumber(w->trimmed());
    // Turning a page or changing the sort leaves these three equal and skips the rebuild. When one
    // differs, the header is redrawn before the request goes out, so the new tab or chip shows as
    // chosen while the rows are still loading.
    if (type != m_type || segment != m_segment || within != m_within) {
        m_type = type;
        m_segment = segment;
        m_within = within;
        rebuildHeaderActions();
        fillSummary();
    }
    OrvApi *api = m_services.api;
    return api->clients(std::move(query));
}

void ClientsScreen::rebuildHeaderActions()
{
    // The cast relies on the constructor having given m_actions its layout with lay::row; another
    // kind of layout there would break it. The row is cleared and built anew, so repeated calls do
    // not pile up buttons.
    auto *row = static_cast<QHBoxLayout *>(m_actions->layout());
    lay::clear(row);
    if (clientCaps(m_services).flag(QStringLiteral("customers"), QStringLiteral("can_add"), true))
        row->addWidget(Btn::primary(orv::tr("acc.cust.add"), {.icon = Glyph::Person,
                                                              .key = QStringLiteral("cl-add"),
                                                              .onPressed = [this] { addCustomer(); }}));
    // A known count is added in brackets, so 42 companies put " (42)" after the label; when a
    // count is missing, the plain label stands. Passing no type asks for the count behind the tab
    // for all clients.
    const auto tabLabel = [this](const char *key, std::optional<ClientType> type) {
        QString text = orv::tr(key);
        if (const std::optional<qint64> n = m_counts.type(type))
            text += QStringLiteral(" (") + Fmt::group(*n) + QLatin1Char(')');
        return text;
    };
    auto *tabs = new SegmentTabs<QString>(
        {{QString(), tabLabel("cl.tab.all", std::nullopt)},
         {QStringLiteral("individual"), tabLabel("cl.tab.individual", ClientType::Individual)},
         {QStringLiteral("company"), tabLabel("cl.tab.company", ClientType::Company)}},
        m_type, [this](const QString &t) { setTypeFilter(t); });
    tabs->setObjectName(QStringLiteral("clients-type-tabs"));
    row->addWidget(tabs);
}

QWidget *ClientsScreen::summary(const Paged<ClientRow> *)
{
    auto *slot = new QWidget;
    slot->setObjectName(QStringLiteral("clients-summary"));
    lay::column(slot, Space::kL);
    // The newest header slot becomes the one fillSummary() writes to, so it is recorded before
    // either call below.
    m_summarySlot = slot;
    // The page is not stored yet while the header is built; the summary reads it once shown.
    QPointer<ClientsScreen> self(this);
    // The slot is the timer's context: if the list discards this header before the timer fires,
    // the call is dropped. The screen is guarded separately by the QPointer.
    QTimer::singleShot(0, slot, [self] {
        if (self)
            self->fillSummary();
    });
    fillSummary();
    return slot;
}

void ClientsScreen::fillSummary()
{
    // The chips and tiles are rebuilt from scratch out of m_counts, m_segment, m_within, the
    // list's current page and the window's width, so this method has to run after a change to one
    // of them. With no header slot there is nothing to fill and it returns.
    QWidget *slot = m_summarySlot;
    if (!slot)
        return;
    auto *column = static_cast<QVBoxLayout *>(slot->layout());
    lay::clear(column);
    const DataListPage<ClientRow>::PageRef page = m_list ? m_list->page() : nullptr;
    const bool wide = !isNarrow();

    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("clients-chips"));
    auto *flow = new FlowLayout(chips, 6, 6);
    for (ClientSegment s : kClientSegments) {
        const QString wire = segmentWire(s);
        // A segment missing from the counts shows a dash, while a count of 0 is shown as a number.
        // Having no segment filter means All, so that chip is compared with an empty m_segment
        // rather than with its own wire value, and its press clears the filter.
        const std::optional<qint64> n = m_counts.segments.value(wire);
        const bool selected = s == ClientSegment::All ? m_segment.isEmpty() : m_segment == wire;
        auto *chip = new ClientSegChip(
            label(s), n ? Fmt::group(*n) : QStringLiteral("—"), clientSegmentTone(s), selected,
            [this, s, wire] { setSegmentFilter(s == ClientSegment::All ? QString() : wire); });
        chip->setObjectName(QStringLiteral("clients-seg-") + wire);
        chip->setToolTip(segmentTip(s));
        flow->addWidget(chip);
    }
    // The choice of days appears beside the chips only while the due-soon segment is selected. Its
    // tabs are given dueWithinDays(), the same number as the due-soon tile's caption.
    if (m_segment == QLatin1String("due_soon")) {
        auto *within = new QWidget;
        within->setToolTip(orv::tr("cl.within.tip"));
        auto *withinRow = new QHBoxLayout(within);
        withinRow->setContentsMargins(Space::kM, 0, 0, 0);
        withinRow->setSpacing(Space::kM);
        withinRow->addWidget(new TextLine(orv::tr("cl.within"), Tx::bodyMuted()));
        std::vector<std::pair<int, QString>> items;
        for (int d : {3, 7, 14, 30})
            items.emplace_back(d, Fmt::daysWord(d));
        auto *tabs = new SegmentTabs<int>(
            std::move(items), dueWithinDays(), [this](const int &d) { setWithin(d); }, true);
        tabs->setObjectName(QStringLiteral("clients-within"));
        withinRow->addWidget(tabs);
        flow->addWidget(within);
    }
    column->addWidget(chips);

    // A missing page and a missing key both give no amount instead of zero, so an unknown total is
    // not mistaken for an empty one. The lambda holds page by reference, so a tile's callback must
    // not keep it.
    const auto money = [&page](const char *key) -> std::optional<Money> {
        return page ? page->totals.value(QString::fromLatin1(key)) : std::nullopt;
    };
    auto *tiles = new QWidget;
    auto *row = lay::row(tiles, Space::kL);
    const QString noCaption(QChar(Fmt::kNbsp));
    // The page on show is asked first, then the last stored counts, and a dash is left when
    // neither knows the type.
    const auto typeCount = [&](ClientType t) {
        ClientCounts shown = page ? ClientCounts::of(*page) : m_counts;
        std::optional<qint64> n = shown.type(t);
        if (!n)
            n = m_counts.type(t);
        return n ? Fmt::group(*n) : QStringLiteral("—");
    };
    std::optional<QString> customersText;
    if (page)
        customersText = Fmt::group(page->counts.valueOr(QStringLiteral("customers"), page->total));
    // This tile clears the segment instead of toggling it, and so counts as selected when there is
    // no segment.
    auto *customers = new StatTile(
        orv::tr("cl.kpi.customers"), Tone::Info,
        {.text = customersText.value_or(QStringLiteral("—")),
         .icon = wide ? std::optional<Glyph>(Glyph::Person) : std::nullopt,
         .caption = orv::tr("cl.kpi.customers.caption", {{"ind", typeCount(ClientType::Individual)},
                                                         {"comp", typeCount(ClientType::Company)}}),
         .onTap = [this] { setSegmentFilter(QString()); },
         .selected = m_segment.isEmpty()});
    customers->setObjectName(QStringLiteral("clients-kpi-customers"));
    QString ordersCaption = noCaption;
    if (page) {
        const std::optional<qint64> n = page->counts.value(QStringLiteral("orders_count"));
        ordersCaption = orv::tr("cl.orders.n", {{"n", n ? Fmt::group(*n) : QStringLiteral("—")}});
    }
    auto *orders = new StatTile(orv::tr("cl.kpi.orders"), Tone::Info,
                                {.amount = money("orders_total"),
                                 .icon = wide ? std::optional<Glyph>(Glyph::TableChart) : std::nullopt,
                                 .caption = ordersCaption,
                                 .onTap = [this] { toggleSegment(QStringLiteral("ordered")); },
                                 .selected = m_segment == QLatin1String("ordered")});
    orders->setObjectName(QStringLiteral("clients-kpi-orders"));
    // No segment stands for paid money, so this tile has no tap action and no selected state.
    auto *paid = new StatTile(orv::tr("cl.kpi.paid"), Tone::Success,
                              {.amount = money("paid"),
                               .icon = wide ? std::optional<Glyph>(Glyph::CheckCircle) : std::nullopt,
                               .caption = noCaption});
    paid->setObjectName(QStringLiteral("clients-kpi-paid"));
    // The debt tile's caption names the overdue amount only if it is above zero; otherwise the
    // blank caption stands.
    const std::optional<Money> overdue = money("overdue");
    auto *debt =
        new StatTile(orv::tr("cl.kpi.debt"), Tone::Danger,
                     {.amount = money("debt"),
                      .icon = wide ? std::optional<Glyph>(Glyph::TrendDown) : std::nullopt,
                      .caption = overdue && overdue->isPositive()
                                     ? orv::tr("cl.kpi.debt.caption", {{"amount", Fmt::compact(*overdue)}})
                                     : noCaption,
                      .onTap = [this] { toggleSegment(QStringLiteral("debtors")); },
                      .selected = m_segment == QLatin1String("debtors")});
    debt->setObjectName(QStringLiteral("clients-kpi-debt"));
    auto *advance = new StatTile(orv::tr("cl.kpi.advance"), Tone::Success,
                                 {.amount = money("advance"),
                                  .icon = wide ? std::optional<Glyph>(Glyph::Wallet) : std::nullopt,
                                  .caption = orv::tr("cl.kpi.advance.caption"),
                                  .onTap = [this] { toggleSegment(QStringLiteral("advance")); },
                                  .selected = m_segment == QLatin1String("advance")});
    advance->setObjectName(QStringLiteral("clients-kpi-advance"));
    auto *dueSoon = new StatTile(
        orv::tr("cl.kpi.dueSoon"), Tone::Warning,
        {.amount = money("due_soon"),
         .icon = wide ? std::optional<Glyph>(Glyph::Hourglass) : std::nullopt,
         .caption = orv::tr("cl.kpi.dueSoon.caption", {{"days", Fmt::daysWord(dueWithinDays())}}),
         .onTap = [this] { toggleSegment(QStringLiteral("due_soon")); },
         .selected = m_segment == QLatin1String("due_soon")});
    dueSoon->setObjectName(QStringLiteral("clients-kpi-due-soon"));
    for (StatTile *t : {customers, orders, paid, debt, advance, dueSoon})
        row->addWidget(t, 1);
    column->addWidget(tiles);
}

std::vector<Col<ClientRow>> ClientsScreen::columns(const DataListPage<ClientRow>::PageRef &page) const
{
    // The cell and total callbacks can run after this method has returned, so they capture the
    // layout, the days, today and the page by value. The columns therefore stay as built until the
    // list asks for them again: a new width or day shows after a reload.
    const bool narrow = isNarrow();
    const ClientColumnWidths &widths = narrow ? kClientNarrow : kClientWide;
    const int days = dueWithinDays();
    const QDate today = m_today;
    std::vector<Col<ClientRow>> cols;
    cols.push_back({.title = orv::tr("cl.col.customer"),
                    .cell = [narrow](const ClientRow &r) -> QWidget * {
                        // The phone and the tax number before the contact's name: when the line is
                        // cut, the free text goes first. The narrow layout leaves the tax number to
                        // the client's card: the phone stays whole beside the amounts.
                        QStringList parts;
                        if (!r.phone.isEmpty())
                            parts << oneLine(r.phone);
                        if (!r.inn.isEmpty() && !narrow)
                            parts << orv::tr("cl.inn", {{"inn", oneLine(r.inn)}});
                        if (!r.contact.isEmpty())
                            parts << oneLine(r.contact);
                        auto *line =
                            new TwoLine(oneLine(r.name), parts.join(QStringLiteral(" · ")), Tx::cell(), true);
                        // A client that is not blocked gets the bare line; a blocked one gets it
                        // in a box whose stretch goes to the text, so the pill keeps its width.
                        if (!r.isBlocked)
                            return line;
                        auto *box = new QWidget;
                        auto *row = lay::row(box, Space::kS);
                        row->addWidget(line, 1);
                        auto *pill = new StatusPill(orv::tr("cl.blocked"), Tone::Danger, false, true);
                        pill->setObjectName(QStringLiteral("client-blocked-") + QString::number(r.id));
                        row->addWidget(pill);
                        return box;
                    },
                    .flex = narrow ? 4 : 5,
                    .names = true});
    if (!narrow)
        cols.push_back({.title = orv::tr("cl.col.type"),
                        .cell =
                            [](const ClientRow &r) {
                                return clientPillCell(
                                    new StatusPill(label(r.type),
                                                   r.type == ClientType::Company ? Tone::Info : Tone::Violet,
                                                   false, true),
                                    QStringLiteral("client-type-") + QString::number(r.id));
                            },
                        .width = widths.type});
    // The narrow layout folds number and sum of orders into one column, with the sum on top, and
    // totals the sum alone. The wide layout gives each its own column and total.
    if (narrow) {
        cols.push_back({.title = orv::tr("cl.col.orders"),
                        .cell = [](const ClientRow &r) -> QWidget * {
                            if (r.ordersCount == 0)
                                return cellText(QStringLiteral("—"), Tx::cell().withColor(Pal::muted()));
                            auto *box = new QWidget;
                            auto *col = lay::column(box, 0);
                            col->addWidget(cellMoney(r.ordersTotal, {.style = Tx::moneyStrong()}));
                            auto *n = new TextLine(orv::tr("cl.orders.n", {{"n", Fmt::group(r.ordersCount)}}),
                                                   Tx::caption().withColor(Pal::muted()));
                            n->setAlignment(kAlignNumeric);
                            col->addWidget(n);
                            return box;
                        },
                        .width = widths.orders,
                        .align = kAlignNumeric,
                        .total =
                            [page](bool grand) {
                                return clientsTotal(page, QStringLiteral("orders_total"), grand,
                                                    [](const ClientRow &r) { return r.ordersTotal; });
                            },
                        .tooltip = orv::tr("cl.col.ordersTotal") + QStringLiteral(" · ") +
                                   orv::tr("cl.col.orders.tip")});
    } else {
        cols.push_back({.title = orv::tr("cl.col.orders"),
                        .cell =
                            [](const ClientRow &r) {
                                return r.ordersCount == 0
                                           ? cellText(QStringLiteral("—"), Tx::cell().withColor(Pal::muted()))
                                           : cellText(Fmt::group(r.ordersCount), Tx::tnum(Tx::cell()));
                            },
                        .width = widths.orders,
                        .align = kAlignNumeric,
                        .total = [page](bool grand) -> QWidget * {
                            if (!page)
                                return nullptr;
                            std::optional<qint64> n;
                            // The grand count can only come from the server, and without it the
                            // cell stays empty. The page count is added up from the rows: clients
                            // with 3 and 5 orders give 8.
                            if (grand) {
                                n = page->counts.value(QStringLiteral("orders_count"));
                            } else {
                                qint64 sum = 0;
                                for (const ClientRow &r : page->rows)
                                    sum += r.ordersCount;
                                n = sum;
                            }
                            if (!n)
                                return nullptr;
                            auto *t = new TextLine(Fmt::group(*n), Tx::tnum(Tx::cell()).withWeight(600));
                            t->setAlignment(kAlignNumeric);
                            return t;
                        },
                        .tooltip = orv::tr("cl.col.orders.tip")});
        cols.push_back({.title = orv::tr("cl.col.ordersTotal"),
                        .cell = [](const ClientRow &r) { return clientAmount(r.ordersTotal); },
                        .width = widths.ordersTotal,
                        .align = kAlignNumeric,
                        .total =
                            [page](bool grand) {
                                return clientsTotal(page, QStringLiteral("orders_total"), grand,
                                                    [](const ClientRow &r) { return r.ordersTotal; });
                            }});
    }
    cols.push_back({.title = orv::tr("cl.col.paid"),
                    .cell = [](const ClientRow &r) { return clientAmount(r.paid, {.muted = true}); },
                    .width = widths.paid,
                    .align = kAlignNumeric,
                    .total =
                        [page](bool grand) {
                            return clientsTotal(page, QStringLiteral("paid"), grand,
                                                [](const ClientRow &r) { return r.paid; });
                        }});
    cols.push_back({.title = orv::tr("cl.col.opening"),
                    .cell = [](const ClientRow &r) { return clientAmount(r.openingDebt, {.muted = true}); },
                    .width = widths.opening,
                    .align = kAlignNumeric,
                    .total =
                        [page](bool grand) {
                            return clientsTotal(page, QStringLiteral("opening_debt"), grand,
                                                [](const ClientRow &r) { return r.openingDebt; });
                        }});
    cols.push_back({.title = orv::tr("cl.col.debt"),
                    .cell = [](const ClientRow &r) { return clientAmount(r.debt); },
                    .width = widths.debt,
                    .align = kAlignNumeric,
                    .total =
                        [page](bool grand) {
                            return clientsTotal(page, QStringLiteral("debt"), grand,
                                                [](const ClientRow &r) { return r.debt; });
                        }});
    cols.push_back({.title = orv::tr("cl.col.advance"),
                    .cell =
                        [](const ClientRow &r) {
                            return clientAmount(r.advance,
                                                {.style = Tx::moneyStrong().withColor(Pal::positiveText())});
                        },
                    .width = widths.advance,
                    .align = kAlignNumeric,
                    .total =
                        [page](bool grand) {
                            return clientsTotal(page, QStringLiteral("advance"), grand,
                                                [](const ClientRow &r) { return r.advance; });
                        }});
    cols.push_back({.title = orv::tr("cl.col.balance"),
                    .cell =
                        [](const ClientRow &r) {
                            // The balance is shown signed and coloured, and its total is built
                            // with the sign flag too. A zero balance still comes back as the dash
                            // cell, and the object name is put on whichever widget results.
                            QWidget *w = clientAmount(
                                r.balance, {.style = Tx::moneyStrong(), .isSigned = true, .colorize = true});
                            w->setObjectName(QStringLiteral("client-balance-") + QString::number(r.id));
                            return w;
                        },
                    .width = widths.balance,
                    .align = kAlignNumeric,
                    .total =
                        [page](bool grand) {
                            return clientsTotal(
                                page, QStringLiteral("balance"), grand,
                                [](const ClientRow &r) { return r.balance; }, true);
                        },
                    .tooltip = orv::tr("cl.col.balance.tip")});
    cols.push_back({.title = orv::tr("cl.col.overdue"),
                    .cell = [](const ClientRow &r) -> QWidget * {
                        // Without a positive overdue sum the cell is a dash, even if a day count
                        // is set. With a sum, daysOverdueMax goes on a second line when it is
                        // above 0: 12 days appear under the amount.
                        if (!r.overdue.isPositive())
                            return cellText(QStringLiteral("—"), Tx::cell().withColor(Pal::muted()));
                        QWidget *amount =
                            cellMoney(r.overdue, {.style = Tx::moneyStrong().withColor(Pal::negativeText())});
                        if (r.daysOverdueMax <= 0)
                            return amount;
                        auto *box = new QWidget;
                        auto *col = lay::column(box, 0);
                        col->addWidget(amount);
                        auto *days = new TextLine(Fmt::daysWord(r.daysOverdueMax),
                                                  Tx::caption().withColor(Pal::negativeText()));
                        days->setAlignment(kAlignNumeric);
                        col->addWidget(days);
                        return box;
                    },
                    .width = widths.overdue,
                    .align = kAlignNumeric,
                    .total =
                        [page](bool grand) {
                            return clientsTotal(page, QStringLiteral("overdue"), grand,
                                                [](const ClientRow &r) { return r.overdue; });
                        }});
    cols.push_back({.title = orv::tr("cl.col.nextDue"),
                    .cell = [today, days](const ClientRow &r) -> QWidget * {
                        if (!r.nextDueDate)
                            return cellText(QStringLiteral("—"), Tx::cell().withColor(Pal::muted()));
                        // The highlight uses today and days as they were when the columns were
                        // built. The object name tells highlighted cells from plain ones.
                        const bool soon = dueSoonHighlighted(r.nextDueDate->date(), today, days);
                        QWidget *w =
                            cellText(Fmt::date(*r.nextDueDate),
                                     soon ? Tx::tnum(Tx::cell()).withColor(Pal::amber()).withWeight(600)
                                          : Tx::tnum(Tx::cell()));
                        w->setObjectName(soon ? QStringLiteral("client-due-soon-") + QString::number(r.id)
                                              : QStringLiteral("client-due-") + QString::number(r.id));
                        return w;
                    },
                    .width = widths.nextDue,
                    .tooltip = orv::tr("cl.col.nextDue.tip")});
    if (!narrow)
        cols.push_back(
            {.title = orv::tr("cl.col.lastOrder"),
             .cell =
                 [](const ClientRow &r) {
                     return r.lastOrderAt ? cellText(Fmt::date(*r.lastOrderAt), Tx::tnum(Tx::cell()))
                                          : cellText(QStringLiteral("—"), Tx::cell().withColor(Pal::muted()));
                 },
             .width = widths.lastOrder,
             .tooltip = orv::tr("cl.col.lastOrder")});
    // Name and manager share the width left by the fixed columns at 5 to 2: 350 spare pixels split
    // into 250 and 100.
    if (!narrow)
        cols.push_back({.title = orv::tr("cl.col.manager"),
                        .cell =
                            [](const ClientRow &r) {
                                return cellMuted(r.managerName.isEmpty() ? QStringLiteral("—")
                                                                         : oneLine(r.managerName));
                            },
                        .flex = 2});
    return cols;
}

void ClientsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizing within one layout stops at the comparison below; the reload and the new summary are
    // needed only when the window crosses kWideWindow.
    const bool narrow = isNarrow();
    if (narrow == m_narrowShown)
        return;
    m_narrowShown = narrow;
    // The columns and the tile icons follow the window's width: draw the page again.
    if (m_list && m_list->hasPage())
        spawn(m_controller.refresh(), "redraw the client register");
    // The summary is filled at once, as its icons depend on the width and need no request.
    fillSummary();
}

void ClientsScreen::setTypeFilter(const QString &type)
{
    // Only the filter is changed here; m_type and the tabs follow when load() sees the new query.
    // An empty type selects all clients.
    m_controller.setFilter(QStringLiteral("type"), type);
}

void ClientsScreen::setSegmentFilter(const QString &segment)
{
    // Also for the segment already chosen: the list goes back to page 1 and loads again.
    m_controller.setFilter(QStringLiteral("segment"), segment);
}

void ClientsScreen::toggleSegment(const QString &segment)
{
    // A second press on the active tile turns it off: with "debtors" selected, "debtors" clears
    // the filter, while "advance" replaces it. "all" is also turned into an empty filter, because
    // m_segment uses the empty string for no segment.
    if (segment == m_segment || segment == QLatin1String("all"))
        setSegmentFilter(QString());
    else
        setSegmentFilter(segment);
}

void ClientsScreen::setWithin(int days)
{
    // The days travel as text and load() turns them back into a number, so 14 goes out as "14" and
    // comes back as 14 in m_within.
    m_controller.setFilter(QStringLiteral("due_within"), QString::number(days));
}

void ClientsScreen::openCustomer(qint64 id, const QString &name)
{
    spawn(runOpen(id, name), "open a customer's debt card");
}

QCoro::Task<> ClientsScreen::runOpen(qint64 id, QString name)
{
    // The card can stay open for a long time and the screen may be destroyed meanwhile, so it is
    // tested before the members are used again. The name is taken by value since the caller's
    // string need not outlive the wait.
    QPointer<ClientsScreen> self(this);
    auto opening = CustomerDetailScreen::open(
        this, m_services, id, name.isEmpty() ? orv::tr("nav.clients") : name, m_shell, m_buttons);
    co_await std::move(opening);
    // The list is reloaded however the card was left, as the client's debt may have changed there.
    if (self)
        co_await m_controller.refresh();
}

void ClientsScreen::addCustomer()
{
    spawn(runAdd(), "register a customer");
}

QCoro::Task<> ClientsScreen::runAdd()
{
    QPointer<ClientsScreen> self(this);
    auto opening = CustomerFormScreen::open(this, m_services);
    const std::optional<Counterparty> created = co_await std::move(opening);
    // A form that gives back no customer added nothing to the register, so the reload is skipped.
    if (self && created)
        co_await m_controller.refresh();
}

void ClientsScreen::onShell()
{
    // A filter is taken only while the shell shows this section and holds one for it, so a change
    // meant for another section passes by. The same handler serves the shell's signal and the
    // first look after construction.
    if (!m_shell || m_shell->section() != QLatin1String("clients") ||
        !m_shell->hasFilter(QStringLiteral("clients")))
        return;
    const std::optional<ShellFilter> taken = m_shell->takeFilter(QStringLiteral("clients"));
    if (!taken)
        return;
    const CustomerLink link = clientsLink(*taken);
    QPointer<ClientsScreen> self(this);
    // The link is copied and applied on the next turn of the event loop, after the handler has
    // returned to the shell.
    QTimer::singleShot(0, this, [self, link] {
        if (!self)
            return;
        if (!link.filters.isEmpty() || link.q) {
            // Filters and search go to the controller as one change. Parts the link does not name
            // are left unset, and since q is optional, a link with an empty search text still
            // counts as naming one.
            ListApply change;
            if (!link.filters.isEmpty())
                change.filters = link.filters;
            if (link.q)
                change.search = *link.q;
            self->m_controller.apply(change);
        }
        // An id of 0 means the link names no customer to open. The card is also held back when the
        // screen is not visible, although the filters have been applied by then.
        if (link.open > 0 && self->isVisible())
            self->openCustomer(link.open, link.name);
    });
}

} // namespace orv
