#pragma once

#include "api/write_key.h"

namespace orv {

// A key of the test's choosing for a write the test sends straight to a contract. It is made by the
// keyed-write piece (a friend of KeyedWrite) and defined only here, so the program cannot link a call.
WriteKey testWriteKey(QString text);

} // namespace orv
