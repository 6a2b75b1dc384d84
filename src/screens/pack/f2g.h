#pragma once

// The parts every screen of the receivables and operations pack is built from.
#include "screens/pack/f2g_errors.h"
#include "screens/pack/f2g_form.h"
#include "screens/pack/f2g_page.h"
#include "screens/pack/f2g_parts.h"
#include "session/f2g_caps.h"
