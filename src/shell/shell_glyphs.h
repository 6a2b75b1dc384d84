#pragma once

#include <QColor>
#include <QIcon>
#include <QMargins>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

namespace orv {

// The icons of the shell: one per section of the navigation table and those of the frame (menu,
// lock, profile menu, banners). Drawn as vectors on the kit's 24 × 24 grid with its 2-unit stroke;
// the filled form (a selected section) fills the closed shapes with a tint of the colour.
enum class ShellGlyph {
    Dashboard,
    SwapVert,
    PointOfSale,
    Bank,
    SendToMobile,
    CalendarMonth,
    Groups,
    People,
    Truck,
    ReceiptLong,
    Badge,
    PersonCheck,
    Inventory,
    WarehouseChart,
    Supplies,
    Handshake,
    Reports,
    Videocam,
    FactCheck,
    EventAvailable,
    Wallet,
    Payments,
    PieChart,
    Tune,
    Menu,
    MenuOpen,
    Lock,
    Logout,
    Power,
    Language,
    Business,
    Domain,
    ArrowForward,
    SyncProblem,
    DropDown,
};

void paintShellGlyph(QPainter &painter, ShellGlyph glyph, const QRectF &box, const QColor &color,
                     bool filled = false);

QIcon shellIcon(ShellGlyph glyph, const QColor &color);

// A shell glyph as a widget of a fixed size; with a badge colour, on a rounded square of that colour
// (the icon at half the size), as the kit's icon badges.
class ShellGlyphView final : public QWidget
{
public:
    ShellGlyphView(ShellGlyph glyph, const QColor &color, int size,
                   std::optional<QColor> badge = std::nullopt, QWidget *parent = nullptr);
    ShellGlyph glyph() const { return m_glyph; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ShellGlyph m_glyph;
    QColor m_color;
    std::optional<QColor> m_badge;
};

// `child` in a box with the given padding (for painted lines that do not honour content margins).
QWidget *padded(QWidget *child, const QMargins &margins, QWidget *parent = nullptr);

} // namespace orv
