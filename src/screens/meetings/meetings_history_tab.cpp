/*
 * Draws the meeting history from the controller's current state. On the changed signal, and when a
 * resize alters the number of tiles per row, render builds a new tree of summary tiles, filter
 * chips and table and swaps it into the scroll area. Chips, page buttons and the page size call
 * the controller, whose load signals a change and so leads back to render. A tap can therefore
 * replace the very widget it came from, which is why old trees are deleted later. A tap on a row
 * opens the detail dialog with a copy of that row.
 */
#include "screens/meetings/meetings_history_tab.h"

#include "api/labels.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/meetings/meet_kit.h"
#include "screens/meetings/meeting_history_detail.h"
#include "screens/meetings/meetings_controllers.h"
#include "services/meetings/meetings_api.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/flow_layout.h"
#include "widgets/layout_kit.h"
#include "widgets/period/period.h"
#include "widgets/period/range_dialog.h"
#include "widgets/plain_label.h"
#include "widgets/progress_line.h"
#include "widgets/text_line.h"

#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <array>

namespace orv {

namespace {

constexpr int kHistoryTileGap = 14;
// These are stretch factors for the first six columns, so only their ratio counts. They add up to
// 106, which gives the meeting column 34/106, about 32 percent of the shared width, as long as the
// other columns' minimum widths allow it.
constexpr int kHistoryColShares[] = {34, 15, 17, 11, 17, 12};
constexpr int kHistoryRecordingColumn = 44;

// The detail dialog has its own function with the same mapping; change both together, or a row and
// its dialog will show one result in two colours.
QColor historyResultColor(MeetingResult r)
{
    switch (r) {
    case MeetingResult::Attended: return meetcolor::green();
    case MeetingResult::Late: return meetcolor::amber();
    case MeetingResult::LeftEarly: return meetcolor::orange();
    case MeetingResult::Missed: return meetcolor::red();
    }
    return meetcolor::red();
}

Glyph historyResultGlyph(MeetingResult r)
{
    switch (r) {
    case MeetingResult::Attended: return Glyph::CheckCircle;
    case MeetingResult::Late: return Glyph::Hourglass;
    case MeetingResult::LeftEarly: return Glyph::ArrowForward;
    case MeetingResult::Missed: return Glyph::ErrorCircle;
    }
    return Glyph::ErrorCircle;
}

// The line sits in a host widget because the inset is made with layout margins. An inset of 20
// lines it up with the left margin of the table rows.
QWidget *historyDivider(int inset = 0)
{
    auto *host = new QWidget;
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(inset, 0, inset, 0);
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(Pal::lightLine().name()));
    row->addWidget(line);
    return host;
}

// A row laid out in the table's seven columns.
// The property that tells which column a cell of the header or of a row stands in.
constexpr char kHistoryColumnProperty[] = "historyColumn";

// The header and the rows both pass through here, which gives them equal margins, spacing and
// shares. The first six cells are tagged with their column number for alignHistoryColumns. The
// seventh has a fixed width and no tag, so the alignment leaves it alone.
QHBoxLayout *historyColumns(QWidget *host, const std::vector<QWidget *> &cells)
{
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(20, 10, 12, 10);
    row->setSpacing(10);
    for (int i = 0; i < int(cells.size()); ++i) {
        if (i < 6) {
            cells[i]->setProperty(kHistoryColumnProperty, i);
            row->addWidget(cells[i], kHistoryColShares[i]);
        } else {
            cells[i]->setFixedWidth(kHistoryRecordingColumn);
            row->addWidget(cells[i]);
        }
    }
    return row;
}

// Every column after the meeting's is at least as wide as its widest cell (a date, a time, a count is
// read whole); the meeting's takes its share of what is left. The header and every row get the same
// widths, so their columns stand one under the other whatever each cell would rather have.
void alignHistoryColumns(QWidget *table)
{
    std::array<int, 6> widest{};
    const QList<QWidget *> all = table->findChildren<QWidget *>();
    // The widest cell is known only after the header and all rows have been measured, so the
    // widths are set in a second pass. With hints of 60, 85 and 70 in one column, its cells all
    // get a minimum of 85.
    for (const QWidget *cell : all)
        if (const QVariant column = cell->property(kHistoryColumnProperty); column.isValid())
            widest[column.toInt()] = std::max(widest[column.toInt()], cell->sizeHint().width());
    for (QWidget *cell : all) {
        const QVariant column = cell->property(kHistoryColumnProperty);
        if (!column.isValid())
            continue;
        // With the Ignored policy the layout disregards a cell's size hint, so the shares and
        // minimum widths alone decide. Column 0 gets a minimum of 0 and is the one that gives way
        // in a narrow window. The vertical policy stays as it was.
        cell->setSizePolicy(QSizePolicy::Ignored, cell->sizePolicy().verticalPolicy());
        cell->setMinimumWidth(column.toInt() == 0 ? 0 : widest[column.toInt()]);
    }
}

// An empty second text adds no label, so the cell is one line high instead of keeping an empty
// line.
QWidget *historyTwoLines(const QString &first, const QString &second, const TextStyle &firstStyle = Tx::cell())
{
    auto *cell = new QWidget;
    auto *col = lay::column(cell, Space::kXxs);
    col->addWidget(new TextLine(first, firstStyle));
    if (!second.isEmpty())
        col->addWidget(new TextLine(second, Tx::caption().withColor(Pal::muted())));
    return cell;
}

// A pill-shaped filter choice.
class HistoryChip final : public QWidget
{
public:
    HistoryChip(const QString &label, bool selected, std::function<void()> onTap, std::optional<QColor> dot,
                std::optional<Glyph> icon)
        : m_label(label)
        , m_selected(selected)
        , m_onTap(std::move(onTap))
        , m_dot(dot)
        , m_icon(icon)
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
        // The width is added up by hand and has to match the steps in paintEvent: 14 px at each
        // side, 14 for a dot with its gap, 21 for an icon with its gap. A 50 px label with a dot
        // gives 92 px. The text then starts at 28 and has 92 - 28 - 12 = 52 px, enough for the
        // label.
        int w = 28 + QFontMetrics(chipFont()).horizontalAdvance(label);
        if (m_dot)
            w += 14;
        if (m_icon)
            w += 21;
        setFixedSize(w, 34);
    }
    bool selected() const { return m_selected; }

protected:
    // Measuring and painting both use this font. A selected chip is bolder and so usually wider;
    // measured with another weight, its label could be clipped.
    QFont chipFont() const
    {
        return Tx::caption().withWeight(m_selected ? 700 : 500).withSize(13).font();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor blue = meetcolor::blue();
        QColor border = m_selected ? blue : Pal::line();
        if (m_selected)
            border.setAlphaF(0.55);
        p.setPen(QPen(border, 1));
        p.setBrush(m_selected ? QColor(0xE8, 0xF0, 0xFE) : Pal::white());
        // The half pixel inset puts the 1 px outline on pixel centres and inside the widget. The
        // radius of 17 is half the fixed height of 34, which makes the ends round.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(r, 17, 17);
        const QColor ink = m_selected ? blue : Pal::muted();
        int x = 14;
        if (m_dot) {
            p.setPen(Qt::NoPen);
            p.setBrush(*m_dot);
            p.drawEllipse(QRectF(x, height() / 2.0 - 4, 8, 8));
            x += 14;
        }
        if (m_icon) {
            paintGlyph(p, *m_icon, QRectF(x, height() / 2.0 - 7.5, 15, 15), ink);
            x += 21;
        }
        p.setPen(ink);
        p.setFont(chipFont());
        p.drawText(QRect(x, 0, width() - x - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The tap counts on release and only inside the chip, so dragging out before letting go
        // cancels it. The callback comes last because it can make the tab replace this chip.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    QString m_label;
    bool m_selected;
    std::function<void()> m_onTap;
    std::optional<QColor> m_dot;
    std::optional<Glyph> m_icon;
};

// The whole history row is one tap target.
class HistoryRowTile final : public QWidget
{
public:
    explicit HistoryRowTile(std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the tile when the mouse enters or leaves. Without it the hover colour,
        // which paintEvent picks with underMouse, could appear or vanish late.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // As with the chips, a release outside the row cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    void paintEvent(QPaintEvent *) override
    {
        if (underMouse()) {
            QPainter p(this);
            p.fillRect(rect(), Pal::hover());
        }
    }

private:
    std::function<void()> m_onTap;
};

// The presence bar of a row: as wide as its cell allows, less its label, within 40..150 px.
class HistoryPresenceCell final : public QWidget
{
public:
    explicit HistoryPresenceCell(qint64 percent) : m_bar(new PercentBar(percent, 40, this))
    {
        setMinimumWidth(40 + 10 + 40);
        setFixedHeight(m_bar->height());
    }
    PercentBar *bar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Keeps 64 px of the cell free beside the bar. A cell of 164 px gets a bar of 100; one of
        // 90 px would leave 26 and gets the minimum of 40; from 214 px on the bar stays at 150.
        m_bar->setBarWidth(std::clamp(width() - 64, 40, 150));
        m_bar->move(0, (height() - m_bar->height()) / 2);
    }

private:
    PercentBar *m_bar;
};

// A grey placeholder of a row while the first page loads.
class HistorySkeletonRow final : public QWidget
{
public:
    HistorySkeletonRow()
    {
        setObjectName(QStringLiteral("history-skeleton"));
        // The height is that of the 38 px icon block with 10 px above and below, the same icon
        // size and margins as in a real row.
        setFixedHeight(58);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pal::track());
        const int left = 20;
        // The width is cut into six units: the icon and two text bars take the first three, and
        // three short bars take one each. At 640 px wide, usable is 600 and unit is 100, so the
        // short bars start at 320, 420 and 520 and are 90, 70 and 90 px wide, the last one cut
        // from 110 to fit its unit.
        const int usable = std::max(0, width() - left - 20);
        const int unit = usable / 6;
        p.drawRoundedRect(QRectF(left, 10, 38, 38), 10, 10);
        p.drawRoundedRect(QRectF(left + 50, 16, std::min(220, unit * 3 - 60), 12), 6, 6);
        p.drawRoundedRect(QRectF(left + 50, 34, std::min(140, unit * 3 - 60), 12), 6, 6);
        const int bars[] = {90, 70, 110};
        for (int i = 0; i < 3; ++i) {
            const int h = i == 2 ? 8 : 12;
            p.drawRoundedRect(QRectF(left + unit * (3 + i), (height() - h) / 2.0, std::min(bars[i], unit - 10), h), 4, 4);
        }
    }
};

} // namespace

// Returns the page numbers to offer, with 0 standing for a gap. Up to seven pages are listed in
// full. Above that the list has seven entries wherever the current page lies, so the pager keeps
// its number of places: page 6 of 10 gives 1, 0, 5, 6, 7, 0, 10.
std::vector<qint64> MeetingsHistoryTab::pageWindow(qint64 page, qint64 pages)
{
    std::vector<qint64> out;
    if (pages <= 7) {
        for (qint64 i = 1; i <= pages; ++i)
            out.push_back(i);
        return out;
    }
    const qint64 lo = std::clamp<qint64>(page - 1, 2, pages - 1);
    const qint64 hi = std::clamp<qint64>(page + 1, 2, pages - 1);
    // Near either end the neighbours alone would make the list shorter, so the window grows to
    // four numbers. Page 1 of 10 gives 1, 2, 3, 4, 5, 0, 10 and page 10 of 10 gives 1, 0, 6, 7, 8,
    // 9, 10.
    const qint64 from = std::min(lo, pages - 4);
    const qint64 to = std::max(hi, qint64(5));
    out.push_back(1);
    if (from > 2)
        out.push_back(0);
    for (qint64 i = from; i <= to; ++i)
        out.push_back(i);
    if (to < pages - 1)
        out.push_back(0);
    out.push_back(pages);
    return out;
}

// The tab does not start a load itself. It draws what the controller holds at this moment and then
// follows its signal.
MeetingsHistoryTab::MeetingsHistoryTab(HistoryController &controller, MeetingsApi &api, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_api(api)
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("meetings-history"));
    auto *layout = lay::column(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
    connect(&m_controller, &HistoryController::changed, this, &MeetingsHistoryTab::render);
    render();
}

MeetingsHistoryTab::~MeetingsHistoryTab() = default;

void MeetingsHistoryTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Other width changes are left to the layouts; a rebuild is needed only when the tiles have to
    // move to other grid cells.
    if (tilesPerRow(event->size().width()) != m_tiles)
        render();
}

void MeetingsHistoryTab::render()
{
    // Read before the swap and set again at the end, so a reload does not throw the user back to
    // the top. If the new content is shorter, the scroll bar limits the value to its range.
    const int scrollY = m_scroll->verticalScrollBar()->value();
    const int w = std::max(width(), 320);
    m_tiles = tilesPerRow(w);
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, Space::kXl);
    col->setSpacing(0);
    col->addWidget(summaryStrip(w));
    col->addSpacing(16);
    col->addWidget(filterBar());
    col->addSpacing(14);
    col->addWidget(tableCard());
    col->addStretch(1);
    // Setting a new widget makes the scroll area delete the one it holds, so the old tree is taken
    // out first. This call may be running inside a handler of a chip or button in that tree,
    // because the controller signals at the start of a load. The old widgets must therefore live
    // until control is back in the event loop.
    QWidget *old = m_scroll->takeWidget();
    content->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    if (old)
        old->deleteLater();
    m_scroll->verticalScrollBar()->setValue(scrollY);
}

QWidget *MeetingsHistoryTab::summaryStrip(int width)
{
    const auto &page = m_controller.page();
    // Without a page the tiles are drawn from a default summary, so the strip has the same
    // structure before and after the first load.
    const MeetingHistorySummary s = page ? page->summary : MeetingHistorySummary{};
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("history-summary"));
    auto *grid = lay::grid(strip, kHistoryTileGap);
    struct Tile
    {
        Glyph icon;
        QColor color;
        const char *label;
        QString value;
        QString sub;
    };
    // The note under the rate counts late and early-left meetings as attended, since only the
    // missed ones are subtracted: 8 meetings with 1 missed read as 7 of 8.
    const std::vector<Tile> tiles{
        {Glyph::TableChart, meetcolor::blue(), "meet.hist.total", QString::number(s.meetings), orv::tr("meet.hist.total.sub")},
        {Glyph::Hourglass, meetcolor::green(), "meet.hist.time", meetDuration(s.attendedSeconds),
         orv::tr("meet.minutes", {{QStringLiteral("n"), meetMinutes(s.attendedSeconds)}})},
        {Glyph::CheckCircle, meetcolor::violet(), "meet.hist.rate", QString::number(s.presencePercent()) + u'%',
         orv::tr("meet.hist.rate.sub", {{QStringLiteral("a"), s.meetings - s.missed}, {QStringLiteral("b"), s.meetings}})},
        {Glyph::ErrorCircle, meetcolor::red(), "meet.hist.missed", QString::number(s.missed),
         orv::tr("meet.hist.missed.sub", {{QStringLiteral("a"), s.late}, {QStringLiteral("b"), s.leftEarly}})},
    };
    const int perRow = tilesPerRow(width);
    for (int i = 0; i < int(tiles.size()); ++i) {
        const Tile &t = tiles[i];
        auto *body = new QWidget;
        auto *row = lay::row(body, Space::kL);
        row->addWidget(new MeetIconTile(t.icon, t.color, 46, 0.10));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new TextLine(orv::tr(t.label), Tx::caption().withColor(Pal::muted())));
        auto *value = new TextLine(t.value, Tx::keyFigure());
        value->setObjectName(QStringLiteral("history-tile-") + QString::number(i));
        texts->addWidget(value);
        // The tile's note wraps rather than losing its end: "8 tadan 7 tasida qatnashgan" is read whole.
        auto *sub = new PlainLabel(t.sub, Tx::caption().withColor(Pal::faint()));
        sub->setWordWrap(true);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        auto *card = new MeetCard(body, 14);
        // Fills the grid row by row: with two tiles per row, tile 3 lands in row 1, column 1. The
        // equal stretch set below keeps the columns the same width.
        grid->addWidget(card, i / perRow, i % perRow);
    }
    for (int c = 0; c < perRow; ++c)
        grid->setColumnStretch(c, 1);
    // Later reloads have a page to show, so they leave the strip at full strength and are marked
    // by the progress line in the table instead.
    if (!page && m_controller.loading()) {
        // Dimmed while the first page loads.
        auto *dim = new QGraphicsOpacityEffect(strip);
        dim->setOpacity(0.55);
        strip->setGraphicsEffect(dim);
    }
    return strip;
}

QWidget *MeetingsHistoryTab::filterBar()
{
    auto *bar = new QWidget;
    auto *flow = new FlowLayout(bar, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const MeetingHistoryQuery &q = m_controller.query();
    // The chip handlers hold this guarded pointer instead of the bare reference, so a tap after
    // the controller is gone does nothing.
    QPointer<HistoryController> c(&m_controller);
    flow->addWidget(new MeetIconTile(Glyph::Calendar, Pal::muted(), 18, 0.0));
    for (HistoryPeriod period : {HistoryPeriod::All, HistoryPeriod::ThisMonth, HistoryPeriod::LastMonth,
                                 HistoryPeriod::Last3Months, HistoryPeriod::ThisYear, HistoryPeriod::Custom}) {
        const QString name = historyPeriodName(period);
        QString label = orv::tr((QStringLiteral("meet.period.") + name).toUtf8().toStdString());
        const bool custom = period == HistoryPeriod::Custom;
        // Once a custom range is in force, its chip shows the dates instead of the general
        // caption; a range without an end is shown as a single day. The time used, 07:00 UTC, is
        // 12:00 at UTC+5.
        if (custom && m_controller.period() == HistoryPeriod::Custom && q.from) {
            // Noon in Tashkent keeps each chosen day as it is.
            const auto dayAt = [](const QDate &d) { return QDateTime(d, QTime(7, 0), QTimeZone::utc()); };
            label = meetDate(dayAt(*q.from)) + QStringLiteral(" – ") + meetDate(dayAt(q.to.value_or(*q.from)));
        }
        // The custom chip only opens the date picker, and the period changes after a range has
        // been confirmed. The other chips change the period at once.
        std::function<void()> tap = custom ? std::function<void()>([this] { spawn(pickCustom(), "history range"); })
                                           : std::function<void()>([c, period] {
                                                 if (c)
                                                     spawn(c->setPeriod(period), "history period");
                                             });
        auto *chip = new HistoryChip(label, m_controller.period() == period, tap, std::nullopt,
                                     custom ? std::optional<Glyph>(Glyph::DateRange) : std::nullopt);
        chip->setObjectName(QStringLiteral("period-") + name);
        flow->addWidget(chip);
    }
    auto *gap = new QWidget;
    gap->setFixedSize(12, 34);
    flow->addWidget(gap);
    flow->addWidget(new MeetIconTile(Glyph::FilterOff, Pal::muted(), 18, 0.0));
    // Selected when the query has no result filter. The result and the period are separate
    // filters, and the controller keeps the result when the period changes.
    auto *all = new HistoryChip(orv::tr("meet.result.all"), !q.result,
                                [c] {
                                    if (c)
                                        spawn(c->setResult(std::nullopt), "history result");
                                },
                                std::nullopt, std::nullopt);
    all->setObjectName(QStringLiteral("result-all"));
    flow->addWidget(all);
    for (MeetingResult r : {MeetingResult::Attended, MeetingResult::Late, MeetingResult::LeftEarly,
                            MeetingResult::Missed}) {
        // An empty filter compares unequal to every result, so none of these chips is selected
        // together with the chip for all results.
        auto *chip = new HistoryChip(label(r), q.result == r,
                                     [c, r] {
                                         if (c)
                                             spawn(c->setResult(r), "history result");
                                     },
                                     historyResultColor(r), std::nullopt);
        chip->setObjectName(QStringLiteral("result-") + code(r));
        flow->addWidget(chip);
    }
    return new MeetCard(bar, 12);
}

QCoro::Task<> MeetingsHistoryTab::pickCustom()
{
    QPointer<MeetingsHistoryTab> self(this);
    // A copy, since the controller's query can change while the picker is open. The picker starts
    // from the dates of the current query, even if a preset period set them.
    const MeetingHistoryQuery q = m_controller.query();
    const QDate today = Services::today();
    Period current = q.from ? Period::custom(*q.from, q.to.value_or(*q.from)) : Period::of(PeriodPreset::Custom, today);
    // Meetings history goes back to the start of 2024, no further.
    auto pick = pickRange(this, current, today,
                          {.earliest = QDate(2024, 1, 1), .title = orv::tr("meet.period.pick"),
                           .confirm = orv::tr("meet.period.select")});
    const std::optional<Period> chosen = co_await std::move(pick);
    // Ends without a change when the tab was destroyed during the wait, the picker was closed
    // without a choice, or the choice has no start day. The first test has to come before
    // m_controller is used.
    if (!self || !chosen || !chosen->from)
        co_return;
    // A choice without an end day becomes a range of one day, with the same date as start and end.
    auto load = m_controller.setPeriod(HistoryPeriod::Custom, DateRange{*chosen->from, chosen->to.value_or(*chosen->from)});
    co_await std::move(load);
}

QWidget *MeetingsHistoryTab::tableCard()
{
    const auto &page = m_controller.page();
    auto *body = new QWidget;
    auto *col = lay::column(body, 0);
    auto *slot = new QWidget;
    // The 2 px strip is there with or without the progress line, so the table does not jump when a
    // reload starts or ends.
    slot->setFixedHeight(2);
    if (m_controller.loading() && page) {
        auto *slotRow = lay::column(slot);
        auto *progress = new ProgressLine;
        progress->setObjectName(QStringLiteral("history-progress"));
        slotRow->addWidget(progress);
    }
    col->addWidget(slot);

    auto *header = new QWidget;
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, Pal::raised());
    header->setPalette(pal);
    std::vector<QWidget *> heads;
    for (const char *key : {"meet.col.meeting", "meet.col.date", "meet.col.attended", "meet.col.duration",
                            "meet.col.presence", "meet.col.result"})
        heads.push_back(new TextLine(orv::tr(key), Tx::columnHead()));
    // The column for the recording mark has no caption, but the header needs a seventh cell to
    // keep the other six above those of the rows.
    heads.push_back(new QWidget);
    historyColumns(header, heads);
    col->addWidget(header);
    col->addWidget(historyDivider());

    const MeetingHistoryQuery &q = m_controller.query();
    // The order of the branches decides what is shown: placeholder rows during the first load, a
    // message with a retry button if that load failed, and the table once there are rows. What is
    // left gets the empty message, including the moment before a first load has started.
    if (!page && m_controller.loading()) {
        for (int i = 0; i < 6; ++i)
            col->addWidget(new HistorySkeletonRow);
    } else if (!page && m_controller.error()) {
        QPointer<HistoryController> c(&m_controller);
        auto *retry = Btn::primary(orv::tr("btn.retry"), {.icon = Glyph::Refresh, .key = QStringLiteral("history-retry"),
                                                     .onPressed = [c] {
                                                         if (c)
                                                             spawn(c->load(), "history load");
                                                     }});
        auto *state = new MeetStateMessage(Glyph::CloudOff, orv::tr("meet.hist.error"), *m_controller.error(), retry,
                                           meetcolor::red());
        state->setObjectName(QStringLiteral("history-error"));
        col->addWidget(state);
    } else if (page && !page->rows.isEmpty()) {
        // A failed reload keeps the page loaded before, so the error goes into a strip above the
        // old rows instead of replacing them.
        if (m_controller.error()) {
            auto *strip = new PlainLabel(orv::tr("meet.hist.refreshFailed", {{QStringLiteral("e"), *m_controller.error()}}),
                                         Tx::caption().withColor(QColor(0xA3, 0x20, 0x2F)));
            strip->setObjectName(QStringLiteral("history-refresh-failed"));
            strip->setWordWrap(true);
            strip->setContentsMargins(Space::kXxl, Space::kM, Space::kXxl, Space::kM);
            strip->setAutoFillBackground(true);
            QPalette sp = strip->palette();
            sp.setColor(QPalette::Window, QColor(0xFD, 0xEA, 0xEC));
            strip->setPalette(sp);
            col->addWidget(strip);
        }
        bool first = true;
        for (const MeetingHistoryRow &row : page->rows) {
            if (!first)
                col->addWidget(historyDivider(20));
            first = false;
            col->addWidget(rowTile(row));
        }
        col->addWidget(historyDivider());
        col->addWidget(pager(*page));
    } else {
        // Testing the start day is enough to detect a period filter, because the controller sets
        // both ends of a range together.
        const bool filtered = q.result || q.from;
        auto *state = new MeetStateMessage(Glyph::History, orv::tr(filtered ? "meet.hist.emptyFiltered" : "meet.hist.empty"),
                                           orv::tr(filtered ? "meet.hist.emptyFiltered.hint" : "meet.hist.empty.hint"),
                                           nullptr, meetcolor::blue());
        state->setObjectName(QStringLiteral("history-empty"));
        col->addWidget(state);
    }
    // Has to come after the header and all rows are in the body, since it searches the body's
    // children and measures them together.
    alignHistoryColumns(body);
    auto *card = new MeetCard(body, 0);
    card->setObjectName(QStringLiteral("history-table"));
    return card;
}

QWidget *MeetingsHistoryTab::rowTile(const MeetingHistoryRow &row)
{
    const QColor color = historyResultColor(row.result);
    MeetingsApi *api = &m_api;
    // The row is captured by value, because the page it belongs to is replaced by the next
    // successful load while the dialog needs the data for as long as it is open.
    auto *tile = new HistoryRowTile([this, row, api] { spawn(showMeetingHistoryDetail(this, row, api), "history detail"); });
    tile->setObjectName(QStringLiteral("history-row-") + QString::number(row.meetingId));

    auto *meeting = new QWidget;
    auto *mrow = lay::row(meeting, 10);
    mrow->addWidget(new MeetIconTile(row.result == MeetingResult::Missed ? Glyph::ErrorCircle : Glyph::Person, color,
                                     38, 0.10));
    mrow->addWidget(historyTwoLines(row.title(),
                                    row.isHost ? orv::tr("meet.youHost")
                                               : orv::tr("meet.host", {{QStringLiteral("name"),
                                                                   row.hostName.value_or(QStringLiteral("—"))}}),
                                    Tx::bodyStrong()),
                    1);

    // Uses the scheduled time when no start was recorded, the same choice as in the detail dialog,
    // so both show the same date.
    const std::optional<QDateTime> start = row.startedAt ? row.startedAt : row.scheduledAt;
    QWidget *date = historyTwoLines(meetDate(start), meetTime(start) + QStringLiteral(" – ") + meetTime(row.endedAt));

    QWidget *attended = nullptr;
    // A missed meeting shows a dash in place of minutes and join times. Otherwise the second line
    // gives the first join and last leave, and the number of joins is added from the second one
    // on.
    if (row.result == MeetingResult::Missed) {
        attended = historyTwoLines(QStringLiteral("—"), QString());
    } else {
        QString times = meetTime(row.joinedAt) + QStringLiteral(" – ") + meetTime(row.leftAt);
        if (row.joinsCount >= 2)
            times += QStringLiteral(" · ") + meetCount("meet.times", row.joinsCount);
        attended = historyTwoLines(orv::tr("meet.min", {{QStringLiteral("n"), meetMinutes(row.attendedSeconds)}}), times);
    }
    attended->setObjectName(QStringLiteral("attended-") + QString::number(row.meetingId));
    QWidget *duration = historyTwoLines(orv::tr("meet.min", {{QStringLiteral("n"), meetMinutes(row.meetingDurationSeconds)}}),
                                        QString());
    auto *presence = new HistoryPresenceCell(row.attendancePercent);
    auto *resultCell = new QWidget;
    auto *rrow = lay::row(resultCell);
    rrow->addWidget(new MeetPill(label(row.result), color, historyResultGlyph(row.result), true));
    rrow->addStretch(1);
    // This icon has no handler of its own. It tells whether a recording can be watched, while the
    // tap belongs to the whole row and the recording is opened from the dialog.
    auto *last = new MeetIconTile(row.canViewRecording ? Glyph::ArrowForward : Glyph::ChevronRight,
                                  row.canViewRecording ? meetcolor::blue() : Pal::faint(), 20, 0.0);
    if (row.canViewRecording)
        last->setToolTip(orv::tr("meet.rec.available"));
    // The order of these cells must match the header captions in tableCard, because a cell's
    // position decides its column.
    historyColumns(tile, {meeting, date, attended, duration, presence, resultCell, last});
    return tile;
}

QWidget *MeetingsHistoryTab::pager(const MeetingHistoryPage &page)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("history-pager"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 10, 20, 12);
    row->setSpacing(Space::kM);
    const qint64 t = page.total;
    const qint64 s = page.perPage;
    // Numbers of the first and last row shown. Page 3 with 20 per page, 47 rows in total and 7 on
    // the page gives 41 and 47. An empty history gives 0 and 0, where the plain formula would
    // start at 1.
    const qint64 a = t == 0 ? 0 : (page.page - 1) * s + 1;
    const qint64 b = std::clamp<qint64>((page.page - 1) * s + page.rows.size(), 0, t);
    auto *count = new TextLine(orv::tr("meet.pager", {{QStringLiteral("a"), a}, {QStringLiteral("b"), b}, {QStringLiteral("t"), t}}),
                               Tx::caption().withColor(Pal::muted()));
    count->setObjectName(QStringLiteral("pager-text"));
    row->addWidget(count);
    row->addSpacing(12);
    row->addWidget(new TextLine(orv::tr("meet.perPage"), Tx::caption().withColor(Pal::muted())));
    auto *perPage = new QComboBox;
    perPage->setObjectName(QStringLiteral("page-size"));
    const qint64 sizes[] = {10, 20, 50};
    for (qint64 size : sizes)
        perPage->addItem(QString::number(size), size);
    const qint64 current = m_controller.query().perPage;
    const bool offered = std::find(std::begin(sizes), std::end(sizes), current) != std::end(sizes);
    // A page size that is not offered shows as 20 in the box, but the query keeps its own value
    // until the user picks another.
    perPage->setCurrentIndex(perPage->findData(offered ? current : 20));
    QPointer<HistoryController> c(&m_controller);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so building
    // the pager does not start a load, which would lead to render and build it again.
    connect(perPage, &QComboBox::activated, perPage, [c, perPage](int index) {
        if (c)
            spawn(c->setPerPage(perPage->itemData(index).toLongLong()), "history page size");
    });
    row->addWidget(perPage);
    row->addStretch(1);

    const qint64 p = page.page;
    // At least one page, so a result with zero pages still gets a button for page 1.
    const qint64 n = std::max<qint64>(1, page.totalPages);
    // Returns a handler tied to one page number. It copies both the number and the guarded
    // pointer, because the buttons outlive this function and its loop variables.
    auto goTo = [c](qint64 target) {
        return [c, target] {
            if (c)
                spawn(c->goToPage(target), "history page");
        };
    };
    // On the first page there is no handler, and the next button likewise has none on the last
    // page, so neither asks for a page outside the range.
    auto *prev = Btn::ghost(QString(), {.dense = true, .icon = Glyph::ChevronLeft, .key = QStringLiteral("page-prev"),
                                        .onPressed = p >= 2 ? std::function<void()>(goTo(p - 1)) : nullptr});
    row->addWidget(prev);
    for (qint64 number : pageWindow(p, n)) {
        // Zero is the gap mark of pageWindow and not a page, so it becomes an ellipsis without a
        // handler.
        if (number == 0) {
            row->addWidget(new TextLine(QStringLiteral("…"), Tx::caption().withColor(Pal::muted())));
            continue;
        }
        const bool currentPage = number == p;
        // The current page is drawn filled; tapping it does nothing.
        auto *button = currentPage ? Btn::primary(QString::number(number),
                                                  {.dense = true, .key = QStringLiteral("page-") + QString::number(number),
                                                   .onPressed = [] {}})
                                   : Btn::ghost(QString::number(number),
                                                {.dense = true, .key = QStringLiteral("page-") + QString::number(number),
                                                 .onPressed = goTo(number)});
        button->setFixedWidth(34);
        row->addWidget(button);
    }
    auto *next = Btn::ghost(QString(), {.dense = true, .icon = Glyph::ChevronRight, .key = QStringLiteral("page-next"),
                                        .onPressed = p < n ? std::function<void()>(goTo(p + 1)) : nullptr});
    row->addWidget(next);
    return bar;
}

// The row is taken by value, so it lives in the coroutine and does not depend on the caller's
// data. With a null context or api it ends before a dialog is built.
QCoro::Task<> showMeetingHistoryDetail(QWidget *context, MeetingHistoryRow row, MeetingsApi *api)
{
    if (!context || !api)
        co_return;
    // The coroutine owns the dialog. Opening it does not block, so the wait for the finished
    // signal is what keeps the dialog alive; without it the pointer would delete the dialog right
    // after it was opened.
    auto dialog = std::make_unique<MeetingHistoryDetailDialog>(context, std::move(row), *api);
    dialog->open();
    co_await qCoro(dialog.get(), &QDialog::finished);
}

} // namespace orv
