#pragma once

#include "api/json.h"

#include <string>

namespace orv {

class DecimalNumber;
class Money;

// A JSON number written with exactly the digits of a decimal, for a request member the server reads as
// a number: 4000000.00, 12.5, 0.1 or 123456789012345678.91 go as these digits, never through a binary
// double that would round them. Only writeJson writes it as a number; anywhere else it is an opaque
// value of its own (it compares and copies like any value, and no parsed text ever gives one).
Json exactNumber(const DecimalNumber &value);
// The amount's decimal with its two places: 4000000.00.
Json exactNumber(const Money &amount);
bool isExactNumber(const Json &value);

// The JSON text of a request body, as dump() writes it, with every exact number as its digits.
std::string writeJson(const Json &value);
// The value as a reader of writeJson's text gets it: exact numbers become plain JSON numbers (the demo
// server takes a request so, as the live server reads it from the wire).
Json asWritten(const Json &value);

} // namespace orv
