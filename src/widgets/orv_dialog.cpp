#include "widgets/orv_dialog.h"

#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/plain_label.h"
#include "widgets/root_window.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWindow>

namespace orv {

OrvDialog::OrvDialog(QWidget *context, const QString &title)
    : QDialog(nullptr)
    , m_host(rootWindow(context))
{
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    setSizeGripEnabled(false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(0);
    auto *heading = new PlainLabel(title, Tx::dialogTitle(), this);
    heading->setObjectName(QStringLiteral("dialog-title"));
    column->addWidget(heading);
    column->addSpacing(10);
    m_content = new QVBoxLayout;
    m_content->setSpacing(0);
    column->addLayout(m_content);
    column->addSpacing(22);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    m_actions->addStretch(1);
    column->addLayout(m_actions);

    if (m_host) {
        // The window manager keeps the dialog over the application window.
        winId();
        if (windowHandle() && m_host->windowHandle())
            windowHandle()->setTransientParent(m_host->windowHandle());
    }
    if (context) {
        // Queued: the waiter resumes after the context's owner is fully gone. done(), not reject(): a
        // dialog that guards its close must not ask when its screen is gone.
        connect(
            context, &QObject::destroyed, this,
            [this] {
                if (isVisible())
                    done(QDialog::Rejected);
            },
            Qt::QueuedConnection);
    }
}

OrvDialog::~OrvDialog() = default;

void OrvDialog::addAction(Btn *button)
{
    button->setParent(this);
    m_actions->addWidget(button);
}

void OrvDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_host && m_host->isVisible()) {
        const QRect area = m_host->frameGeometry();
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}

} // namespace orv
