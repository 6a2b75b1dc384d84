#include "write_keys.h"

namespace orv {

WriteKey testWriteKey(QString text)
{
    return WriteKey(std::move(text));
}

} // namespace orv
