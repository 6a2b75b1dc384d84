#include "write_keys.h"

#include "screens/keyed_write.h"

// What looks at a keyed write itself: a write is an object of the app library, so these link only into
// the widget programs (the core ones make keys and read the session's stores, never a write).
namespace orv {

std::optional<QString> KeyedWriteTestAccess::current(const KeyedWrite &write)
{
    return write.currentKey();
}

QString KeyedWriteTestAccess::reserve(const KeyedWrite &write)
{
    // As the next send would: the key is made once and kept.
    return const_cast<KeyedWrite &>(write).m_key.reserve();
}

} // namespace orv
