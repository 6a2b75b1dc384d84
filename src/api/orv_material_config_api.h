#pragma once

#include <QCoro/QCoroTask>

namespace orv {

struct MaterialConfigChange;
struct MaterialRequestConfig;

// The firm's material-request configuration (the responsible person and the markup). It runs on the
// same request frame as every other operation, so only a 2xx answer is a success, and in demo mode
// the demo server answers it: a demo session never reaches a configured server.
class OrvMaterialConfigApi
{
public:
    virtual ~OrvMaterialConfigApi() = default;

    // GET /v1/material-requests/config.
    virtual QCoro::Task<MaterialRequestConfig> materialRequestConfig() = 0;
    // PUT /v1/material-requests/config.
    virtual QCoro::Task<void> saveMaterialRequestConfig(MaterialConfigChange change) = 0;
};

} // namespace orv
