/*
 * Makes a new default-constructed key on each call; nothing is cached.
 */
#include "demo_raw_key.h"

namespace orv {

DemoRawKey demoRawForTests()
{
    return DemoRawKey();
}

} // namespace orv
