#pragma once

#include "theme/orv_tokens.h"

#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

namespace orv {

// The application's one look, a light one. Kit views paint with the roles of Pal and the styles of Tx;
// the standard components (fields, menus, tooltips, scroll bars, ...) get their look from the palette
// and the style sheet built here, so all of it is set in this one place.
class OrvTheme
{
public:
    // Builds the theme; no side effects.
    static OrvTheme light();

    const QPalette &palette() const { return m_palette; }
    const QFont &font() const { return m_font; }
    const QString &styleSheet() const { return m_styleSheet; }
    int toolTipDelayMs() const { return m_toolTipDelayMs; }
    const OrvTokens &tokens() const { return m_tokens; }

    // Makes this the application's look: registers the bundled fonts, then sets the style, palette,
    // default font and style sheet of the application.
    void apply(QApplication &app) const;

private:
    OrvTheme() = default;

    QPalette m_palette;
    QFont m_font;
    QString m_styleSheet;
    int m_toolTipDelayMs = 350;
    OrvTokens m_tokens{40};
};

} // namespace orv
