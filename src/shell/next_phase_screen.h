#pragma once

#include "shell/shell_glyphs.h"

#include <QStringList>
#include <QWidget>

namespace orv {

class ShellController;

// The placeholder page of a section the server does not offer yet (or whose screen comes in a later
// delivery): a page header with the phase tag, and a centred card with the icon, the title, the text,
// the points, the "next.when" note and a way back to the dashboard.
class NextPhaseScreen final : public QWidget
{
    Q_OBJECT
public:
    NextPhaseScreen(ShellGlyph icon, const QString &title, const QString &text, const QStringList &points,
                    ShellController *shell, int phase = 2, QWidget *parent = nullptr);

    // The header's title: the part of the full title before the first " — ".
    static QString shortTitle(const QString &title);
};

// A card without data that screens place among their content where a part arrives in the next phase.
class NextPhaseCard final : public QWidget
{
    Q_OBJECT
public:
    explicit NextPhaseCard(QWidget *parent = nullptr);
};

} // namespace orv
