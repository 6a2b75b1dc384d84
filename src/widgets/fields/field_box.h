#pragma once

#include <QWidget>

#include <optional>

namespace orv {

class PlainLabel;
class TextLine;

// A labelled frame around a field: the caption (small, semi-bold, muted) with a red " *" when required,
// the field, then an error line (icon and dark red text) or, without an error, a muted hint line.
class FieldBox final : public QWidget
{
    Q_OBJECT
public:
    FieldBox(const QString &label, QWidget *child, bool required = false,
             std::optional<QString> error = std::nullopt, std::optional<QString> hint = std::nullopt,
             QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    QString label() const;
    bool isRequired() const { return m_required; }
    void setError(const std::optional<QString> &error);
    void setHint(const std::optional<QString> &hint);
    // Keeps the room of `lines` lines under the field whether or not a hint or an error stands there,
    // so the fields of a form do not move when one appears (a click meant for the next field or for
    // Save lands where it was aimed). A longer message still shows whole.
    void setReservedLines(int lines);
    // The line under the field now shown: the error, else the hint, else empty.
    QString shownLine() const;
    bool showsError() const;

private:
    void refresh();

    QWidget *m_child;
    bool m_required;
    std::optional<QString> m_error;
    std::optional<QString> m_hint;
    TextLine *m_label;
    QWidget *m_messages;
    QWidget *m_errorRow;
    PlainLabel *m_errorText;
    PlainLabel *m_hintText;
    int m_reservedLines = 0;
};

} // namespace orv
