#pragma once

#include "theme/glyphs.h"

#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

namespace orv {

// The decoration every text-like field shares: a white box with a line border and rounded corners (red
// while in error; the focused and disabled looks are the theme's), a hint text, an optional leading
// icon and an optional trailing text (the currency word of amount fields).
struct FieldDecoration
{
    QString hint{};
    bool error = false;
    std::optional<Glyph> prefix{};
    QString suffix{};
};

// Applies the decoration to a line edit; calling it again replaces the earlier one.
void decorateField(QLineEdit *field, const FieldDecoration &decoration);
// Sets or clears the red border of any field (line edits, drop-downs, boxes that read the property).
void setFieldError(QWidget *field, bool error);
bool fieldError(const QWidget *field);

// The height of the text fields, which the date box and the counterparty chip share.
inline constexpr int kFieldHeight = 46;

} // namespace orv
