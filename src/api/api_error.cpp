#include "api/api_error.h"

namespace orv {

ApiError::ApiError(QString code_, QString message_, int status_, Json details_)
    : code(std::move(code_))
    , message(std::move(message_))
    , status(status_)
    , details(std::move(details_))
{
}

const char *ApiError::what() const noexcept
{
    if (m_what.empty())
        m_what = (code + QStringLiteral(": ") + message).toStdString();
    return m_what.c_str();
}

} // namespace orv
