#pragma once

#include "api/models/security_records.h"
#include "screens/security/recovery_codes_view.h"

#include <QWidget>

#include <functional>

namespace orv {

class OrvApi;
class TotpEnrollFlow;

// What the server's demand for an authenticator right after sign-in shows: a header with the user's
// name and a way to sign out, the reason, and the enrolment flow, which starts the set-up at once (the
// sign-in just checked the password) and offers no Cancel.
class TotpSetupRequiredScreen final : public QWidget
{
    Q_OBJECT
public:
    TotpSetupRequiredScreen(OrvApi &api, std::function<void(TotpConfirmResult)> onDone, std::function<void()> onLogout,
                            const QString &displayName, CodesSaver saver, QWidget *parent = nullptr);

    TotpEnrollFlow *flow() const { return m_flow; }

private:
    TotpEnrollFlow *m_flow;
};

} // namespace orv
