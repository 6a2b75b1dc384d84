#pragma once

#include "theme/glyphs.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace orv {

// One line of a ChoiceMenu.
struct ChoiceItem
{
    QString label;
    // Right-aligned muted text (a date range beside a preset).
    QString trailing{};
    // A check mark before the label; menus with checkable items keep the mark's room on every line.
    bool checked = false;
    // An icon in the mark's place.
    std::optional<Glyph> icon{};
    // A thin line instead of an item; it cannot be chosen.
    bool divider = false;
};

// The drop-down list of the kit's choice buttons (period button, list filters): a white card under its
// button with a check mark before the chosen line. Arrow keys move, Enter chooses, Escape or a click
// outside closes it; a click on its own button while open only closes it. It deletes itself on close.
// A list longer than the room on the screen stands as tall as the room and scrolls (wheel, arrow keys),
// so every item can be reached.
class ChoiceMenu final : public QWidget
{
    Q_OBJECT
public:
    // `onChosen` receives the index of the chosen item after the menu closed.
    ChoiceMenu(std::vector<ChoiceItem> items, std::function<void(int)> onChosen, int minWidth = 180,
               QWidget *parent = nullptr);

    // Opens under `anchor`, `gap` pixels below it, at least as wide as the anchor.
    static ChoiceMenu *openBelow(QWidget *anchor, std::vector<ChoiceItem> items,
                                 std::function<void(int)> onChosen, int gap = 4, int minWidth = 180);

    const std::vector<ChoiceItem> &items() const { return m_items; }
    int highlighted() const { return m_highlighted; }
    // Closes the menu and reports the item (ignored for dividers and out of range).
    void choose(int index);
    // The item's rectangle inside the menu, where it stands now (scrolled out of view, it lies outside
    // the card).
    QRect itemRect(int index) const;
    // Scrolls the list so the item is wholly on view.
    void scrollTo(int index);
    // Whether the list scrolls: its items are taller than the menu.
    bool scrolls() const;
    // Whether the item's label is shortened with "…" for want of width.
    bool isCut(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int itemAt(const QPoint &pos) const;
    int itemHeight(int index) const;
    // The whole height of the items with the list's padding.
    int contentHeight() const;
    int maxOffset() const;
    void scrollBy(int pixels);
    // The widths of the item's label and trailing text as painted.
    std::pair<qreal, qreal> textWidths(int index) const;
    void move(int step);
    bool hasMarks() const;

    std::vector<ChoiceItem> m_items;
    std::function<void(int)> m_onChosen;
    int m_minWidth;
    int m_highlighted = -1;
    // How far the list is scrolled, in pixels.
    int m_offset = 0;
};

} // namespace orv
