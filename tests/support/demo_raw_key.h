#pragma once

#include "api/demo/demo_raw.h"

namespace orv {

// The key to the demo's held tables (see api/demo/demo_raw.h), for tests that read the books as
// they stand, behind the operations: the seed facts and the figures a test recomputes.
DemoRawKey demoRawForTests();

namespace test {
inline DemoRawKey raw()
{
    return demoRawForTests();
}
} // namespace test

} // namespace orv
