#include "widgets/choice_menu.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/text_runs.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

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

ChoiceMenu::ChoiceMenu(std::vector<ChoiceItem> items, std::function<void(int)> onChosen, int minWidth,
                       QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_items(std::move(items))
    , m_onChosen(std::move(onChosen))
    , m_minWidth(minWidth)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    // The click that closes the menu on its own button must not open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < int(m_items.size()); ++i) {
        if (m_items[i].checked) {
            m_highlighted = i;
            break;
        }
    }
}

ChoiceMenu *ChoiceMenu::openBelow(QWidget *anchor, std::vector<ChoiceItem> items,
                                  std::function<void(int)> onChosen, int gap, int minWidth)
{
    auto *menu = new ChoiceMenu(std::move(items), std::move(onChosen), std::max(minWidth, anchor->width()),
                                anchor);
    const QSize size = menu->sizeHint();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + gap)) - QPoint(kShadow, kShadow);
    if (const QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.y() + size.height() > area.bottom() && anchor->mapToGlobal(QPoint()).y() - size.height() > area.top())
            at.setY(anchor->mapToGlobal(QPoint()).y() - gap - size.height() + kShadow);
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    }
    menu->resize(size);
    menu->QWidget::move(at);
    menu->show();
    menu->setFocus(Qt::PopupFocusReason);
    return menu;
}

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

QRect ChoiceMenu::itemRect(int index) const
{
    int y = kShadow + kPadY;
    for (int i = 0; i < index; ++i)
        y += itemHeight(i);
    return {kShadow, y, width() - 2 * kShadow, itemHeight(index)};
}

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
        if (!item.trailing.isEmpty())
            w += 24 + trailing.horizontalAdvance(item.trailing);
        widest = std::max(widest, w);
    }
    const int marks = hasMarks() ? kMark + kMenuGap : 0;
    const int width = std::max(m_minWidth, int(std::ceil(widest)) + 2 * kMenuPadX + marks);
    return {std::min(width, 560) + 2 * kShadow, height + 2 * kShadow};
}

int ChoiceMenu::itemAt(const QPoint &pos) const
{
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
    close();
    if (report)
        report(index);
}

void ChoiceMenu::move(int step)
{
    const int n = int(m_items.size());
    if (n == 0)
        return;
    int i = m_highlighted;
    for (int tries = 0; tries < n; ++tries) {
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (!m_items[i].divider) {
            m_highlighted = i;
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
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ChoiceMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int i = itemAt(event->position().toPoint());
    if (i >= 0 && i != m_highlighted) {
        m_highlighted = i;
        update();
    }
}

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
    choose(itemAt(event->position().toPoint()));
}

void ChoiceMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    for (int i = kShadow; i > 0; --i) {
        QColor shade = Pal::menuShadow();
        shade.setAlphaF(shade.alphaF() * 0.22 * (kShadow - i + 1) / kShadow);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), Radius::kMenu + i, Radius::kMenu + i);
    }
    p.setBrush(Pal::white());
    p.setPen(QPen(Pal::line(), 1));
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), Radius::kMenu, Radius::kMenu);

    const bool marks = hasMarks();
    const QFont labelFont = menuLabelStyle().font();
    const QFont trailingFont = trailingStyle().font();
    for (int i = 0; i < int(m_items.size()); ++i) {
        const ChoiceItem &item = m_items[i];
        const QRect r = itemRect(i);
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
            if (item.icon)
                paintGlyph(p, *item.icon, box, Pal::muted());
            else if (item.checked)
                paintGlyph(p, Glyph::Check, box, Pal::accent());
            x += kMark + kMenuGap;
        }
        const qreal right = r.right() - kMenuPadX;
        qreal labelRight = right;
        if (!item.trailing.isEmpty()) {
            // The range keeps its natural width while the label fits beside it; else both share.
            const qreal natural = QFontMetricsF(trailingFont).horizontalAdvance(item.trailing);
            const qreal labelWidth = QFontMetricsF(labelFont).horizontalAdvance(item.label);
            const qreal tw = std::min(natural, std::max((right - x) / 2, right - x - labelWidth - 16));
            paintRuns(p, QRectF(right - tw, r.top(), tw, r.height()),
                      {{item.trailing, trailingFont, Pal::muted()}}, Qt::AlignRight | Qt::AlignVCenter,
                      Overflow::Elide);
            labelRight = right - tw - 16;
        }
        paintRuns(p, QRectF(x, r.top(), std::max(0.0, labelRight - x), r.height()),
                  {{item.label, labelFont, Pal::ink()}},
                  Qt::AlignLeft | Qt::AlignVCenter, Overflow::Elide);
    }
}

} // namespace orv
