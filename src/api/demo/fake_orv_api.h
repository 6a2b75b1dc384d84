#pragma once

#include "api/demo/demo_admin_api.h"
#include "api/demo/demo_bank_api.h"
#include "api/demo/demo_cashier_api.h"
#include "api/demo/demo_close_api.h"
#include "api/demo/demo_extras_api.h"
#include "api/demo/demo_face_api.h"
#include "api/demo/demo_material_config_api.h"
#include "api/demo/demo_alerts_api.h"
#include "api/demo/demo_meetings_api.h"
#include "api/demo/demo_money_api.h"
#include "api/demo/demo_ops_api.h"
#include "api/demo/demo_payroll_api.h"
#include "api/demo/demo_receivables_api.h"
#include "api/demo/demo_referral_api.h"
#include "api/demo/demo_reports_api.h"
#include "api/demo/demo_security_api.h"
#include "api/demo/demo_session_api.h"
#include "api/demo/demo_warehouse_api.h"
#include "api/orv_api.h"

#include <memory>

namespace orv {

class DemoFrame;
struct DemoOptions;

// The demo server: the same OrvApi contract as HttpOrvApi, answered in memory over books seeded at
// construction, with the server's rules. It never talks to a network. One operation part per family
// (Demo<Family>Api) runs on the frame (DemoFrame), which holds every table; the request state
// (token, unlock ticket, firm) is the contract's, set on this object as on the live client.
class FakeOrvApi : public OrvApi,
                         public DemoSessionApi,
                         public DemoMoneyApi,
                         public DemoPayrollApi,
                         public DemoReportsApi,
                         public DemoBankApi,
                         public DemoCloseApi,
                         public DemoReceivablesApi,
                         public DemoOpsApi,
                         public DemoSecurityApi,
                         public DemoAdminApi,
                         public DemoReferralApi,
                         public DemoExtrasApi,
                         public DemoMeetingsApi,
                         public DemoAlertsApi,
                         public DemoFaceApi,
                         public DemoCashierApi,
                         public DemoMaterialConfigApi,
                         public DemoWarehouseApi
{
public:
    // The app's demo server: the process clock, 220 ms per call, the built-in credentials.
    FakeOrvApi();
    explicit FakeOrvApi(DemoOptions options);
    ~FakeOrvApi() override;

    // The face check the demo's face gate asks for, and the ticket it keeps from it.
    void setOnFaceRequired(FaceRequiredHandler handler) override;
    void clearFaceTicket() override;
    std::optional<FaceTicket> heldFaceTicket() const override;

    // The server's books and tables, for tests and benchmarks that look behind the contract.
    DemoFrame &frame() { return *m_frame; }
    const DemoFrame &frame() const { return *m_frame; }

protected:
    DemoFrame &demo() override { return *m_frame; }

private:
    std::unique_ptr<DemoFrame> m_frame;
};

} // namespace orv
