/*
 * Asks for a written reason and returns it through a coroutine. The confirm button leads to
 * confirm, which trims the text and accepts the dialog only if enough is left; otherwise it shows
 * the error line and keeps the dialog open. Cancelling skips that check and yields no reason.
 */
#include "widgets/reason_dialog.h"

#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QCoroSignal>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace orv {

ReasonDialog::ReasonDialog(QWidget *context, const QString &title, const QString &text,
                           const QString &confirmLabel, bool danger)
    : OrvDialog(context, title)
    , m_field(new QPlainTextEdit(this))
    , m_error(
          new PlainLabel({}, Tx::caption().withSize(12).withWeight(500).withColor(Pal::negativeText()), this))
{
    setObjectName(QStringLiteral("reason-dialog"));
    setFixedWidth(440);
    auto *message = new PlainLabel(text, Tx::bodyMuted(), this);
    message->setObjectName(QStringLiteral("dialog-text"));
    content()->addWidget(message);
    content()->addSpacing(14);

    auto *label = new TextLine(orv::tr("storno.reason"), Tx::fieldLabel(), this);
    label->setObjectName(QStringLiteral("reason-label"));
    content()->addWidget(label);
    content()->addSpacing(6);

    m_field->setObjectName(QStringLiteral("reason-field"));
    // Tab moves on to the buttons instead of putting a tab character into the reason.
    m_field->setTabChangesFocus(true);
    m_field->setAccessibleName(label->text());
    m_field->setFont(Tx::body().withSize(13.5).font());
    // Two lines at least, three at most, then it scrolls.
    const qreal line = QFontMetricsF(m_field->font()).lineSpacing();
    // The line height comes from the field's font, so the font must be set before this. A spacing
    // of 17.2 gives 35 + 26 = 61 at least and 52 + 26 = 78 at most.
    m_field->setMinimumHeight(int(std::ceil(2 * line)) + 26);
    m_field->setMaximumHeight(int(std::ceil(3 * line)) + 26);
    content()->addWidget(m_field);

    m_error->setObjectName(QStringLiteral("reason-error"));
    m_error->hide();
    content()->addSpacing(4);
    content()->addWidget(m_error);

    addAction(Btn::secondary(orv::tr("btn.cancel"),
                             {.key = QStringLiteral("dialog-cancel"), .onPressed = [this] { reject(); }}));
    // The danger flag changes the look of the button; the check on the reason is the same.
    addAction(new Btn(confirmLabel, danger ? BtnKind::Danger : BtnKind::Primary,
                      {.key = QStringLiteral("dialog-confirm"), .onPressed = [this] { confirm(); }}));
    m_field->setFocus();
}

void ReasonDialog::confirm()
{
    // Trimmed before it is measured, so blanks and line breaks at the ends do not count towards
    // kMinLength and are not part of the result.
    const QString reason = ecmaTrimmed(m_field->toPlainText()).toString();
    if (reason.size() >= kMinLength) {
        // Stored before accept, because that emits finished and the waiting coroutine then reads
        // the reason.
        m_reason = reason;
        accept();
        return;
    }
    // Stays until the dialog closes: the user sees what is still missing while typing.
    m_error->setText(knownErrorText(QStringLiteral("REASON_REQUIRED")));
    m_error->show();
    m_field->setProperty("error", true);
    // A style sheet does not notice a changed dynamic property by itself; unpolishing and
    // polishing again makes rules that depend on "error" take effect.
    m_field->style()->unpolish(m_field);
    m_field->style()->polish(m_field);
}

QCoro::Task<std::optional<QString>> reasonDialog(QWidget *context, QString title, QString text,
                                                 QString confirmLabel, bool danger)
{
    // Owned by the coroutine across the wait, so the reason can be copied out before the dialog is
    // destroyed.
    const auto dialog = std::make_unique<ReasonDialog>(context, title, text, confirmLabel, danger);
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    // Closing the dialog in any way other than accepting it counts as cancelled, even if text was
    // typed.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog->reason();
}

} // namespace orv
