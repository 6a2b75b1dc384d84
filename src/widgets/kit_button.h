#pragma once

#include <QAbstractButton>

namespace orv {

// The base of the kit's painted buttons: it knows whether its focus came from the keyboard (only then
// is a focus ring drawn, so a click leaves no ring behind) and it is hover-aware.
class KitButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit KitButton(QWidget *parent = nullptr);

    // Has focus, and got it from Tab, Backtab or a shortcut.
    bool showsFocusRing() const { return m_keyboardFocus && hasFocus(); }

    // The label, shown and read as plain text. QAbstractButton would make the letter after an "&" a
    // keyboard shortcut; here an "&" is a character like any other (the button's text() holds it
    // doubled, so that Qt grabs no shortcut and accessibility reads a single "&").
    QString label() const { return m_label; }
    void setLabel(const QString &label);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_keyboardFocus = false;
    QString m_label;
};

} // namespace orv
