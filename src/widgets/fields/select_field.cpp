#include "widgets/fields/select_field.h"

#include "theme/glyphs.h"
#include "theme/palette.h"
#include "widgets/fields/field_decoration.h"

#include <QAbstractItemView>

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
