#pragma once

#include "screens/keyed_write.h"
#include "widgets/guard/guarded_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

namespace orv {

class Btn;
class SessionController;
struct Services;

// A dialog that sends its write from inside itself, through its own KeyedWrite (one send in flight).
// While the write runs, Cancel, Escape and the window's close button do nothing; a close from outside
// (the screen went away, the session locked) leaves the write running, and showWriteDialog waits for it,
// so whoever opened the dialog always learns how a write the server may have done ended.
// It is a guarded dialog: a form that calls watchEdits asks before its changes are thrown away, and one
// that calls keepInput has its input kept when the window closes it (never while its send runs or its
// end is unclear).
class WriteDialog : public GuardedDialog
{
    Q_OBJECT
public:
    WriteDialog(QWidget *context, const QString &title, SessionController &session);
    // The session of the services (throws std::logic_error without one, as KeyedWrite does).
    WriteDialog(QWidget *context, const QString &title, const Services &services);
    ~WriteDialog() override;

    KeyedWrite *keyedWrite() const { return m_write; }
    bool isBusy() const { return m_write->isBusy(); }
    // How the last send ended; none before one ended.
    const std::optional<WriteReport> &lastEnd() const { return m_lastEnd; }
    // Blocked while a send runs; asks first while the form holds changes.
    void reject() override;
    std::optional<Input> keptInput() const override;

Q_SIGNALS:
    // A send ended, whether the dialog is still shown or not.
    void settled();

protected:
    // The dialog's Cancel: disabled while a send runs.
    void guardCancel(Btn *cancel);
    // Keeps how a send ended and tells a waiter. Call it before the dialog closes itself.
    void settle(const WriteReport &end);
    // The usual end of the dialog's own send: keeps how it ended (settle), then closes the dialog on a
    // success (accepted) or on a write queued for approval (its report shown, rejected). Gives the text
    // to show in the dialog for any other end (empty when there is none), and nothing when the dialog
    // closed or is no longer shown.
    std::optional<QString> finish(const WriteReport &end);

private:
    KeyedWrite *m_write;
    QPointer<Btn> m_cancel;
    std::optional<WriteReport> m_lastEnd;
};

// How a write dialog ended, as its opener sees it.
struct WriteDialogEnd
{
    int result = 0;
    // The dialog was closed from outside while its send ran; the send has ended since.
    bool closedWhileBusy = false;
    std::optional<WriteReport> last;

    // The server took the write (or queued it for approval), whether the dialog closed itself or not.
    bool took() const;
    // The server carried the write out.
    bool done() const { return last && last->end == WriteEnd::Done; }
};

// The opener's hold on a write dialog. The dialog goes with the event loop: the opener may resume inside
// the dialog's own signal (a send that ended after the dialog was closed).
struct WriteDialogDeleter
{
    void operator()(WriteDialog *dialog) const;
};
template<class D> using WriteDialogPtr = std::unique_ptr<D, WriteDialogDeleter>;

// Opens the dialog and waits until it has closed and no send of it runs any more; the dialog counts as
// open in the session's draft store until it closed.
QCoro::Task<WriteDialogEnd> showWriteDialog(WriteDialog *dialog);

// The end of a send whose dialog was closed while it ran, on `context` (the opener's screen, or the
// dialog's host window when that screen has gone): a queued write's approval report, the failure nobody
// saw, or `doneText` for a success when given. Nothing for a dialog that closed at rest: it showed its
// own end.
void reportUnseenEnd(QWidget *context, const WriteDialogEnd &end, const QString &doneText = QString());

} // namespace orv
