#pragma once

#include "api/write_key.h"

namespace orv {

// A key of the test's choosing for a write the test sends straight to a contract (the one way to
// make one outside the keyed-write piece; see api/write_key.h).
WriteKey testWriteKey(QString text);

} // namespace orv
