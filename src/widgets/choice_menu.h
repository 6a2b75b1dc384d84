#pragma once

#include "theme/glyphs.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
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
    // The item's rectangle inside the menu.
    QRect itemRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int itemAt(const QPoint &pos) const;
    int itemHeight(int index) const;
    void move(int step);
    bool hasMarks() const;

    std::vector<ChoiceItem> m_items;
    std::function<void(int)> m_onChosen;
    int m_minWidth;
    int m_highlighted = -1;
};

} // namespace orv
