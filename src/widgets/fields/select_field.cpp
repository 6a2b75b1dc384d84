#include "widgets/fields/select_field.h"

#include "theme/glyphs.h"
#include "theme/palette.h"
#include "widgets/fields/field_decoration.h"
#include "widgets/text_runs.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace orv {

SelectFieldBase::SelectFieldBase(const QString &hint, bool error, bool enabled, QWidget *parent)
    : QComboBox(parent)
{
    setObjectName(QStringLiteral("select-field"));
    setPlaceholderText(hint);
    setFixedHeight(kFieldHeight);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    setEnabled(enabled);
    view()->setTextElideMode(Qt::ElideRight);
    setFieldError(this, error);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!m_syncing)
            picked(index);
    });
}

void SelectFieldBase::setError(bool error)
{
    setFieldError(this, error);
}

bool SelectFieldBase::hasError() const
{
    return fieldError(this);
}

void SelectFieldBase::showPopup()
{
    if (!isEnabled())
        return;
    QComboBox::showPopup();
}

void SelectFieldBase::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const bool hint = currentIndex() < 0;
    opt.currentText = hint ? QString() : opt.currentText;
    opt.subControls &= ~QStyle::SC_ComboBoxArrow;
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    if (hint && !placeholderText().isEmpty()) {
        paintRuns(painter, QRectF(field), {{placeholderText(), font(), Pal::faint()}}, Qt::AlignLeft | Qt::AlignVCenter,
                  Overflow::Elide);
    }
    constexpr int kArrow = 18;
    paintGlyph(painter, Glyph::ExpandMore, QRectF(width() - 10 - kArrow, (height() - kArrow) / 2.0, kArrow, kArrow),
               isEnabled() ? Pal::muted() : Pal::faint());
}

void SelectFieldBase::setLabels(const QStringList &labels, int shown)
{
    m_syncing = true;
    {
        const QSignalBlocker block(this);
        clear();
        addItems(labels);
        setCurrentIndex(shown);
    }
    m_syncing = false;
    update();
}

} // namespace orv
