#pragma once

#include "widgets/kit_env.h"

namespace orv {

struct Services;

// The kit's environment over the application's services: the API's exports, the file functions, the
// demo flag, the capability flag "csv" of "reports", Services::today, AppPrefs::rowHeight and
// SessionController::setOnline(true). The kit knows none of these; the services must outlive it.
KitEnv kitEnvFromServices(Services &services);

} // namespace orv
