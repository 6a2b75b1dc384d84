/*
 * Places items side by side and wraps to a new row when the width runs out. arrange() does both
 * the measuring and the placing: heightForWidth runs it without touching the items and setGeometry
 * runs it for real, so the height asked for matches the rows laid out.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

namespace orv {

FlowLayout::FlowLayout(QWidget *parent, int hSpacing, int vSpacing, Qt::Alignment rowAlign)
    : QLayout(parent)
    , m_hSpacing(hSpacing)
    , m_vSpacing(vSpacing)
    , m_rowAlign(rowAlign)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns the items it still holds; the widgets inside them are not deleted here.
FlowLayout::~FlowLayout()
{
    for (QLayoutItem *item : m_items)
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.push_back(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[index] : nullptr;
}

// Hands ownership to the caller, who must delete the item. An index out of range gives null, which
// ends the usual loop that empties a layout.
QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem *item = m_items[index];
    m_items.erase(m_items.begin() + index);
    return item;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

// Wide enough for the widest single item, since the others can wrap below it.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row of everything.
    int w = 0;
    int h = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        w += (w > 0 ? m_hSpacing : 0) + item->sizeHint().width();
        h = std::max(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Row
    {
        std::vector<QLayoutItem *> items;
        int width = 0;
        int height = 0;
    };
    // Starts with one row so that back() is valid from the first item.
    std::vector<Row> rows(1);
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        Row &row = rows.back();
        // In a width of 100 with spacing 8, items of 40, 40 and 30 give 88, then 126, so the third
        // wraps. An item wider than the area still gets a row, as an empty row accepts anything.
        if (!row.items.empty() && row.width + m_hSpacing + s.width() > area.width())
            rows.emplace_back();
        Row &target = rows.back();
        target.width += (target.items.empty() ? 0 : m_hSpacing) + s.width();
        target.height = std::max(target.height, s.height());
        target.items.push_back(item);
    }
    int y = area.top();
    for (const Row &row : rows) {
        if (row.items.empty())
            continue;
        // QRect::right() is the last pixel inside, hence the added 1: an 88 wide row in 0 to 99
        // starts at 12.
        int x = m_rowAlign & Qt::AlignRight ? area.right() + 1 - row.width : area.left();
        for (QLayoutItem *item : row.items) {
            const QSize s = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (row.height - s.height()) / 2), s));
            x += s.width() + m_hSpacing;
        }
        y += row.height + m_vSpacing;
    }
    // Takes back the spacing added after the last row: rows of 24 and 20 with spacing 6 bring y to
    // 56, and 50 is used.
    const int used = y - area.top() - (y > area.top() ? m_vSpacing : 0);
    const QMargins m = contentsMargins();
    return used + m.top() + m.bottom();
}

} // namespace orv
