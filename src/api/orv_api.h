#pragma once

// The API contract: every server operation, one feature interface per family. The live client
// (HttpOrvApi) and the demo server implement it under the same names and arguments. Records are only
// forward-declared by the interfaces, so including this header does not pull every record in.
#include "api/orv_admin_api.h"
#include "api/orv_bank_api.h"
#include "api/orv_cashier_api.h"
#include "api/orv_close_api.h"
#include "api/orv_extras_api.h"
#include "api/orv_face_api.h"
#include "api/orv_material_config_api.h"
#include "api/orv_alerts_api.h"
#include "api/orv_meetings_api.h"
#include "api/orv_money_api.h"
#include "api/orv_ops_api.h"
#include "api/orv_payroll_api.h"
#include "api/orv_receivables_api.h"
#include "api/orv_referral_api.h"
#include "api/orv_reports_api.h"
#include "api/orv_security_api.h"
#include "api/orv_session_api.h"
#include "api/orv_warehouse_api.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace orv {

struct FaceRequirement;
struct FaceTicket;

class OrvApi : public virtual OrvSessionApi,
               public virtual OrvMoneyApi,
               public virtual OrvPayrollApi,
               public virtual OrvReportsApi,
               public virtual OrvBankApi,
               public virtual OrvCloseApi,
               public virtual OrvReceivablesApi,
               public virtual OrvOpsApi,
               public virtual OrvSecurityApi,
               public virtual OrvAdminApi,
               public virtual OrvReferralApi,
               public virtual OrvExtrasApi,
               public virtual OrvMeetingsApi,
               public virtual OrvAlertsApi,
               public virtual OrvFaceApi,
               public virtual OrvCashierApi,
               public virtual OrvMaterialConfigApi,
               public virtual OrvWarehouseApi
{
public:
    // Runs a face check when the server demands one: a ticket, or none when the user cancelled.
    using FaceRequiredHandler = std::function<QCoro::Task<std::optional<FaceTicket>>(FaceRequirement)>;

    ~OrvApi() override = default;

    // The request state the session keeps on the API object, the same way on the live client and the
    // demo server: the bearer token, the unlock ticket and the chosen firm. Read anew by every request.
    const std::optional<QString> &token() const { return m_token; }
    void setToken(std::optional<QString> token) { m_token = std::move(token); }
    const std::optional<QString> &unlockTicket() const { return m_unlockTicket; }
    void setUnlockTicket(std::optional<QString> ticket) { m_unlockTicket = std::move(ticket); }
    std::optional<qint64> firmId() const { return m_firmId; }
    void setFirmId(std::optional<qint64> firmId) { m_firmId = firmId; }
    // Whether the server keeps cash shifts (our own operations, which a server of the documented wire
    // alone answers with 404): none until asked (api/shift_offer.h).
    std::optional<bool> keepsShifts() const { return m_keepsShifts; }
    void setKeepsShifts(std::optional<bool> keeps) { m_keepsShifts = keeps; }

    // The face check asked when a request is refused for want of one; an implementation that never
    // asks ignores it.
    virtual void setOnFaceRequired(FaceRequiredHandler handler) {}
    // Forgets a kept face ticket.
    virtual void clearFaceTicket() {}
    // The kept face ticket while it is usable (not expired, issued for the current sign-in), else none.
    virtual std::optional<FaceTicket> heldFaceTicket() const;

private:
    std::optional<QString> m_token;
    std::optional<QString> m_unlockTicket;
    std::optional<qint64> m_firmId;
    std::optional<bool> m_keepsShifts;
};

} // namespace orv
