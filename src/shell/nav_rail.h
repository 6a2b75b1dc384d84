#pragma once

#include "shell/nav.h"
#include "widgets/kit_button.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace orv {

class ShellController;
class TextLine;

// One section of the rail ("nav-" + id): its icon (filled and blue when selected), the label and the
// phase tag when wide, a tooltip when narrow, the red badge ("nav-badge-" + id) and the live dot
// ("nav-dot-" + id).
class RailItem final : public KitButton
{
    Q_OBJECT
public:
    RailItem(const NavSection &row, QWidget *parent = nullptr);

    const NavSection &row() const { return m_row; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setWide(bool wide);
    void setNextPhase(bool nextPhase);
    bool isNextPhase() const { return m_nextPhase; }
    void setBadge(int badge);
    int badge() const { return m_badge; }
    void setLive(bool live);
    bool isLive() const { return m_live; }

    // The narrow rail's tooltip.
    QString tip() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    QRectF iconBox() const;

    const NavSection &m_row;
    bool m_selected = false;
    bool m_wide = false;
    bool m_nextPhase = false;
    int m_badge = 0;
    bool m_live = false;
    QWidget *m_tag = nullptr;
    QWidget *m_badgeView = nullptr;
    QWidget *m_dot = nullptr;
};

// The column at the left edge of the shell: the header with the logo, the visible sections grouped
// (headings when the rail is wide and there is room, else dividers), the lock action and the version.
class NavRail final : public QWidget
{
    Q_OBJECT
public:
    using SwitchFn = std::function<void(const QString &id)>;

    static constexpr int kItemGap = 1;
    static constexpr int kListPad = 8;

    NavRail(ShellController *shell, SwitchFn onSwitch, std::function<void()> onLock,
            QWidget *parent = nullptr);
    ~NavRail() override;

    // The visible rows and the capabilities that decide the next-phase flags; rebuilds the list only
    // when the rows or their flags changed.
    void setRows(const std::vector<const NavSection *> &rows, const QStringList &nextPhaseIds);
    // The width the content is laid out at (the frame animates the rail's own width).
    void setWide(bool wide);
    bool isWide() const { return m_wide; }
    // The rail covers the content: a soft shadow to its right.
    void setOverlay(bool overlay);
    bool isOverlay() const { return m_overlay; }
    void setMeetingsLive(bool live);

    bool headingsShown() const { return m_headings; }
    int rowHeight() const { return m_rowHeight; }
    RailItem *item(const QString &id) const;
    std::vector<RailItem *> items() const;
    // The texts of the group headings now shown, in order.
    QStringList headings() const;
    int dividerCount() const;
    QScrollArea *list() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader();
    void buildFooter();
    void rebuildList();
    void measure();
    void syncSelection();
    void syncBadge();

    QPointer<ShellController> m_shell;
    SwitchFn m_onSwitch;
    std::function<void()> m_onLock;
    QWidget *m_inner;
    QWidget *m_header;
    QScrollArea *m_scroll;
    QWidget *m_footer;
    QWidget *m_listBody = nullptr;
    std::vector<const NavSection *> m_rows;
    QStringList m_nextPhase;
    std::vector<RailItem *> m_items;
    bool m_wide = false;
    bool m_overlay = false;
    bool m_live = false;
    bool m_headings = false;
    int m_rowHeight = 40;
    int m_listHeight = -1;
};

} // namespace orv
