#pragma once

namespace orv {

struct KitEnv;
struct Services;

// The kit's environment the services carry (Services::kitEnv), which screens hand to the list pages,
// toolbars and export buttons they build and read today's date from; the kit's defaults (no exports,
// the system date, 40-pixel rows) when the services carry none.
const KitEnv &kitEnvOf(const Services &services);

} // namespace orv
