#pragma once

#include "api/book_changes.h"

#include <QString>

namespace orv {

// The books a confirmed write touched, by its operation: a stored command's `op`, or a write's scope
// ("op:record" or "op␟title", read up to the first ':' or U+001F). An operation not in the table, or
// none, touched every book: a view that reads again for nothing costs less than a stale figure.
Books booksTouchedBy(const QString &operation);

} // namespace orv
