/*
 * Reads and saves the material-request configuration through the request frame, checking the shape
 * of the answer before decoding it.
 */
#include "api/http/http_material_config_api.h"

#include "api/api_error.h"
#include "api/http/http_frame.h"
#include "api/models/material_config.h"

namespace orv {

QCoro::Task<MaterialRequestConfig> HttpMaterialConfigApi::materialRequestConfig()
{
    const Json envelope =
        co_await http().envelope(QStringLiteral("GET"), QStringLiteral("/v1/material-requests/config"));
    // A missing or null data member is an empty configuration; any other kind is not an answer.
    const Json *data = nullptr;
    // The pointer refers into envelope, which must outlive its last use below. An answer {} or
    // {"data": null} gives an empty configuration, while {"data": []} throws.
    if (envelope.is_object()) {
        const auto it = envelope.find("data");
        data = it == envelope.end() ? nullptr : &*it;
    } else {
        throw ApiError(QStringLiteral("BAD_ANSWER"), QString(), 200);
    }
    if (data && !data->is_null() && !data->is_object())
        throw ApiError(QStringLiteral("BAD_ANSWER"), QString(), 200);
    co_return MaterialRequestConfig::fromJson(data && data->is_object() ? *data : Json::object());
}

// The answer's content is dropped; a caller learns of failure only through an exception from the
// frame.
QCoro::Task<void> HttpMaterialConfigApi::saveMaterialRequestConfig(MaterialConfigChange change)
{
    co_await http().envelope(QStringLiteral("PUT"), QStringLiteral("/v1/material-requests/config"),
                             ApiCall().withBody(change.toJson()));
}

} // namespace orv
