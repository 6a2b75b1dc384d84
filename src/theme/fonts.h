#pragma once

#include <QStringList>

namespace orv {

// The type families of the look. All three ship inside the program (Manrope only where a machine has
// it; titles fall back to Inter), so every machine draws the same letters.
class Fonts
{
public:
    Fonts() = delete;

    // "Inter": every text.
    static QString ui();
    // "Manrope": page, dialog and stage titles.
    static QString title();
    // Inter with tabular default digits, for amounts and other figures that must line up.
    static QString figures();

    // The family lists handed to QFont: the wanted family first, Inter for anything it lacks.
    static QStringList uiFamilies();
    static QStringList titleFamilies();
    static QStringList figureFamilies();

    // Registers the faces compiled into the program with the font database. Safe to call again; returns
    // how many bundled faces are available.
    static int registerBundled();
};

} // namespace orv
