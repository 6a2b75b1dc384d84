#pragma once

// The parts every screen of the receivables and operations pack is built from.
#include "screens/pack/pack_errors.h"
#include "screens/pack/pack_form.h"
#include "screens/pack/pack_page.h"
#include "screens/pack/pack_parts.h"
#include "session/pack_caps.h"
