#pragma once

// The API contract: every server operation, one feature interface per family. The live client
// (HttpOrvApi) and the demo server implement it under the same names and arguments. Records are only
// forward-declared by the interfaces, so including this header does not pull every record in. The
// request state (token, unlock ticket, firm, face ticket) is the contract's too: the session sets it
// on whichever of the two it runs on.
#include "api/orv_admin_api.h"
#include "api/orv_bank_api.h"
#include "api/orv_close_api.h"
#include "api/orv_extras_api.h"
#include "api/orv_face_api.h"
#include "api/orv_meetings_api.h"
#include "api/orv_money_api.h"
#include "api/orv_ops_api.h"
#include "api/orv_payroll_api.h"
#include "api/orv_receivables_api.h"
#include "api/orv_referral_api.h"
#include "api/orv_reports_api.h"
#include "api/orv_security_api.h"
#include "api/orv_session_api.h"
#include "api/request_state.h"

namespace orv {

class OrvApi : public ApiRequestState,
               public virtual OrvSessionApi,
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
               public virtual OrvFaceApi
{
public:
    ~OrvApi() override = default;
};

} // namespace orv
