#pragma once

#include "api/json.h"
#include "api/models/audit_words.h"

#include <QString>

namespace orv {

class ApiError;

// The text a security screen shows for a refusal.
QString securityErrorText(const ApiError &error);

} // namespace orv
