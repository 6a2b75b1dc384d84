/*
 * Builds the dashboard page from one finished DashData and the callbacks in DashLinks. DashPage
 * keeps both and replaces its whole body when the width crosses a layout threshold; buildBody()
 * then uses a short-lived DashBuilder that makes the sections from the header down to the recent
 * records. Clicks leave through the link callbacks, mostly links.open with a section and an
 * optional filter. The bank alert banner is made once and moved into each new body, so the order
 * of steps in rebuild() matters.
 */
#include "screens/dashboard/dash_page.h"

#include "api/labels.h"
#include "api/models/accounts.h"
#include "api/list_query.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/clock.h"
#include "screens/bank/bank_alert_banner.h"
#include "screens/calendar/amount_column.h"
#include "shell/nav.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/aging_segments.h"
#include "widgets/aging_strip.h"
#include "widgets/btn.h"
#include "widgets/export/export_buttons.h"
#include "widgets/flow_chart.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_badge.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/kpi_card.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/col.h"
#include "widgets/list/money_record_cells.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/empty_state.h"
#include "widgets/money_text.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/plain_label.h"
#include "widgets/stat_tile.h"
#include "widgets/state_box.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace orv {

namespace {

using Filter = std::optional<OrderedMap<QString>>;

// Builds the filter handed to links.open from literal pairs, inserted in the order written. The
// keys go through fromLatin1(), so they have to stay within Latin-1.
OrderedMap<QString> dashFilter(std::initializer_list<std::pair<const char *, QString>> entries)
{
    OrderedMap<QString> out;
    for (const auto &[key, value] : entries)
        out.insert(QString::fromLatin1(key), value);
    return out;
}

// Plain digits without group separators, since QString::number() ignores the locale: 1200 stays
// "1200".
QString dashN(qint64 n)
{
    return QString::number(n);
}

// Cards laid out by the page's width: `columns` to a line, equal widths, 16 px apart both ways.
QWidget *dashGrid(const std::vector<QWidget *> &cards, int columns, int spacing = 16, int rowSpacing = 16)
{
    auto *box = new QWidget;
    auto *grid = lay::grid(box);
    grid->setHorizontalSpacing(spacing);
    grid->setVerticalSpacing(rowSpacing);
    // At least one column, because the count is a divisor in the loop below.
    columns = std::max(1, columns);
    // Cards fill line by line: with three columns the card at index 4 goes to row 4 / 3 = 1,
    // column 4 % 3 = 1.
    for (int i = 0; i < int(cards.size()); ++i)
        grid->addWidget(cards[std::size_t(i)], i / columns, i % columns);
    // Without an equal stretch, a card with wide content could pull its column wider than the
    // others.
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    return box;
}

// A small chip of an account: a shift dot for cashboxes, the name and the compact balance.
class AccountChip final : public QWidget
{
public:
    AccountChip(const DashAccount &a, bool cashbox)
        : m_cashbox(cashbox)
        , m_open(a.shiftOpen)
        , m_text(a.account.name + QStringLiteral("  ") + Fmt::compact(a.balance))
    {
        setObjectName(QStringLiteral("chip-") + a.account.key());
        setToolTip(a.account.name);
        QFont f = Tx::caption().font();
        // Set on the widget itself, so that sizeHint() measures with the same font that
        // paintEvent() draws with.
        setFont(f);
    }

    QSize sizeHint() const override
    {
        const int text = fontMetrics().horizontalAdvance(m_text);
        // The extra width has to cover the margins in paintEvent(): 8 px on each side, and 10 more
        // when there is a dot. A text of 100 px makes a cashbox chip 132 px wide, which leaves 132
        // - 18 - 8 = 106 px to draw in. Above 280 px the width is capped and the text is elided.
        return {std::min(text + (m_cashbox ? 32 : 22), 280), fontMetrics().height() + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pal::raised());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        int x = 8;
        if (m_cashbox) {
            // The dot shows the shift: the positive colour while it is open, a faint one
            // otherwise.
            p.setBrush(m_open ? Pal::positiveText() : Pal::faint());
            p.drawEllipse(QPointF(x + 3, height() / 2.0), 3, 3);
            x += 10;
        }
        p.setPen(Pal::muted());
        const QRect r(x, 0, width() - x - 8, height());
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(m_text, Qt::ElideRight, r.width()));
    }

private:
    bool m_cashbox;
    bool m_open;
    QString m_text;
};

// Returns the chips of one account type for a card's footer, with a line under them for each
// difference still pending. The result is null when no account has that type. The widget has no
// parent yet, so the caller has to place it.
QWidget *accountsChips(const Dashboard &d, AccountType type)
{
    // These pointers lead into d.accounts and are used only within this call; what the widgets
    // show is copied out of them.
    std::vector<const DashAccount *> shown;
    for (const DashAccount &a : d.accounts)
        if (a.account.type == type)
            shown.push_back(&a);
    if (shown.empty())
        return nullptr;
    auto *box = new QWidget;
    auto *flow = new FlowLayout(box, 6, 6);
    for (const DashAccount *a : shown)
        flow->addWidget(new AccountChip(*a, type == AccountType::Cashbox));
    // A till's difference that waits for approval is named on its own line under the balance it is not
    // yet part of, as on every screen that shows the till's figure.
    std::vector<QWidget *> pending;
    for (const DashAccount *a : shown) {
        if (a->pendingDiff.isZero())
            continue;
        // Read whole: it wraps under the chips rather than cutting the amount.
        auto *line = new PlainLabel(tillPendingText(a->account.name, a->pendingDiff),
                                    Tx::caption().withColor(Pal::amber()));
        line->setWordWrap(true);
        line->setObjectName(QStringLiteral("dash-pending-") + a->account.key());
        pending.push_back(line);
    }
    // With nothing pending the chip box is returned as it is, without the extra column around it.
    if (pending.empty())
        return box;
    auto *holder = new QWidget;
    auto *column = lay::column(holder, Space::kXs);
    column->addWidget(box);
    for (QWidget *line : pending)
        column->addWidget(line);
    return holder;
}

// The count of a task on its tone's soft colour.
class CountBadge final : public QWidget
{
public:
    CountBadge(qint64 count, Tone tone)
        : m_text(QString::number(count))
        , m_tone(tone)
    {
        setFixedSize(36, 36);
        setFont(Tx::bodyStrong().font());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(toneSoft(m_tone));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        p.setPen(toneText(m_tone));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    Tone m_tone;
};

// A clickable row of the tasks panel.
class TaskRow final : public QWidget
{
public:
    // A positive count is shown as a number and otherwise the task's icon takes its place, so a
    // task without a count never reads as "0". The texts are taken out of the task here and the
    // row keeps no reference to it.
    TaskRow(const DashTask &task, bool last, std::function<void()> onTap)
        : m_last(last)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("dash-task-") + task.kind);
        setCursor(Qt::PointingHandCursor);
        const TaskStyle style = taskStyle(task.kind);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(Space::kXxl, Space::kL, Space::kXl, Space::kL);
        row->setSpacing(Space::kL);
        if (task.count >= 1) {
            row->addWidget(new CountBadge(task.count, style.tone));
        } else {
            row->addWidget(new IconBadge(style.icon, style.tone, 36));
        }
        auto *text = new QVBoxLayout;
        text->setSpacing(Space::kXxs);
        auto *title = new PlainLabel(task.title);
        title->setTextStyle(Tx::body());
        title->setWordWrap(true);
        // Limits a wrapped title to two lines with 2 px to spare: a line spacing of 20 px gives at
        // most 42 px.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
        text->addWidget(title);
        if (task.amount)
            text->addWidget(new TextLine(Fmt::som(*task.amount), Tx::caption()));
        row->addLayout(text, 1);
        auto *icon = new IconBadge(style.icon, Tone::Neutral, 24);
        row->addWidget(icon);
        auto *chevron = new TextLine(QStringLiteral("›"), Tx::bodyMuted());
        row->addWidget(chevron);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The line separates a row from the next one, so the last row has none.
        if (m_last)
            return;
        QPainter p(this);
        p.setPen(Pal::lightLine());
        p.drawLine(20, height() - 1, width() - 16, height() - 1);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The click counts on release and only inside the row, so the user can cancel a press by
        // dragging off it. An empty callback leaves the row without effect.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            // The click may end in this row being deleted, for instance when the page is replaced.
            // The copy keeps the function alive until the call returns, and no member is touched
            // after it.
            const auto tap = m_onTap;
            tap();
        }
    }

private:
    bool m_last;
    std::function<void()> m_onTap;
};

QWidget *legendEntry(const QColor &dot, const QString &label, const Money &sum)
{
    auto *box = new QWidget;
    auto *row = lay::row(box, Space::kS);
    auto *mark = new QWidget;
    mark->setFixedSize(8, 8);
    // A radius of 4 px on a square of 8 px makes a round dot.
    mark->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(dot.name()));
    row->addWidget(mark);
    row->addWidget(new TextLine(label + QLatin1Char(' ') + Fmt::compact(sum), Tx::caption()));
    return box;
}

// Stacks a header and a body in one panel. A null body leaves the header alone, and an empty key
// leaves the panel without an object name.
QWidget *panelOf(PanelHeader *header, QWidget *body, const QString &key = {})
{
    auto *inner = new QWidget;
    auto *column = lay::column(inner, 0);
    column->addWidget(header);
    if (body)
        column->addWidget(body);
    auto *panel = new Panel(inner);
    if (!key.isEmpty())
        panel->setObjectName(key);
    return panel;
}

// Makes the page's sections for one width. It holds the data and the links by reference, so
// neither may go away while it is in use. Its widgets live longer than the builder, so their
// callbacks must capture copies and never `this`. The widgets come back without a parent and the
// caller has to put them into a layout.
class DashBuilder
{
public:
    DashBuilder(const DashData &d, const DashLinks &links, const QDate &today, int width)
        : d(d)
        , links(links)
        , today(today)
        , width(width)
    {}

    QWidget *header() const
    {
        const Dashboard &b = d.dashboard;
        // An answer without its own time shows the current time of the clock instead.
        const QDateTime asOf = b.asOf.value_or(Clock::current().now());
        const QString subtitle = orv::tr("dash.subtitle", {{"date", Fmt::dateLong(b.date.date())},
                                                          {"branch", orv::tr("a.dash.mainBranch")},
                                                          {"time", Fmt::time(asOf)}});
        std::vector<QWidget *> actions;
        // Copied for the button's callback, which runs long after the builder is gone. Without a
        // reload link the button still stands but does nothing.
        const auto reload = links.reload;
        actions.push_back(new IconBtn(Glyph::Refresh, orv::tr("btn.refresh") + QStringLiteral(" (F5)"),
                                      {.key = QStringLiteral("dash-refresh"), .onPressed = [reload] {
                                           if (reload)
                                               reload();
                                       }}));
        // Only the directions the role may book are offered.
        const std::vector<Direction> &directions = links.newMoneyDirections;
        const bool opens = bool(links.newMoney);
        // A direction is offered only if it is in the list and there is a callback to open it.
        // That is why the two buttons below can call newMoney without testing it: they are not
        // made when it is empty.
        const auto offered = [&directions, opens](Direction d) {
            return opens && std::find(directions.begin(), directions.end(), d) != directions.end();
        };
        const auto newMoney = links.newMoney;
        if (offered(Direction::Outflow))
            actions.push_back(Btn::secondary(orv::tr("btn.add.out"),
                                             {.key = QStringLiteral("dash-new-out"),
                                              .onPressed = [newMoney] { newMoney(Direction::Outflow); }}));
        if (offered(Direction::Inflow))
            actions.push_back(
                Btn::primary(orv::tr("btn.add.in"), {.icon = Glyph::Plus,
                                                     .key = QStringLiteral("dash-new-in"),
                                                     .onPressed = [newMoney] { newMoney(Direction::Inflow); },
                                                     .tooltip = QStringLiteral("Ctrl+N")}));
        auto *h = new PageHeader(orv::tr("nav.dashboard"), subtitle, actions);
        h->setObjectName(QStringLiteral("dash-header"));
        return h;
    }

    // Returns a click handler that may be called at any time: it carries its own copy of the link,
    // the section and the filter, and does nothing when the link is empty. Without a filter the
    // section is opened with none.
    std::function<void()> opener(const QString &section, Filter filter = std::nullopt) const
    {
        const auto open = links.open;
        return [open, section, filter] {
            if (open)
                open(section, filter);
        };
    }

    // The balances and today's turnover. The bank card is left out when there is no bank figure,
    // so the row has three or four cards, and from 900 px they share one line either way.
    QWidget *kpiRow1() const
    {
        const Dashboard &b = d.dashboard;
        std::vector<QWidget *> cards;
        const bool shiftOpen = !b.openShifts.empty();
        auto *cash = new KpiCard(
            orv::tr("dash.cash"), b.cash, Glyph::PointOfSale, Tone::Info,
            {.delta = shiftOpen      ? orv::tr("a.dash.openShifts", {{"n", dashN(qint64(b.openShifts.size()))}})
                      : d.shiftsKept ? orv::tr("a.dash.noOpenShift")
                                     : QString(),
             .deltaTone = shiftOpen || !d.shiftsKept ? std::nullopt : std::optional<Tone>(Tone::Warning),
             .onTap = opener(QStringLiteral("money"), dashFilter({{"account", QStringLiteral("cashbox")}})),
             .footer = accountsChips(b, AccountType::Cashbox)});
        cash->setObjectName(QStringLiteral("kpi-cash"));
        cards.push_back(cash);
        if (b.bank) {
            auto *bank = new KpiCard(
                orv::tr("dash.bank"), b.bank, Glyph::Bank, Tone::Violet,
                {.delta = orv::tr("dash.bank.cap"),
                 .onTap = opener(QStringLiteral("money"), dashFilter({{"account", QStringLiteral("bank")}})),
                 .footer = accountsChips(b, AccountType::Bank)});
            bank->setObjectName(QStringLiteral("kpi-bank"));
            cards.push_back(bank);
        }
        const bool twoPoints = d.flow.size() >= 2;
        // The last point stands for today and the one before it for yesterday, so with 30 points
        // this is index 28. It relies on a series that ends today without gaps. With fewer than
        // two points the comparison and the sparkline are both left out.
        const FlowPoint *yesterday = twoPoints ? &d.flow[d.flow.size() - 2] : nullptr;
        auto *in = new KpiCard(
            orv::tr("dash.todayIn"), b.todayIn, Glyph::TrendUp, Tone::Success,
            {.delta = yesterday ? orv::tr("dash.vsYesterday", {{"amount", Fmt::som(yesterday->in)}}) : QString(),
             .trend = twoPoints ? sparkValues(d.flow, true) : std::vector<double>(),
             .trendColor = Pal::accent(),
             .onTap = opener(QStringLiteral("money"),
                             dashFilter({{"direction", QStringLiteral("in")}, {"period", QStringLiteral("today")}}))});
        in->setObjectName(QStringLiteral("kpi-today-in"));
        cards.push_back(in);
        auto *out = new KpiCard(
            orv::tr("dash.todayOut"), b.todayOut, Glyph::TrendDown, Tone::Warning,
            {.delta = yesterday ? orv::tr("dash.vsYesterday", {{"amount", Fmt::som(yesterday->out)}}) : QString(),
             .trend = twoPoints ? sparkValues(d.flow, false) : std::vector<double>(),
             .trendColor = Pal::amber(),
             .onTap = opener(QStringLiteral("money"),
                             dashFilter({{"direction", QStringLiteral("out")}, {"period", QStringLiteral("today")}}))});
        out->setObjectName(QStringLiteral("kpi-today-out"));
        cards.push_back(out);
        auto *grid = dashGrid(cards, cardColumns(width, int(cards.size())));
        grid->setObjectName(QStringLiteral("dash-kpi1"));
        return grid;
    }

    // One known figure of the three is enough for the row. buildBody() asks this first, since
    // kpiRow2() makes its four cards whether or not their figures are there.
    bool hasRow2() const
    {
        const Dashboard &b = d.dashboard;
        return b.customersDebt || b.suppliersDebt || b.payrollRemaining;
    }

    // Debts, the overdue total and payroll. Overdue and due-today amounts that are missing count
    // as zero in the captions and in the choice of tones.
    QWidget *kpiRow2() const
    {
        const Dashboard &b = d.dashboard;
        const Money zero;
        std::vector<QWidget *> cards;
        const Money custOverdue = b.customersOverdue.value_or(zero);
        auto *customers = new KpiCard(
            orv::tr("dash.customerDebt"), b.customersDebt, Glyph::Person, Tone::Info,
            {.delta = orv::tr("dash.customerDebt.cap", {{"amount", Fmt::som(custOverdue)}}),
             .deltaTone = custOverdue.isPositive() ? std::optional<Tone>(Tone::Danger) : std::nullopt,
             .onTap = opener(QStringLiteral("customers"), dashFilter({{"due_state", QStringLiteral("overdue")}})),
             .compact = true});
        customers->setObjectName(QStringLiteral("kpi-customers"));
        cards.push_back(customers);

        const Money supOverdue = b.suppliersOverdue.value_or(zero);
        const Money dueToday = b.suppliersDueToday.value_or(zero);
        KpiCardArgs supArgs{.compact = true};
        // An overdue debt to suppliers outranks what is due today, and the click follows the
        // caption. With 200 overdue the card turns red and opens the overdue suppliers; with none
        // overdue and 500 due today it shows the 500 as a warning and opens the whole list.
        if (supOverdue.isPositive()) {
            supArgs.delta = orv::tr("dash.customerDebt.cap", {{"amount", Fmt::som(supOverdue)}});
            supArgs.deltaTone = Tone::Danger;
            supArgs.onTap = opener(QStringLiteral("suppliers"), dashFilter({{"due_state", QStringLiteral("overdue")}}));
        } else {
            supArgs.delta = orv::tr("dash.supplierDebt.cap", {{"amount", Fmt::som(dueToday)}});
            if (dueToday.isPositive())
                supArgs.deltaTone = Tone::Warning;
            supArgs.onTap = opener(QStringLiteral("suppliers"));
        }
        auto *suppliers = new KpiCard(orv::tr("dash.supplierDebt"), b.suppliersDebt, Glyph::Inbox, Tone::Violet,
                                      std::move(supArgs));
        suppliers->setObjectName(QStringLiteral("kpi-suppliers"));
        cards.push_back(suppliers);

        // Adds both sides, while the caption names only the suppliers' share: 300 from customers
        // and 200 to suppliers show as 500 with 200 in the caption. The count beside it comes from
        // the server and is not derived from these sums.
        const Money overdue = custOverdue + supOverdue;
        auto *overdueCard = new KpiCard(
            orv::tr("dash.overdue"), overdue, Glyph::WarningTriangle, Tone::Danger,
            {.delta = orv::tr("a.dash.overdue.cap", {{"n", dashN(b.overdueCount)}, {"amount", Fmt::compact(supOverdue)}}),
             .deltaTone = overdue.isPositive() ? std::optional<Tone>(Tone::Danger) : std::nullopt,
             .onTap = opener(QStringLiteral("calendar"), dashFilter({{"tab", QStringLiteral("overdue")}})),
             .compact = true});
        overdueCard->setObjectName(QStringLiteral("kpi-overdue"));
        cards.push_back(overdueCard);

        std::optional<QString> month = b.payrollMonth ? monthNameNom(*b.payrollMonth) : std::nullopt;
        // monthNameNom() gives none for a number outside 1 to 12, and the title then falls back to
        // the plain payroll name, as it does without a month.
        const QString title = month ? orv::tr("a.dash.payrollLeft", {{"month", *month}}) : orv::tr("nav.payroll");
        QString caption;
        // A pay day with a deadline is shown as a range, one without as a single date, and the
        // state follows after a dot. Without a pay day the caption stays empty here, so the state
        // is not put into words, though the tone below still follows it.
        if (b.payDay) {
            caption = b.payDeadline
                          ? orv::tr("a.dash.payWindow",
                                    {{"range", Fmt::dayRange(b.payDay->date(), b.payDeadline->date())}})
                          : orv::tr("a.dash.payDue", {{"date", Fmt::date(*b.payDay)}});
            caption += QStringLiteral(" · ");
            caption += b.payrollDueState == DueState::DueToday ? orv::tr("a.dash.payTime")
                                                               : label(b.payrollDueState).toLower();
        }
        // The card holds the earliest month still unpaid past its window; the server's tasks name every
        // such month, so a later one overdue too is said here, with what it leaves to pay when known.
        qint64 moreOverdue = 0;
        std::optional<Money> moreLeft = Money();
        // Two digits with a leading dash, so month 3 gives "-03" and matches the end of a value
        // such as "2024-03".
        const QString cardMonth = b.payrollMonth ? QStringLiteral("-%1").arg(*b.payrollMonth, 2, 10, QLatin1Char('0'))
                                                 : QString();
        // The card names a month by its number alone: one task of that number is the card's own, and only
        // while the card's month is overdue (a month due today or later has no such task).
        bool cardsOwn = b.payrollDueState != DueState::Overdue;
        for (const DashTask &t : b.tasks) {
            if (t.kind != u"payroll_overdue")
                continue;
            const QString month = t.filter.value(QStringLiteral("month")).value_or(QString());
            // An empty cardMonth has to be ruled out first, because every string ends with an
            // empty one and the first task would be skipped wrongly. With an overdue card for
            // month 3 and tasks for "2024-03" and "2024-04", the first is skipped and the second
            // makes moreOverdue 1.
            if (!cardsOwn && !cardMonth.isEmpty() && month.endsWith(cardMonth)) {
                cardsOwn = true;
                continue;
            }
            ++moreOverdue;
            // One task without an amount makes the sum unknown for good, because moreLeft is
            // tested before each addition: 100, then no amount, then 50 ends as none and not as
            // 150.
            moreLeft = moreLeft && t.amount ? std::optional<Money>(*moreLeft + *t.amount) : std::nullopt;
        }
        if (moreOverdue > 0) {
            if (!caption.isEmpty())
                caption += QStringLiteral(" · ");
            // The amount is named only when every further month had one and the card shows its own
            // figure; otherwise the caption gives just the number of months.
            caption += moreLeft && b.payrollRemaining
                           ? orv::tr("a.dash.payMoreOverdue", {{"n", dashN(moreOverdue)}, {"amount", Fmt::compact(*moreLeft)}})
                           : orv::tr("a.dash.payMoreOverdueN", {{"n", dashN(moreOverdue)}});
        }
        auto *payroll = new KpiCard(
            title, b.payrollRemaining, Glyph::Wallet, Tone::Success,
            {.delta = caption,
             .deltaTone = b.payrollDueState == DueState::Overdue ? std::optional<Tone>(Tone::Danger) : std::nullopt,
             .onTap = opener(QStringLiteral("payroll")),
             .compact = true});
        payroll->setObjectName(QStringLiteral("kpi-payroll"));
        cards.push_back(payroll);
        auto *grid = dashGrid(cards, cardColumns(width, int(cards.size())));
        grid->setObjectName(QStringLiteral("dash-kpi2"));
        return grid;
    }

    // Returns null both when the server sent no buckets and when none of them holds a positive
    // amount, so the caller leaves the whole panel out rather than showing an empty strip.
    QWidget *aging() const
    {
        const auto &buckets = d.dashboard.agingBuckets;
        if (!buckets)
            return nullptr;
        std::vector<AgingSegment> segments;
        for (const AgingSegment &s : agingSegments(*buckets))
            if (s.amount.isPositive())
                segments.push_back(s);
        if (segments.empty())
            return nullptr;
        auto *strip = new AgingStrip(std::move(segments));
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(Space::kXxl, Space::kL, Space::kXxl, Space::kXl);
        column->addWidget(strip);
        return panelOf(new PanelHeader(orv::tr("cust.aging")), body, QStringLiteral("dash-aging"));
    }

    // Collects the tiles that have something to say, in a fixed order: approvals, the day to
    // close, handovers. The list may come back empty, and the caller then adds no row.
    std::vector<QWidget *> tiles() const
    {
        std::vector<QWidget *> out;
        if (d.approvals) {
            const ApprovalsSummary &s = *d.approvals;
            const qint64 n = approvalsCount(s);
            QString caption;
            // The count is tested before the sum, so an empty queue reads as "none" and not as a
            // missing amount. With requests waiting, the sum is shown if one is known, and a note
            // is added when it covers only part of them.
            if (n == 0)
                caption = orv::tr("dash.appr.none");
            else if (!d.approvalsSum)
                caption = orv::tr("dash.appr.noAmount");
            else
                caption = orv::tr("dash.appr.amount", {{"sum", Fmt::som(*d.approvalsSum)}}) +
                          (d.approvalsPartial ? orv::tr("dash.appr.partial") : QString());
            auto *t = new StatTile(
                orv::tr(s.canDecide ? "dash.appr.toMe" : "dash.appr.mine"), n == 0 ? Tone::Success : Tone::Warning,
                {.text = orv::tr("dash.appr.count", {{"n", dashN(n)}}),
                 .icon = Glyph::Hourglass,
                 .caption = caption,
                 .onTap = opener(QStringLiteral("approvals"),
                                 dashFilter({{"tab", s.canDecide ? QStringLiteral("to_me") : QStringLiteral("mine")}}))});
            t->setObjectName(QStringLiteral("dash-approvals"));
            out.push_back(t);
        }
        // A day that is already closed gives no tile. A changed day gets its own title, and the
        // caption invites the user to go on only when the day has no blockers.
        if (d.dayClose && d.dayClose->status != DayStatus::Closed) {
            const DayClose &day = *d.dayClose;
            auto *t = new StatTile(
                orv::tr(day.status == DayStatus::Changed ? "dash.day.changed" : "dash.day.open"), Tone::Warning,
                {.text = Fmt::date(day.date),
                 .icon = Glyph::Calendar,
                 .caption = day.blockers == 0 ? orv::tr("dash.day.go")
                                              : orv::tr("dash.day.blockers", {{"n", dashN(day.blockers)}}),
                 .onTap = opener(QStringLiteral("close"),
                                 dashFilter({{"tab", QStringLiteral("day")}, {"date", Fmt::iso(day.date)}}))});
            t->setObjectName(QStringLiteral("dash-day-close"));
            out.push_back(t);
        }
        // The tile is the way to the handovers page, so it stays while nothing is pending for whoever may
        // record or accept one.
        if (d.handovers && (d.handovers->countPending > 0 || links.openHandovers)) {
            const bool pending = d.handovers->countPending > 0;
            QString caption = orv::tr("f2g.ho.nonePending");
            if (pending) {
                // The names are cut to two people while the count and the total cover all pending
                // handovers, so the caption can name fewer people than it counts.
                const auto [who, days] = handoversWho(*d.handovers);
                caption =
                    orv::tr("dash.handovers.cap",
                            {{"n", dashN(d.handovers->countPending)}, {"who", who}, {"days", dashN(days)}});
            }
            auto *t = new StatTile(
                orv::tr("dash.handovers"), pending ? Tone::Warning : Tone::Success,
                {.amount = d.handovers->totalPending,
                 .icon = Glyph::Wallet,
                 .caption = caption,
                 .onTap = links.openHandovers ? links.openHandovers : opener(QStringLiteral("cash"))});
            t->setObjectName(QStringLiteral("dash-handovers"));
            out.push_back(t);
        }
        return out;
    }

    // The legend and the net figure are summed here over the same points the chart draws, so they
    // always agree with it. The total at the right of the foot is the dashboard's own figure and
    // does not follow from the series.
    QWidget *flowPanel() const
    {
        Money in, out;
        for (const FlowPoint &p : d.flow) {
            in += p.in;
            out += p.out;
        }
        auto *legend = new QWidget;
        auto *legendRow = lay::row(legend, 14);
        legendRow->addWidget(legendEntry(Pal::accent(), orv::tr("dir.in"), in));
        legendRow->addWidget(legendEntry(Pal::amber(), orv::tr("dir.out"), out));
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(16, 12, 20, 14);
        column->setSpacing(10);
        auto *chart = new FlowChart(d.flow, 196);
        chart->setObjectName(QStringLiteral("dash-flow-chart"));
        column->addWidget(chart);
        auto *foot = new QHBoxLayout;
        foot->setSpacing(Space::kM);
        foot->addWidget(new TextLine(orv::tr("a.dash.net"), Tx::caption()));
        // What came in less what went out: 900 in and 400 out give a net of 500, shown with its
        // sign and colour.
        auto *net = new MoneyText(in - out, {.style = Tx::moneyStrong(), .isSigned = true, .currency = true,
                                             .colorize = true, .align = Qt::AlignLeft | Qt::AlignVCenter});
        net->setObjectName(QStringLiteral("dash-net"));
        foot->addWidget(net);
        foot->addStretch(1);
        foot->addWidget(new TextLine(orv::tr("dash.flow.total"), Tx::caption()));
        auto *total = new MoneyText(d.dashboard.total, {.style = Tx::moneyStrong(), .currency = true});
        total->setObjectName(QStringLiteral("dash-total"));
        foot->addWidget(total);
        column->addLayout(foot);
        return panelOf(new PanelHeader(orv::tr("dash.flow"), orv::tr("dash.flow.sub"), legend), body,
                       QStringLiteral("dash-flow"));
    }

    // An empty list shows a friendly state box in place of rows. Each row opens the section its
    // task belongs to with the task's own filter, so the user lands on the records the task is
    // about.
    QWidget *tasksPanel() const
    {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, Space::kXs, 0, Space::kXs);
        column->setSpacing(0);
        const auto &tasks = d.dashboard.tasks;
        if (tasks.empty()) {
            auto *none = new StateBox(Glyph::CheckCircle, orv::tr("dash.tasks.empty"), {}, nullptr, Tone::Success, true);
            none->setObjectName(QStringLiteral("dash-tasks-empty"));
            column->addWidget(none);
        }
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            const DashTask &t = tasks[i];
            // The last row is told so and draws no line: with three tasks that is i = 2, where i +
            // 1 equals the size.
            column->addWidget(new TaskRow(t, i + 1 == tasks.size(), opener(sectionOf(t.screen), t.filter)));
        }
        // Keeps the rows at the top when the panel is stretched to the height of the chart beside
        // it.
        column->addStretch(1);
        return panelOf(new PanelHeader(orv::tr("dash.tasks")), body, QStringLiteral("dash-tasks"));
    }

    // From 980 px the tasks stand beside the chart at a fixed width and the chart takes what is
    // left: 320 px for the tasks, or 380 from 1500 px on. Below that the two are stacked, and no
    // fixed width is set.
    QWidget *flowAndTasks() const
    {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("dash-flow-tasks"));
        QWidget *flow = flowPanel();
        QWidget *tasks = tasksPanel();
        if (tasksBesideFlow(width)) {
            auto *row = lay::row(box, Space::kXxl);
            row->addWidget(flow, 1);
            tasks->setFixedWidth(tasksPanelWidth(width));
            row->addWidget(tasks);
        } else {
            auto *column = lay::column(box, Space::kXl);
            column->addWidget(flow);
            column->addWidget(tasks);
        }
        return box;
    }

    // Relies on d.overdue being sorted by due date already, so the rows shown are the ones longest
    // overdue. The caller builds the panel only when there is at least one order.
    QWidget *overduePanel() const
    {
        constexpr std::size_t kShown = 6;
        Money sum;
        // The sum covers every overdue order and not just the rows shown, so it may exceed what
        // the table adds up to.
        for (const CalendarItem &i : d.overdue)
            sum += i.amount;
        const std::size_t shown = std::min(kShown, d.overdue.size());
        // With nine orders six are shown and the button speaks of three more; with six or fewer
        // this is 0 and the button has no count.
        const std::size_t more = d.overdue.size() - shown;
        QString buttonText = orv::tr("acc.dash.overdue.all");
        // The text of the count carries its own brackets.
        if (more > 0)
            buttonText += QLatin1Char(' ') + orv::tr("acc.dash.overdue.more", {{"n", dashN(qint64(more))}});
        auto *trailing = new QWidget;
        auto *row = lay::row(trailing, Space::kL);
        auto *total = new MoneyText(sum, {.style = Tx::moneyStrong().withColor(Pal::negativeText()), .currency = true});
        total->setObjectName(QStringLiteral("dash-overdue-sum"));
        row->addWidget(total);
        const auto toOverdue = opener(QStringLiteral("calendar"), dashFilter({{"tab", QStringLiteral("overdue")}}));
        row->addWidget(Btn::ghost(buttonText, {.dense = true, .key = QStringLiteral("dash-overdue-all"),
                                               .onPressed = toOverdue}));
        // A copy for the cell function to capture, since the table may call it after the builder
        // is gone.
        const QDate day = today;
        // The late-days pill column is as wide as its longest pill.
        int pillWidth = 150;
        for (std::size_t i = 0; i < shown; ++i) {
            // Measures a pill built with the same text and flags as the one in the column below;
            // if one changes, the other has to change too. A pill of 140 px needs 140 + 24 + 4 =
            // 168 px, while one of 100 px stays within the minimum of 150.
            const StatusPill probe(orv::tr("acc.dash.overdue.days", {{"n", dashN(overdueDaysOf(d.overdue[i].date, day))}}),
                                   Tone::Danger, false, true);
            pillWidth = std::max(pillWidth, probe.sizeHint().width() + 2 * 12 + 4);
        }
        std::vector<Col<CalendarItem>> cols;
        cols.push_back({.title = orv::tr("money.col.date"),
                        .cell = [](const CalendarItem &i) { return cellText(i.date ? Fmt::date(*i.date) : QStringLiteral("—")); },
                        .width = 116});
        cols.push_back({.title = orv::tr("money.col.doc"),
                        .cell = [](const CalendarItem &i) { return cellText(oneLine(i.title), Tx::cell().withWeight(600)); },
                        .flex = 6,
                        .names = true});
        cols.push_back({.title = QString(),
                        .cell = [day](const CalendarItem &i) -> QWidget * {
                            auto *box = new QWidget;
                            auto *r = lay::row(box);
                            r->addWidget(new StatusPill(
                                orv::tr("acc.dash.overdue.days", {{"n", dashN(overdueDaysOf(i.date, day))}}),
                                Tone::Danger, false, true));
                            r->addStretch(1);
                            return box;
                        },
                        .width = pillWidth});
        // Only the rows shown decide the width of the amount column, so a large amount further
        // down the list does not widen it.
        std::vector<Money> shownAmounts;
        for (std::size_t i = 0; i < shown; ++i)
            shownAmounts.push_back(d.overdue[i].amount);
        cols.push_back({.title = orv::tr("money.detail.amount"),
                        .cell = [](const CalendarItem &i) { return cellMoney(i.amount); },
                        .width = amountColumnWidth(shownAmounts, 150),
                        .align = kAlignNumeric});
        std::vector<CalendarItem> rows(d.overdue.begin(), d.overdue.begin() + std::ptrdiff_t(shown));
        auto *table = new OrvTable<CalendarItem>(std::move(cols), std::move(rows),
                                                 {.onTap = [toOverdue](const CalendarItem &) { toOverdue(); },
                                                  .rowHeight = 44,
                                                  .shrinkWrap = true});
        return panelOf(new PanelHeader(orv::tr("acc.dash.overdue.title"), orv::tr("acc.dash.overdue.sub"), trailing),
                       table, QStringLiteral("dash-overdue-orders"));
    }

    // Lists the recent records the load picked, with export and "open all" above them. The table
    // receives its own copy of the rows.
    QWidget *recentPanel() const
    {
        auto *trailing = new QWidget;
        auto *row = lay::row(trailing, Space::kM);
        ListQuery q(1, 25);
        // The export is given this query and not the few rows shown. It matches the page and the
        // days of the money query in loadDashData(), so the two should change together. For 31
        // March the span starts on 1 March.
        q.from = today.addDays(-30);
        q.to = today;
        // Worked out once and captured by value, so an export started later still covers the days
        // this page was built for.
        const Json params = q.toExportParams();
        row->addWidget(new ExportButtons({.report = QStringLiteral("money"), .params = [params] { return params; },
                                          .compact = true},
                                         links.exports));
        row->addWidget(Btn::ghost(orv::tr("dash.openAll"),
                                  {.dense = true, .key = QStringLiteral("dash-open-all"), .onPressed = opener(QStringLiteral("money"))}));
        std::vector<Col<MoneyRecord>> cols;
        cols.push_back({.title = orv::tr("money.col.date"), .cell = &recordDateCell, .width = 116});
        cols.push_back({.title = orv::tr("money.col.doc"), .cell = &recordDocCell, .flex = 5, .names = true});
        cols.push_back({.title = orv::tr("a.col.typeComment"),
                        .cell = [](const MoneyRecord &r) { return new TwoLine(oneLine(opLabel(r)), oneLine(readableText(r.comment))); },
                        .flex = 5});
        cols.push_back({.title = orv::tr("money.col.account"),
                        .cell = [](const MoneyRecord &r) { return new TwoLine(oneLine(r.account.name), label(r.method)); },
                        .flex = 3});
        // Measured with their signs, since the cells show signed amounts and the sign needs room
        // too.
        std::vector<Money> recentAmounts;
        for (const MoneyRecord &r : d.recent)
            recentAmounts.push_back(r.signedAmount());
        cols.push_back({.title = orv::tr("money.detail.amount"),
                        .cell =
                            [](const MoneyRecord &r) {
                                return cellMoney(r.signedAmount(), {.isSigned = true, .colorize = true});
                            },
                        .width = amountColumnWidth(recentAmounts, 150, true),
                        .align = kAlignNumeric});
        cols.push_back({.title = orv::tr("money.col.status"), .cell = &recordStatusCell, .width = 140});
        const auto open = links.open;
        OrvTableArgs<MoneyRecord> args{
            .onTap =
                [open](const MoneyRecord &r) {
                    // Opens the money section and passes the record's id under "open", so the
                    // click carries the exact record and not only the section.
                    if (open)
                        open(QStringLiteral("money"), dashFilter({{"open", QString::number(r.id)}}));
                },
            .rowHeight = 48,
            .shrinkWrap = true,
            .rowKey = [](const MoneyRecord &r) { return QStringLiteral("dash-recent-") + QString::number(r.id); }};
        // Set only for an empty list, where there are no rows for the table to draw.
        if (d.recent.empty())
            args.placeholder = new EmptyState(false, {}, {}, true);
        auto *table = new OrvTable<MoneyRecord>(std::move(cols), d.recent, std::move(args));
        return panelOf(new PanelHeader(orv::tr("dash.recent"), {}, trailing), table, QStringLiteral("dash-recent"));
    }

    const DashData &d;
    const DashLinks &links;
    QDate today;
    int width;
};

// Packs the layout thresholds into bits, so two widths with the same key give the same layout: 800
// px gives 0, 950 gives 1, 1000 gives 3 and 1600 gives 7. A threshold added to the builder needs a
// bit here, or crossing it would not rebuild the page.
int layoutKeyOf(int width)
{
    return (width >= 900 ? 1 : 0) | (tasksBesideFlow(width) ? 2 : 0) | (width >= 1500 ? 4 : 0);
}

} // namespace

// The banner has to exist before the first rebuild(), because buildBody() places it. It is made
// only when the links carry bank alerts, and its pointer is tested wherever it is used.
DashPage::DashPage(std::shared_ptr<const DashData> data, DashLinks links, QDate today, QWidget *parent)
    : QWidget(parent)
    , m_data(std::move(data))
    , m_links(std::move(links))
    , m_today(today)
{
    setObjectName(QStringLiteral("dash-page"));
    m_column = lay::column(this, 0);
    if (m_links.bankAlerts) {
        const auto open = m_links.open;
        m_bankAlerts = new BankAlertBanner(m_links.bankAlerts, m_today, [open] {
            if (open)
                open(QStringLiteral("bank"), std::nullopt);
        });
        m_bankAlerts->setObjectName(QStringLiteral("dash-bank-alerts"));
    }
    // The width at this point may not be the final one; resizeEvent() rebuilds the body once the
    // page gets a width with another layout key.
    rebuild(width());
}

DashPage::~DashPage() = default;

void DashPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Going from 910 to 970 px keeps the key and lets the layouts stretch the widgets, while going
    // on to 990 passes the 980 px threshold and rebuilds. This keeps a window drag from rebuilding
    // the page at every pixel.
    if (layoutKeyOf(width()) != m_layoutKey)
        rebuild(width());
    m_layoutWidth = width();
}

// Swaps the body for one built for this width. The data stays the same, so only the arrangement
// changes, but state held inside the old widgets is lost with them.
void DashPage::rebuild(int width)
{
    m_layoutKey = layoutKeyOf(width);
    m_layoutWidth = width;
    // Built before the old body is dropped, because this moves the banner into the new one. In the
    // other order the banner would still be a child of the old body and could be deleted with it.
    QWidget *next = buildBody(width);
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        // Deleted later and not at once, since one of the old body's widgets may still be handling
        // an event; it is hidden meanwhile so the two bodies do not show together.
        m_body->deleteLater();
    }
    m_body = next;
    m_column->addWidget(next);
    // Moving the banner into the new body hides it; it is shown exactly while it has alerts.
    if (m_bankAlerts)
        m_bankAlerts->setVisible(!m_bankAlerts->active().empty());
}

// Puts the sections together from top to bottom. Those that depend on the data are left out
// entirely when they have nothing to show, so no empty gap remains between the others.
QWidget *DashPage::buildBody(int width)
{
    // Lives only for this call; the members it refers to outlast it, and the widgets it makes do
    // not depend on it.
    const DashBuilder b(*m_data, m_links, m_today, width);
    auto *body = new QWidget;
    auto *column = lay::column(body, Space::kXxl);
    column->addWidget(b.header());
    // Adding the banner to this layout also makes the new body its parent, which takes it out of
    // the previous body.
    if (m_bankAlerts)
        column->addWidget(m_bankAlerts);
    if (m_data->dashboard.legacy) {
        auto *legacy = new InfoBanner(orv::tr("a.dash.legacy"), Tone::Warning, Glyph::WarningTriangle);
        legacy->setObjectName(QStringLiteral("dash-legacy"));
        column->addWidget(legacy);
    }
    column->addWidget(b.kpiRow1());
    if (b.hasRow2())
        column->addWidget(b.kpiRow2());
    if (QWidget *aging = b.aging())
        column->addWidget(aging);
    const std::vector<QWidget *> tiles = b.tiles();
    if (!tiles.empty()) {
        // Two tiles to a line from 900 px, else one, so three tiles take two lines on a wide page
        // and three on a narrow one.
        auto *row = dashGrid(tiles, tileColumns(width), 16, 12);
        row->setObjectName(QStringLiteral("dash-tiles"));
        column->addWidget(row);
    }
    column->addWidget(b.flowAndTasks());
    if (!m_data->overdue.empty())
        column->addWidget(b.overduePanel());
    column->addWidget(b.recentPanel());
    // Takes up spare height at the bottom, so a tall window does not spread the sections apart.
    column->addStretch(1);
    return body;
}

} // namespace orv
