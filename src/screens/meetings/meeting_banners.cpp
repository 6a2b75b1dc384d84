#include "screens/meetings/meeting_banners.h"

#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "platform/clock.h"
#include "screens/meetings/meet_kit.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_btn.h"
#include "widgets/modal_place.h"
#include "widgets/page_body.h"
#include "widgets/money_text.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace orv {

namespace {

constexpr int kBannerWidth = 400;
constexpr int kBannerTop = 70;
constexpr int kBannerRight = 20;
// How far apart the further places for the cards lie along an edge.
constexpr int kBannerStep = 40;
constexpr int kReplaceMs = 700;

bool isGroupedAlert(const MeetingAlert &alert)
{
    return alert.batch.size() > 1;
}

Glyph bannerGlyph(MeetingAlertKind kind)
{
    switch (kind) {
    case MeetingAlertKind::Invited: return Glyph::Calendar;
    case MeetingAlertKind::Reminder: return Glyph::Bell;
    case MeetingAlertKind::Started: return Glyph::Person;
    }
    return Glyph::Calendar;
}

const char *bannerLabelKey(MeetingAlertKind kind)
{
    switch (kind) {
    case MeetingAlertKind::Invited: return "meet.alert.invited";
    case MeetingAlertKind::Reminder: return "meet.alert.reminder";
    case MeetingAlertKind::Started: return "meet.alert.started";
    }
    return "meet.alert.invited";
}

QString bannerSubtitle(const MeetingAlert &alert, const QDateTime &now)
{
    const MeetingInfo &m = alert.meeting;
    if (isGroupedAlert(alert))
        return meetCount("meet.alert.batch", alert.batch.size());
    switch (alert.kind) {
    case MeetingAlertKind::Started: {
        QStringList parts;
        if (m.hostName && !m.hostName->isEmpty())
            parts << *m.hostName;
        parts << orv::tr("meet.alert.liveNow");
        return parts.join(QStringLiteral(" · "));
    }
    case MeetingAlertKind::Reminder:
        return orv::tr("meet.alert.inTime",
                  {{QStringLiteral("t"), meetCountdown(std::chrono::milliseconds(now.msecsTo(m.startsAt)))},
                   {QStringLiteral("time"), meetTime(m.startsAt)}});
    case MeetingAlertKind::Invited: break;
    }
    return orv::tr("meet.pre.timeVal",
              {{QStringLiteral("when"), meetWhenHuman(m.startsAt, now)}, {QStringLiteral("n"), m.durationMin}});
}

} // namespace

MeetingBannerHost::MeetingBannerHost()
    : m_tick(new QTimer(this))
{
    // A card standing while the language changes is written again in the new one.
    connect(&L10n::notifier(), &L10n::changed, this, [this] { rebuild(); });
    m_tick->setInterval(kTick);
    connect(m_tick, &QTimer::timeout, this, &MeetingBannerHost::tickClocks);
}

void MeetingBannerHost::setTickInterval(std::chrono::milliseconds every)
{
    m_tick->setInterval(every);
}

void MeetingBannerHost::tickClocks()
{
    if (!m_entry)
        return;
    const QDateTime now = Clock::current().now().toUTC();
    for (MeetingBannerCard *card : m_entry->findChildren<MeetingBannerCard *>())
        card->showTime(now);
}

MeetingBannerHost::~MeetingBannerHost()
{
    clear();
}

void MeetingBannerHost::disposeItem(Item &item)
{
    if (item.timer) {
        item.timer->stop();
        item.timer->deleteLater();
        item.timer = nullptr;
    }
}

void MeetingBannerHost::show(QWidget *overlay, const MeetingAlert &alert, std::function<void()> onJoin,
                             std::function<void()> onOpen)
{
    const qint64 id = alert.meeting.id;
    // A meeting whose card the user closed is not announced again in this run: neither its reminder
    // nor its start comes back over the page.
    if (m_closed.contains(id))
        return;
    for (Item &item : m_items) {
        if (item.alert.meeting.id == id)
            disposeItem(item);
    }
    std::erase_if(m_items, [id](const Item &item) { return item.alert.meeting.id == id; });

    const quint64 key = m_nextKey++;
    m_items.insert(m_items.begin(), Item{alert, std::move(onJoin), std::move(onOpen), key, nullptr});
    while (int(m_items.size()) > kMaxBanners) {
        // The oldest banner that is not a started meeting; the oldest of all when every one is.
        auto victim = std::find_if(m_items.rbegin(), m_items.rend(), [](const Item &item) {
            return item.alert.kind != MeetingAlertKind::Started;
        });
        auto it = victim != m_items.rend() ? std::prev(victim.base()) : std::prev(m_items.end());
        disposeItem(*it);
        m_items.erase(it);
    }
    auto self = std::find_if(m_items.begin(), m_items.end(), [key](const Item &item) { return item.key == key; });
    if (self == m_items.end()) {
        rebuild();
        return;
    }
    if (alert.kind != MeetingAlertKind::Started) {
        self->timer = new QTimer(this);
        self->timer->setSingleShot(true);
        self->timer->setInterval(m_autoClose);
        connect(self->timer, &QTimer::timeout, this, [this, key] { remove(key); });
        self->timer->start();
    }
    if (overlay != m_overlay || !m_entry) {
        dropEntry();
        m_overlay = overlay;
        m_entry = new MeetingBannerStack(overlay);
    }
    rebuild();
}

void MeetingBannerHost::sync(const std::vector<MeetingInfo> &meetings)
{
    std::unordered_map<qint64, MeetingStatus> byId;
    for (const MeetingInfo &m : meetings)
        byId[m.id] = m.status;
    std::vector<quint64> gone;
    for (const Item &item : m_items) {
        const auto it = byId.find(item.alert.meeting.id);
        if (it == byId.end() || (item.alert.kind == MeetingAlertKind::Started && it->second != MeetingStatus::Live))
            gone.push_back(item.key);
    }
    for (quint64 key : gone)
        remove(key);
}

void MeetingBannerHost::clear()
{
    for (Item &item : m_items)
        disposeItem(item);
    m_items.clear();
    dropEntry();
}

void MeetingBannerHost::remove(quint64 key)
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [key](const Item &item) { return item.key == key; });
    if (it == m_items.end())
        return;
    disposeItem(*it);
    m_items.erase(it);
    if (m_items.empty())
        dropEntry();
    else
        rebuild();
}

void MeetingBannerHost::dropEntry()
{
    m_tick->stop();
    if (m_entry) {
        m_entry->hide();
        m_entry->deleteLater();
    }
    m_entry = nullptr;
}

void MeetingBannerHost::rebuild()
{
    if (!m_entry)
        return;
    if (!m_tick->isActive())
        m_tick->start();
    std::vector<QWidget *> cards;
    for (Item &item : m_items) {
        const bool enter = !item.entered;
        item.entered = true;
        const quint64 key = item.key;
        QPointer<MeetingBannerHost> host(this);
        auto close = [host, key, id = item.alert.meeting.id] {
            if (!host)
                return;
            host->m_closed.insert(id);
            host->remove(key);
        };
        auto join = [host, key, action = item.onJoin] {
            if (host)
                host->remove(key);
            if (action)
                action();
        };
        auto open = [host, key, action = item.onOpen] {
            if (host)
                host->remove(key);
            if (action)
                action();
        };
        cards.push_back(new MeetingBannerCard(item.alert, join, open, close, enter));
    }
    m_entry->setCards(std::move(cards));
}

std::vector<MeetingAlert> MeetingBannerHost::alerts() const
{
    std::vector<MeetingAlert> out;
    for (const Item &item : m_items)
        out.push_back(item.alert);
    return out;
}

QWidget *MeetingBannerHost::stack() const
{
    return m_entry;
}

MeetingBannerStack::MeetingBannerStack(QWidget *overlay)
    : QWidget(overlay)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("meeting-banners"));
    // Read as a whole: the toast keeps off the cards, not only off their buttons.
    setProperty("orvToastKeepsClear", true);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    overlay->installEventFilter(this);
    // The modal place raises itself over the window when it shows a page; the banners stay above it.
    if (auto *modal = overlay->findChild<ModalPlace *>(QString(), Qt::FindDirectChildrenOnly))
        connect(modal, &ModalPlace::pagesChanged, this, [this] {
            raise();
            place();
        });
    // The page under the cards changes without telling them (another section, a pushed page): look
    // again now and then whether they cover one of its controls.
    auto *replace = new QTimer(this);
    replace->setInterval(kReplaceMs);
    connect(replace, &QTimer::timeout, this, &MeetingBannerStack::place);
    replace->start();
    show();
}

MeetingBannerStack::~MeetingBannerStack()
{
    // The strip given back resizes it: that must not place the cards going away, which would ask for it
    // again.
    m_placing = true;
    if (m_askedRoom)
        RoomBelow::ask(parentWidget(), 0);
}

void MeetingBannerStack::setCards(std::vector<QWidget *> cards)
{
    for (const QPointer<QWidget> &old : m_cards) {
        if (old) {
            old->hide();
            m_column->removeWidget(old);
            // A card may be rebuilt from inside its own button's handler.
            old->deleteLater();
        }
    }
    m_cards.clear();
    for (QWidget *card : cards) {
        card->setParent(this);
        m_column->addWidget(card);
        card->show();
        m_cards.emplace_back(card);
    }
    m_collapsed = false;
    place();
    raise();
}

namespace {

// A control of the page: a button, a field, a drop-down, or what shows the hand cursor (a tile or a
// row that opens its page).
bool isControl(QWidget *w)
{
    const bool pressable = w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
           qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) ||
           qobject_cast<QAbstractSpinBox *>(w) || pressable;
}

} // namespace

QRect MeetingBannerStack::besideUnder(const QWidget *column, const QRect &area) const
{
    QWidget *overlay = parentWidget();
    if (!overlay || !column || !column->parentWidget())
        return {};
    // Down the visible widgets only: the hidden pages the window keeps hold nothing on view.
    const auto holds = [&](const auto &self, const QWidget *parent, const QRect &clip) -> bool {
        for (QObject *child : parent->children()) {
            if (!child->isWidgetType())
                continue;
            auto *w = static_cast<QWidget *>(child);
            if (w == this || !w->isVisible() || w->isWindow())
                continue;
            const QRect shown = QRect(w->mapTo(overlay, QPoint(0, 0)), w->size()) & clip;
            if (shown.isEmpty())
                continue;
            if ((w->isEnabled() && isControl(w) && shown.intersects(area)) || self(self, w, shown))
                return true;
        }
        return false;
    };
    QRect out;
    for (QWidget *w : column->parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w == column || w == this || !w->isVisible() || w->isWindow())
            continue;
        const QRect shown(w->mapTo(overlay, QPoint(0, 0)), w->size());
        if ((isControl(w) && w->isEnabled() && shown.intersects(area)) || holds(holds, w, shown))
            out |= shown;
    }
    return out;
}

QList<QRect> MeetingBannerStack::controlRects(bool figures) const
{
    QWidget *overlay = parentWidget();
    QList<QRect> out;
    if (!overlay)
        return out;
    for (QWidget *w : overlay->findChildren<QWidget *>()) {
        if (w == this || isAncestorOf(w) || !w->isVisible() || !w->isEnabled())
            continue;
        auto *figure = qobject_cast<MoneyText *>(w);
        if (figures) {
            if (!figure)
                continue;
        } else if (!isControl(w)) {
            continue;
        }
        if (w->window() != overlay->window())
            continue;
        // The part of the control on view: a row scrolled out of its list lies under nothing. An
        // amount counts where it is drawn, not the whole cell it stands in.
        const QRect own = figure ? figure->drawnRect() : QRect(QPoint(0, 0), w->size());
        QRect shown(w->mapTo(overlay, own.topLeft()), own.size());
        for (const QWidget *p = w->parentWidget(); p && p != overlay && !p->isWindow(); p = p->parentWidget())
            shown &= QRect(p->mapTo(overlay, QPoint(0, 0)), p->size());
        if (!shown.isEmpty())
            out.append(shown);
    }
    return out;
}

int MeetingBannerStack::controlsUnder(const QRect &area) const
{
    return countUnder(controlRects(false), area);
}

int MeetingBannerStack::countUnder(const QList<QRect> &controls, const QRect &area)
{
    return int(std::count_if(controls.begin(), controls.end(), [&](const QRect &c) { return c.intersects(area); }));
}

int MeetingBannerStack::heightOf(bool collapsed, int width)
{
    setCollapsed(collapsed);
    m_column->activate();
    // The conditions row wraps: the height follows the cards' width.
    return m_column->hasHeightForWidth() ? m_column->heightForWidth(width) : m_column->sizeHint().height();
}

void MeetingBannerStack::setBars(bool bars)
{
    for (const QPointer<QWidget> &card : m_cards)
        if (auto *banner = qobject_cast<MeetingBannerCard *>(card.data()))
            banner->setBar(bars);
}

void MeetingBannerStack::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed && m_cards.size() > 1;
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        if (!m_cards[i])
            continue;
        if (i > 0)
            m_cards[i]->setVisible(!m_collapsed);
        else if (auto *card = qobject_cast<MeetingBannerCard *>(m_cards[i].data()))
            card->setMore(m_collapsed ? int(m_cards.size()) - 1 : 0);
    }
}

void MeetingBannerStack::place()
{
    QWidget *overlay = parentWidget();
    // A stack put away (its last card closed) waits for its deletion: it asks for no strip again.
    if (!overlay || isHidden())
        return;
    // The cards never stand over the page. Where the window's pages can give up a strip at their bottom
    // (the shell), they always do: the page shrinks by the height of the newest card (the others
    // behind its "+n"), laid out as a low bar across the page column, and the card stands in the strip,
    // over nothing of the page, at the same place on every page; a band that moved from page to page,
    // or a card that looked for a gap in each page, ended over a title, a chart or a total the page did
    // not count as a control, and a card narrower than the strip cut its own texts while the room
    // beside it stood empty. Only where no strip is given (a meeting's own pages) do the cards look for
    // a place clear of the page's controls and figures: where they stand now while that holds (they do
    // not jump when one of them closes), else the top right corner under the top bar, else along the
    // bottom edge, the top edge or the rows between, right to left, the newest card alone with "+n"
    // where the whole column finds none; where even that fails, clear of the controls alone, and last
    // where they cover the fewest.
    const int right = overlay->width() - kBannerWidth - kBannerRight;
    // A modal page covers the whole window, the strip under the pages too: over it the cards look for
    // a place clear of the modal page's controls.
    const auto *modal = overlay->findChild<ModalPlace *>(QString(), Qt::FindDirectChildrenOnly);
    if (const QRect strip = RoomBelow::rectIn(overlay); strip.width() > 0 && !(modal && modal->pageCount() > 0)) {
        if (RoomBelow *room = RoomBelow::shownIn(overlay); room != m_room) {
            if (m_room)
                m_room->removeEventFilter(this);
            for (const QPointer<QWidget> &w : m_beside)
                if (w)
                    w->removeEventFilter(this);
            m_beside.clear();
            m_room = room;
            if (room) {
                room->installEventFilter(this);
                if (QWidget *column = room->parentWidget(); column && column->parentWidget())
                    for (QWidget *w : column->parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                        if (w != column) {
                            w->installEventFilter(this);
                            m_beside.emplace_back(w);
                        }
            }
        }
        // The bar keeps the page's own side margins, so it lines up with the page's content.
        const int inset = PageBody::paddingFor(overlay->window()->width()).left();
        const int width = std::max(strip.width() - 2 * inset, kBannerWidth);
        int left = strip.left() + (strip.width() - width) / 2;
        int right = left + width;
        setBars(true);
        // The strip's foot stays where it is whatever height the strip has now.
        const int foot = strip.top() + strip.height();
        // The page gives the strip up, but what stands beside the page column does not: the wide rail
        // opened over the pages of a narrow window reaches down over the strip, its lock button at its
        // foot. The bar gives way to what holds a control under it, the rail's whole width; where too
        // little of the strip is left, the cards stand as the floating column instead.
        QRect bar;
        for (int round = 0; round < 3; ++round) {
            const int h = heightOf(m_cards.size() > 1, right - left);
            bar = QRect(left, std::max(kBannerTop, foot - h - kRoomFoot), right - left, h);
            const QRect beside = besideUnder(m_room ? m_room->parentWidget() : nullptr, bar);
            if (beside.isEmpty())
                break;
            if (beside.center().x() < bar.center().x())
                left = std::max(left, beside.right() + 1 + inset);
            else
                right = std::min(right, beside.left() - inset);
            bar = QRect();
            if (right - left < kBannerWidth)
                break;
        }
        if (!bar.isNull()) {
            m_placing = true;
            RoomBelow::ask(overlay, bar.height() + kRoomGap + kRoomFoot);
            m_placing = false;
            m_askedRoom = true;
            setGeometry(bar);
            return;
        }
    }
    setBars(false);
    if (m_askedRoom) {
        RoomBelow::ask(overlay, 0);
        m_askedRoom = false;
    }
    // The window's controls are gathered once: the walk over every widget is the costly part, and
    // this runs again every few hundred milliseconds while a card stands.
    const QList<QRect> controls = controlRects(false);
    const QList<QRect> figures = controlRects(true);
    const QList<QRect> both = controls + figures;
    const auto spots = [&](int h) {
        const int bottom = std::max(kBannerTop, overlay->height() - h - kBannerRight);
        QList<int> rows{kBannerTop, bottom};
        for (int y = bottom - kBannerStep; y > kBannerTop; y -= kBannerStep)
            rows.append(y);
        QList<QRect> out;
        for (const int top : rows)
            for (int x = right; x >= 0; x -= kBannerStep)
                out.append(QRect(x, top, kBannerWidth, h));
        return out;
    };
    const auto freeSpot = [&](int h, const QList<QRect> &kept) -> std::optional<QRect> {
        const QRect here(geometry().topLeft(), QSize(kBannerWidth, h));
        if (isVisible() && geometry().width() == kBannerWidth && overlay->rect().contains(here) &&
            countUnder(kept, here) == 0)
            return here;
        for (const QRect &spot : spots(h))
            if (countUnder(kept, spot) == 0)
                return spot;
        return std::nullopt;
    };
    const auto placeClearOf = [&](const QList<QRect> &kept) {
        for (const bool collapsed : {false, true}) {
            if (collapsed && m_cards.size() < 2)
                break;
            if (const std::optional<QRect> spot = freeSpot(heightOf(collapsed, kBannerWidth), kept)) {
                setGeometry(*spot);
                return true;
            }
        }
        return false;
    };
    if (placeClearOf(both))
        return;
    if (placeClearOf(controls))
        return;
    const QList<QRect> all = spots(heightOf(m_cards.size() > 1, kBannerWidth));
    QRect best = all.front();
    std::pair<int, int> fewest{-1, -1};
    for (const QRect &spot : all) {
        const std::pair<int, int> covered{countUnder(controls, spot), countUnder(figures, spot)};
        if (fewest.first < 0 || covered < fewest) {
            fewest = covered;
            best = spot;
        }
    }
    setGeometry(best);
}

bool MeetingBannerStack::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!m_placing && watched->isWidgetType() &&
        (watched == m_room || std::any_of(m_beside.begin(), m_beside.end(), [&](const QPointer<QWidget> &w) {
             return w == watched;
         })) &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide))
        place();
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // A screen the window adds later (a new frame after a change of language) would cover the cards.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
        QTimer::singleShot(0, this, [this] { raise(); });
    return QWidget::eventFilter(watched, event);
}

QColor MeetingBannerCard::accentOf(MeetingAlertKind kind)
{
    switch (kind) {
    case MeetingAlertKind::Invited: return meetcolor::blue();
    case MeetingAlertKind::Reminder: return meetcolor::amber();
    case MeetingAlertKind::Started: return meetcolor::green();
    }
    return meetcolor::blue();
}

MeetingBannerCard::MeetingBannerCard(const MeetingAlert &alert, std::function<void()> onJoin,
                                     std::function<void()> onOpen, std::function<void()> onClose, bool enter,
                                     QWidget *parent)
    : QWidget(parent)
    , m_accent(accentOf(alert.kind))
    , m_alert(alert)
{
    if (enter) {
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.0);
        setGraphicsEffect(fade);
        auto *entrance = new QVariantAnimation(this);
        entrance->setStartValue(0.0);
        entrance->setEndValue(1.0);
        entrance->setDuration(kEntranceMs);
        entrance->setEasingCurve(QEasingCurve::OutCubic);
        connect(entrance, &QVariantAnimation::valueChanged, fade,
                [fade](const QVariant &t) { fade->setOpacity(t.toDouble()); });
        // Drop the effect once the card stands: it would cost every later paint.
        connect(entrance, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
        entrance->start(QAbstractAnimation::DeleteWhenStopped);
    }
    setObjectName(QStringLiteral("meeting-banner-") + QString::number(alert.meeting.id));
    const bool grouped = isGroupedAlert(alert);
    const MeetingInfo &m = alert.meeting;
    m_subtitle = bannerSubtitle(alert, Clock::current().now().toUTC());

    m_icon = new MeetIconTile(bannerGlyph(alert.kind), m_accent, 32, 0.12, this);
    m_heading = new QWidget(this);
    auto *heading = new QHBoxLayout(m_heading);
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(Space::kS);
    if (alert.kind == MeetingAlertKind::Started)
        heading->addWidget(new LiveDot, 0, Qt::AlignVCenter);
    heading->addWidget(new TextLine(orv::tr(bannerLabelKey(alert.kind)).toUpper(),
                                    Tx::captionStrong().withColor(m_accent)),
                       1);
    m_more = new TextLine(QString(), Tx::captionStrong().withColor(Pal::muted()), this);
    m_more->setObjectName(QStringLiteral("banner-more"));
    m_more->hide();

    m_texts = new QWidget(this);
    m_title = new TextLine(grouped ? orv::tr("meet.alert.newInvites") : m.title(), Tx::bodyStrong(), m_texts);
    m_title->setObjectName(QStringLiteral("banner-title"));
    m_sub = new TextLine(subtitleLine(), Tx::caption().withColor(Pal::muted()), m_texts);
    m_sub->setObjectName(QStringLiteral("banner-subtitle"));

    if (alert.kind == MeetingAlertKind::Started && !grouped) {
        m_action = Btn::primary(orv::tr("meet.join"),
                                {.dense = true, .key = QStringLiteral("banner-join"), .onPressed = onJoin}, this);
    } else {
        m_action = Btn::secondary(orv::tr("meet.alert.view"),
                                  {.dense = true, .key = QStringLiteral("banner-view"), .onPressed = onOpen}, this);
    }
    // Closing the card is putting it off: the meeting stays on the meetings page.
    m_close = new IconBtn(Glyph::Close, orv::tr("meet.alert.later"),
                          {.size = 18, .key = QStringLiteral("banner-close"), .onPressed = onClose}, this);
    arrange();
}

void MeetingBannerCard::setBar(bool bar)
{
    if (bar == m_bar)
        return;
    m_bar = bar;
    arrange();
}

void MeetingBannerCard::moveHeading(QWidget *into)
{
    if (m_heading->parentWidget() == into)
        return;
    m_heading->setParent(into);
    m_heading->show();
}

void MeetingBannerCard::arrange()
{
    // The widgets stay; only their layouts are made again (the kind's label moves between the card's
    // own row and the bar's flow of texts).
    delete m_texts->layout();
    delete layout();
    if (!m_bar) {
        // A compact card (three short lines, one action) so that it finds a place over the page where it
        // covers none of the page's controls: the page's title, a note, an empty corner. The kind's
        // label runs the text's width and the action's above the action: it is the card's heading and
        // must read whole in every language; the title and the subtitle beside the action keep one
        // line each, their whole text in their tooltips.
        setFixedWidth(kBannerWidth);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 8, 10);
        row->setSpacing(Space::kM);
        row->addWidget(m_icon, 0, Qt::AlignTop);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        auto *labelRow = new QHBoxLayout;
        labelRow->setSpacing(Space::kS);
        moveHeading(this);
        labelRow->addWidget(m_heading, 1);
        labelRow->addWidget(m_more);
        col->addLayout(labelRow);
        auto *body = new QHBoxLayout;
        body->setSpacing(Space::kM);
        auto *lines = new QVBoxLayout(m_texts);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        lines->addWidget(m_title);
        lines->addWidget(m_sub);
        body->addWidget(m_texts, 1);
        body->addWidget(m_action, 0, Qt::AlignVCenter);
        col->addLayout(body);
        row->addLayout(col, 1);
        row->addWidget(m_close, 0, Qt::AlignTop);
        row->activate();
        return;
    }
    // A low bar across the page column: the kind, the title and the conditions side by side, each
    // whole; where the column is short of room the conditions go on a second line rather than lose
    // their end. "+n", the action and the close button stand at the right.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(Space::kL);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    moveHeading(m_texts);
    auto *flow = new FlowLayout(m_texts, Space::kL, 2);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(m_heading);
    flow->addWidget(m_title);
    flow->addWidget(m_sub);
    row->addWidget(m_texts, 1, Qt::AlignVCenter);
    row->addWidget(m_more, 0, Qt::AlignVCenter);
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    row->activate();
}

QString MeetingBannerCard::subtitleLine() const
{
    const bool grouped = isGroupedAlert(m_alert);
    const MeetingInfo &m = m_alert.meeting;
    QStringList conditions{m_subtitle};
    if (!grouped && m.requireCamera)
        conditions << orv::tr("meet.cond.camera");
    if (!grouped && m.faceCheck)
        conditions << orv::tr("meet.cond.face");
    if (!grouped && m.recording)
        conditions << orv::tr("meet.recording");
    return conditions.join(QStringLiteral(" · "));
}

void MeetingBannerCard::showTime(const QDateTime &now)
{
    const QString subtitle = bannerSubtitle(m_alert, now);
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    m_sub->setText(subtitleLine());
}

void MeetingBannerCard::setMore(int more)
{
    m_more->setText(orv::tr("meet.alert.more", {{QStringLiteral("n"), more}}));
    m_more->setVisible(more > 0);
}

void MeetingBannerCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(15, 23, 42, 28));
    p.drawRoundedRect(r.translated(0, 2), 14, 14);
    p.setPen(QPen(meetcolor::border(), 1));
    p.setBrush(Pal::white());
    p.drawRoundedRect(r, 14, 14);
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(r, 14, 14);
    p.setClipPath(clip);
    p.fillRect(QRectF(r.left(), r.top(), 5, r.height()), m_accent);
    p.restore();
}

} // namespace orv
