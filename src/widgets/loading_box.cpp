/*
 * Shows a spinner centred in a box of fixed height that takes the width its layout offers, with a
 * translated loading text as accessible name.
 */
#include "widgets/loading_box.h"

#include "l10n/tr.h"
#include "widgets/layout_kit.h"
#include "widgets/spinner.h"

#include <QVBoxLayout>

namespace orv {

LoadingBox::LoadingBox(int height, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loading-box"));
    setAccessibleName(orv::tr("state.loading"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = lay::column(this);
    layout->addWidget(new Spinner(26, Pal::accent(), this), 0, Qt::AlignCenter);
}

} // namespace orv
