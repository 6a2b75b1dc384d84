#pragma once

#include <QWidget>

namespace orv {

class TextLine;
class PlainLabel;

// A label above its value: the label small, semi-bold and muted; the value a view when given, else the
// text, or "—" when the text is empty.
class KeyValue final : public QWidget
{
    Q_OBJECT
public:
    KeyValue(const QString &label, const QString &text, QWidget *child = nullptr, QWidget *parent = nullptr);

    QString label() const;
    // The text shown ("—" for an empty text); empty when a child replaces it.
    QString shownText() const;
    QWidget *child() const { return m_child; }

private:
    TextLine *m_label;
    PlainLabel *m_text = nullptr;
    QWidget *m_child;
};

} // namespace orv
