/*
 * Builds the line edits of the stage screens with free functions that configure a plain QLineEdit,
 * without subclasses. The password and digit fields both start from the general one, so object
 * name, minimum height and decoration are set in one place and the variants add only echo mode,
 * action, validator or font.
 */
#include "app/auth_fields.h"

#include "app/auth_glyphs.h"
#include "l10n/tr.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/fields/field_decoration.h"

#include <QAction>
#include <QRegularExpressionValidator>

namespace orv {

QLineEdit *makeAuthField(const QString &key, std::optional<Glyph> icon, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(key);
    field->setMinimumHeight(kFieldHeight);
    decorateField(field, FieldDecoration{.prefix = icon});
    return field;
}

QLineEdit *makePasswordField(const QString &key, QWidget *parent)
{
    QLineEdit *field = makeAuthField(key, Glyph::Padlock, parent);
    field->setEchoMode(QLineEdit::Password);
    auto *eye = field->addAction(authGlyphIcon(AuthGlyph::Eye, Pal::muted()), QLineEdit::TrailingPosition);
    eye->setObjectName(key + QStringLiteral("-eye"));
    eye->setToolTip(orv::tr("c.auth.showPassword"));
    // The field's echo mode is the only state: a click reads it, flips it, then sets the icon and
    // tooltip for what the next click will do. With the field as context, the connection ends when
    // the field is destroyed.
    QObject::connect(eye, &QAction::triggered, field, [field, eye] {
        const bool hidden = field->echoMode() == QLineEdit::Password;
        field->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(authGlyphIcon(hidden ? AuthGlyph::EyeOff : AuthGlyph::Eye, Pal::muted()));
        eye->setToolTip(orv::tr(hidden ? "c.auth.hidePassword" : "c.auth.showPassword"));
    });
    return field;
}

QLineEdit *makeDigitsField(const QString &key, bool hidden, QWidget *parent)
{
    QLineEdit *field = makeAuthField(key, std::nullopt, parent);
    field->setMaxLength(6);
    // The pattern also matches the empty string and shorter entries, so typing and deleting pass;
    // whether the code is complete is left to the caller.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), field));
    field->setAlignment(Qt::AlignCenter);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    TextStyle style = Tx::tnum(Tx::keyFigure());
    style.letterSpacing = 6;
    QFont font = style.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    field->setFont(font);
    if (hidden) {
        // Appended, because setStyleSheet replaces the whole sheet and would drop any rules
        // already on the field.
        field->setEchoMode(QLineEdit::Password);
        // "●" in place of every digit.
        field->setStyleSheet(field->styleSheet() + QStringLiteral("QLineEdit { lineedit-password-character: 9679; }"));
    }
    return field;
}

} // namespace orv
