#pragma once

#include "theme/glyphs.h"

#include <QLineEdit>

namespace orv {

// A text field of the stage screens in the kit's look, with a leading icon.
QLineEdit *makeAuthField(const QString &key, std::optional<Glyph> icon, QWidget *parent = nullptr);

// A password field: characters hidden, an eye button at the right end that shows or hides them with
// the tooltips "c.auth.showPassword" / "c.auth.hidePassword".
QLineEdit *makePasswordField(const QString &key, QWidget *parent = nullptr);

// A field for a six-digit code or PIN: ASCII digits only, at most six, centred in large tabular
// figures with wide spacing; `hidden` shows "●" in place of each digit.
QLineEdit *makeDigitsField(const QString &key, bool hidden, QWidget *parent = nullptr);

} // namespace orv
