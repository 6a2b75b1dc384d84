/*
 * Shows a popup list of choices under or above a button and reports the chosen index through a
 * callback. openBelow() builds the menu, fits it to the screen, scrolls to the checked item and
 * shows it. Mouse and arrow keys share one highlight, m_highlighted, and both end in choose(),
 * which closes the menu before calling back. Item positions come from itemRect(), which subtracts
 * the scroll offset m_offset, so painting, hit testing and scrolling agree on where an item
 * stands.
 */
#include "widgets/choice_menu.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/text_runs.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWheelEvent>

#include <cmath>

namespace orv {

namespace {

constexpr int kShadow = 6;  // room for the soft shadow around the card
constexpr int kPadY = 6;    // space above the first and below the last item
constexpr int kItem = 36;   // height of an item
constexpr int kDivider = 9; // height of a divider line
constexpr int kMenuPadX = 14;
constexpr int kMark = 18;
constexpr int kMenuGap = 10;

TextStyle menuLabelStyle()
{
    return Tx::body().withSize(13.5);
}

TextStyle trailingStyle()
{
    return Tx::tnum(Tx::caption());
}

} // namespace

// Highlights the first checked item, or none (-1). The object must be created with new, because it
// deletes itself on close.
ChoiceMenu::ChoiceMenu(std::vector<ChoiceItem> items, std::function<void(int)> onChosen, int minWidth,
                       QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_items(std::move(items))
    , m_onChosen(std::move(onChosen))
    , m_minWidth(minWidth)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The window is larger than the card; the shadow's margin and the rounded corners need a
    // see-through background.
    setAttribute(Qt::WA_TranslucentBackground);
    // The click that closes the menu on its own button must not open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    // Without tracking, move events arrive only while a button is held, and the highlight would
    // not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < int(m_items.size()); ++i) {
        if (m_items[i].checked) {
            m_highlighted = i;
            break;
        }
    }
}

// Returns a menu that lives only until it closes, so a caller must not keep the plain pointer
// beyond that.
ChoiceMenu *ChoiceMenu::openBelow(QWidget *anchor, std::vector<ChoiceItem> items,
                                  std::function<void(int)> onChosen, int gap, int minWidth)
{
    auto *menu = new ChoiceMenu(std::move(items), std::move(onChosen), std::max(minWidth, anchor->width()),
                                anchor);
    QSize size = menu->sizeHint();
    const QPoint anchorTop = anchor->mapToGlobal(QPoint());
    // Shifted by the shadow's margin so that the card, not the window around it, lines up with the
    // anchor.
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + gap)) - QPoint(kShadow, kShadow);
    if (const QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // Below the button when the list fits there, else above it; a list that fits on neither side
        // takes the side with more room, as tall as that room, and scrolls.
        const int below = area.bottom() + 1 - at.y();
        // The window may reach kShadow past the gap, as only its shadow lies there. On a screen
        // 800 high, a button at y = 700, 30 high, with gap 4 leaves 72 below and 702 above, so a
        // menu 300 high opens above, at y = 402.
        const int above = anchorTop.y() - gap + kShadow - area.top();
        if (size.height() > below && (size.height() <= above || above > below)) {
            size.setHeight(std::min(size.height(), above));
            at.setY(anchorTop.y() - gap - size.height() + kShadow);
        } else {
            size.setHeight(std::min(size.height(), std::max(below, 0)));
        }
        // The inner max keeps the upper bound from falling under the lower one; a menu wider than
        // the screen starts at its left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    }
    // The size must be set before scrollTo(), which measures the visible part by the current
    // height.
    menu->resize(size);
    // Qualified because the class's own move(int), which moves the highlight, hides
    // QWidget::move().
    menu->QWidget::move(at);
    if (menu->m_highlighted >= 0)
        menu->scrollTo(menu->m_highlighted);
    menu->show();
    menu->setFocus(Qt::PopupFocusReason);
    return menu;
}

// One checked item or icon is enough to indent the labels of the whole list, so they stay aligned.
bool ChoiceMenu::hasMarks() const
{
    for (const ChoiceItem &item : m_items) {
        if (item.checked || item.icon)
            return true;
    }
    return false;
}

int ChoiceMenu::itemHeight(int index) const
{
    return m_items[index].divider ? kDivider : kItem;
}

// Sums the heights of the items before it, as dividers are lower than items. The index must be
// valid; it is not checked here.
QRect ChoiceMenu::itemRect(int index) const
{
    int y = kShadow + kPadY - m_offset;
    for (int i = 0; i < index; ++i)
        y += itemHeight(i);
    return {kShadow, y, width() - 2 * kShadow, itemHeight(index)};
}

int ChoiceMenu::contentHeight() const
{
    int height = 2 * kPadY;
    for (int i = 0; i < int(m_items.size()); ++i)
        height += itemHeight(i);
    return height;
}

int ChoiceMenu::maxOffset() const
{
    // contentHeight() leaves out the shadow, so it is taken off the window height too. Twenty
    // items need 732 pixels; in a window 412 high the card shows 400, and the offset can reach
    // 332.
    return std::max(0, contentHeight() - (height() - 2 * kShadow));
}

bool ChoiceMenu::scrolls() const
{
    return maxOffset() > 0;
}

// The one place that changes m_offset: a positive amount moves on towards the end of the list, and
// the clamp keeps it between 0 and maxOffset().
void ChoiceMenu::scrollBy(int pixels)
{
    const int next = std::clamp(m_offset + pixels, 0, maxOffset());
    if (next == m_offset)
        return;
    m_offset = next;
    update();
}

void ChoiceMenu::scrollTo(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        return;
    // Moves by the smallest distance that brings the item inside the padding; an item already on
    // view causes no scroll. QRect::bottom() is the last pixel within the item, hence the + 1.
    const QRect r = itemRect(index);
    const int top = kShadow + kPadY;
    const int bottom = height() - kShadow - kPadY;
    if (r.top() < top)
        scrollBy(r.top() - top);
    else if (r.bottom() + 1 > bottom)
        scrollBy(r.bottom() + 1 - bottom);
}

std::pair<qreal, qreal> ChoiceMenu::textWidths(int index) const
{
    // The right edge is the item's end, not QRect's last pixel: the label is as wide as the menu made
    // room for, so a label that fits is not cut by one pixel ("Only my actio…").
    const ChoiceItem &item = m_items[std::size_t(index)];
    const QRect r = itemRect(index);
    qreal x = r.left() + kMenuPadX;
    if (hasMarks())
        x += kMark + kMenuGap;
    const qreal right = r.left() + r.width() - kMenuPadX;
    if (item.trailing.isEmpty())
        return {std::max(0.0, right - x), 0};
    // The range keeps its natural width while the label fits beside it; else both share.
    const qreal natural = QFontMetricsF(trailingStyle().font()).horizontalAdvance(item.trailing);
    const qreal labelWidth = QFontMetricsF(menuLabelStyle().font()).horizontalAdvance(item.label);
    // The trailing text may take half of the room, or more if the label leaves it, with 16 pixels
    // between. In a room of 200, a label of 60 and trailing text of 120 both fit; with a label of
    // 150 the trailing text gets 100 and the label 84.
    const qreal tw = std::min(natural, std::max((right - x) / 2, right - x - labelWidth - 16));
    return {std::max(0.0, right - tw - 16 - x), tw};
}

// Measures against the same widths that paintEvent() uses; half a pixel of tolerance absorbs
// rounding. Cut trailing text counts as well, and a divider or bad index gives false.
bool ChoiceMenu::isCut(int index) const
{
    if (index < 0 || index >= int(m_items.size()) || m_items[std::size_t(index)].divider)
        return false;
    const ChoiceItem &item = m_items[std::size_t(index)];
    const auto [label, trailing] = textWidths(index);
    return QFontMetricsF(menuLabelStyle().font()).horizontalAdvance(item.label) > label + 0.5 ||
           (!item.trailing.isEmpty() &&
            QFontMetricsF(trailingStyle().font()).horizontalAdvance(item.trailing) > trailing + 0.5);
}

// Asks for the full height of the list; openBelow() reduces it to the room on the screen.
QSize ChoiceMenu::sizeHint() const
{
    const QFontMetricsF label(menuLabelStyle().font());
    const QFontMetricsF trailing(trailingStyle().font());
    qreal widest = 0;
    int height = 2 * kPadY;
    for (int i = 0; i < int(m_items.size()); ++i) {
        const ChoiceItem &item = m_items[i];
        height += itemHeight(i);
        if (item.divider)
            continue;
        qreal w = label.horizontalAdvance(item.label);
        // Wider than the 16 pixels textWidths() keeps between the texts, so at this width neither
        // has to be shortened.
        if (!item.trailing.isEmpty())
            w += 24 + trailing.horizontalAdvance(item.trailing);
        widest = std::max(widest, w);
    }
    const int marks = hasMarks() ? kMark + kMenuGap : 0;
    const int width = std::max(m_minWidth, int(std::ceil(widest)) + 2 * kMenuPadX + marks);
    // The cap of 560 also overrides a larger minimum width; longer texts are then elided.
    return {std::min(width, 560) + 2 * kShadow, height + 2 * kShadow};
}

// Gives -1 for dividers as well as for places without an item, which choose() ignores.
int ChoiceMenu::itemAt(const QPoint &pos) const
{
    // The padding above and below the list hides the items scrolled under it.
    if (pos.y() < kShadow + kPadY || pos.y() >= height() - kShadow - kPadY)
        return -1;
    for (int i = 0; i < int(m_items.size()); ++i) {
        if (itemRect(i).contains(pos))
            return m_items[i].divider ? -1 : i;
    }
    return -1;
}

void ChoiceMenu::choose(int index)
{
    if (index < 0 || index >= int(m_items.size()) || m_items[index].divider)
        return;
    // The menu is gone (deleted later) when the owner hears of the choice: the owner may open a dialog.
    const std::function<void(int)> report = m_onChosen;
    // Nothing after close() uses a member: the callback runs from the local copy and stays valid
    // even if the menu is destroyed while the owner reacts.
    close();
    if (report)
        report(index);
}

// Steps by 1 or -1, wrapping at both ends and skipping dividers. With nothing highlighted, down
// starts at the first item and up at the last.
void ChoiceMenu::move(int step)
{
    const int n = int(m_items.size());
    if (n == 0)
        return;
    int i = m_highlighted;
    // At most n tries, so a list of nothing but dividers ends the loop and leaves the highlight
    // alone.
    for (int tries = 0; tries < n; ++tries) {
        // Adding n keeps the remainder from going negative: from item 0 of 5, a step of -1 gives
        // 4.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (!m_items[i].divider) {
            m_highlighted = i;
            scrollTo(i);
            update();
            return;
        }
    }
}

void ChoiceMenu::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        move(1);
        break;
    case Qt::Key_Up:
        move(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        choose(m_highlighted);
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        // The base class decides about other keys, so this branch returns before the event is
        // accepted.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ChoiceMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int i = itemAt(event->position().toPoint());
    // Over a divider or the padding the last highlight stays, so the arrow keys go on from there.
    if (i >= 0 && i != m_highlighted) {
        m_highlighted = i;
        update();
    }
}

void ChoiceMenu::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y() / 120;
    // A standard wheel notch is 120 units and moves the list by one item height. Turning the wheel
    // forward gives a positive delta and must scroll back to the start, hence the minus.
    if (steps != 0 && scrolls())
        scrollBy(-steps * kItem);
    event->accept();
}

// The highlight is kept when the pointer leaves, so Enter still has an item to choose.
void ChoiceMenu::leaveEvent(QEvent *)
{
    update();
}

void ChoiceMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (!rect().contains(event->position().toPoint())) {
        close();
        return;
    }
    // The item under the pointer at release counts, wherever the press was. Releasing on a
    // divider, the padding or the shadow leaves the menu open.
    choose(itemAt(event->position().toPoint()));
}

void ChoiceMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    // Stacks six rounded rectangles from the widest inwards, each 2 pixels lower than centred. The
    // opacity factor grows from 1/6 at the outside to 6/6 next to the card, which makes the edge
    // soft.
    for (int i = kShadow; i > 0; --i) {
        QColor shade = Pal::menuShadow();
        shade.setAlphaF(shade.alphaF() * 0.22 * (kShadow - i + 1) / kShadow);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), Radius::kMenu + i, Radius::kMenu + i);
    }
    p.setBrush(Pal::white());
    p.setPen(QPen(Pal::line(), 1));
    // The half-pixel inset puts the 1-pixel outline on whole pixels instead of blurring it over
    // two.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), Radius::kMenu, Radius::kMenu);

    const bool marks = hasMarks();
    const QFont labelFont = menuLabelStyle().font();
    const QFont trailingFont = trailingStyle().font();
    // The same area in which itemAt() accepts the mouse: half-scrolled items are clipped at the
    // padding, so what can be seen can be clicked.
    const QRect list = rect().adjusted(kShadow, kShadow + kPadY, -kShadow, -kShadow - kPadY);
    p.save();
    p.setClipRect(list);
    for (int i = 0; i < int(m_items.size()); ++i) {
        const ChoiceItem &item = m_items[i];
        const QRect r = itemRect(i);
        if (!r.intersects(list))
            continue;
        if (item.divider) {
            p.setPen(QPen(Pal::line(), 1));
            p.drawLine(QPointF(r.left(), r.center().y() + 0.5), QPointF(r.right(), r.center().y() + 0.5));
            continue;
        }
        if (i == m_highlighted)
            p.fillRect(r, Pal::hover());
        qreal x = r.left() + kMenuPadX;
        if (marks) {
            const QRectF box(x, r.top() + (r.height() - kMark) / 2.0, kMark, kMark);
            // An icon takes precedence, so an item with both an icon and a check shows no check
            // mark.
            if (item.icon)
                paintGlyph(p, *item.icon, box, Pal::muted());
            else if (item.checked)
                paintGlyph(p, Glyph::Check, box, Pal::accent());
            // Moves on even when this item has no mark, matching the room that textWidths() takes
            // off.
            x += kMark + kMenuGap;
        }
        const auto [labelWidth, trailingWidth] = textWidths(i);
        if (!item.trailing.isEmpty()) {
            const qreal right = r.left() + r.width() - kMenuPadX;
            paintRuns(p, QRectF(right - trailingWidth, r.top(), trailingWidth, r.height()),
                      {{item.trailing, trailingFont, Pal::muted()}}, Qt::AlignRight | Qt::AlignVCenter,
                      Overflow::Elide);
        }
        paintRuns(p, QRectF(x, r.top(), labelWidth, r.height()), {{item.label, labelFont, Pal::ink()}},
                  Qt::AlignLeft | Qt::AlignVCenter, Overflow::Elide);
    }
    p.restore();
    // A list that scrolls says so at the edge where items lie out of view.
    const auto fade = [&](int y, int dir) {
        // dir is 1 for the top edge and -1 for the bottom one: the white fades out over 18 pixels
        // into the list, and the arrow's tip points at the edge.
        QLinearGradient g(0, y, 0, y + dir * 18);
        QColor solid = Pal::white();
        QColor clear = solid;
        clear.setAlphaF(0);
        g.setColorAt(0, solid);
        g.setColorAt(1, clear);
        const QRectF band(list.left() + 1, dir > 0 ? y : y - 18, list.width() - 2, 18);
        p.fillRect(band, g);
        const QPointF tip(list.center().x(), dir > 0 ? y + 3 : y - 3);
        QPainterPath arrow;
        arrow.moveTo(tip);
        arrow.lineTo(tip + QPointF(-5, dir * 5));
        arrow.lineTo(tip + QPointF(5, dir * 5));
        arrow.closeSubpath();
        p.fillPath(arrow, Pal::muted());
    };
    // In the middle of a long list both edges are marked; with no scrolling, neither is.
    if (m_offset > 0)
        fade(list.top(), 1);
    if (m_offset < maxOffset())
        fade(list.bottom() + 1, -1);
}

} // namespace orv
