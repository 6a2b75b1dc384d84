#pragma once

#include "api/json.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace orv {

// The one error type of every server call. The request frame fills every field; records read only
// message and details.
class ApiError : public std::exception
{
public:
    ApiError() = default;
    ApiError(QString code, QString message, int status = 0, Json details = Json());

    QString code;
    QString message;
    int status = 0;
    // The server's "details" object, or null when the error carries none.
    Json details;

    const char *what() const noexcept override;

private:
    mutable std::string m_what;
};

} // namespace orv
