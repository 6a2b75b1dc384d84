/*
 * Paints a button with the current period's label and turns a click into a menu of presets. The
 * chosen line comes back as an index, which is turned into a period and handed to onChanged; the
 * shown period changes only through setPeriod. menuItems and chosen both rely on the order of
 * presets(), since the index is what links a menu line to its preset. The line after the divider
 * opens the range dialog, which runs as a coroutine and reports through the same callback.
 */
#include "widgets/period/period_button.h"

#include "l10n/tr.h"
#include "platform/spawn.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/choice_menu.h"
#include "widgets/period/range_dialog.h"
#include "widgets/text_runs.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orv {

namespace {

constexpr int kPadLeft = 12;
constexpr int kPadRight = 10;
constexpr int kPeriodIcon = 18;
constexpr int kPeriodGap = 8;

TextStyle periodLabelStyle()
{
    return Tx::tnum(Tx::button());
}

} // namespace

PeriodButton::PeriodButton(Period period, QDate reference, PeriodButtonArgs args, QWidget *parent)
    : KitButton(parent)
    , m_period(std::move(period))
    , m_reference(reference)
    , m_args(std::move(args))
{
    setObjectName(QStringLiteral("period-button"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(periodLabelStyle().font());
    setAccessibleName(m_period.label());
    connect(this, &QAbstractButton::clicked, this, &PeriodButton::openMenu);
}

void PeriodButton::setPeriod(const Period &period)
{
    // The comparison covers the preset as well as the dates, so a Custom range with the same days
    // as Month still replaces it and moves the check mark.
    if (period == m_period)
        return;
    m_period = period;
    setAccessibleName(m_period.label());
    // The width in sizeHint depends on the label and the size policy is fixed, so the layout has
    // to ask again.
    updateGeometry();
    update();
}

void PeriodButton::setReference(const QDate &reference)
{
    // The shown period keeps its dates; the new day counts from the next menu or the next choice
    // on.
    m_reference = reference;
}

std::vector<PeriodPreset> PeriodButton::presets() const
{
    // A list that is set but empty also replaces the defaults, leaving just the divider and the
    // free range.
    return m_args.presets ? *m_args.presets : Period::defaultPresets(m_args.offerAll);
}

std::vector<ChoiceItem> PeriodButton::menuItems() const
{
    std::vector<ChoiceItem> items;
    for (PeriodPreset preset : presets()) {
        const Period p = Period::of(preset, m_reference);
        const QString range = p.rangeLabel();
        // rangeLabel falls back to the preset's name when a date is missing, as for All; the
        // trailing text is then dropped so the name does not appear twice.
        items.push_back({.label = p.presetLabel(),
                         .trailing = range == p.presetLabel() ? QString() : range,
                         .checked = preset == m_period.preset});
    }
    items.push_back({.label = {}, .divider = true});
    items.push_back({.label = Period::presetLabel(PeriodPreset::Custom), .icon = Glyph::DateRange});
    return items;
}

ChoiceMenu *PeriodButton::menu() const
{
    return m_menu;
}

void PeriodButton::openMenu()
{
    if (m_menu) {
        m_menu->close();
        return;
    }
    // The callback may outlive the button, so it holds a QPointer and does nothing once the button
    // is gone.
    m_menu = ChoiceMenu::openBelow(this, menuItems(), [self = QPointer(this)](int index) {
        if (self)
            self->chosen(index);
    });
}

void PeriodButton::chosen(int index)
{
    const std::vector<PeriodPreset> list = presets();
    if (index >= 0 && index < int(list.size())) {
        if (m_args.onChanged)
            m_args.onChanged(Period::of(list[index], m_reference));
        return;
    }
    // The index counts the divider: with seven presets, 0 to 6 are presets, 7 is the divider and 8
    // is the free range.
    if (index == int(list.size()) + 1)
        spawn(pickCustom(), "period range");
}

QCoro::Task<> PeriodButton::pickCustom()
{
    // The button can be destroyed while the dialog is open, so self is tested before a member is
    // read again.
    QPointer<PeriodButton> self(this);
    const Period current = m_period;
    const QDate reference = m_reference;
    const std::optional<Period> picked = co_await pickRange(this, current, reference);
    if (!self || !picked)
        co_return;
    if (m_args.onChanged)
        m_args.onChanged(*picked);
}

QSize PeriodButton::sizeHint() const
{
    // Rounded up so the label is not elided at its own hint: a text 100.2 wide counts as 101, and
    // with 74 for paddings, icons and gaps the button is 175 wide.
    const qreal text = QFontMetricsF(font()).horizontalAdvance(m_period.label());
    return {kPadLeft + kPeriodIcon + kPeriodGap + int(std::ceil(text)) + kPeriodGap + kPeriodIcon + kPadRight, kHeight};
}

QSize PeriodButton::minimumSizeHint() const
{
    return {kPadLeft + kPeriodIcon + kPeriodGap + 40 + kPeriodGap + kPeriodIcon + kPadRight, kHeight};
}

void PeriodButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hovered = underMouse() || isDown() || m_menu;
    p.setPen(QPen(showsFocusRing() ? Pal::accent() : Pal::line(), showsFocusRing() ? 2 : 1));
    p.setBrush(hovered ? Pal::hover() : Pal::white());
    p.drawRoundedRect(box, Radius::kControl, Radius::kControl);

    const qreal midY = height() / 2.0;
    paintGlyph(p, Glyph::Calendar, QRectF(kPadLeft, midY - kPeriodIcon / 2.0, kPeriodIcon, kPeriodIcon), Pal::muted());
    const qreal arrowX = width() - kPadRight - kPeriodIcon;
    paintGlyph(p, Glyph::ExpandMore, QRectF(arrowX, midY - kPeriodIcon / 2.0, kPeriodIcon, kPeriodIcon), Pal::muted());
    const qreal textX = kPadLeft + kPeriodIcon + kPeriodGap;
    // Below a width of 74 no room is left for text, and max keeps the rectangle from getting a
    // negative width.
    paintRuns(p, QRectF(textX, 0, std::max(0.0, arrowX - kPeriodGap - textX), height()),
              {{m_period.label(), font(), Pal::ink()}}, Qt::AlignLeft | Qt::AlignVCenter, Overflow::Elide);
}

} // namespace orv
