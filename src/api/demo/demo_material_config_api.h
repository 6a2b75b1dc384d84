#pragma once

#include "api/orv_material_config_api.h"

#include <QtGlobal>

#include <optional>

namespace orv {

class DemoFrame;

// The material-request configuration of the demo server: the candidates are the firm's active
// users; only an administrator may change it.
class DemoMaterialConfigApi : public virtual OrvMaterialConfigApi
{
public:
    QCoro::Task<MaterialRequestConfig> materialRequestConfig() override;
    QCoro::Task<void> saveMaterialRequestConfig(MaterialConfigChange change) override;

protected:
    virtual DemoFrame &demo() = 0;

private:
    std::optional<qint64> m_materialAssignee;
    double m_materialMarkup = 10;
};

} // namespace orv
