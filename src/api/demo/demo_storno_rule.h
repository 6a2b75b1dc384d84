#pragma once

#include "api/api_error.h"

#include <optional>

namespace orv {

class DemoFrame;
struct MoneyRecord;

// What the record's state makes the demo server refuse of a storno (a reversed entry, half of another
// document, a posted refund, a supplier's refund, a matched statement line ...), or none. The storno
// itself refuses by it, and the entry's answer names it, so a page never offers what is refused.
std::optional<ApiError> stornoRefusal(DemoFrame &d, const MoneyRecord &r);

// What the salary advance's state makes the demo server refuse of voiding it (voided already, partly
// returned, withheld from a salary), or none (an unknown advance included: the void answers that
// itself). The void refuses by it, and the answer of the entry that paid the advance names it.
std::optional<ApiError> advanceVoidRefusal(DemoFrame &d, qint64 advanceId);

} // namespace orv
