/*
 * Returns a reference to the services' environment or to one shared static default.
 */
#include "screens/kit_env_of.h"

#include "session/services.h"
#include "widgets/kit_env.h"

namespace orv {

const KitEnv &kitEnvOf(const Services &services)
{
    static const KitEnv defaults;
    return services.kitEnv ? *services.kitEnv : defaults;
}

} // namespace orv
