#pragma once

#include "api/orv_material_config_api.h"

namespace orv {

class HttpFrame;

// The material-request configuration of the live client, on the request frame.
class HttpMaterialConfigApi : public virtual OrvMaterialConfigApi
{
public:
    QCoro::Task<MaterialRequestConfig> materialRequestConfig() override;
    QCoro::Task<void> saveMaterialRequestConfig(MaterialConfigChange change) override;

protected:
    virtual HttpFrame &http() = 0;
};

} // namespace orv
