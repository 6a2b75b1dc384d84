#include "write_keys.h"

#include "screens/keyed_write.h"

namespace orv {

WriteKey testWriteKey(QString text)
{
    return KeyedWrite::mint(std::move(text));
}

} // namespace orv
