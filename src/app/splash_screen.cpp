/*
 * Builds the start-up picture on StageScreen by stripping the inherited card down to an invisible
 * holder and stacking a logo and a spinner in its column.
 */
#include "app/splash_screen.h"

#include "l10n/lang_picker.h"
#include "theme/palette.h"
#include "widgets/orv_logo.h"
#include "widgets/spinner.h"

#include <QVBoxLayout>

namespace orv {

SplashScreen::SplashScreen(Services &services, QWidget *parent)
    : StageScreen(services, 200, parent)
{
    setObjectName(QStringLiteral("splash-screen"));
    card()->setGraphicsEffect(nullptr);
    // The id selector matches by object name, so the child widgets keep their own backgrounds.
    card()->setStyleSheet(QStringLiteral("#auth-card { background: transparent; }"));
    card()->setAttribute(Qt::WA_NoSystemBackground);
    QVBoxLayout *col = column();
    col->addWidget(new OrvLogo(64), 0, Qt::AlignHCenter);
    col->addSpacing(16);
    auto *spinner = new Spinner(22, Pal::accent());
    spinner->setObjectName(QStringLiteral("splash-progress"));
    col->addWidget(spinner, 0, Qt::AlignHCenter);
    // The base class supplies the picker, so it is hidden here, not left out.
    langPicker()->hide();
}

} // namespace orv
