#pragma once

#include "session/pending_command.h"
#include "widgets/orv_dialog.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>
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

    // What a row shows now; a row is named by the number the session gave its command (the element
    // keys "pending-<n>", "pending-state-<n>", "pending-resend-<n>", "pending-discard-<n>").
    PendingState state(int id) const;
    bool isDiscarded(int id) const { return m_discarded.count(id) > 0; }
    bool isSending(int id) const { return m_sending.count(id) > 0; }
    std::optional<QString> errorText(int id) const;
    Btn *closeButton() const { return m_close; }

    QCoro::Task<> resend(OfferedCommand command);
    QCoro::Task<> discard(OfferedCommand command);

    // Tapping beside the dialog, Escape and the window's close button do nothing.
    void reject() override;
    // The wait before a command the server still works on is asked about again.
    static void setRecheckInterval(std::chrono::milliseconds interval);

private:
    void rebuild();
    QCoro::Task<> followProcessing();

    SessionController &m_session;
    std::vector<PendingOutcome> m_outcomes;
    std::map<int, PendingState> m_state;
    std::set<int> m_sending;
    std::map<int, QString> m_errors;
    std::set<int> m_discarded;
    bool m_following = false;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    Btn *m_close;
};

// Shows the dialog over the context's window and waits until it closed.
QCoro::Task<> showPendingDialog(QWidget *context, SessionController &session, std::vector<PendingOutcome> outcomes);

} // namespace orv
