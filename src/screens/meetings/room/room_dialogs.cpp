/*
 * Asks a yes-or-no question in a dialog and lets the caller await the answer. Each button ends the
 * dialog through accept() or reject(), and the result travels with the finished signal to the
 * waiting askInRoom.
 */
#include "screens/meetings/room/room_dialogs.h"

#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/orv_dialog.h"
#include "widgets/plain_label.h"

#include <QBoxLayout>

#include <QCoro/QCoroSignal>

#include <memory>

namespace orv {

namespace {

class RoomQuestion final : public OrvDialog
{
public:
    RoomQuestion(QWidget *context, const QString &title, const QString &text, const QString &noLabel,
                 const QString &yesLabel, RoomAnswerTone tone)
        : OrvDialog(context, title)
    {
        setObjectName(QStringLiteral("room-question"));
        auto *message = new PlainLabel(text, Tx::bodyMuted(), this);
        message->setObjectName(QStringLiteral("dialog-text"));
        // Wrapping within a bounded width makes a long text grow in height instead of stretching
        // the dialog.
        message->setWordWrap(true);
        message->setMinimumWidth(360);
        message->setMaximumWidth(420);
        content()->addWidget(message);
        addAction(
            Btn::secondary(noLabel, {.key = QStringLiteral("dialog-no"), .onPressed = [this] { reject(); }}));
        // The amber answer (a required camera switched off) is a warning, not a destruction: the
        // primary button; leaving the call is the red one.
        addAction(new Btn(yesLabel, tone == RoomAnswerTone::Red ? BtnKind::Danger : BtnKind::Primary,
                          {.key = QStringLiteral("dialog-yes"), .onPressed = [this] { accept(); }}));
    }
};

} // namespace

QCoro::Task<bool> askInRoom(QWidget *context, QString title, QString text, QString noLabel, QString yesLabel,
                            RoomAnswerTone tone)
{
    // The coroutine owns the dialog, which therefore outlives the suspension and is deleted once
    // the result has been read.
    const auto dialog = std::make_unique<RoomQuestion>(context, title, text, noLabel, yesLabel, tone);
    // Unlike exec(), open() returns at once, so no nested event loop runs while the answer is
    // awaited.
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    co_return result == QDialog::Accepted;
}

} // namespace orv
