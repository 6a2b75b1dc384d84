/*
 * Supplies the font family names and fallback lists, and loads the font files under the ":/fonts"
 * resource path into Qt's font database.
 */
#include "theme/fonts.h"

#include <QDir>
#include <QFontDatabase>

namespace orv {

QString Fonts::ui()
{
    return QStringLiteral("Inter");
}
QString Fonts::title()
{
    return QStringLiteral("Manrope");
}
QString Fonts::figures()
{
    return QStringLiteral("Orvanta Figures");
}

QStringList Fonts::uiFamilies()
{
    return {ui()};
}
QStringList Fonts::titleFamilies()
{
    return {title(), ui()};
}
QStringList Fonts::figureFamilies()
{
    return {figures(), ui()};
}

int Fonts::registerBundled()
{
    // -1 means not run yet. Any later value, 0 included, is the final count and is returned at
    // once, so a file that failed is not tried again.
    static int registered = -1;
    if (registered >= 0)
        return registered;
    registered = 0;
    const QDir dir(QStringLiteral(":/fonts"));
    for (const QString &file :
         dir.entryList({QStringLiteral("*.otf"), QStringLiteral("*.ttf")}, QDir::Files)) {
        if (QFontDatabase::addApplicationFont(dir.filePath(file)) >= 0)
            ++registered;
        else
            qWarning("Font %s could not be registered", qPrintable(file));
    }
    return registered;
}

} // namespace orv
