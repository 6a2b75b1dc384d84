#pragma once

#include "session/pending_command.h"
#include "widgets/orv_dialog.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <map>
#include <set>
#include <vector>

class QVBoxLayout;

namespace orv {

class Btn;
class SessionController;

// Lists the money commands whose answer was lost with what the server now says about each; a command
// that was not carried out can be discarded or, when its operation allows, sent again with its
// idempotency key. One the server still works on is asked about again until it ends, and offers nothing. It closes only by its button (or from outside: a lock, a change of language).
class PendingDialog final : public OrvDialog
{
    Q_OBJECT
public:
    PendingDialog(QWidget *context, SessionController &session, std::vector<PendingOutcome> outcomes);
    ~PendingDialog() override;

    // What a row shows now.
    PendingState state(const QString &key) const;
    bool isDiscarded(const QString &key) const { return m_discarded.count(key) > 0; }
    bool isSending(const QString &key) const { return m_sending.count(key) > 0; }
    std::optional<QString> errorText(const QString &key) const;
    Btn *closeButton() const { return m_close; }

    QCoro::Task<> resend(PendingCommand command);
    QCoro::Task<> discard(PendingCommand command);

    // Tapping beside the dialog, Escape and the window's close button do nothing.
    void reject() override;
    // The wait before a command the server still works on is asked about again.
    static void setRecheckInterval(std::chrono::milliseconds interval);

private:
    void rebuild();
    QCoro::Task<> followProcessing();

    SessionController &m_session;
    std::vector<PendingOutcome> m_outcomes;
    std::map<QString, PendingState> m_state;
    std::set<QString> m_sending;
    std::map<QString, QString> m_errors;
    std::set<QString> m_discarded;
    bool m_following = false;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    Btn *m_close;
};

// Shows the dialog over the context's window and waits until it closed.
QCoro::Task<> showPendingDialog(QWidget *context, SessionController &session, std::vector<PendingOutcome> outcomes);

} // namespace orv
