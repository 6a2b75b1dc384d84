#pragma once

// The system's file dialog now lives in platform/ for every screen that picks a file; this name stays
// for code written against its old place.
#include "platform/file_pick_widget.h"
