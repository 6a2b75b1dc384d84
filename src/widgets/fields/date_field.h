#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCalendarWidget;

namespace orv {

// The date picker a DateField opens: the kit's month calendar (as the range dialog shows it) in a popup
// under the field. A click (or Enter) on a day reports it and closes; Escape or a click outside closes
// without a choice; a digit, ".", "/" or "-" closes it and is typed into the field.
class DatePopup final : public QWidget
{
    Q_OBJECT
public:
    DatePopup(QDate start, QDate first, QDate last, std::function<void(const QDate &)> onPicked,
              QWidget *anchor);

    QCalendarWidget *calendar() const { return m_calendar; }
    void pick(const QDate &day);

protected:
    // A date typed while the calendar is open goes to the field: the popup closes and the field
    // takes the keystroke, so a click on the field never keeps the user from typing.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void markDaysOutOfRange(QDate first, QDate last);

    QCalendarWidget *m_calendar;
    std::function<void(const QDate &)> m_onPicked;
};

struct DateFieldArgs
{
    std::optional<QDate> value{};
    std::function<void(const QDate &)> onChanged{};
    // The latest day that can be chosen, and the picker's start without a value.
    QDate last{};
    // The earliest day that can be chosen; 1 January 2020 when none.
    std::optional<QDate> first{};
    bool enabled = true;
    // Shown without a value; "—" when none.
    std::optional<QString> placeholder{};
    // A typed date that cannot be read or is outside the range, with the text to show under the field.
    // None: the enclosing FieldBox shows the text.
    std::function<void(const QString &message)> onInvalid{};
};

// A date box as high as the text fields: the date (dd.MM.yyyy, tabular figures) or the placeholder, a
// calendar icon, and a click that opens the date picker; when disabled it is grey with a padlock and
// ignores clicks. A date can also be typed (digits with or without dots, "20122026" or "20.12.2026") and
// taken with Enter or by leaving the field; one that cannot be read or lies outside the range is never
// dropped silently: it is reported through onInvalid. The owner keeps the date and calls setValue after
// onChanged.
class DateField final : public QWidget
{
    Q_OBJECT
public:
    explicit DateField(DateFieldArgs args, QWidget *parent = nullptr);

    static QDate defaultFirst() { return {2020, 1, 1}; }
    // Whether a keystroke's text belongs to a typed date.
    static bool isDateKey(const QString &text);

    const std::optional<QDate> &value() const { return m_args.value; }
    void setValue(const std::optional<QDate> &value);
    void setFieldEnabled(bool enabled);
    // A new range of days that can be chosen (the firm's day moved on under an open form).
    void setRange(std::optional<QDate> first, QDate last);
    bool isFieldEnabled() const { return m_args.enabled; }
    void setError(bool error);
    // The text now shown.
    QString shownText() const;
    // What is being typed; empty when nothing is.
    const QString &typedText() const { return m_typed; }
    // Takes what was typed: reports the date, or the refusal; false when nothing was taken.
    bool commitTyped();
    // The typed form of a date as the field reads it (d.M.yyyy with any of ". / -", or ddMMyyyy);
    // invalid when it is none.
    static QDate readTyped(const QString &text);
    // Opens the picker (nothing when disabled); the popup, or null.
    DatePopup *openPicker();
    DatePopup *picker() const { return m_popup; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void refuse(const QString &message);

    DateFieldArgs m_args;
    QString m_typed;
    QPointer<DatePopup> m_popup;
};

} // namespace orv
