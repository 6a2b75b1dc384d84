/*
 * Holds the literal value behind each colour role, written as alpha, red, green, blue. Each call
 * builds a fresh QColor, so changing a returned colour affects no other user of the role.
 */
#include "theme/palette.h"

namespace orv {

QColor Pal::ink()
{
    return QColor::fromRgba(0xFF16202E);
}
QColor Pal::muted()
{
    return QColor::fromRgba(0xFF54637A);
}
QColor Pal::faint()
{
    return QColor::fromRgba(0xFF7A879B);
}
QColor Pal::accent()
{
    return QColor::fromRgba(0xFF1F5FE0);
}
QColor Pal::accentSoft()
{
    return QColor::fromRgba(0xFFE8F0FE);
}
QColor Pal::accentDisabled()
{
    return QColor::fromRgba(0xFFC9DAFB);
}
QColor Pal::line()
{
    return QColor::fromRgba(0xFFDDE3EC);
}
QColor Pal::lightLine()
{
    return QColor::fromRgba(0xFFE8ECF2);
}
QColor Pal::track()
{
    return QColor::fromRgba(0xFFEEF1F6);
}
QColor Pal::raised()
{
    return QColor::fromRgba(0xFFFAFBFC);
}
QColor Pal::page()
{
    return QColor::fromRgba(0xFFF5F7FA);
}
QColor Pal::hover()
{
    return QColor::fromRgba(0xFFF3F6FB);
}
QColor Pal::danger()
{
    return QColor::fromRgba(0xFFD6394B);
}
QColor Pal::dangerSoft()
{
    return QColor::fromRgba(0xFFFDEAEC);
}
QColor Pal::negativeText()
{
    return QColor::fromRgba(0xFFA3202F);
}
QColor Pal::positiveText()
{
    return QColor::fromRgba(0xFF136B43);
}
QColor Pal::amber()
{
    return QColor::fromRgba(0xFFD98014);
}
QColor Pal::white()
{
    return QColor::fromRgba(0xFFFFFFFF);
}
// The ink colour at alpha 0x24, which is 36 of 255 or about 14 %. It needs fromRgba: QColor's
// constructor from a QRgb ignores alpha and would make the shadow opaque.
QColor Pal::menuShadow()
{
    return QColor::fromRgba(0x2416202E);
}

} // namespace orv
