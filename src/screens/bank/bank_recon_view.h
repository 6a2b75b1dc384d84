#pragma once

#include "api/refs.h"
#include "screens/bank/bank_hooks.h"
#include "widgets/kit_env.h"
#include "widgets/period/period.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace orv {

class OrvApi;
class SessionController;
struct Account;
struct BankReconciliation;
struct ReconUnmatched;
template<class T> class AsyncView;
class KeyedWrite;

// The reconciliation tab of the bank section: for one bank account and period the statement's side
// against the book's, the difference and the server's verdict, the items that explain it, and the
// approval of a reconciled period with a comment.
class BankReconView final : public QWidget
{
    Q_OBJECT
public:
    BankReconView(OrvApi *api, const KitEnv &env, SessionController *session, std::vector<Account> accounts,
                  BankHooks hooks, QWidget *parent = nullptr);
    ~BankReconView() override;

    // The chosen account, else the first bank account; none without accounts.
    std::optional<AccountRef> account() const;
    const Period &period() const { return m_period; }
    void setAccount(const QString &key);
    void setPeriod(const Period &period);
    // The reconciliation view now shown (none in the "pick" state).
    AsyncView<BankReconciliation> *view() const { return m_view; }
    // Asks for a comment and approves the shown period.
    void approve();
    QCoro::Task<> runApprove();

Q_SIGNALS:
    // After an approval attempt ended (whatever its outcome).
    void approvalDone();

private:
    void rebuild();
    QWidget *body(const BankReconciliation &r);
    QCoro::Task<> openLine(qint64 lineId);
    QDate periodEnd() const;
    KeyedWrite *approvalWrite();

    OrvApi *m_api;
    KitEnv m_env;
    SessionController *m_session;
    std::vector<Account> m_accounts;
    BankHooks m_hooks;
    std::optional<AccountRef> m_chosen;
    Period m_period;
    // The approval, made at the first one: after a lost answer only the same approval goes again.
    KeyedWrite *m_approval = nullptr;
    QVBoxLayout *m_column;
    AsyncView<BankReconciliation> *m_view = nullptr;
};

} // namespace orv
