#pragma once

#include "api/json.h"

#include <string_view>

namespace orv {

// Reads JSON text into a Json with the outcome of Json::parse: the same values (integers apart from
// reals, unsigned apart from signed), the same key order, the same handling of duplicate keys and the
// same errors. Well-formed text of the usual kinds is read by a fast reader that builds every
// container in one allocation; anything it does not take (malformed text, a byte-order mark, numbers
// beyond 64 bits or beyond the range of a double, ...) is read again by nlohmann's parser, whose
// verdict stands. With allowExceptions false, malformed text gives a discarded value instead of
// throwing nlohmann's parse_error.
Json parseJson(std::string_view text, bool allowExceptions = true);

} // namespace orv
