#pragma once

#include "api/models/security_records.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <map>
#include <set>
#include <vector>

class QVBoxLayout;

namespace orv {

class InfoBanner;
class KeyedWrite;
class MonthStepper;
class OrvApi;
class SessionController;
struct Services;
template<class T> class AsyncView;

// A month's salary rows with who prepared them; a user with the approval right approves each prepared
// row, never their own (four eyes, which the server enforces too). Each approval names the revision
// the user saw.
class SalaryApprovalScreen final : public QWidget
{
    Q_OBJECT
public:
    SalaryApprovalScreen(Services &services, int year, int month, QWidget *parent = nullptr);
    ~SalaryApprovalScreen() override;

    int year() const { return m_year; }
    int month() const { return m_month; }
    const std::set<qint64> &inFlight() const { return m_inFlight; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const std::optional<QString> &errorCode() const { return m_errorCode; }
    AsyncView<std::vector<SalaryApprovalRow>> *view() const { return m_view; }

    void setMonth(int year, int month);
    QCoro::Task<> approve(SalaryApprovalRow row);
    // The confirmation step; tests replace it.
    using Confirm = std::function<QCoro::Task<bool>(QWidget *context, QString title, QString text, QString confirm)>;
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

private:
    QWidget *buildRows(const std::vector<SalaryApprovalRow> &rows);
    void showError();
    void refreshButtons();
    // The salary's write; none without a session.
    KeyedWrite *writeFor(qint64 salaryId);

    OrvApi *m_api = nullptr;
    SessionController *m_session = nullptr;
    std::optional<qint64> m_userId;
    int m_year;
    int m_month;
    std::set<qint64> m_inFlight;
    // One write per salary, holding its key until a definite answer: a lost answer is asked again under
    // the same key, and only for the revision it was sent for (also from a page opened later).
    std::map<qint64, KeyedWrite *> m_writes;
    std::optional<QString> m_errorText;
    std::optional<QString> m_errorCode;
    Confirm m_confirm;
    QVBoxLayout *m_errorSlot;
    InfoBanner *m_banner = nullptr;
    MonthStepper *m_stepper;
    AsyncView<std::vector<SalaryApprovalRow>> *m_view;
};

// The payroll screen's button "f2g.sal.button", offered only with the approval right: opens the screen
// as a page for the month `month()` gives at the press. Null without the right.
QWidget *salaryApprovalButton(Services &services, QWidget *context, std::function<std::pair<int, int>()> month);
// Opens the salary approval page over the page stack that holds `context`.
QCoro::Task<> openSalaryApproval(QWidget *context, Services *services, int year, int month);

} // namespace orv
