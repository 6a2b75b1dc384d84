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
    placePopup();
}

void SelectFieldBase::placePopup()
{
    // The list opens whole where the window has room for it: below the field, else above it, else on
    // the roomier side, scrolling. Left to the screen alone, a field low on a form (above its sticky
    // footer) opened a list of one and a half items over the footer.
    QAbstractItemView *list = view();
    QWidget *popup = list ? list->window() : nullptr;
    if (!popup || popup == window() || count() == 0)
        return;
    const QRect area(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    const QRect field(mapToGlobal(QPoint(0, 0)), size());
    int rows = 0;
    for (int i = 0; i < std::min(count(), maxVisibleItems()); ++i)
        rows += std::max({1, list->sizeHintForRow(i),
                          list->visualRect(model()->index(i, modelColumn(), rootModelIndex())).height()});
    const int below = area.bottom() - field.bottom();
    const int above = field.top() - area.top();
    // The popup's frame and scroll arrows change with its height: placed once, it is grown by what the
    // rows still miss.
    for (int pass = 0; pass < 2; ++pass) {
        const int whole = rows + std::max(0, popup->height() - list->viewport()->height());
        int height = whole;
        int top = field.bottom() + 1;
        if (whole > below) {
            if (whole <= above || above > below) {
                height = std::min(whole, above);
                top = field.top() - height;
            } else {
                height = below;
            }
        }
        popup->setGeometry(QRect(QPoint(popup->x(), top), QSize(popup->width(), height)));
        if (list->viewport()->height() >= rows)
            break;
    }
    // Opened short, the list scrolled to the chosen item; grown to hold every row, it shows them from
    // the first.
    if (list->viewport()->height() >= rows)
        list->scrollToTop();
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
