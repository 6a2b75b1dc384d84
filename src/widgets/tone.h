#pragma once

#include <QColor>

namespace orv {

// The six tones that carry meaning everywhere: success for done and money in, danger for failures and
// money out, warning for what needs attention, info for information and waiting, neutral for passive
// states, violet for a distinct kind (reversals, locked months, advances).
enum class Tone { Neutral, Info, Success, Warning, Danger, Violet };

// Soft: backgrounds. Strong: dots, icons, borders. Text: text on the soft colour.
QColor toneSoft(Tone tone);
QColor toneStrong(Tone tone);
QColor toneText(Tone tone);

} // namespace orv
