#pragma once

#include "api/models/security_records.h"
#include "screens/security/recovery_codes_view.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace orv {

class OrvApi;
class TotpEnrollFlow;
struct Services;

// The page that hosts the enrolment when a signed-in user switches two-factor on or moves it to a new
// phone: it closes with the confirmation in `out` when the enrolment completes, without when cancelled.
class TotpEnrollPage final : public QWidget
{
    Q_OBJECT
public:
    TotpEnrollPage(OrvApi &api, bool replacing, CodesSaver saver,
                   std::shared_ptr<std::optional<TotpConfirmResult>> out, QWidget *parent = nullptr);

    TotpEnrollFlow *flow() const { return m_flow; }

private:
    TotpEnrollFlow *m_flow;
};

// The settings section "security": whether two-factor sign-in is on and required, when it was switched
// on and how many recovery codes are left; switch it on, move it to a new phone, new recovery codes.
class SecuritySection final : public QWidget
{
    Q_OBJECT
public:
    explicit SecuritySection(Services &services, QWidget *parent = nullptr);

    const std::optional<TotpStatus> &status() const { return m_status; }
    bool enabled() const;
    bool required() const;

    QCoro::Task<> load();
    QCoro::Task<> enroll(bool replacing);
    QCoro::Task<> regenerate();
    // How the new codes are saved; the program asks with a save dialog.
    void setSaver(CodesSaver saver) { m_saver = std::move(saver); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    Services &m_services;
    std::optional<TotpStatus> m_status;
    bool m_started = false;
    CodesSaver m_saver;
    QWidget *m_panel = nullptr;
    QVBoxLayout *m_column;
};

// The section as the settings screen places it.
QWidget *makeSecuritySection(Services &services, QWidget *parent = nullptr);

} // namespace orv
