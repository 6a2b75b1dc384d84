/*
 * Draws the live and the scheduled meetings as cards, next to or above a panel of month figures
 * and rules. The controller holds the data, and its change signal runs render(), which builds a
 * new widget tree and swaps it into the scroll area. While building, the cards fill two lists:
 * labels with a function giving their text for a time, and start times with the state each card
 * was drawn in. A one-second timer reads both, updating label texts in place and rebuilding the
 * tree only when a card's state has changed. A resize rebuilds only when the column count or the
 * panel's position changes.
 */
#include "screens/meetings/meetings_upcoming_tab.h"

#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/meetings/meet_kit.h"
#include "screens/meetings/meetings_controllers.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/flow_layout.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

namespace orv {

namespace {

// Callers take this width plus 20 px of gap from the tab to get the list's width. That sum is
// written out in resizeEvent(), render() and buildContent(), and the three must agree.
constexpr int kUpcomingSideWidth = 340;
constexpr int kUpcomingGap = 14;

QWidget *upcomingDivider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    // The colour is written into the style string here, so a later palette change reaches the line
    // only when a render creates a new one.
    line->setStyleSheet(QStringLiteral("background:%1;").arg(Pal::lightLine().name()));
    return line;
}

// The month and day of a start, in the accent colour.
class UpcomingDateTile final : public QWidget
{
public:
    UpcomingDateTile(const QDateTime &start, const QColor &accent)
    {
        // The zone is converted before the date is taken, because the day can differ: 20:00 UTC on
        // 31 May is already 1 June at UTC+5.
        const QDate d = toTashkent(start).date();
        setFixedSize(52, 56);
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, Space::kS, 0, Space::kS);
        col->setSpacing(0);
        auto *month = new PlainLabel(meetShortMonth(d.month()).toUpper(), Tx::captionStrong().withColor(accent));
        month->setAlignment(Qt::AlignHCenter);
        auto *day = new PlainLabel(QString::number(d.day()), Tx::keyFigure().withColor(accent));
        day->setAlignment(Qt::AlignHCenter);
        col->addWidget(month);
        col->addWidget(day);
        m_accent = accent;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor bg = m_accent;
        // The fill is the accent at a tenth of its opacity, so the month and day, drawn in the
        // full accent, stand out on it.
        bg.setAlphaF(0.10);
        // Without this the painter's default pen would draw an outline around the tile.
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(rect(), 12, 12);
    }

private:
    QColor m_accent;
};

} // namespace

// The controller is kept by reference and read on timer ticks, so it must outlive the tab. Either
// callback may be empty; both are tested before they are called.
MeetingsUpcomingTab::MeetingsUpcomingTab(UpcomingController &controller,
                                         std::function<void(const MeetingInfo &)> onJoin,
                                         std::function<void()> onOpenHistory, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_onJoin(std::move(onJoin))
    , m_onOpenHistory(std::move(onOpenHistory))
    , m_scroll(new QScrollArea(this))
    , m_tick(new QTimer(this))
{
    setObjectName(QStringLiteral("meetings-upcoming"));
    auto *layout = lay::column(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
    connect(&m_controller, &UpcomingController::changed, this, &MeetingsUpcomingTab::render);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &MeetingsUpcomingTab::tickClocks);
    m_tick->start();
    // Fills the tab at once from the controller's present state, without waiting for its first
    // signal.
    render();
}

MeetingsUpcomingTab::~MeetingsUpcomingTab() = default;

// Expects the width of the card list, not of the tab. With the panel at the side, a tab of 1400 px
// leaves 1400 - 340 - 20 = 1040 px, which gives two columns, not three.
int MeetingsUpcomingTab::columnsFor(int width)
{
    if (width >= 1100)
        return 3;
    if (width >= 700)
        return 2;
    return 1;
}

void MeetingsUpcomingTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = event->size().width();
    // The key packs the layout into one number: 12 is two columns with the panel at the side, 2 is
    // two columns with the panel below. It must be computed as in render(); if the two formulas
    // drifted apart, resizing could rebuild the tree on every event or miss a change of shape.
    const int key = (w >= kSideBySide ? 10 : 0) + columnsFor(w >= kSideBySide ? w - kUpcomingSideWidth - 20 : w);
    // Within one shape the grid stretches the existing cards, so dragging the window edge does not
    // rebuild them for each pixel.
    if (key != m_shapeKey)
        render();
}

// Registers a label that depends on the current time. The function is kept until the next render()
// clears the list, long after the card builder has returned, so it must capture what it needs by
// value.
void MeetingsUpcomingTab::addClock(TextLine *label, std::function<QString(const QDateTime &)> text)
{
    m_clocks.emplace_back(label, std::move(text));
}

namespace {

// Gives 2 for a start that has passed, 1 for one less than 15 minutes away and 0 for a later one.
// The number is only compared and mapped to a look, never shown.
int upcomingCardState(const QDateTime &start, const QDateTime &now)
{
    // Milliseconds are used for the sign because whole seconds drop the fraction: a start 400 ms
    // ago would count as 0 seconds and not yet as overdue.
    if (now.msecsTo(start) < 0)
        return 2;
    // The division drops the rest: 899 s gives 14 and counts as soon, 900 s gives 15 and does not.
    return now.secsTo(start) / 60 < 15 ? 1 : 0;
}

} // namespace

void MeetingsUpcomingTab::tickClocks()
{
    const QDateTime now = m_controller.now();
    // A card that turns soon or overdue takes its amber look now, not at the next load.
    for (const auto &[start, state] : m_cardStates) {
        if (upcomingCardState(start, now) != state) {
            // render() clears and refills the list this loop is walking, so the loop must be left
            // at once. The new cards also set their own clock texts, so nothing remains to be done
            // in this tick.
            render();
            return;
        }
    }
    for (auto &[label, text] : m_clocks) {
        if (label)
            label->setText(text(now));
    }
}

// Chooses between placeholder, content and error message, then swaps the result in. Once loaded()
// is true the content is drawn even if error() is set, so the message with the retry button
// appears only when there is nothing to show.
void MeetingsUpcomingTab::render()
{
    // setWidget() moves the scroll bars back to zero, so the position is read first and restored
    // at the end. If the new content is shorter, the bar limits the value to its range.
    const int scrollY = m_scroll->verticalScrollBar()->value();
    // Both lists describe the tree about to be replaced. They are emptied before building, since
    // the new cards add their own entries and old ones would otherwise pile up with each render.
    m_clocks.clear();
    m_cardStates.clear();
    // The constructor renders before the tab has its final size. The floor keeps the card widths
    // sensible until then, and a resize event rebuilds if the real width needs another shape.
    const int w = std::max(width(), 320);
    m_shapeKey = (w >= kSideBySide ? 10 : 0) + columnsFor(w >= kSideBySide ? w - kUpcomingSideWidth - 20 : w);
    QWidget *content = nullptr;
    if (!m_controller.loaded() && m_controller.loading()) {
        content = new QWidget;
        content->setObjectName(QStringLiteral("meetings-skeleton"));
        auto *col = lay::column(content, kUpcomingGap);
        for (int h : {120, 190}) {
            auto *shape = new MeetCard(nullptr);
            shape->setFixedHeight(h);
            col->addWidget(shape);
        }
        col->addStretch(1);
    } else if (m_controller.loaded() || !m_controller.error()) {
        // Also reached before any load has begun, when there is neither data nor an error; the tab
        // then shows whatever lists the controller returns.
        content = buildContent(w);
    } else {
        // The handler holds a weak pointer to the controller, so a click after its destruction
        // does nothing.
        auto *retry = Btn::primary(orv::tr("btn.retry"), {.icon = Glyph::Refresh, .key = QStringLiteral("meetings-retry"),
                                                     .onPressed = [c = QPointer(&m_controller)] {
                                                         if (c)
                                                             spawn(c->load(false), "meetings load");
                                                     }});
        // The error can be dereferenced here because this branch is reached only when loaded() is
        // false and error() is set.
        auto *state = new MeetStateMessage(Glyph::CloudOff, orv::tr("meet.list.error"), *m_controller.error(), retry,
                                           meetcolor::red());
        state->setObjectName(QStringLiteral("meetings-error"));
        content = new QWidget;
        auto *col = new QVBoxLayout(content);
        // The free height is split one part above and two below, which puts the message somewhat
        // above the middle.
        col->addStretch(1);
        col->addWidget(state);
        col->addStretch(2);
    }
    // setWidget() would delete the current widget immediately. Taking it out first and using
    // deleteLater() keeps it alive until control returns to the event loop, which matters when the
    // render was set off by a button inside that widget.
    QWidget *old = m_scroll->takeWidget();
    content->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    if (old)
        old->deleteLater();
    m_scroll->verticalScrollBar()->setValue(scrollY);
}

QWidget *MeetingsUpcomingTab::sectionTitle(const QString &title, qint64 count, const QColor &color, bool live)
{
    auto *row = new QWidget;
    auto *h = lay::row(row, Space::kM);
    if (live)
        h->addWidget(new LiveDot);
    h->addWidget(new TextLine(title, Tx::panelTitle()));
    h->addWidget(new MeetPill(QString::number(count), color, std::nullopt, true));
    h->addStretch(1);
    return row;
}

// Builds the tree for one render with a single reading of the clock, so all cards agree on the
// time. The live section is left out when empty, while the scheduled one keeps its title and shows
// a message instead of the grid.
QWidget *MeetingsUpcomingTab::buildContent(int width)
{
    const QDateTime now = m_controller.now();
    const std::vector<MeetingInfo> live = m_controller.live();
    const std::vector<MeetingInfo> scheduled = m_controller.upcoming();
    const bool sideBySide = width >= kSideBySide;
    const int listWidth = sideBySide ? width - kUpcomingSideWidth - 20 : width;

    auto *list = new QWidget;
    auto *col = lay::column(list, kUpcomingGap);
    if (!live.empty()) {
        col->addWidget(sectionTitle(orv::tr("meet.liveNow"), qint64(live.size()), meetcolor::green(), true));
        for (const MeetingInfo &m : live)
            col->addWidget(liveCard(m, now));
        col->addSpacing(6);
    }
    col->addWidget(sectionTitle(orv::tr("meet.scheduled"), qint64(scheduled.size()), meetcolor::blue(), false));
    if (!scheduled.empty()) {
        const int columns = columnsFor(listWidth);
        // The gaps between columns are taken off before dividing: 1100 px in three columns gives
        // (1100 - 28) / 3 = 357 px.
        const int cardWidth = (listWidth - (columns - 1) * kUpcomingGap) / columns;
        auto *gridHost = new QWidget;
        auto *grid = lay::grid(gridHost, kUpcomingGap);
        // Cards fill the grid row by row: with three columns, index 4 lands in row 1, column 1.
        // Top alignment lets each card keep its own height instead of stretching to the tallest in
        // its row.
        for (int i = 0; i < int(scheduled.size()); ++i)
            grid->addWidget(upcomingCard(scheduled[i], now, cardWidth), i / columns, i % columns, Qt::AlignTop);
        // Equal stretch also covers columns without a card, so a single meeting in a three-column
        // grid takes a third of the width and not all of it.
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c, 1);
        col->addWidget(gridHost);
    } else {
        auto *state = new MeetStateMessage(Glyph::Calendar, orv::tr(live.empty() ? "meet.empty" : "meet.emptyMore"),
                                           orv::tr("meet.empty.hint"), nullptr, meetcolor::blue());
        state->setObjectName(QStringLiteral("meetings-empty"));
        col->addWidget(new MeetCard(state));
    }
    col->addStretch(1);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("meetings-content"));
    // The casts give both branches of the conditional one type, so the code below can fill either
    // layout through the same pointer.
    QBoxLayout *outer = sideBySide ? static_cast<QBoxLayout *>(new QHBoxLayout(content))
                                   : static_cast<QBoxLayout *>(new QVBoxLayout(content));
    outer->setContentsMargins(0, 0, 0, Space::kXl);
    outer->setSpacing(Space::kXxl);
    outer->addWidget(list, 1);
    QWidget *side = sidePanel();
    if (sideBySide) {
        side->setFixedWidth(kUpcomingSideWidth);
        outer->addWidget(side, 0, Qt::AlignTop);
    } else {
        outer->addWidget(side);
    }
    return content;
}

QWidget *MeetingsUpcomingTab::liveCard(const MeetingInfo &m, const QDateTime &now)
{
    auto *body = new QWidget;
    auto *row = lay::row(body, 14);
    row->addWidget(new MeetIconTile(Glyph::Person, meetcolor::green(), 48, 0.12), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(Space::kS);
    auto *pillsHost = new QWidget;
    auto *pills = new FlowLayout(pillsHost, 6, 6);
    pills->setContentsMargins(0, 0, 0, 0);
    pills->addWidget(new MeetPill(orv::tr("meet.liveBadge"), meetcolor::green(), std::nullopt, true));
    // Without a start time, or with one still ahead, no elapsed time is shown. This is decided
    // when the card is built; ticks change only the text of a label that exists.
    if (m.startedAt && *m.startedAt <= now) {
        const QDateTime started = *m.startedAt;
        auto *ongoing = new TextLine(QString(), Tx::captionStrong().withColor(meetcolor::green()));
        // The start is captured by value, since the meeting belongs to a vector local to
        // buildContent() while the function is called on later ticks.
        auto text = [started](const QDateTime &at) {
            return orv::tr("meet.ongoing", {{QStringLiteral("d"), meetDuration(std::max<qint64>(0, started.secsTo(at)))}});
        };
        // Set here as well as on ticks, or the label would stay blank for up to a second after
        // each render.
        ongoing->setText(text(now));
        addClock(ongoing, text);
        pills->addWidget(ongoing);
    }
    if (m.recording)
        pills->addWidget(new MeetPill(orv::tr("meet.recording"), meetcolor::red(), std::nullopt, true));
    col->addWidget(pillsHost);
    auto *title = new PlainLabel(m.title(), Tx::bodyStrong());
    title->setWordWrap(true);
    // Limits a wrapped title to two lines plus 2 px: a line spacing of 20 gives 42 px.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    col->addWidget(title);
    if (m.description && !m.description->isEmpty())
        col->addWidget(new TextLine(*m.description, Tx::bodyMuted()));
    auto *metaHost = new QWidget;
    auto *meta = new FlowLayout(metaHost, 14, 6);
    meta->setContentsMargins(0, 0, 0, 0);
    if (m.hostName && !m.hostName->isEmpty())
        meta->addWidget(new MeetMeta(Glyph::Person, *m.hostName));
    // Falls back to the planned start when the actual one is unknown.
    meta->addWidget(new MeetMeta(Glyph::Hourglass,
                                 orv::tr("meet.sinceFor", {{QStringLiteral("time"), meetTime(m.startedAt.value_or(m.startsAt))},
                                                      {QStringLiteral("n"), m.durationMin}})));
    meta->addWidget(new MeetMeta(Glyph::Person, orv::tr("meet.joinedOf", {{QStringLiteral("a"), m.joinedCount},
                                                                      {QStringLiteral("b"), m.participantsCount}})));
    meta->addWidget(new MeetConditions(m.requireCamera, m.faceCheck, false));
    col->addWidget(metaHost);
    row->addLayout(col, 1);
    // The button can be clicked long after this method has returned, so its handler keeps its own
    // copy of the meeting.
    const MeetingInfo meeting = m;
    auto *join = Btn::primary(orv::tr("meet.join"), {.icon = Glyph::ArrowForward,
                                                .key = QStringLiteral("join-") + QString::number(m.id),
                                                .onPressed = [this, meeting] {
                                                    if (m_onJoin)
                                                        m_onJoin(meeting);
                                                }});
    // The meeting's own status decides whether it can be joined; being in the live list is not
    // enough.
    join->setEnabled(m.status == MeetingStatus::Live);
    row->addWidget(join, 0, Qt::AlignVCenter);
    auto *card = new MeetCard(body, 18, meetcolor::green());
    card->setObjectName(QStringLiteral("live-") + QString::number(m.id));
    return card;
}

QWidget *MeetingsUpcomingTab::upcomingCard(const MeetingInfo &m, const QDateTime &now, int width)
{
    const int state = upcomingCardState(m.startsAt, now);
    // Records the state this card is drawn in. tickClocks() compares it with the current one, so a
    // card left out here would keep its old colours until some other event caused a render.
    m_cardStates.emplace_back(m.startsAt, state);
    const bool overdue = state == 2;
    const bool soon = state == 1;
    // Soon and overdue share the amber look and differ in the icon and text at the foot of the
    // card.
    const QColor accent = (overdue || soon) ? meetcolor::amber() : meetcolor::blue();

    auto *body = new QWidget;
    auto *col = lay::column(body, Space::kM);
    auto *top = new QHBoxLayout;
    top->setSpacing(Space::kL);
    top->addWidget(new UpcomingDateTile(m.startsAt, accent), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Space::kXxs);
    auto *title = new PlainLabel(m.title(), Tx::bodyStrong());
    title->setWordWrap(true);
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(title);
    texts->addWidget(new TextLine(meetWhenHuman(m.startsAt, now) + QStringLiteral(" – ") + meetTime(m.plannedEnd()),
                                  Tx::caption().withColor(Pal::muted())));
    top->addLayout(texts, 1);
    col->addLayout(top);
    if (m.hostName && !m.hostName->isEmpty())
        col->addWidget(new MeetMeta(Glyph::Person, *m.hostName));
    col->addWidget(new MeetMeta(Glyph::Person, meetCount("meet.participants", m.participantsCount)));
    col->addWidget(new MeetMeta(Glyph::Hourglass, orv::tr("meet.minutes", {{QStringLiteral("n"), m.durationMin}})));
    col->addWidget(new MeetConditions(m.requireCamera, m.faceCheck, false));
    col->addWidget(upcomingDivider());
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(Space::kS);
    bottom->addWidget(new MeetIconTile(overdue ? Glyph::Hourglass : Glyph::History, accent, 16, 0.0));
    const QDateTime start = m.startsAt;
    // Uses the same millisecond sign test as upcomingCardState(), so the text and the card's look
    // turn overdue at the same moment.
    auto countdown = [start](const QDateTime &at) {
        if (at.msecsTo(start) < 0)
            return orv::tr("meet.overdue");
        return orv::tr("meet.startsIn",
                  {{QStringLiteral("t"), meetCountdown(std::chrono::milliseconds(at.msecsTo(start)))}});
    };
    auto *left = new TextLine(countdown(now), Tx::captionStrong().withColor(accent));
    left->setObjectName(QStringLiteral("countdown-") + QString::number(m.id));
    addClock(left, countdown);
    bottom->addWidget(left, 1);
    auto *join = Btn::secondary(orv::tr("meet.join"), {.dense = true, .icon = Glyph::Padlock,
                                                  .key = QStringLiteral("join-") + QString::number(m.id),
                                                  .tooltip = orv::tr("meet.join.disabledTip")});
    // Stays disabled for the life of this card, even when the start has passed. A working button
    // comes only with liveCard(), once the controller lists the meeting as live.
    join->setEnabled(false);
    bottom->addWidget(join);
    col->addLayout(bottom);
    QColor border = meetcolor::amber();
    border.setAlphaF(0.45);
    auto *card = new MeetCard(body, 16, (overdue || soon) ? border : meetcolor::border());
    card->setObjectName(QStringLiteral("upcoming-") + QString::number(m.id));
    // Asks for 260 px at most, and for less in a narrower column, so the card does not force its
    // column wider. A column of 343 px still gives 260, which leaves room to shrink before the
    // next rebuild.
    card->setMinimumWidth(std::min(width, 260));
    return card;
}

QWidget *MeetingsUpcomingTab::sidePanel()
{
    // Until a summary is available a default one stands in, so the panel keeps its layout.
    const MeetingHistorySummary summary = m_controller.monthSummary().value_or(MeetingHistorySummary{});
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("meetings-side"));
    auto *col = lay::column(panel, kUpcomingGap);

    auto *month = new QWidget;
    auto *mcol = lay::column(month, Space::kL);
    mcol->addWidget(new TextLine(orv::tr("meet.month"), Tx::panelTitle()));
    auto *grid = new QGridLayout;
    grid->setSpacing(Space::kL);
    const std::pair<QString, QString> stats[] = {
        {QString::number(summary.meetings), orv::tr("meet.stat.meetings")},
        {meetDuration(summary.attendedSeconds), orv::tr("meet.stat.attended")},
        {QString::number(summary.presencePercent()) + u'%', orv::tr("meet.stat.presence")},
        {QString::number(summary.missed), orv::tr("meet.stat.missed")},
    };
    // Places the figures two by two: index 3 goes to row 1, column 1. The bound is written out, so
    // a figure added to the array needs it raised too.
    for (int i = 0; i < 4; ++i) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(0);
        // Two figures share 300 px: a spoken duration ("9 soat 20 daqiqa") must fit its half.
        cell->addWidget(new TextLine(stats[i].first, Tx::keyFigure().withSize(17)));
        cell->addWidget(new TextLine(stats[i].second, Tx::caption().withColor(Pal::muted())));
        grid->addLayout(cell, i / 2, i % 2);
    }
    mcol->addLayout(grid);
    mcol->addWidget(Btn::secondary(orv::tr("meet.fullHistory"), {.icon = Glyph::History,
                                                           .key = QStringLiteral("meetings-full-history"),
                                                           .onPressed = [this] {
                                                               if (m_onOpenHistory)
                                                                   m_onOpenHistory();
                                                           }}));
    col->addWidget(new MeetCard(month, 18));

    auto *how = new QWidget;
    auto *hcol = lay::column(how, 10);
    hcol->addWidget(new TextLine(orv::tr("meet.how"), Tx::panelTitle()));
    // Each entry holds a text key, an icon and a tile colour. The loop below walks the whole
    // array, so a rule can be added here alone.
    const std::tuple<const char *, Glyph, QColor> rules[] = {
        {"meet.how.1", Glyph::Bell, meetcolor::blue()},
        {"meet.how.2", Glyph::Person, meetcolor::blue()},
        {"meet.how.3", Glyph::LockPerson, meetcolor::violet()},
        {"meet.how.4", Glyph::Hourglass, meetcolor::green()},
    };
    for (const auto &[key, icon, color] : rules) {
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(new MeetIconTile(icon, color, 28, 0.10), 0, Qt::AlignTop);
        auto *text = new PlainLabel(orv::tr(key), Tx::caption());
        // Wrapping lets a long rule grow downwards instead of pushing past the panel's fixed
        // width.
        text->setWordWrap(true);
        line->addWidget(text, 1);
        hcol->addLayout(line);
    }
    col->addWidget(new MeetCard(how, 18));
    return panel;
}

} // namespace orv
