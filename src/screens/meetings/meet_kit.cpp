/*
 * Turns meeting times, durations and counts into localised text, and paints the small widgets the
 * meeting screens use. The date and time formatters convert to Tashkent time before reading a day
 * or an hour, and they share helpers, so a change to the two-digit padding shows in several of
 * them. The widgets take their content in the constructor and paint from stored fields; where a
 * size hint reserves room for painted parts, the same pixel numbers stand in both places and have
 * to change together. The composite widgets lay out smaller ones and paint nothing themselves.
 */
#include "screens/meetings/meet_kit.h"

#include "api/models/meetings.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/number_text.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/flow_layout.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

const QString kMeetNone = QStringLiteral("—");

// Pads to at least two digits and never cuts: 7 gives "07", 123 stays "123".
QString meetTwoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString meetShortMonth(int month)
{
    static const char *const uz[] = {"yan", "fev", "mar", "apr", "may", "iyn",
                                     "iyl", "avg", "sen", "okt", "noy", "dek"};
    static const char *const ru[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                     "июл", "авг", "сен", "окт", "ноя", "дек"};
    static const char *const en[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Clamping keeps the index inside the twelve-entry tables: month 0 reads as January and 13 as
    // December.
    const int i = std::clamp(month, 1, 12) - 1;
    switch (L10n::lang()) {
    case AppLang::Ru: return QString::fromUtf8(ru[i]);
    case AppLang::En: return QString::fromUtf8(en[i]);
    // Uzbek leaves the switch for the return below, which also serves as the fallback for a value
    // without a case.
    case AppLang::Uz: break;
    }
    return QString::fromUtf8(uz[i]);
}

QString meetTime(const std::optional<QDateTime> &t)
{
    if (!t || !t->isValid())
        return kMeetNone;
    const QDateTime w = toTashkent(*t);
    return meetTwoDigits(w.time().hour()) + u':' + meetTwoDigits(w.time().minute());
}

QString meetDate(const std::optional<QDateTime> &t)
{
    if (!t || !t->isValid())
        return kMeetNone;
    const QDate d = toTashkent(*t).date();
    return meetTwoDigits(d.day()) + u'.' + meetTwoDigits(d.month()) + u'.' + QString::number(d.year());
}

QString meetDayTime(const std::optional<QDateTime> &t)
{
    if (!t || !t->isValid())
        return kMeetNone;
    const QDate d = toTashkent(*t).date();
    // The original t goes to meetTime, which does its own conversion. In Uzbek, 5 March 09:07
    // gives "5 mar, 09:07": the day is unpadded, the hour padded.
    return QString::number(d.day()) + u' ' + meetShortMonth(d.month()) + QStringLiteral(", ") + meetTime(t);
}

QString meetWhenHuman(const QDateTime &t, const QDateTime &now)
{
    const QString hm = meetTime(t);
    const QDate day = toTashkent(t).date();
    // Counts calendar days in Tashkent, not spans of 24 hours: at 23:50, a meeting at 00:10 is 20
    // minutes away yet reads as tomorrow.
    const qint64 days = toTashkent(now).date().daysTo(day);
    if (days == 0)
        return orv::tr("meet.when.today", {{QStringLiteral("t"), hm}});
    if (days == 1)
        return orv::tr("meet.when.tomorrow", {{QStringLiteral("t"), hm}});
    if (days == -1)
        return orv::tr("meet.when.yesterday", {{QStringLiteral("t"), hm}});
    return Fmt::weekdayLong(day) + QStringLiteral(" · ") + hm;
}

QString meetCountdown(std::chrono::microseconds left)
{
    using namespace std::chrono;
    // A moment already past shows zero seconds; without this the casts below would put negative
    // numbers into the text.
    if (left.count() < 0)
        return orv::tr("meet.cd.s", {{QStringLiteral("s"), 0}});
    // Built from whole hours, so the days form starts at exactly 48 hours: 47 h 59 min gives 47 /
    // 24 = 1 and falls through to the hours form as 47 and "59".
    const qint64 days = duration_cast<hours>(left).count() / 24;
    if (days >= 2)
        return orv::tr("meet.cd.days", {{QStringLiteral("n"), days}});
    const qint64 h = duration_cast<hours>(left).count();
    const qint64 totalMin = duration_cast<minutes>(left).count();
    const qint64 totalSec = duration_cast<seconds>(left).count();
    if (h >= 1)
        return orv::tr("meet.cd.hm", {{QStringLiteral("h"), h}, {QStringLiteral("m"), meetTwoDigits(totalMin % 60)}});
    // The larger unit is the full total and the smaller one the padded remainder: 125 seconds
    // gives 2 and "05".
    if (totalMin >= 1)
        return orv::tr("meet.cd.ms", {{QStringLiteral("m"), totalMin}, {QStringLiteral("s"), meetTwoDigits(totalSec % 60)}});
    return orv::tr("meet.cd.s", {{QStringLiteral("s"), totalSec}});
}

QString meetClock(std::chrono::seconds elapsed)
{
    // The template argument is spelled out because the literal 0 and count() have different types,
    // which std::max could not deduce. Negative time counts as 0.
    const qint64 s = std::max<qint64>(0, elapsed.count());
    if (s < 3600)
        return meetTwoDigits(s / 60) + u':' + meetTwoDigits(s % 60);
    // Hours appear from 3600 seconds on and are not padded: 754 gives "12:34", 3661 gives
    // "1:01:01".
    return QString::number(s / 3600) + u':' + meetTwoDigits((s % 3600) / 60) + u':' + meetTwoDigits(s % 60);
}

QString meetDuration(qint64 seconds, bool withSeconds)
{
    if (seconds <= 0)
        return orv::tr("meet.dur.m", {{QStringLiteral("m"), 0}});
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    // Leftover seconds are dropped once there is a whole minute, so 3659 has h = 1 and m = 0 and
    // reads as one hour, while 5400 reads as 1 h 30 min.
    if (h > 0 && m == 0)
        return orv::tr("meet.dur.h", {{QStringLiteral("h"), h}});
    if (h > 0)
        return orv::tr("meet.dur.hm", {{QStringLiteral("h"), h}, {QStringLiteral("m"), m}});
    if (m > 0)
        return orv::tr("meet.dur.m", {{QStringLiteral("m"), m}});
    if (withSeconds)
        return orv::tr("meet.dur.s", {{QStringLiteral("s"), seconds}});
    // Under a minute without seconds shown, the text says 1 minute, so that a short duration is
    // not taken for none.
    return orv::tr("meet.dur.m", {{QStringLiteral("m"), 1}});
}

// Rounds to the nearest minute, unlike meetDuration, which cuts: 89 gives 1, 90 gives (90 + 30) /
// 60 = 2. From 1 to 59 seconds the result is 1, as rounding alone would turn 20 seconds into 0.
qint64 meetMinutes(qint64 seconds)
{
    if (seconds < 1)
        return 0;
    if (seconds < 60)
        return 1;
    // Halves away from zero, in whole numbers.
    return (seconds + 30) / 60;
}

QString meetCount(std::string_view key, qint64 n)
{
    // {n} is filled before the plural form is picked, so the number is already in whichever form
    // is returned.
    return pluralOf(n, orv::tr(key, {{QStringLiteral("n"), n}}));
}

MeetCard::MeetCard(QWidget *child, int padding, QColor border, QWidget *parent)
    : QWidget(parent)
    , m_border(std::move(border))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    // A null child is allowed and leaves an empty frame; otherwise the layout makes the child a
    // child widget of the card, which then owns it.
    if (child)
        layout->addWidget(child);
}

void MeetCard::setBorder(const QColor &border)
{
    m_border = border;
    update();
}

void MeetCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the 1-px pen on pixel centres so the border stays sharp. The further
    // pixel above and below makes room for the shadow: at height 100 the frame ends at 98.5 and
    // the shadow, 1.5 lower, at 100.
    const QRectF r = QRectF(rect()).adjusted(0.5, 1.5, -0.5, -1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(15, 23, 42, 10));
    // The shadow goes first; the white card then covers all but its lower rim.
    p.drawRoundedRect(r.translated(0, 1.5), 14, 14);
    p.setPen(QPen(m_border, 1));
    p.setBrush(Pal::white());
    p.drawRoundedRect(r, 14, 14);
}

MeetPill::MeetPill(const QString &label, const QColor &color, std::optional<Glyph> icon, bool dense,
                   QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_color(color)
    , m_icon(icon)
    , m_dense(dense)
{
    // The label is painted, not held in a child label, so assistive tools need it as the
    // accessible name.
    setAccessibleName(label);
    // Maximum lets a layout squeeze the pill below its hint but not stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// Used for both measuring and painting; different fonts there would make the reserved width wrong.
QFont MeetPill::pillFont() const
{
    return Tx::captionStrong().withSize(m_dense ? 11 : 11.5).withWeight(600).font();
}

QSize MeetPill::sizeHint() const
{
    const QFontMetricsF fm(pillFont());
    // The paddings, the icon side and the 4-px gap are repeated in paintEvent. A dense pill with
    // an icon takes 16 + 16 pixels besides its text.
    const int padX = m_dense ? 8 : 10;
    const int padY = m_dense ? 3 : 4;
    const int iconW = m_icon ? (m_dense ? 12 : 13) + 4 : 0;
    // Rounded up with a pixel to spare: a whole-pixel advance would elide the label's last letters.
    return {padX * 2 + iconW + int(std::ceil(fm.horizontalAdvance(m_label))) + 1, padY * 2 + int(std::ceil(fm.height()))};
}

QSize MeetPill::minimumSizeHint() const
{
    const QSize full = sizeHint();
    // A long pill may shrink to 48 pixels and elide its label; one already narrower keeps its full
    // width.
    return {std::min(full.width(), 48), full.height()};
}

void MeetPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor bg = m_color;
    bg.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    const QRectF r = rect();
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const int padX = m_dense ? 8 : 10;
    int x = padX;
    if (m_icon) {
        const int s = m_dense ? 12 : 13;
        paintGlyph(p, *m_icon, QRectF(x, (height() - s) / 2.0, s, s), m_color);
        x += s + 4;
    }
    p.setFont(pillFont());
    p.setPen(m_color);
    const QFontMetrics fm(p.font());
    // The width stops at zero when the pill is narrower than its paddings and icon.
    const QRect textBox(x, 0, std::max(0, width() - x - padX), height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(m_label, Qt::ElideRight, textBox.width()));
}

LiveDot::LiveDot(const QColor &color, int size, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_size(size)
    , m_beat(new QVariantAnimation(this))
{
    // 2.2 is the halo's largest diameter in dot sizes, reached at the end of a beat (1 + 1.2 * 1).
    // A dot of 8 needs 17.6, hence a box of 18; a smaller one would clip the halo.
    const int box = int(std::ceil(2.2 * size));
    setFixedSize(box, box);
    m_beat->setStartValue(0.0);
    m_beat->setEndValue(1.0);
    m_beat->setDuration(1400);
    // A count of -1 loops until stop() is called, which hideEvent does.
    m_beat->setLoopCount(-1);
    connect(m_beat, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// Nothing is deleted by hand: m_beat is a child object of the widget.
LiveDot::~LiveDot() = default;

void LiveDot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_beat->start();
}

void LiveDot::hideEvent(QHideEvent *event)
{
    m_beat->stop();
    QWidget::hideEvent(event);
}

void LiveDot::paintEvent(QPaintEvent *)
{
    const double t = m_beat->currentValue().isValid() ? m_beat->currentValue().toDouble() : 0.0;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    QColor halo = m_color;
    halo.setAlphaF(0.35 * (1 - t));
    // The halo starts at the dot's own size and fades as it grows: for size 8, the diameter is 8
    // at t = 0, 12.8 at t = 0.5 and 17.6 at t = 1, where its alpha reaches zero.
    const double haloD = (1 + 1.2 * t) * m_size;
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c, haloD / 2, haloD / 2);
    p.setBrush(m_color);
    p.drawEllipse(c, m_size / 2.0, m_size / 2.0);
}

PercentBar::PercentBar(qint64 percent, int barWidth, QWidget *parent)
    : QWidget(parent)
    , m_percent(percent)
    , m_barWidth(barWidth)
{
    setFixedSize(sizeHint());
    setAccessibleName(labelText());
}

void PercentBar::setBarWidth(int barWidth)
{
    if (barWidth == m_barWidth)
        return;
    m_barWidth = barWidth;
    // The total width includes the bar, so the fixed size must follow it or the label would be cut
    // off.
    setFixedSize(sizeHint());
    update();
}

// Takes the unclamped percent: 80 and above is green, 1 to 79 amber, zero and below red.
QColor PercentBar::colorFor(qint64 percent)
{
    if (percent >= 80)
        return meetcolor::green();
    if (percent >= 1)
        return meetcolor::amber();
    return meetcolor::red();
}

double PercentBar::fill() const
{
    // A percent of 130 fills the whole track while the label still says 130%.
    return double(std::clamp<qint64>(m_percent, 0, 100)) / 100.0;
}

QString PercentBar::labelText() const
{
    return QString::number(m_percent) + u'%';
}

QSize PercentBar::sizeHint() const
{
    // Bar, a 10-px gap and 40 pixels for the label, which paintEvent places by the same numbers: a
    // bar of 100 makes the widget 150 wide.
    return {m_barWidth + 10 + 40, 18};
}

void PercentBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - 8) / 2.0, m_barWidth, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE9, 0xED, 0xF3));
    p.drawRoundedRect(track, 4, 4);
    const QColor c = colorFor(m_percent);
    // At zero just the grey track remains.
    if (fill() > 0) {
        p.setBrush(c);
        p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * fill(), 8)), 4, 4);
    }
    p.setFont(Tx::tnum(Tx::captionStrong()).font());
    p.setPen(c);
    p.drawText(QRectF(m_barWidth + 10, 0, 40, height()), Qt::AlignVCenter | Qt::AlignLeft, labelText());
}

MeetConditions::MeetConditions(bool cameraRequired, bool faceCheck, bool recording, QWidget *parent)
    : QWidget(parent)
{
    auto *flow = new FlowLayout(this, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    if (cameraRequired)
        flow->addWidget(new MeetPill(orv::tr("meet.cond.camera"), meetcolor::blue(), Glyph::Person, true));
    if (faceCheck)
        flow->addWidget(new MeetPill(orv::tr("meet.cond.face"), meetcolor::violet(), Glyph::LockPerson, true));
    // The recording pill has no icon, so it reserves no icon space.
    if (recording)
        flow->addWidget(new MeetPill(orv::tr("meet.recording"), meetcolor::red(), std::nullopt, true));
}

MeetStateMessage::MeetStateMessage(Glyph icon, const QString &title, const QString &message, Btn *action,
                                   const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_message(message)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(Space::kXl, Space::kPage, Space::kXl, Space::kPage);
    col->setSpacing(10);
    auto *tile = new MeetIconTile(icon, accent, 64);
    col->addWidget(tile, 0, Qt::AlignHCenter);
    auto *titleLabel = new PlainLabel(title, Tx::bodyStrong());
    titleLabel->setAlignment(Qt::AlignHCenter);
    titleLabel->setWordWrap(true);
    col->addWidget(titleLabel);
    // An empty message adds no label, and so no extra spacing above the button.
    if (!message.isEmpty()) {
        auto *text = new PlainLabel(message, Tx::bodyMuted());
        text->setAlignment(Qt::AlignHCenter);
        text->setWordWrap(true);
        text->setMaximumWidth(440);
        // Centred by stretches rather than by alignment, so the wrapped lines get their height.
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        // Weight 100 against 1 and 1 gives the text nearly the whole row until it reaches its
        // 440-px cap; beyond that the stretches share the rest equally, about 100 pixels a side in
        // a row of 640.
        row->addWidget(text, 100);
        row->addStretch(1);
        col->addLayout(row);
    }
    // The button is optional; a null action leaves the message without one.
    if (action)
        col->addWidget(action, 0, Qt::AlignHCenter);
}

MeetMeta::MeetMeta(Glyph icon, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *row = lay::row(this, 5);
    // Zero tint selects the bare glyph, drawn across the full 15 pixels with no background.
    auto *tile = new MeetIconTile(icon, Pal::muted(), 15, 0.0);
    row->addWidget(tile);
    row->addWidget(new TextLine(text, Tx::caption().withColor(Pal::muted())), 1);
}

MeetIconTile::MeetIconTile(Glyph icon, const QColor &color, int size, double tint, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_color(color)
    , m_tint(tint)
{
    setFixedSize(size, size);
}

void MeetIconTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (m_tint > 0) {
        QColor bg = m_color;
        bg.setAlphaF(m_tint);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        // From 60 pixels up the tile becomes a circle with a 30-px glyph: size 64 has radius 32.
        // Below that it has 10-px corners and a glyph at 55 % of the width, so 40 gives 22.
        const double radius = width() >= 60 ? width() / 2.0 : 10;
        p.drawRoundedRect(r, radius, radius);
        const double s = width() >= 60 ? 30 : width() * 0.55;
        paintGlyph(p, m_icon, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s), m_color);
    } else {
        paintGlyph(p, m_icon, r, m_color);
    }
}

} // namespace orv
