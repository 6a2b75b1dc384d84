/*
 * Turns a refusal into display text by handing it to the shared errorDisplayText().
 */
#include "screens/security/security_texts.h"

#include "api/api_error.h"
#include "screens/pack/pack_errors.h"
#include "widgets/error_text.h"

namespace orv {

QString securityErrorText(const ApiError &error)
{
    return errorDisplayText(error);
}

} // namespace orv
