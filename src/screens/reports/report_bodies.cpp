/*
 * Turns parsed report data into widget trees for the daily, monthly, yearly and payroll fund
 * reports. Each body function stacks a status row, tiles, tables and panels in one column and
 * returns a box without a parent, so the caller has to place it. Figures come from the report
 * structs; what is computed here is mostly totals for shares, dates and fallbacks for absent
 * values. Clicks leave through the drill callback in the environment, which receives a drill and a
 * date range, and handlers copy that callback because the environment is only borrowed while
 * building. Some tables hold pointers into the report they were built from, so that report has to
 * outlive them.
 */
#include "screens/reports/report_bodies.h"

#include "api/models/cash_reports.h"
#include "api/models/payroll.h"
#include "api/labels.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "screens/reports/report_cell.h"
#include "screens/reports/reports_rules.h"
#include "shell/next_phase_screen.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/empty_state.h"
#include "widgets/flow_chart.h"
#include "widgets/flow_layout.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/col.h"
#include "widgets/list/orv_table.h"
#include "widgets/money_text.h"
#include "widgets/month_bars.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/plain_label.h"
#include "widgets/share_bar.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Marks money coming in: the inflow breakdowns, the yearly legend for receipts and the top
// customers share it, so a change here recolours them together.
QColor repBlue()
{
    return Pal::accent();
}

// The counterpart for money going out, also used for the top suppliers; the yearly legend and the
// breakdown panels rely on the same pairing.
QColor repOrange()
{
    return Pal::amber();
}

// Sets the expense categories apart from the outflow panel above them, which shows the same
// direction of money split by operation.
QColor repViolet()
{
    return toneStrong(Tone::Violet);
}

// Gives back two things: the box to place in a parent, and through the reference the layout to
// fill. Whatever the pointer held before is overwritten, so callers start it at nullptr. The box
// has no parent until it is added to a layout.
QWidget *repColumn(QVBoxLayout *&column, int spacing = 14)
{
    auto *box = new QWidget;
    column = lay::column(box, spacing);
    return box;
}

QWidget *repBanner(const QString &text, Tone tone, Glyph glyph, const QString &key = {})
{
    auto *banner = new InfoBanner(text, tone, glyph);
    // An empty key leaves the object name unset, so only banners that need to be found by name
    // carry one.
    if (!key.isEmpty())
        banner->setObjectName(key);
    return banner;
}

// A panel: its header over its content.
Panel *repPanel(const QString &title, const QString &subtitle, QWidget *trailing, QWidget *content,
                const QString &key = {})
{
    auto *box = new QWidget;
    auto *column = lay::column(box, 0);
    column->addWidget(new PanelHeader(title, subtitle, trailing));
    // Without content the panel is its header alone; the column has no spacing, so header and
    // content touch.
    if (content)
        column->addWidget(content);
    auto *panel = new Panel(box);
    if (!key.isEmpty())
        panel->setObjectName(key);
    return panel;
}

// Equal stretch shares the width among the parts, and the top alignment lets each keep its own
// height, so a short panel is not pulled down to the height of the tallest beside it.
QWidget *repSideBySide(std::vector<QWidget *> parts, int spacing = 14)
{
    auto *box = new QWidget;
    auto *row = lay::row(box, spacing);
    for (QWidget *w : parts)
        row->addWidget(w, 1, Qt::AlignTop);
    return box;
}

// An absent amount is handed to the tile as absent, not as zero; a caller that wants zero shown
// must supply it, as the fund's main tiles do.
StatTile *repTile(const QString &label, Tone tone, std::optional<Money> amount, QString caption = {},
                  const QString &key = {})
{
    auto *tile = new StatTile(label, tone, {.amount = std::move(amount), .caption = std::move(caption)});
    if (!key.isEmpty())
        tile->setObjectName(key);
    return tile;
}

// Builds the tail of a line's object name from the most specific source present: operation type,
// then category id, then the line's key, then its name. A line with a drill to category 7 and the
// key "rent" gives "7". Nothing here makes the result unique within a panel.
QString drillKey(const NameAmount &line)
{
    if (line.drill && line.drill->operationType)
        return *line.drill->operationType;
    if (line.drill && line.drill->categoryId)
        return QString::number(*line.drill->categoryId);
    if (line.key)
        return *line.key;
    return line.name;
}

// A breakdown panel: the lines with their share of the panel's total; a line with a drill opens the
// money journal for the panel's range.
QWidget *breakdown(const QString &title, const std::vector<NameAmount> &lines, const QColor &color,
                   const QDate &from, const QDate &to, const ReportBodyEnv &env, const QString &key)
{
    // The total is summed from the lines passed in, not taken from the report, so the header and
    // the bars describe exactly what this panel lists, after any filtering by direction.
    Money total;
    for (const NameAmount &l : lines)
        total += l.amount;
    // Created before the empty check, so a panel without lines still has a total in its header, a
    // zero one.
    auto *sum = new MoneyText(total, {.style = Tx::moneyStrong(), .currency = true});
    QWidget *content = nullptr;
    if (lines.empty()) {
        content = new EmptyState(false, {}, {}, true);
    } else {
        QVBoxLayout *column = nullptr;
        content = repColumn(column, 10);
        column->setContentsMargins(20, 12, 16, 14);
        for (const NameAmount &l : lines) {
            auto *entry = new QWidget;
            entry->setObjectName(QStringLiteral("drill-") + drillKey(l));
            auto *ec = lay::column(entry, Space::kXs);
            auto *top = new QHBoxLayout;
            top->setSpacing(Space::kM);
            // Stays empty unless the line has a drill with something in it and the environment has
            // a callback. The tests on it further down decide whether the chevron appears, and the
            // cells receive it either way.
            std::function<void()> tap;
            if (l.drill && !l.drill->isEmpty() && env.drill) {
                // Copied because the click comes long after this loop: the line and the
                // environment are references that may be gone by then. The two dates are captured
                // by value for the same reason.
                const Drill drill = *l.drill;
                const auto open = env.drill;
                tap = [open, drill, from, to] { open(drill, from, to); };
                entry->setToolTip(orv::tr("rep.drill"));
                entry->setCursor(Qt::PointingHandCursor);
            }
            // The name takes the spare width. Name, count, amount and chevron share one handler,
            // so a click on one of these cells opens the same journal range; the bar below them
            // has none.
            top->addWidget(new ReportCell(oneLine(readableText(l.name)), Tx::cell(), Qt::AlignLeft | Qt::AlignVCenter, tap), 1);
            auto *count = new ReportCell(orv::tr("b.rep.count", {{"n", QString::number(l.count)}}),
                                         Tx::caption().withColor(Pal::muted()), Qt::AlignRight | Qt::AlignVCenter, tap);
            // The count may not shrink below its own text, so a long name gives way first.
            count->setMinimumWidth(count->sizeHint().width());
            top->addWidget(count);
            auto *amount = new ReportCell(Fmt::amount(l.amount), Tx::tnum(Tx::money()),
                                          Qt::AlignRight | Qt::AlignVCenter, tap);
            amount->setFixedWidth(130);
            top->addWidget(amount);
            // The chevron appears only where a click leads somewhere, in step with the tooltip and
            // the hand cursor.
            if (tap)
                top->addWidget(new ReportCell(QStringLiteral("\u203A"), Tx::bodyStrong().withColor(Pal::muted()),
                                              Qt::AlignCenter, tap));
            ec->addLayout(top);
            // Each bar is measured against the panel's own sum: lines of 300 and 100 make a total
            // of 400, so the bars are given 300 of 400 and 100 of 400.
            ec->addWidget(new ShareBar(shareOf(l.amount, total), color));
            column->addWidget(entry);
        }
    }
    return repPanel(title, {}, sum, content, key);
}

// Takes the calendar day as the timestamp itself states it, with no conversion to another time
// zone first. A conversion could move a report stamped near midnight to the neighbouring day.
QDate reportDayOf(const QDateTime &t)
{
    return t.date();
}

// A line of the daily accounts table: an account, or the grand total under them.
struct DailyLine
{
    // Null marks the grand total, and the cells, the tap handler and the row key all branch on it.
    const ReportAccount *account = nullptr;
    // Set on both kinds of line; the total reads its figures from here. Both pointers borrow from
    // the report given to the table, so its accounts must neither move nor vanish while the table
    // is in use.
    const DailyReport *report = nullptr;
};

QWidget *accountsTable(const DailyReport &r, const ReportBodyEnv &env)
{
    std::vector<DailyLine> lines;
    for (const ReportAccount &a : r.accounts)
        lines.push_back({&a, &r});
    // Added whatever the number of accounts, so a day without accounts still shows its totals.
    lines.push_back({nullptr, &r});
    // Shared by the four money columns. It is strong when the column asks for it or the line is
    // the total, and captures nothing, so the column handlers can keep copies after this function
    // returns.
    const auto amountCell = [](const DailyLine &l, const Money &value, bool bold, std::optional<QColor> color) {
        TextStyle style = Tx::tnum(bold || !l.account ? Tx::moneyStrong() : Tx::money());
        if (color)
            style = style.withColor(*color);
        auto *c = new ReportCell(Fmt::amount(value), style, Qt::AlignRight | Qt::AlignVCenter);
        // The cast makes the lambda's return type a plain widget pointer, which the column lambdas
        // without a stated return type then deduce too.
        return static_cast<QWidget *>(c);
    };
    std::vector<Col<DailyLine>> cols;
    cols.push_back({.title = orv::tr("money.col.account"),
                    .cell = [](const DailyLine &l) -> QWidget * {
                        if (!l.account)
                            return new ReportCell(orv::tr("rep.exp.total"), Tx::cell().withWeight(700),
                                                  Qt::AlignLeft | Qt::AlignVCenter);
                        auto *box = new QWidget;
                        auto *row = lay::row(box, Space::kM);
                        // Only bank accounts get the square sign; every other type falls to the
                        // round one, a new type included.
                        const bool bank = l.account->account.type == AccountType::Bank;
                        row->addWidget(new ReportCell(bank ? QStringLiteral("\u25A3") : QStringLiteral("\u25CE"),
                                                      Tx::cell().withColor(Pal::muted()), Qt::AlignCenter));
                        row->addWidget(new ReportCell(oneLine(l.account->account.name), Tx::cell(),
                                                      Qt::AlignLeft | Qt::AlignVCenter),
                                       1);
                        // An account without shifts gets no pill. Otherwise one open shift is
                        // enough for the open state: one closed and one still open reads as open.
                        if (!l.account->shifts.empty()) {
                            const bool open = std::any_of(l.account->shifts.begin(), l.account->shifts.end(),
                                                          [](const Shift &s) { return s.isOpen; });
                            row->addWidget(new StatusPill(orv::tr(open ? "b.rep.shift.open" : "b.rep.shift.closed"),
                                                          open ? Tone::Success : Tone::Neutral, false, true));
                        }
                        return box;
                    },
                    .flex = 4});
    cols.push_back({.title = orv::tr("rep.opening"),
                    .cell = [amountCell](const DailyLine &l) {
                        // The total line reads the report's own opening figure rather than adding
                        // up the accounts, and the other three money columns do the same. A new
                        // money column needs a figure on both structs.
                        return amountCell(l, l.account ? l.account->opening : l.report->opening, false, std::nullopt);
                    },
                    .flex = 2,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("dir.in"),
                    .cell = [amountCell](const DailyLine &l) {
                        return amountCell(l, l.account ? l.account->moneyIn : l.report->moneyIn, false,
                                          Pal::positiveText());
                    },
                    .flex = 2,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("dir.out"),
                    .cell = [amountCell](const DailyLine &l) {
                        return amountCell(l, l.account ? l.account->moneyOut : l.report->moneyOut, false, std::nullopt);
                    },
                    .flex = 2,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("rep.closing"),
                    .cell = [amountCell](const DailyLine &l) {
                        // Asks for the strong style on account lines too, which makes the closing
                        // balance stand out from the movements before it.
                        return amountCell(l, l.account ? l.account->closing : l.report->closing, true, std::nullopt);
                    },
                    .flex = 2,
                    .align = kAlignNumeric});
    // Worked out here so that the tap handler holds a plain date and opens the journal for that
    // single day, with the same day as start and end.
    const QDate day = reportDayOf(r.date);
    const auto open = env.drill;
    auto *table = new OrvTable<DailyLine>(
        std::move(cols), std::move(lines),
        {.onTap =
             [open, day](const DailyLine &l) {
                 // A tap on the total does nothing, since it has no account to open, and neither
                 // does a tap when the environment came without a callback.
                 if (l.account && open)
                     open(l.account->drill(), day, day);
             },
         .rowHeight = 44,
         .shrinkWrap = true,
         .rowKey = [](const DailyLine &l) {
             // Keys come from the account and not from its position, so they stay the same when
             // the accounts arrive in another order.
             return l.account ? QStringLiteral("drill-account-") + l.account->account.key()
                              : QStringLiteral("daily-total");
         }});
    table->setObjectName(QStringLiteral("daily-accounts"));
    return table;
}

// Copies the lines that match and keeps their order. Callers pass the result on as a temporary,
// which works because the breakdown copies whatever its click handlers need.
std::vector<NameAmount> byDirection(const std::vector<NameAmount> &lines, Direction direction)
{
    std::vector<NameAmount> out;
    for (const NameAmount &l : lines)
        if (l.direction == direction)
            out.push_back(l);
    return out;
}

// Raises the first character only and leaves the rest as it is: "jan" becomes "Jan". Empty text
// comes back unchanged.
QString capitalised(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

// One row of a year table.
struct YearRowData
{
    // The full text; it is brought to one line only when drawn and measured, and the tooltip shows
    // it uncut.
    QString label;
    // Index 0 is January. The list may hold fewer than twelve entries, and the missing months are
    // then drawn like zero.
    std::vector<Money> months;
    Money total;
    // Absent means there is nothing to compare with and shows as a dash, while a zero is formatted
    // as a figure.
    std::optional<Money> prev;
    // Its sign picks the colour, and zero counts with the positive side.
    std::optional<double> change;
    // Balance and Total rows are drawn bold on a tinted ground; other kinds are plain.
    YearLineKind kind = YearLineKind::Outflow;
    // Replaces all the figures of the row with one locked notice.
    bool masked = false;
    // What a click on a month or on the year's total opens; without it those cells are plain text.
    std::optional<Drill> drill;
    // Goes into the object names of both halves of the row and of its cells, so rows of one table
    // need different keys.
    QString key;
};

// The narrowest the label column gets, and also the share of the fixed width below that belongs to
// labels.
constexpr int kYearLabelWidth = 234;
// Everything in a row except the months: 234 for the label and 342 for the rest. The three year
// figures take 120 + 110 + 80 = 310 of that, which leaves 32 for the right margin. Change it
// together with those cell widths.
constexpr int kYearFixed = 576;
// Labels longer than this allows depend on their tooltip to be read in full.
constexpr int kYearLabelMax = 360;

// Which part of a year row to build: the label (it stays in place) or the figures (they scroll).
enum class YearPart { Label, Figures };

// Builds one half of one row. The two halves are made by separate calls and live in separate
// layouts, so whatever sets the height or the ground must not depend on the part, or labels and
// figures would stop lining up.
QWidget *yearRow(const YearRowData &row, int year, int cellWidth, const ReportBodyEnv &env, bool header,
                 const QStringList &headerTexts, int labelWidth, YearPart part)
{
    auto *line = new QWidget;
    // The height is fixed by the kind of row and not by its content; that is what keeps a label
    // level with its figures across the scroll area's edge.
    line->setFixedHeight(header ? 38 : 36);
    // A child widget does not paint its palette's window colour by itself, so without this the
    // grounds chosen below would not show.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    QColor ground = Pal::white();
    if (header)
        ground = Pal::raised();
    else if (row.kind == YearLineKind::Balance)
        ground = toneSoft(Tone::Info);
    else if (row.kind == YearLineKind::Total)
        ground = Pal::raised();
    p.setColor(QPalette::Window, ground);
    line->setPalette(p);
    auto *h = new QHBoxLayout(line);
    const bool labels = part == YearPart::Label;
    // Only the outer edges get a margin, left for labels and right for figures, so that the two
    // halves meet without a gap and read as one row.
    h->setContentsMargins(labels ? Space::kL : 0, 0, labels ? 0 : Space::kL, 0);
    h->setSpacing(0);
    const bool bold = row.kind == YearLineKind::Balance || row.kind == YearLineKind::Total;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    if (header) {
        // The label half takes text 0 alone and the figures half takes the rest from 1. With the
        // sixteen texts of the year table, 1 to 12 are months, 13 the total, 14 the previous year
        // and 15 the change.
        for (int i = labels ? 0 : 1; i < (labels ? std::min<qsizetype>(1, headerTexts.size()) : headerTexts.size()); ++i) {
            auto *c = new ReportCell(headerTexts[i], Tx::columnHead(), i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : right);
            // These widths repeat those of the body cells below and must change with them, or the
            // headings drift off their columns. The label gives up the margin already set on its
            // row.
            c->setFixedWidth(i == 0    ? labelWidth - Space::kL
                             : i <= 12 ? cellWidth
                             : i == 13 ? 120
                             : i == 14 ? 110
                                       : 80);
            h->addWidget(c);
        }
        return line;
    }
    if (labels) {
        line->setObjectName(QStringLiteral("year-label-") + row.key);
        auto *label = new ReportCell(oneLine(row.label), bold ? Tx::cell().withWeight(700) : Tx::cell(),
                                     Qt::AlignLeft | Qt::AlignVCenter);
        label->setFixedWidth(labelWidth - Space::kL);
        // The column has an upper bound, so a long label may not fit; the tooltip carries it
        // whole.
        label->setToolTip(row.label);
        h->addWidget(label);
        return line;
    }
    line->setObjectName(QStringLiteral("year-row-") + row.key);
    // Returns before any figure cell is made, so a masked row holds no amounts and nothing to
    // click. The notice stretches over the full width of the months and the year's figures.
    if (row.masked) {
        auto *masked = new ReportCell(QStringLiteral("\U0001F512 ") + orv::tr("b.rep.masked"),
                                      [] {
                                          TextStyle s = Tx::cell().withColor(Pal::muted());
                                          return s;
                                      }(),
                                      Qt::AlignLeft | Qt::AlignVCenter);
        masked->setItalic(true);
        masked->setObjectName(QStringLiteral("year-masked"));
        h->addWidget(masked, 1);
        return line;
    }
    // Makes one figure cell and adds it to the row. The key ends its object name, a month number
    // or "total", and only cells that can be clicked get a name.
    const auto cell = [&](const QString &text, TextStyle style, int width, const QDate &from, const QDate &to,
                          const QString &key) {
        std::function<void()> tap;
        // A period that has not begun gets no click. With today at 15 March, the March cell starts
        // on 1 March and opens, while the April cell starts on 1 April and stays plain.
        if (row.drill && env.drill && from <= env.today) {
            // Copies again, since the handler outlives the row data and the environment this
            // lambda sees by reference.
            const auto open = env.drill;
            const Drill drill = *row.drill;
            const QDate end = capToday(to, env.today);
            tap = [open, drill, from, end] { open(drill, from, end); };
        }
        auto *c = new ReportCell(text, std::move(style), right, tap);
        c->setFixedWidth(width);
        if (tap)
            c->setObjectName(QStringLiteral("year-cell-") + row.key + u'-' + key);
        h->addWidget(c);
    };
    // Always twelve cells, so the columns match the header even when the server sent fewer months;
    // a missing one becomes zero money and shows as a dash.
    for (int m = 0; m < 12; ++m) {
        const Money value = m < int(row.months.size()) ? row.months[std::size_t(m)] : Money();
        TextStyle style = Tx::tnum(bold ? Tx::moneyStrong() : Tx::money());
        if (value.isNegative())
            style = style.withColor(Pal::negativeText());
        // The loop counts months from 0 and dates count from 1, hence the added one here, in the
        // month's last day and in the cell's key.
        const QDate first(year, m + 1, 1);
        // Months are shortened to fit narrow cells and a zero becomes a dash. The year's total
        // below is written in full, zero included.
        cell(value.isZero() ? QStringLiteral("\u2014") : Fmt::compact(value), style, cellWidth, first,
             monthLastDay(year, m + 1), QString::number(m + 1));
    }
    TextStyle totalStyle = Tx::tnum(Tx::moneyStrong());
    if (row.total.isNegative())
        totalStyle = totalStyle.withColor(Pal::negativeText());
    // Opens the whole year under the same rule as a month: it can be clicked once 1 January has
    // come, so the current year's total opens as well.
    cell(Fmt::amount(row.total), totalStyle, 120, QDate(year, 1, 1), QDate(year, 12, 31), QStringLiteral("total"));
    // The previous year's figure has no click, because the drill's dates belong to the shown year.
    auto *prev = new ReportCell(row.prev ? Fmt::compact(*row.prev) : QStringLiteral("\u2014"),
                                Tx::tnum(Tx::money()).withColor(Pal::muted()), right);
    prev->setFixedWidth(110);
    h->addWidget(prev);
    // Three colours: muted for no comparison, positive from zero upwards, negative below. No
    // change at all therefore shows in the positive colour.
    auto *change = new ReportCell(row.change ? changeText(*row.change) : QStringLiteral("\u2014"),
                                  Tx::tnum(Tx::money())
                                      .withColor(!row.change        ? Pal::muted()
                                                 : *row.change >= 0 ? Pal::positiveText()
                                                                    : Pal::negativeText()),
                                  right);
    change->setFixedWidth(80);
    change->setObjectName(QStringLiteral("year-change-") + row.key);
    h->addWidget(change);
    return line;
}

// The year table: a fixed label column, twelve month cells as wide as the view allows (96..140 px)
// and the year's three figures; it scrolls sideways when the view is narrower.
class YearTable final : public QWidget
{
public:
    YearTable(std::vector<YearRowData> rows, QStringList monthKeys, QSet<QString> legacy, int year,
              ReportBodyEnv env)
        : m_rows(std::move(rows))
        , m_monthKeys(std::move(monthKeys))
        , m_legacy(std::move(legacy))
        , m_year(year)
        , m_env(std::move(env))
        , m_labelWidth(labelWidthFor(m_rows))
    {
        // Outer column: the extra scroll bar first, then labels and months side by side.
        auto *column = lay::column(this);
        // The labels stand in a column of their own beside the months, which scroll under the bar.
        m_labels = new QWidget;
        m_labels->setObjectName(QStringLiteral("year-labels"));
        m_scroll = new QScrollArea;
        // Wheel events of a scroll area arrive at its viewport, so the filter has to sit there and
        // not on the scroll area.
        m_scroll->viewport()->installEventFilter(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        // Building the table gives this area the height of all its rows, so there is nothing to
        // scroll vertically.
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The content keeps the size that the build step gives it instead of being fitted to the
        // view; months past the edge are reached by scrolling.
        m_scroll->setWidgetResizable(false);
        // The table is taller than the window: its own bar sits below the last row, out of sight, and
        // the months past the view would look cut. A second bar over the header moves it too.
        m_topBar = new QScrollBar(Qt::Horizontal);
        m_topBar->setObjectName(QStringLiteral("year-scroll-top"));
        m_topBar->hide();
        QScrollBar *own = m_scroll->horizontalScrollBar();
        // Mirrors the real bar onto the upper one. The page step has to follow along with the
        // range, or the two handles would differ in length, and the upper bar shows only when
        // there is something to scroll.
        connect(own, &QScrollBar::rangeChanged, m_topBar, [this, own](int min, int max) {
            m_topBar->setRange(min, max);
            m_topBar->setPageStep(own->pageStep());
            m_topBar->setSingleStep(own->singleStep());
            m_topBar->setVisible(max > min);
        });
        // The two bars drive each other. This settles at once, because a scroll bar reports a
        // value only when it really changed.
        connect(own, &QScrollBar::valueChanged, m_topBar, &QScrollBar::setValue);
        connect(m_topBar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
        auto *barRow = new QHBoxLayout;
        // Starts the upper bar where the months start, since the labels beside them do not move.
        barRow->setContentsMargins(m_labelWidth, 0, 0, 0);
        barRow->addWidget(m_topBar);
        column->addLayout(barRow);
        auto *table = new QHBoxLayout;
        table->setContentsMargins(0, 0, 0, 0);
        table->setSpacing(0);
        table->addWidget(m_labels, 0, Qt::AlignTop);
        table->addWidget(m_scroll, 1, Qt::AlignTop);
        column->addLayout(table);
        // A first build at the narrowest cells gives the table contents and a size before its real
        // width is known; the resize handler widens the cells later if there is room.
        build(96);
    }
    QScrollBar *topBar() const { return m_topBar; }
    QScrollArea *scroller() const { return m_scroll; }
    int cellWidthFor(int available) const
    {
        // What is left after the label column and the year's figures, split in twelve and held to
        // 96..140. At 2000 px with a 234 px label, 1424 / 12 gives 118; at 1400 px, 824 / 12 gives
        // 68, which is raised to 96, and the months then scroll.
        return std::clamp((available - kYearFixed + kYearLabelWidth - m_labelWidth) / 12, 96, 140);
    }
    // The label column is as wide as its longest label (two rows may differ only at their end: "Money
    // at the start of the month — cash" and "— bank"), within bounds.
    static int labelWidthFor(const std::vector<YearRowData> &rows)
    {
        // Measured with both weights because Balance and Total rows are drawn bold and would need
        // more room than the plain font suggests.
        const QFontMetricsF plain(Tx::cell().font());
        const QFontMetricsF bold(Tx::cell().withWeight(700).font());
        qreal widest = 0;
        for (const YearRowData &row : rows) {
            const bool strong = row.kind == YearLineKind::Balance || row.kind == YearLineKind::Total;
            widest = std::max(widest, (strong ? bold : plain).horizontalAdvance(oneLine(row.label)));
        }
        // Rounds up so that a fraction of a pixel does not cut the last letter, then adds room for
        // the margins. A widest label of 250.3 px counts as 251 before the extra, and the result
        // stays within 234..360.
        return std::clamp(int(std::ceil(widest)) + 12 + 2 * Space::kL, kYearLabelWidth, kYearLabelMax);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Whole-number division means most small resizes change nothing: with a 234 px label, 2000
        // and 2003 px both give 118, and 2004 gives 119. The check also stops a loop, since a
        // build changes heights and may cause another resize at the same width.
        const int w = cellWidthFor(width());
        if (w != m_cellWidth)
            build(w);
    }

    // The wheel turned up or down scrolls the page, not the months: the table has no rows of its own to
    // scroll, and a sideways turn (or Shift) still moves the months.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            const QPoint delta = wheel->angleDelta();
            // Equal movement on both axes counts as vertical. Ignoring the event while reporting
            // it as handled keeps the scroll area from using it and lets it travel up to the
            // parent; without the ignore the page would stand still under the pointer.
            if (std::abs(delta.y()) >= std::abs(delta.x()) && !(wheel->modifiers() & Qt::ShiftModifier)) {
                wheel->ignore();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void build(int cellWidth)
    {
        // Stored first, so that a resize caused by the work below finds the width already current
        // and does not build again.
        m_cellWidth = cellWidth;
        // The label box lives as long as the table, so its layout is made once and reused by later
        // builds. The figures get a fresh box each time.
        if (!m_labels->layout())
            lay::column(m_labels, 1);
        QLayout *labels = m_labels->layout();
        // Without clearing, each change of width would add another full set of labels under the
        // old one.
        lay::clear(labels, {.now = true});
        m_labels->setFixedWidth(m_labelWidth);
        auto *inner = new QWidget;
        // The same spacing of 1 as in the label column; a different value would shift the halves
        // apart a little more with each row.
        auto *lines = lay::column(inner, 1);
        QStringList head{orv::tr("b.rep.col.metric")};
        const QStringList names = shortMonthNames();
        // A missing month name gives an empty heading rather than a failure, and months for which
        // no key was sent are not checked against the legacy set. A legacy March would read
        // "Mar*".
        for (int m = 0; m < 12; ++m) {
            QString name = capitalised(names.value(m));
            if (m < m_monthKeys.size() && m_legacy.contains(m_monthKeys[m]))
                name += u'*';
            head << name;
        }
        // These fill places 13, 14 and 15 of the header, which is where the row builder expects
        // the total, the previous year and the change with their own widths.
        head << orv::tr("rep.year.total") << orv::tr("rep.year.prev") << orv::tr("rep.year.change");
        // The header reads nothing from the row, so an empty one will do. Each half picks its own
        // texts from the full list.
        labels->addWidget(yearRow({}, m_year, cellWidth, m_env, true, head, m_labelWidth, YearPart::Label));
        lines->addWidget(yearRow({}, m_year, cellWidth, m_env, true, head, m_labelWidth, YearPart::Figures));
        // Both halves are added in the same pass, so the order and number of rows cannot differ
        // between the two columns.
        for (const YearRowData &row : m_rows) {
            labels->addWidget(yearRow(row, m_year, cellWidth, m_env, false, {}, m_labelWidth, YearPart::Label));
            lines->addWidget(yearRow(row, m_year, cellWidth, m_env, false, {}, m_labelWidth, YearPart::Figures));
        }
        // The months plus the 342 px that do not belong to the label: cells of 96 px give 1152 +
        // 342 = 1494. A view narrower than this gets a scroll bar.
        const int width = cellWidth * 12 + kYearFixed - kYearLabelWidth;
        inner->setFixedWidth(width);
        inner->adjustSize();
        // The scroll area takes ownership of the new box and deletes the one from the build
        // before, so no pointer to old rows may be kept.
        m_scroll->setWidget(inner);
        // The extra 14 px leave room for the scroll bar under the last row. The labels get the
        // bare row height and are aligned to the top, so the rows still match.
        m_scroll->setFixedHeight(inner->sizeHint().height() + 14);
        m_labels->setFixedHeight(inner->sizeHint().height());
    }

    // Declared before the label width on purpose: members are initialised in this order, and the
    // width is measured from this one after the rows have been moved into it.
    std::vector<YearRowData> m_rows;
    // One key for each month column, in column order; a column is marked as legacy when its key is
    // in the set below.
    QStringList m_monthKeys;
    QSet<QString> m_legacy;
    int m_year;
    ReportBodyEnv m_env;
    // Measured once from the rows and unchanged by resizing, as the rows do not change after
    // construction.
    int m_labelWidth;
    QWidget *m_labels;
    QScrollArea *m_scroll;
    QScrollBar *m_topBar;
    // Zero until the first build; afterwards the width the current cells were made with, against
    // which a resize is compared.
    int m_cellWidth = 0;
};

// The bars compare the listed names with one another: the total is that of this list and not of
// all trade in the year. Numbers follow the order given, since nothing is sorted here.
QWidget *topList(const QString &title, const std::vector<NameAmount> &lines, const QColor &color, const QString &key)
{
    QWidget *content = nullptr;
    if (lines.empty()) {
        content = new EmptyState(false, {}, {}, true);
    } else {
        Money total;
        for (const NameAmount &l : lines)
            total += l.amount;
        QVBoxLayout *column = nullptr;
        content = repColumn(column, 8);
        column->setContentsMargins(20, 12, 16, 14);
        int position = 1;
        for (const NameAmount &l : lines) {
            auto *row = new QHBoxLayout;
            row->addWidget(new ReportCell(QString::number(position++) + QStringLiteral(". ") + oneLine(readableText(l.name)),
                                          Tx::cell(), Qt::AlignLeft | Qt::AlignVCenter),
                           1);
            row->addWidget(new ReportCell(Fmt::amount(l.amount), Tx::tnum(Tx::money()), Qt::AlignRight | Qt::AlignVCenter));
            column->addLayout(row);
            column->addWidget(new ShareBar(shareOf(l.amount, total), color));
        }
    }
    return repPanel(title, {}, nullptr, content, key);
}

QWidget *yearDebtsPanel(const YearlyReport &r)
{
    // Both a missing set of debts and an empty one lead to the same empty panel, so the code below
    // can count on at least one month.
    if (!r.debtsEnd || r.debtsEnd->isEmpty())
        return repPanel(orv::tr("rep.year.debts"), {}, nullptr, new EmptyState(false, {}, {}, true), QStringLiteral("year-debts"));
    // Finds the latest month by comparing keys as text. This works for year-month keys with a
    // padded month, where "2024-09" sorts before "2024-10", and the starting empty text is smaller
    // than any of them.
    QString month;
    for (const auto &[key, value] : *r.debtsEnd)
        if (key > month)
            month = key;
    const YearDebts debts = r.debtsEnd->valueOr(month, YearDebts());
    // The key names only a month, so a first day is added to make it a date. If that does not
    // parse, the subtitle shows the key as it came.
    const QDate parsed = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    const QString subtitle =
        orv::tr("b.rep.monthEnd", {{"month", parsed.isValid() ? Fmt::monthYear(parsed.year(), parsed.month()) : month}});
    QVBoxLayout *column = nullptr;
    QWidget *content = repColumn(column, 8);
    column->setContentsMargins(20, 12, 16, 14);
    // Adds one labelled amount to the panel. It uses the column by reference and is called only
    // within this function.
    const auto line = [&](const char *key, const Money &amount) {
        auto *row = new QHBoxLayout;
        row->addWidget(new ReportCell(orv::tr(key), Tx::cell(), Qt::AlignLeft | Qt::AlignVCenter), 1);
        row->addWidget(new MoneyText(amount, {.style = Tx::moneyStrong(), .currency = true}));
        column->addLayout(row);
    };
    line("b.debt.customersOwe", debts.customers);
    line("b.debt.weOweSuppliers", debts.suppliers);
    return repPanel(orv::tr("rep.year.debts"), subtitle, nullptr, content, QStringLiteral("year-debts"));
}

} // namespace

// Shows the state as a pill and, when a time is known, when the figures were made. The row wraps
// on narrow screens, and without a time the pill stands alone. The report bodies fall back to the
// time of fetching when the server gives none.
QWidget *reportStatusRow(bool isFinal, const std::optional<QDateTime> &generatedAt)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("rep-status"));
    auto *flow = new FlowLayout(box, 8, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *pill = new StatusPill(orv::tr(isFinal ? "rep.final" : "rep.current"), isFinal ? Tone::Success : Tone::Warning);
    pill->setObjectName(isFinal ? QStringLiteral("rep-final") : QStringLiteral("rep-current"));
    flow->addWidget(pill);
    if (generatedAt) {
        auto *at = new TextLine(orv::tr("rep.generatedAt", {{"time", Fmt::time(*generatedAt)}}),
                                Tx::caption().withColor(Pal::muted()));
        at->setObjectName(QStringLiteral("rep-generated"));
        flow->addWidget(at);
    }
    return box;
}

// Equal stretch makes the tiles share the width, and adding them hands their ownership to the row,
// so a tile must not be placed anywhere else.
QWidget *reportTiles(const std::vector<StatTile *> &tiles)
{
    auto *box = new QWidget;
    auto *row = lay::row(box, Space::kL);
    for (StatTile *t : tiles)
        row->addWidget(t, 1);
    return box;
}

// The verdict and the sentence are made from the same four figures, and colour and glyph both
// follow the verdict. The arguments share one type, so a swapped order would compile: opening, in,
// out, closing.
QWidget *reportCheckLine(const Money &opening, const Money &in, const Money &out, const Money &closing)
{
    const bool ok = reportChecks(opening, in, out, closing);
    return repBanner(reportCheckText(opening, in, out, closing), ok ? Tone::Success : Tone::Danger,
                     ok ? Glyph::CheckCircle : Glyph::WarningTriangle, QStringLiteral("report-check"));
}

QWidget *dailyBody(const DailyReport &r, const ReportBodyEnv &env)
{
    QVBoxLayout *column = nullptr;
    QWidget *box = repColumn(column);
    box->setObjectName(QStringLiteral("report-daily"));
    // The server's own time is preferred and the time of fetching stands in for it; the later
    // bodies follow the same order where the server sends a time.
    column->addWidget(reportStatusRow(r.isFinal, r.generatedAt ? r.generatedAt : env.fetched));
    if (r.legacy)
        column->addWidget(repBanner(orv::tr("b.rep.legacy"), Tone::Warning, Glyph::WarningTriangle, QStringLiteral("rep-legacy")));
    column->addWidget(reportTiles({repTile(orv::tr("rep.opening"), Tone::Neutral, r.opening, {}, QStringLiteral("tile-opening")),
                                   repTile(orv::tr("rep.totalIn"), Tone::Success, r.moneyIn, {}, QStringLiteral("tile-in")),
                                   repTile(orv::tr("rep.totalOut"), Tone::Warning, r.moneyOut, {}, QStringLiteral("tile-out")),
                                   repTile(orv::tr("rep.closing"), Tone::Info, r.closing,
                                           orv::tr(r.isFinal ? "b.rep.shiftsClosed" : "b.rep.dayOpen"),
                                           QStringLiteral("tile-closing"))}));
    const QDate day = reportDayOf(r.date);
    // A till's difference that still waits for approval is named under the table, beside the balance
    // the till closes the day on, as on every screen that shows the till's figure.
    QVBoxLayout *byAccount = nullptr;
    QWidget *byAccountBox = repColumn(byAccount, Space::kS);
    byAccount->addWidget(accountsTable(r, env));
    // Only tills can have a pending difference named; other accounts give an empty text and are
    // skipped, as is a till for which the text comes back empty.
    for (const ReportAccount &a : r.accounts) {
        const QString pending =
            a.account.type == AccountType::Cashbox ? tillPendingText(oneLine(a.account.name), a.pendingDiff) : QString();
        if (pending.isEmpty())
            continue;
        auto *line = new PlainLabel(pending, Tx::caption().withColor(Pal::amber()));
        line->setWordWrap(true);
        line->setContentsMargins(Space::kL, 0, Space::kL, 0);
        line->setObjectName(QStringLiteral("daily-pending-") + a.account.key());
        byAccount->addWidget(line);
    }
    column->addWidget(repPanel(orv::tr("b.rep.byAccount"), Fmt::weekdayLong(day), nullptr, byAccountBox));
    // Both panels come from the same list of operations split by direction, and the day is both
    // start and end of the range a click opens.
    column->addWidget(repSideBySide(
        {breakdown(orv::tr("rep.byCategoryIn"), byDirection(r.byOperation, Direction::Inflow), repBlue(), day, day, env,
                   QStringLiteral("breakdown-in")),
         breakdown(orv::tr("rep.byCategoryOut"), byDirection(r.byOperation, Direction::Outflow), repOrange(), day, day,
                   env, QStringLiteral("breakdown-out"))}));
    // Shown as soon as either side has money, and then names both: nothing in and 500 out still
    // gives a banner with two figures.
    if (!r.ownerIn.isZero() || !r.ownerOut.isZero())
        column->addWidget(repBanner(orv::tr("b.rep.owner", {{"in", Fmt::som(r.ownerIn)}, {"out", Fmt::som(r.ownerOut)}}),
                                    Tone::Info, Glyph::InfoCircle, QStringLiteral("rep-owner")));
    column->addWidget(reportCheckLine(r.opening, r.moneyIn, r.moneyOut, r.closing));
    // Takes up the spare height, so the panels keep their size at the top on a tall screen.
    column->addStretch(1);
    return box;
}

QWidget *monthlyBody(const MonthlyReport &r, const ReportBodyEnv &env)
{
    QVBoxLayout *column = nullptr;
    QWidget *box = repColumn(column);
    box->setObjectName(QStringLiteral("report-monthly"));
    // A month outside 1..12 would make an invalid date and spoil everything derived from it, so 0
    // is read as 1 and 13 as 12.
    const QDate first(r.year, std::clamp(r.month, 1, 12), 1);
    // A month on and a day back gives the right last day for any length: from 1 February 2024 to 1
    // March and back to 29 February.
    const QDate last = first.addMonths(1).addDays(-1);
    // The server's word on whether the month is final wins. Without it the month counts as final
    // only after its last day, so on 31 January itself January is still current.
    column->addWidget(reportStatusRow(r.isFinal.value_or(last < env.today), r.generatedAt ? r.generatedAt : env.fetched));
    if (r.legacy)
        column->addWidget(repBanner(orv::tr("b.rep.legacy"), Tone::Warning, Glyph::WarningTriangle, QStringLiteral("rep-legacy")));
    const auto cashBank = [](const Money &cash, const Money &bank) {
        return orv::tr("b.rep.cashBank", {{"cash", Fmt::compact(cash)}, {"bank", Fmt::compact(bank)}});
    };
    column->addWidget(reportTiles(
        {repTile(orv::tr("rep.opening"), Tone::Neutral, r.openingTotal, cashBank(r.openingCash, r.openingBank),
                 QStringLiteral("tile-opening")),
         repTile(orv::tr("rep.totalIn"), Tone::Success, r.resultIn, {}, QStringLiteral("tile-in")),
         repTile(orv::tr("rep.totalOut"), Tone::Warning, r.resultOut, {}, QStringLiteral("tile-out")),
         repTile(orv::tr("b.rep.net"), r.resultNet.isNegative() ? Tone::Danger : Tone::Info, r.resultNet,
                 orv::tr("b.rep.net.caption"), QStringLiteral("tile-net")),
         repTile(orv::tr("rep.closing"), Tone::Info, r.closingTotal, cashBank(r.closingCash, r.closingBank),
                 QStringLiteral("tile-closing"))}));
    std::vector<FlowPoint> points;
    for (const ReportDay &d : r.days)
        points.push_back({d.date.date(), d.moneyIn, d.moneyOut});
    column->addWidget(repPanel(orv::tr("rep.cashflow"), Fmt::monthYear(r.year, r.month), nullptr, new FlowChart(points, 200),
                               QStringLiteral("rep-cashflow")));
    // The end of the range for all of this month's breakdown panels, passed through the cap with
    // today's date, while the final check above uses the real last day.
    const QDate to = capToday(last, env.today);
    QVBoxLayout *right = nullptr;
    // A column of its own, so that expense categories can stand under the outflows while the
    // inflows fill the other half.
    QWidget *rightBox = repColumn(right);
    right->addWidget(breakdown(orv::tr("rep.byCategoryOut"), byDirection(r.byOperation, Direction::Outflow), repOrange(),
                               first, to, env, QStringLiteral("breakdown-out")));
    // Unlike the panels by operation, which show an empty state, this one is left out altogether
    // when the month has no categorised outflow.
    const std::vector<NameAmount> categories = byDirection(r.byCategory, Direction::Outflow);
    if (!categories.empty())
        right->addWidget(breakdown(orv::tr("rep.byExpenseCategory"), categories, repViolet(), first, to, env,
                                   QStringLiteral("breakdown-categories")));
    // The order in the list is the order on screen: inflows left, the column of outflows right.
    column->addWidget(repSideBySide({breakdown(orv::tr("rep.byCategoryIn"), byDirection(r.byOperation, Direction::Inflow),
                                               repBlue(), first, to, env, QStringLiteral("breakdown-in")),
                                     rightBox}));
    // The month's money in is money as it moved: a storno counts on its own day, so these receipts can
    // differ from the management report's, which counts only the payments that stand.
    auto *inCounts = new PlainLabel(orv::tr("rep.month.inCounts"), Tx::caption().withColor(Pal::muted()));
    inCounts->setObjectName(QStringLiteral("rep-in-counts"));
    inCounts->setWordWrap(true);
    column->addWidget(inCounts);
    // A missing payroll figure reads as zero here, since it goes into a sentence that needs both
    // numbers. The debts below are passed to their tiles without such a fallback.
    const auto payroll = [&](const char *key) { return r.payroll.valueOr(QString::fromLatin1(key), Money()); };
    column->addWidget(reportTiles(
        {repTile(orv::tr("b.rep.debt.customers"), Tone::Info, r.debtsEnd.value(QStringLiteral("customers")), {},
                 QStringLiteral("tile-debt-customers")),
         repTile(orv::tr("cust.advance"), Tone::Success, r.debtsEnd.value(QStringLiteral("customer_advances")), {},
                 QStringLiteral("tile-debt-advances")),
         repTile(orv::tr("b.rep.debt.suppliers"), Tone::Violet, r.debtsEnd.value(QStringLiteral("suppliers")), {},
                 QStringLiteral("tile-debt-suppliers")),
         repTile(orv::tr("b.rep.debt.payroll"), Tone::Warning, r.debtsEnd.value(QStringLiteral("payroll")),
                 orv::tr("b.rep.payroll.caption",
                         {{"accrued", Fmt::compact(payroll("accrued"))}, {"paid", Fmt::compact(payroll("paid"))}}),
                 QStringLiteral("tile-debt-payroll"))}));
    column->addWidget(reportCheckLine(r.openingTotal, r.resultIn, r.resultOut, r.closingTotal));
    column->addWidget(new NextPhaseCard);
    column->addStretch(1);
    return box;
}

QWidget *yearlyBody(const YearlyReport &r, const ReportBodyEnv &env)
{
    QVBoxLayout *column = nullptr;
    QWidget *box = repColumn(column);
    box->setObjectName(QStringLiteral("report-yearly"));
    // Dates are built from this year in many places and there is no year 0, so the value is held
    // to 1..9999, which also makes the narrowing to int lossless.
    const int year = int(std::clamp<qint64>(r.year, 1, 9999));
    // Without word from the server a year is final once its 31 December lies before today; on that
    // day itself it is still current.
    column->addWidget(reportStatusRow(r.isFinal.value_or(QDate(year, 12, 31) < env.today),
                                      r.generatedAt ? r.generatedAt : env.fetched));
    if (!r.legacyMonths.isEmpty()) {
        // Named in the order the server gave them.
        QStringList names;
        for (const QString &key : r.legacyMonthOrder) {
            // A key that does not parse as a month is shown as it came, so no month drops out of
            // the warning.
            const QDate d = QDate::fromString(key + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
            names << (d.isValid() ? Fmt::monthYear(d.year(), d.month()) : key);
        }
        column->addWidget(repBanner(orv::tr("b.rep.legacy.months", {{"months", names.join(QStringLiteral(", "))}}),
                                    Tone::Warning, Glyph::WarningTriangle, QStringLiteral("rep-legacy")));
    }
    // Adds the named lines together for the chart, with the owner's money counted on both sides.
    // The names must match the keys of the report's lines.
    const std::vector<Money> ins =
        sumOfLines(r, {QStringLiteral("customer_in"), QStringLiteral("other_in"), QStringLiteral("owner_in")});
    const std::vector<Money> outs = sumOfLines(r, {QStringLiteral("expense_out"), QStringLiteral("salary_out"),
                                                   QStringLiteral("supplier_out"), QStringLiteral("owner_out")});
    // The legend sums the very lists the bars are drawn from, so its two figures always belong to
    // the chart beside it.
    auto *legend = new QWidget;
    auto *legendRow = lay::row(legend, Space::kL);
    legendRow->addWidget(new TextLine(QStringLiteral("\u25CF ") + orv::tr("b.rep.legend.in", {{"v", Fmt::compact(Money::sum(ins))}}),
                                      Tx::caption().withColor(repBlue())));
    legendRow->addWidget(new TextLine(QStringLiteral("\u25CF ") + orv::tr("b.rep.legend.out", {{"v", Fmt::compact(Money::sum(outs))}}),
                                      Tx::caption().withColor(repOrange())));
    auto *bars = new MonthBars(ins, outs, 190);
    bars->setObjectName(QStringLiteral("year-bars"));
    column->addWidget(repPanel(orv::tr("b.rep.year.title", {{"year", QString::number(year)}}), r.label, legend, bars,
                               QStringLiteral("year-chart")));
    std::vector<YearRowData> rows;
    bool anyDrill = false;
    for (const YearLine &l : r.lines) {
        // Filled by position, so the order of fields in the row struct matters here. A masked line
        // loses its drill at this point and therefore cannot switch on the hint about opening
        // rows.
        YearRowData row{l.label, l.months, l.yearTotal, l.prevYearTotal, l.changePercent, l.kind(), l.masked,
                        l.masked ? std::nullopt : l.drill(), l.key};
        // Has to be read before the next statement moves the row away.
        anyDrill = anyDrill || row.drill.has_value();
        rows.push_back(std::move(row));
    }
    // The hint is given only if at least one line can be opened.
    column->addWidget(repPanel(orv::tr("b.rep.year.flow"), anyDrill ? orv::tr("rep.drill") : QString(), nullptr,
                               new YearTable(std::move(rows), r.months, r.legacyMonths, year, env),
                               QStringLiteral("year-flow")));
    if (!r.categories.empty()) {
        std::vector<YearRowData> cats;
        for (const YearCategory &c : r.categories)
        {
            // A line of outflows without a category opens their kind, when it has one to open.
            std::optional<Drill> drill;
            // Id 0 stands for no category. Such a line opens its operation type if it has one and
            // otherwise stays plain; its key is built along the same split, as "kind-" with the
            // type or "other", against "cat12" for category 12.
            if (c.categoryId != 0)
                drill = Drill::ofCategory(c.categoryId);
            else if (c.operationType)
                drill = Drill::ofOperationType(*c.operationType);
            // Categories come with no previous year or change, so both columns show dashes, and as
            // ordinary outflows they get the plain row style.
            cats.push_back({readableText(c.name), c.months, c.yearTotal, std::nullopt, std::nullopt, YearLineKind::Outflow,
                            false, drill,
                            c.categoryId != 0 ? QStringLiteral("cat") + QString::number(c.categoryId)
                                              : QStringLiteral("kind-") + c.operationType.value_or(QStringLiteral("other"))});
        }
        column->addWidget(repPanel(orv::tr("b.rep.year.byCategory"), orv::tr("rep.drill"), nullptr,
                                   new YearTable(std::move(cats), r.months, r.legacyMonths, year, env),
                                   QStringLiteral("year-categories")));
    }
    column->addWidget(repSideBySide({topList(orv::tr("rep.year.top.customers"), r.topCustomers, repBlue(),
                                             QStringLiteral("year-top-customers")),
                                     topList(orv::tr("rep.year.top.suppliers"), r.topSuppliers, repOrange(),
                                             QStringLiteral("year-top-suppliers")),
                                     yearDebtsPanel(r)}));
    column->addWidget(new NextPhaseCard);
    column->addStretch(1);
    return box;
}

namespace {

// A line of the fund's months table: a month, or the year's totals under them.
struct FundLine
{
    // Null marks the line of the year's totals, as in the daily table.
    const PayrollMonth *month = nullptr;
    // Set on both kinds of line. The total reads the year's figures from it and goes through its
    // months for the advances. Both pointers borrow from the fund, which must stay in place while
    // the table uses them.
    const PayrollFund *fund = nullptr;
};

// A month's advance set off against its pay; a server that sends no such figure leaves the advances.
std::optional<Money> fundSetOff(const PayrollMonth &m)
{
    // If neither figure was sent the result is absent too, which shows as a dash in a month and
    // adds nothing to the year's sum.
    return m.advanceApplied ? m.advanceApplied : m.advances;
}

// Keeps unknown apart from nothing: an absent value is a faint dash, while zero is written as an
// amount.
QWidget *fundAmount(const std::optional<Money> &value, bool muted, bool bold = false)
{
    if (!value)
        return new ReportCell(QStringLiteral("\u2014"), Tx::cell().withColor(Pal::faint()), Qt::AlignRight | Qt::AlignVCenter);
    TextStyle style = Tx::tnum(bold ? Tx::moneyStrong() : Tx::money());
    if (muted)
        style = style.withColor(Pal::muted());
    return new ReportCell(Fmt::amount(*value), style, Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

QWidget *fundBody(const PayrollFund &f, const ReportBodyEnv &env)
{
    QVBoxLayout *column = nullptr;
    QWidget *box = repColumn(column);
    box->setObjectName(QStringLiteral("report-fund"));
    const int year = int(std::clamp<qint64>(f.year, 1, 9999));
    // The fund carries no final flag or time that is used here, so the calendar alone decides and
    // the time shown is that of fetching.
    column->addWidget(reportStatusRow(QDate(year, 12, 31) < env.today, env.fetched));
    // Two ways to read the same totals: this one turns a missing figure into zero, the next leaves
    // it absent. The main tiles use the first, the breakdown tiles for gross, deductions and net
    // the second.
    const auto t = [&f](const char *key) { return f.totals.valueOr(QString::fromLatin1(key), Money()); };
    const auto opt = [&f](const char *key) { return f.totals.value(QString::fromLatin1(key)); };
    column->addWidget(reportTiles({repTile(orv::tr("payroll.accrued"), Tone::Info, t("accrued"),
                                           orv::tr("b.rep.fund.year", {{"year", QString::number(year)}}),
                                           QStringLiteral("fund-accrued")),
                                   // Every advance the year gave, beyond a month's pay included: named
                                   // apart from the months' column of what advances set off.
                                   repTile(orv::tr("rep.fund.advancesGiven"), Tone::Violet, t("advances"), {},
                                           QStringLiteral("fund-advances")),
                                   repTile(orv::tr("payroll.paid"), Tone::Success, t("paid"), {}, QStringLiteral("fund-paid")),
                                   repTile(orv::tr("payroll.remaining"), Tone::Warning, t("remaining"), {},
                                           QStringLiteral("fund-remaining"))}));
    // Decides both the second row of tiles and the deductions column further down, so the two
    // appear or stay away together.
    const bool breakdownShown = f.hasBreakdown();
    if (breakdownShown) {
        // A tile holds one amount, so cash and bank are written as one text, shortened to fit.
        auto *cashBank = new StatTile(orv::tr("rep.fund.paidCash") + QStringLiteral(" / ") + orv::tr("rep.fund.paidBank"),
                                      Tone::Violet,
                                      {.text = Fmt::compact(t("paid_cash")) + QStringLiteral(" / ") + Fmt::compact(t("paid_bank"))});
        cashBank->setObjectName(QStringLiteral("fund-cash-bank"));
        column->addSpacing(-2);
        // Inside this block the name means the list of tiles and hides the function that builds
        // breakdown panels.
        std::vector<StatTile *> breakdown;
        breakdown.push_back(repTile(orv::tr("rep.fund.gross"), Tone::Info, opt("gross"), {}, QStringLiteral("fund-gross")));
        breakdown.push_back(repTile(orv::tr("rep.fund.deductions"), Tone::Danger, opt("deductions"), {},
                                    QStringLiteral("fund-deductions")));
        breakdown.push_back(repTile(orv::tr("rep.fund.net"), Tone::Success, opt("net"), {}, QStringLiteral("fund-net")));
        breakdown.push_back(cashBank);
        column->addWidget(reportTiles(breakdown));
    }
    std::vector<FundLine> lines;
    // Points at the elements of the fund's own list, so that list must not be changed or copied
    // away while the lines are in use.
    for (const PayrollMonth &m : f.months)
        lines.push_back({&m, &f});
    // Totals are added only under real months. A year without months keeps the table empty, which
    // leaves room for the placeholder; the daily table, by contrast, always has its total.
    if (!lines.empty())
        lines.push_back({nullptr, &f});
    std::vector<Col<FundLine>> cols;
    cols.push_back({.title = orv::tr("b.pay.col.month"),
                    .cell = [](const FundLine &l) -> QWidget * {
                        if (!l.month)
                            return new ReportCell(orv::tr("rep.year.total"), Tx::cell().withWeight(700),
                                                  Qt::AlignLeft | Qt::AlignVCenter);
                        return new ReportCell(Fmt::monthYear(l.month->year, l.month->month), Tx::cell().withWeight(600),
                                              Qt::AlignLeft | Qt::AlignVCenter);
                    },
                    .flex = 3});
    // The total line is blank here: adding up monthly headcounts would count the same person once
    // for each month.
    cols.push_back({.title = orv::tr("rep.fund.col.employees"),
                    .cell = [](const FundLine &l) -> QWidget * {
                        return new ReportCell(l.month ? QString::number(l.month->employees) : QString(), Tx::tnum(Tx::cell()),
                                              Qt::AlignRight | Qt::AlignVCenter);
                    },
                    .width = 120,
                    .align = kAlignNumeric});
    // Adds a column that takes a month's value from the given member and the year's value from the
    // totals under the given key. An absent month is a dash in any case; the last flag decides
    // whether an absent year figure becomes zero or a dash. The list of columns is used by
    // reference only while building, and the cell keeps copies.
    const auto money = [&cols](const char *title, std::optional<Money> PayrollMonth::*member, const char *key,
                               bool muted, bool zeroWhenAbsent) {
        const QString k = QString::fromLatin1(key);
        cols.push_back({.title = orv::tr(title),
                        .cell = [member, k, muted, zeroWhenAbsent](const FundLine &l) {
                            if (l.month)
                                return fundAmount(l.month->*member, muted);
                            std::optional<Money> total = l.fund->totals.value(k);
                            if (!total && zeroWhenAbsent)
                                total = Money();
                            return fundAmount(total, false, true);
                        },
                        .flex = 2,
                        .align = kAlignNumeric});
    };
    money("payroll.accrued", &PayrollMonth::accrued, "accrued", false, true);
    // An absent yearly total stays a dash in this column, so an unknown deduction is not presented
    // as none.
    if (breakdownShown)
        money("rep.fund.deductions", &PayrollMonth::deductions, "deductions", true, false);
    // What advances settled of each month's pay, as the payroll screen shows it: an advance beyond the
    // pay is no part of the month's row (accrued − deductions − set off − paid is what is left). The
    // year's line is the sum of the months, since the year's "advances" counts every advance given.
    cols.push_back({.title = orv::tr("payroll.advance"),
                    .cell = [](const FundLine &l) {
                        if (l.month)
                            return fundAmount(fundSetOff(*l.month), true);
                        // Months without a figure add nothing: 200, none and 300 make 500. The
                        // tile of advances given may show more, say 700, when some went beyond the
                        // month's pay.
                        Money total;
                        for (const PayrollMonth &m : l.fund->months)
                            total += fundSetOff(m).value_or(Money());
                        return fundAmount(total, false, true);
                    },
                    .flex = 2,
                    .align = kAlignNumeric});
    // Paid is muted and remaining is not, which draws the eye to what is still owed.
    money("payroll.paid", &PayrollMonth::paid, "paid", true, true);
    money("payroll.remaining", &PayrollMonth::remaining, "remaining", false, true);
    cols.push_back({.title = orv::tr("exp.form.due"),
                    .cell = [](const FundLine &l) -> QWidget * {
                        // A cell has to return a widget, so the total line gets an empty one.
                        if (!l.month)
                            return new QWidget;
                        if (!l.month->payDay)
                            return new ReportCell(QStringLiteral("\u2014"), Tx::cell().withColor(Pal::faint()),
                                                  Qt::AlignLeft | Qt::AlignVCenter);
                        auto *wrap = new QWidget;
                        auto *h = lay::row(wrap);
                        // The deadline is optional by itself: a month with a pay day alone hands
                        // the formatter only the first day.
                        std::optional<QDate> deadline;
                        if (l.month->payDeadline)
                            deadline = l.month->payDeadline->date();
                        // The tone depends on what is left to pay together with the due state, so
                        // the same dates can look different from month to month.
                        auto *pill = new StatusPill(Fmt::dayRange(l.month->payDay->date(), deadline),
                                                    fundWindowTone(l.month->remaining, l.month->dueState), false, true);
                        pill->setObjectName(QStringLiteral("fund-window"));
                        h->addWidget(pill);
                        // Takes the rest of the cell, so the pill keeps its own width at the left.
                        h->addStretch(1);
                        return wrap;
                    },
                    .width = 150});
    // The placeholder is created only for a year without months, the same condition under which
    // the line list is empty. Month keys use year and month, so they hold when the order changes.
    auto *months = new OrvTable<FundLine>(
        std::move(cols), std::move(lines),
        {.rowHeight = 42,
         .placeholder = f.months.empty() ? new EmptyState(false, {}, {}, true) : nullptr,
         .shrinkWrap = true,
         .rowKey = [](const FundLine &l) {
             return l.month ? QStringLiteral("fund-month-") + Fmt::isoMonth(l.month->year, l.month->month)
                            : QStringLiteral("fund-total");
         }});
    months->setObjectName(QStringLiteral("fund-months"));
    column->addWidget(new Panel(months));
    // A fund without departments gets no panel at all rather than an empty one.
    if (!f.byDepartment.empty()) {
        std::vector<Col<FundDepartment>> dcols;
        dcols.push_back({.title = orv::tr("rep.fund.col.department"),
                         .cell = [](const FundDepartment &d) -> QWidget * {
                             return new ReportCell(oneLine(d.name), Tx::cell().withWeight(600), Qt::AlignLeft | Qt::AlignVCenter);
                         },
                         .flex = 3});
        // The simpler form of the months' column helper: this table has no total line, so the
        // member alone supplies the value, and a missing one shows as a dash.
        const auto dmoney = [&dcols](const char *title, std::optional<Money> FundDepartment::*member, bool muted) {
            dcols.push_back({.title = orv::tr(title),
                             .cell = [member, muted](const FundDepartment &d) { return fundAmount(d.*member, muted); },
                             .flex = 2,
                             .align = kAlignNumeric});
        };
        dmoney("rep.fund.gross", &FundDepartment::gross, false);
        dmoney("rep.fund.deductions", &FundDepartment::deductions, true);
        dmoney("rep.fund.net", &FundDepartment::net, false);
        dmoney("payroll.paid", &FundDepartment::paid, true);
        dmoney("payroll.remaining", &FundDepartment::remaining, false);
        // The rows are the department records themselves and not pointers into the fund, and they
        // keep the order in which the fund lists them.
        auto *deps = new OrvTable<FundDepartment>(std::move(dcols), f.byDepartment, {.rowHeight = 40, .shrinkWrap = true});
        column->addWidget(repPanel(orv::tr("rep.fund.byDepartment"), {}, nullptr, deps, QStringLiteral("fund-departments")));
    }
    column->addStretch(1);
    return box;
}

} // namespace orv
