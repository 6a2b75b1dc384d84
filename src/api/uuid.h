#pragma once

#include <QString>

namespace orv {

// A random (version 4) UUID in lower case, 8-4-4-4-12, drawn from the system's secure random
// source. Request ids and idempotency keys.
QString uuidV4();

} // namespace orv
