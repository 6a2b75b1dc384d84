/*
 * Tells whether an operation passes the demo's access check by running that check and reading an
 * ApiError as no.
 */
#include "api/demo/demo_offers.h"

#include "api/api_error.h"
#include "api/demo/demo_access.h"
#include "api/demo/demo_frame.h"

#include <QString>

namespace orv {

bool demoAllows(const DemoFrame &d, const char *operation)
{
    try {
        demoCheckAccess(d, QString::fromLatin1(operation));
        return true;
    } catch (const ApiError &) {
        return false;
    }
}

} // namespace orv
