#pragma once

#include "theme/glyphs.h"
#include "theme/palette.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>
#include <string_view>

class QVariantAnimation;

namespace orv {

class Btn;

// The colours that carry meaning on the meeting screens: the theme's where it has one of the same role;
// green, violet and orange have no theme colour of their role and stay the meetings' own.
namespace meetcolor {
inline QColor green() { return QColor(0x1F, 0x9D, 0x64); }
inline QColor amber() { return Pal::amber(); }
inline QColor red() { return Pal::danger(); }
inline QColor blue() { return Pal::accent(); }
inline QColor violet() { return QColor(0x6D, 0x45, 0xE8); }
inline QColor orange() { return QColor(0xEA, 0x58, 0x0C); }
inline QColor border() { return Pal::line(); }
} // namespace meetcolor

// Meeting times and durations as text; every time is on Tashkent's wall clock whatever the machine's
// zone, and a missing time is "—".
// The three-letter month (1..12) of the current language.
QString meetShortMonth(int month);
QString meetTime(const std::optional<QDateTime> &t);
QString meetDate(const std::optional<QDateTime> &t);
QString meetDayTime(const std::optional<QDateTime> &t);
QString meetWhenHuman(const QDateTime &t, const QDateTime &now);
QString meetCountdown(std::chrono::microseconds left);
QString meetClock(std::chrono::seconds elapsed);
QString meetDuration(qint64 seconds, bool withSeconds = false);
qint64 meetMinutes(qint64 seconds);
// The plural form of the key's text for n: its forms are split at "|" (three: the Russian rule; two:
// one and other; else the text whole), each with {n} filled.
QString meetCount(std::string_view key, qint64 n);

// The white card frame of the meeting screens (1-px border, radius 14).
class MeetCard final : public QWidget
{
    Q_OBJECT
public:
    explicit MeetCard(QWidget *child, int padding = 16, QColor border = meetcolor::border(),
                      QWidget *parent = nullptr);
    void setBorder(const QColor &border);
    QColor border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_border;
};

// One bold label in a colour on that colour at 12 %, with fully rounded ends; long labels elide.
class MeetPill final : public QWidget
{
    Q_OBJECT
public:
    MeetPill(const QString &label, const QColor &color, std::optional<Glyph> icon = std::nullopt,
             bool dense = false, QWidget *parent = nullptr);
    const QString &label() const { return m_label; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont pillFont() const;
    QString m_label;
    QColor m_color;
    std::optional<Glyph> m_icon;
    bool m_dense;
};

// A filled dot under a pulsing halo (1400 ms per beat); the animation runs only while shown.
class LiveDot final : public QWidget
{
    Q_OBJECT
public:
    explicit LiveDot(const QColor &color = meetcolor::green(), int size = 8, QWidget *parent = nullptr);
    ~LiveDot() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    int m_size;
    QVariantAnimation *m_beat;
};

// A bar filled to the clamped percent and the unclamped percent as its label.
class PercentBar final : public QWidget
{
    Q_OBJECT
public:
    PercentBar(qint64 percent, int barWidth, QWidget *parent = nullptr);
    static QColor colorFor(qint64 percent);
    void setBarWidth(int barWidth);
    int barWidth() const { return m_barWidth; }
    // The filled share, 0..1.
    double fill() const;
    QString labelText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_percent;
    int m_barWidth;
};

// The pills of a meeting's conditions (camera, face check, recording), in that order, only those set.
class MeetConditions final : public QWidget
{
    Q_OBJECT
public:
    MeetConditions(bool cameraRequired, bool faceCheck, bool recording, QWidget *parent = nullptr);
};

// The centred state of an empty list, a failed load or a refusal.
class MeetStateMessage final : public QWidget
{
    Q_OBJECT
public:
    MeetStateMessage(Glyph icon, const QString &title, const QString &message, Btn *action,
                     const QColor &accent, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    QString message() const { return m_message; }

private:
    QString m_title;
    QString m_message;
};

// A grey icon and one line of text cut with an ellipsis.
class MeetMeta final : public QWidget
{
    Q_OBJECT
public:
    MeetMeta(Glyph icon, const QString &text, QWidget *parent = nullptr);
};

// A tinted rounded square holding a glyph in a colour.
class MeetIconTile final : public QWidget
{
    Q_OBJECT
public:
    MeetIconTile(Glyph icon, const QColor &color, int size, double tint = 0.10, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_icon;
    QColor m_color;
    double m_tint;
};

} // namespace orv
