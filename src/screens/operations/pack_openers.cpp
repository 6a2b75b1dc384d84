/*
 * Holds one process-wide set of page factories, empty until `installPackOpeners` replaces it as a
 * whole.
 */
#include "screens/operations/pack_openers.h"

#include <utility>

namespace orv {

namespace {

PackOpeners &openersInForce()
{
    static PackOpeners openers;
    return openers;
}

} // namespace

const PackOpeners &packOpeners()
{
    return openersInForce();
}

void installPackOpeners(PackOpeners openers)
{
    openersInForce() = std::move(openers);
}

} // namespace orv
