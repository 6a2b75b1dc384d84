#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace orv {

// The kit's icon set: line icons drawn as vectors, so they take any colour and size and need no files.
// Screens that need another icon add it here.
enum class Glyph {
    Check,
    CheckCircle,
    ErrorCircle,
    WarningTriangle,
    InfoCircle,
    Close,
    Refresh,
    History,
    ArrowBack,
    Inbox,
    SearchOff,
    FilterOff,
    Hourglass,
    LockPerson,
    CloudOff,
    Plus,
    Search,
    Bell,
    Wallet,
    TrendUp,
    TrendDown,
    Calendar,
    Download,
    ChevronLeft,
    ChevronRight,
    ExpandMore,
    DateRange,
    Padlock,
    TableChart,
    PdfDocument,
    DataObject,
    PointOfSale,
    Bank,
    Person,
    ArrowForward,
    Dashboard,
    Help,
    LockOpen,
    Block,
    Factory,
};

// Draws the glyph centred in `box` (a square of the box's smaller side), in `color`.
void paintGlyph(QPainter &painter, Glyph glyph, const QRectF &box, const QColor &color);

// The glyph as an icon for standard widgets; the disabled form is drawn at 40 % opacity.
QIcon glyphIcon(Glyph glyph, const QColor &color);

} // namespace orv
