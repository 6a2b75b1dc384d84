/*
 * Asks a yes/no question in a modal dialog and hands the answer to a coroutine. Both buttons do no
 * more than close the dialog through accept() or reject(); the awaiting function turns the
 * finished code into a bool.
 */
#include "widgets/confirm_dialog.h"

#include "l10n/tr.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/plain_label.h"

#include <QCoroSignal>
#include <QFontMetricsF>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace orv {

ConfirmDialog::ConfirmDialog(QWidget *context, const QString &title, const QString &text,
                             const QString &confirmLabel, bool danger)
    : OrvDialog(context, title)
{
    setObjectName(QStringLiteral("confirm-dialog"));
    auto *message = new PlainLabel(text, Tx::bodyMuted(), this);
    message->setObjectName(QStringLiteral("dialog-text"));
    // One line when the text is short, wrapped at 420 pixels when it is long.
    message->setMaximumWidth(420);
    // The minimum is the one-line width of the text, rounded up so that no fraction of a pixel is
    // missing, and capped at 420: 180.3 gives 181, 900 gives 420.
    message->setMinimumWidth(
        std::min(420, int(std::ceil(QFontMetricsF(message->font()).horizontalAdvance(text)))));
    content()->addWidget(message);
    addAction(Btn::secondary(orv::tr("btn.cancel"),
                             {.key = QStringLiteral("dialog-cancel"), .onPressed = [this] { reject(); }}));
    addAction(new Btn(confirmLabel, danger ? BtnKind::Danger : BtnKind::Primary,
                      {.key = QStringLiteral("dialog-confirm"), .onPressed = [this] { accept(); }}));
}

QCoro::Task<bool> confirmDialog(QWidget *context, QString title, QString text, QString confirmLabel,
                                bool danger)
{
    const auto dialog = std::make_unique<ConfirmDialog>(context, title, text, confirmLabel, danger);
    dialog->open();
    // open() returns at once, so the waiting happens here; the coroutine frame owns the dialog
    // while suspended and deletes it on return.
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    co_return result == QDialog::Accepted;
}

} // namespace orv
