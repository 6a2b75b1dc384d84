#pragma once

#include <nlohmann/json.hpp>

namespace orv {

// Wire JSON keeps key order (bodies and maps are ordered) and tells integers from reals.
using Json = nlohmann::ordered_json;

} // namespace orv
