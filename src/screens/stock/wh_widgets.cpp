/*
 * Free functions here assemble small widget trees and hand back the outermost widget without a
 * parent, so the caller has to place it in a layout that takes it over. toneColor() colours the
 * figures, the bars and the toned group titles, and both table builders end in sidewaysPanel(),
 * which supplies the scrolling. A GroupBand listens to its table's events and moves its titles to
 * match the columns. WhDailyChart turns mouse positions into a column index; setHovered() stores
 * it and signals, and painting and readout() both work from that stored index.
 */
#include "screens/stock/wh_widgets.h"

#include "screens/stock/wh_format.h"
#include "theme/fonts.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/flow_layout.h"
#include "widgets/layout_kit.h"
#include "widgets/list/orv_table.h"
#include "widgets/panel.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"
#include "widgets/spinner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orv {

namespace wh {

// No tone and Tone::Neutral differ: an absent tone gives the plain ink colour, while Neutral, like
// Violet, leaves the switch and ends in the muted one.
QColor toneColor(std::optional<Tone> tone)
{
    if (!tone)
        return Pal::ink();
    switch (*tone) {
    case Tone::Success:
        return Pal::positiveText();
    case Tone::Warning:
        return Pal::amber();
    case Tone::Danger:
        return Pal::negativeText();
    case Tone::Info:
        return Pal::accent();
    case Tone::Violet:
    case Tone::Neutral:
        break;
    }
    return Pal::muted();
}

QWidget *kpi(const QString &id, const QString &label, const QString &value, std::optional<Tone> tone, const QString &sub,
             int width)
{
    auto *box = new QWidget;
    box->setObjectName(id);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(Space::kXxs);
    // One line: a label that wrapped would push the figure out of the tile's fixed height; a label too
    // long for the tile ends in an ellipsis and shows whole as its tooltip.
    auto *l = new TextLine(label, Tx::caption());
    l->setObjectName(id + QStringLiteral("-label"));
    column->addWidget(l);
    auto *v = new PlainLabel(value, Tx::tnum(Tx::keyFigure()).withColor(toneColor(tone)));
    v->setObjectName(id + QStringLiteral("-value"));
    column->addWidget(v);
    // An empty second line adds no label at all; the stretch below then takes up the room it would
    // have used.
    if (!sub.isEmpty()) {
        auto *s = new PlainLabel(sub, Tx::caption());
        s->setObjectName(id + QStringLiteral("-sub"));
        column->addWidget(s);
    }
    column->addStretch(1);
    auto *panel = new Panel(box);
    // The bare id stays on the inner box and the panel around it gets the suffix, so looking up
    // the id finds the content rather than the frame.
    panel->setObjectName(id + QStringLiteral("-tile"));
    // One height for every tile of a row, with or without its second line.
    panel->setFixedSize(width, 86);
    return panel;
}

QWidget *kpiRow(const std::vector<QWidget *> &tiles)
{
    auto *row = new QWidget;
    auto *flow = new FlowLayout(row, 10, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget *t : tiles)
        flow->addWidget(t);
    return row;
}

QWidget *busyView()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("wh-busy"));
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(new Spinner(26), 0, Qt::AlignCenter);
    column->addStretch(1);
    return box;
}

// The retry callback is moved into the button and may run long after this function returns, so
// whatever it captures has to last as long as the button does.
QWidget *errorView(const QString &text, const QString &retryLabel, std::function<void()> retry, const QString &key,
                   const QString &detail)
{
    auto *box = new QWidget;
    box->setObjectName(key);
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    auto *t = new PlainLabel(text, Tx::body());
    t->setAlignment(Qt::AlignCenter);
    column->addWidget(t, 0, Qt::AlignCenter);
    if (!detail.isEmpty()) {
        auto *why = new PlainLabel(detail, Tx::bodyMuted());
        why->setObjectName(key + QStringLiteral("-text"));
        why->setAlignment(Qt::AlignCenter);
        why->setWordWrap(true);
        column->addWidget(why, 0, Qt::AlignCenter);
    }
    column->addSpacing(8);
    column->addWidget(Btn::secondary(retryLabel, {.key = key + QStringLiteral("-retry"), .onPressed = std::move(retry)}), 0,
                      Qt::AlignCenter);
    column->addStretch(1);
    return box;
}

QWidget *card(const QString &title, QWidget *body, const QString &key)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addWidget(new PlainLabel(title, Tx::bodyStrong()));
    column->addWidget(body);
    auto *panel = new Panel(box);
    // Here the key names the panel itself, unlike in kpi(), and an empty key leaves the object
    // name unset.
    if (!key.isEmpty())
        panel->setObjectName(key);
    return panel;
}

namespace {

// One ranked bar under its row: the track and the tone's share of it.
class WhBar final : public QWidget
{
public:
    // The share is a fraction of the width and is drawn as given; bars() is what keeps it between
    // 0 and 1.
    WhBar(double share, QColor color)
        : m_share(share)
        , m_color(std::move(color))
    {
        setFixedHeight(7);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pal::track());
        p.drawRoundedRect(QRectF(rect()), 3.5, 3.5);
        // A share of zero leaves the bare track, without a sliver of colour.
        if (m_share <= 0)
            return;
        p.setBrush(m_color);
        p.drawRoundedRect(QRectF(0, 0, width() * m_share, height()), 3.5, 3.5);
    }

private:
    double m_share;
    QColor m_color;
};

// A table in a panel that scrolls sideways when the page is narrower than its columns, never up and
// down (the page scrolls that way).
Panel *sidewaysPanel(QWidget *content, const QString &key)
{
    auto *scroll = lay::scrollArea();
    scroll->setObjectName(key + QStringLiteral("-scroll"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);
    return new Panel(scroll);
}

} // namespace

QWidget *bars(const std::vector<BarItem> &items, Tone tone, const QString &unit, const QString &emptyText)
{
    auto *box = new QWidget;
    auto *column = lay::column(box, 9);
    if (items.empty()) {
        column->addWidget(new PlainLabel(emptyText, Tx::bodyMuted()));
        return box;
    }
    // Starting at 1 keeps the division below away from zero, and it also means that values under 1
    // do not fill the track: a largest value of 0.5 draws half a bar.
    double scale = 1;
    for (const BarItem &i : items)
        scale = std::max(scale, i.value);
    // The rows keep the order of the list, so any ranking has to be done by the caller.
    for (const BarItem &i : items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        auto *name = new PlainLabel(i.name, Tx::cell());
        name->setMinimumWidth(20);
        row->addWidget(name, 0);
        // Either the second text or an empty stretch takes the spare width, which pushes the
        // figure to the right edge in both cases.
        if (!i.second.isEmpty())
            row->addWidget(new PlainLabel(QStringLiteral("  ") + i.second, Tx::cellMuted()), 1);
        else
            row->addStretch(1);
        row->addWidget(new PlainLabel((i.shown.isEmpty() ? n(i.value) : i.shown) + (unit.isEmpty() ? QString() : u' ' + unit),
                                      Tx::tnum(Tx::cell())));
        column->addLayout(row);
        // With a largest value of 400, a value of 100 gives 0.25, and a value of 2 gives 0.005,
        // raised to 0.015 so that it can still be seen. Zero and negative values get no bar.
        const double share = i.value <= 0 ? 0.0 : std::clamp(i.value / scale, 0.015, 1.0);
        column->addWidget(new WhBar(share, toneColor(tone)));
    }
    return box;
}

QWidget *tablePanel(OrvTableBase *table, int minimumWidth, const QString &key)
{
    table->setObjectName(key);
    table->setMinimumWidth(minimumWidth);
    return sidewaysPanel(table, key);
}

namespace {

// The group titles over a table's column pairs: each label is placed over the spans the table gives
// its two columns, again whenever the table is laid out anew.
class GroupBand final : public QWidget
{
public:
    GroupBand(OrvTableBase *table, std::vector<ColumnGroup> groups, const QString &key)
        : m_table(table)
        , m_groups(std::move(groups))
    {
        setFixedHeight(30);
        for (const ColumnGroup &g : m_groups) {
            // The tone is tested here because toneColor() would turn a missing one into ink, and
            // an untoned group title is meant to be muted.
            auto *label = new PlainLabel(g.title.toUpper(), Tx::caption().withWeight(800).withColor(
                                                                g.tone ? toneColor(g.tone) : Pal::muted()));
            label->setObjectName(key + QStringLiteral("-group-") + QString::number(g.first));
            label->setAlignment(Qt::AlignCenter);
            label->setToolTip(g.title);
            label->setParent(this);
            m_labels.push_back(label);
        }
        // The band is not the table's parent, so it needs the filter to hear of the table's own
        // resizes.
        table->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // By the time a resize event arrives the table already has its new width, so place() can
        // read it. The base class result is returned so that the table still gets the event.
        if (watched == m_table && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            place();
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent *) override { place(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(Pal::line());
        p.drawLine(0, height() - 1, width(), height() - 1);
        for (const PlainLabel *l : m_labels) {
            const QRect r = l->geometry();
            p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
            p.drawLine(r.left(), 6, r.left(), height() - 1);
            p.drawLine(r.right(), 6, r.right(), height() - 1);
        }
    }

private:
    void place()
    {
        // The spans come from the table's own column rule and current width, so the titles follow
        // the same arithmetic as the cells.
        const std::vector<ColumnSpan> spans = OrvTableBase::spans(m_table->columnInfos(), m_table->width());
        for (std::size_t i = 0; i < m_groups.size(); ++i) {
            const int first = m_groups[i].first;
            // A group needs both its columns: with five spans, first may run from 0 to 3, and any
            // other group is skipped.
            if (first < 0 || first + 1 >= int(spans.size()))
                continue;
            // If the first column starts at 200 and the second starts at 280 and is 90 wide, the
            // right edge is 370 and the title becomes 170 wide.
            const int x = spans[std::size_t(first)].x;
            const int right = spans[std::size_t(first) + 1].x + spans[std::size_t(first) + 1].width;
            m_labels[i]->setGeometry(x, 0, right - x, height());
        }
        // The rules between groups are painted by the band from the labels' geometry, so moving
        // labels calls for a repaint of the band too.
        update();
    }

    OrvTableBase *m_table;
    std::vector<ColumnGroup> m_groups;
    // Runs parallel to m_groups: label i belongs to group i, and place() relies on that.
    std::vector<PlainLabel *> m_labels;
};

} // namespace

QWidget *groupedPanel(OrvTableBase *t, std::vector<ColumnGroup> groups, const QString &key)
{
    t->setObjectName(key);
    // The narrowest the columns may be, as the table measured them: below it the table scrolls.
    int minimum = 2 * OrvTableBase::kRowInset;
    // A column with a set width counts the larger of that and its minimum, so 100 with a minimum
    // of 120 adds 120; a column without one adds its minimum.
    for (const ColumnInfo &c : t->columnInfos())
        minimum += c.width ? std::max(*c.width, c.minWidth) : c.minWidth;
    auto *content = new QWidget;
    content->setObjectName(key + QStringLiteral("-content"));
    content->setMinimumWidth(minimum);
    auto *column = lay::column(content, 0);
    // Band and table share one content widget inside the scroll area, so the titles move sideways
    // together with their columns.
    column->addWidget(new GroupBand(t, std::move(groups), key));
    column->addWidget(t, 1);
    return sidewaysPanel(content, key);
}

} // namespace wh

WhDailyChart::WhDailyChart(std::vector<Day> days, QString inLabel, QString outLabel, QWidget *parent)
    : QWidget(parent)
    , m_days(std::move(days))
    , m_in(std::move(inLabel))
    , m_out(std::move(outLabel))
{
    setObjectName(QStringLiteral("wh-daily"));
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setMinimumHeight(170 + 24);
}

QSize WhDailyChart::sizeHint() const
{
    return {600, 170 + 24};
}

// In and out share this one scale, so the two bars of a day can be compared; the floor of 1 avoids
// dividing by zero when every day is empty.
double WhDailyChart::scale() const
{
    double s = 1;
    for (const Day &d : m_days)
        s = std::max({s, d.in, d.out});
    return s;
}

void WhDailyChart::setHovered(std::optional<int> index)
{
    // Mouse moves within one column arrive in numbers; this stops each of them from repainting and
    // signalling again.
    if (m_hovered == index)
        return;
    m_hovered = index;
    update();
    Q_EMIT hoveredChanged();
}

QString WhDailyChart::readout() const
{
    // setHovered() stores any index it is given, so the range is checked here, where the index is
    // used.
    if (!m_hovered || *m_hovered < 0 || *m_hovered >= int(m_days.size()))
        return {};
    const Day &d = m_days[std::size_t(*m_hovered)];
    // The date is cut by position: the month is two characters from offset 5 and the day is
    // everything from offset 8.
    return d.date.mid(8) + u'.' + d.date.mid(5, 2) + QStringLiteral(": ") + m_in + u' ' + wh::n(d.in) +
           QStringLiteral(" · ") + m_out + u' ' + wh::n(d.out);
}

int WhDailyChart::columnAt(int x) const
{
    if (m_days.empty() || width() <= 0)
        return -1;
    // At 600 pixels and 30 days, x = 45 gives 2.25 and so column 2. The clamp keeps x = 600, which
    // would give 30, on the last column, 29.
    return std::clamp(int(double(x) / width() * double(m_days.size())), 0, int(m_days.size()) - 1);
}

void WhDailyChart::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(columnAt(int(event->position().x())));
}

void WhDailyChart::leaveEvent(QEvent *)
{
    setHovered(std::nullopt);
}

void WhDailyChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_days.empty())
        return;
    const double s = scale();
    const double colW = double(width()) / double(m_days.size());
    // The baseline lies at 166 and the tallest bar is 160 high, so it ends 6 pixels below the top;
    // the day numbers use the strip under the baseline.
    const double base = 170 - 4;
    const double area = base - 6;
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    for (std::size_t i = 0; i < m_days.size(); ++i) {
        const Day &d = m_days[i];
        const double x0 = colW * double(i);
        // The shade is drawn before the bars so that it lies behind them, and it covers the day
        // number as well.
        if (m_hovered && *m_hovered == int(i)) {
            QColor shade = Pal::accent();
            shade.setAlphaF(0.06);
            p.fillRect(QRectF(x0, 0, colW, height()), shade);
        }
        // Two bars and a 2 pixel gap must fit in a column, within 1 to 9 pixels each: a column of
        // 10 gives bars of 4, and one of 20 or more gives 9.
        const double barW = std::min(9.0, std::max(1.0, (colW - 2) / 2));
        const double cx = x0 + colW / 2;
        const auto bar = [&](double value, double x, const QColor &c) {
            if (value <= 0)
                return;
            // A value of 100 on a scale of 400 stands 40 pixels high; a tiny positive value still
            // gets one hundredth of the area, 1.6 pixels.
            const double h = area * std::clamp(value / s, 0.01, 1.0);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawRoundedRect(QRectF(x, base - h, barW, h), 2, 2);
        };
        bar(d.in, cx - barW - 1, Pal::accent());
        bar(d.out, cx + 1, Pal::amber());
        // In columns narrower than 14 pixels the day numbers are left out, as neighbouring ones
        // would crowd each other.
        if (colW >= 14) {
            p.setPen(Pal::muted());
            p.drawText(QRectF(x0, base + 4, colW, 16), Qt::AlignHCenter | Qt::AlignTop, d.date.mid(8));
        }
    }
}

} // namespace orv
