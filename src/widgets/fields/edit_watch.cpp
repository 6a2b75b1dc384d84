/*
 * Finds the input widgets in a field and connects one callback to the change signal that suits
 * each kind. The helper for FieldBox builds on this to remove the box's error at the next edit.
 */
#include "widgets/fields/edit_watch.h"

#include "widgets/fields/field_box.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

namespace orv {

void onUserEdit(QWidget *field, QObject *context, std::function<void()> edited)
{
    if (!field || !edited)
        return;
    // findChildren leaves out the field itself, hence the prepend. The search runs once, so inputs
    // added later are not watched.
    QList<QWidget *> inputs = field->findChildren<QWidget *>();
    inputs.prepend(field);
    for (QWidget *w : std::as_const(inputs)) {
        if (auto *line = qobject_cast<QLineEdit *>(w)) {
            // A line inside a spin or combo box reports through its box.
            if (!qobject_cast<QAbstractSpinBox *>(line->parentWidget()) && !qobject_cast<QComboBox *>(line->parentWidget()))
                QObject::connect(line, &QLineEdit::textEdited, context, edited);
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            // Unlike textEdited, activated and clicked, this signal also fires when code sets the
            // text, so such code must block signals to stay unnoticed.
            QObject::connect(plain, &QPlainTextEdit::textChanged, context, edited);
        } else if (auto *rich = qobject_cast<QTextEdit *>(w)) {
            QObject::connect(rich, &QTextEdit::textChanged, context, edited);
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QObject::connect(combo, &QComboBox::activated, context, edited);
        } else if (auto *date = qobject_cast<QDateTimeEdit *>(w)) {
            QObject::connect(date, &QDateTimeEdit::dateTimeChanged, context, edited);
        } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
            QObject::connect(spin, &QSpinBox::valueChanged, context, edited);
        } else if (auto *button = qobject_cast<QAbstractButton *>(w); button && button->isCheckable()) {
            // Clicked, not toggled: a form that sets its choices again on a rebuild changes nothing.
            QObject::connect(button, &QAbstractButton::clicked, context, edited);
        }
    }
}

void clearErrorOnEdit(FieldBox *box)
{
    if (!box)
        return;
    // The box is also the context, so the connections end with it and the captured pointer cannot
    // outlive it.
    onUserEdit(box->child(), box, [box] { box->setError(std::nullopt); });
}

} // namespace orv
