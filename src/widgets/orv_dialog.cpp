#include "widgets/orv_dialog.h"

#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/plain_label.h"
#include "widgets/root_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace orv {

namespace {

// The room a dialog leaves to its window's top and bottom edges.
constexpr int kWindowMargin = 16;

// Keeps a shown dialog as tall as its content needs at its width, so a line that appears later (an
// error under a field, a banner) never squeezes the fields over each other, and keeps it inside its
// window: moved up when it grows past the window's bottom edge.
class DialogFit final : public QObject
{
public:
    explicit DialogFit(OrvDialog *dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::LayoutRequest && !m_queued) {
            // After the layout has taken the request: it runs first, on the same event.
            m_queued = true;
            QMetaObject::invokeMethod(this, [this] { fit(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void fit()
    {
        m_queued = false;
        QLayout *layout = m_dialog->layout();
        if (!m_dialog->isVisible() || !layout)
            return;
        layout->activate();
        QWidget *host = m_dialog->host();
        const bool inWindow = host && host->isVisible();
        const QRect area =
            inWindow ? host->frameGeometry().adjusted(0, kWindowMargin, 0, -kWindowMargin) : QRect();
        const int width = std::max(m_dialog->width(), layout->totalMinimumSize().width());
        int needed = std::max(layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : 0,
                              layout->totalMinimumSize().height());
        // Growing stops at the window's height; what needs more scrolls inside.
        if (inWindow)
            needed = std::min(needed, std::max(m_dialog->height(), area.height()));
        if (needed > m_dialog->height() || width > m_dialog->width())
            m_dialog->resize(width, std::max(needed, m_dialog->height()));
        if (!inWindow)
            return;
        const QRect frame = m_dialog->frameGeometry();
        if (frame.bottom() > area.bottom())
            m_dialog->move(frame.x(), std::max(area.top(), area.bottom() - frame.height()));
    }

    OrvDialog *m_dialog;
    bool m_queued = false;
};

} // namespace

OrvDialog::OrvDialog(QWidget *context, const QString &title)
    : QDialog(nullptr)
    , m_host(rootWindow(context))
    , m_context(context)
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
    m_actions->setSpacing(Space::kM);
    m_actions->addStretch(1);
    column->addLayout(m_actions);

    new DialogFit(this);
    if (m_host) {
        // The window manager keeps the dialog over the application window, and over the dialog it was
        // asked from when that one is up (a question an export's progress dialog asks stands over it).
        winId();
        QWidget *asker = context ? context->window() : nullptr;
        QWidget *host = m_host;
        QWidget *over =
            asker && asker != host && asker->isVisible() && qobject_cast<QDialog *>(asker) ? asker : host;
        if (windowHandle() && over->windowHandle())
            windowHandle()->setTransientParent(over->windowHandle());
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
