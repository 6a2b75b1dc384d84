#pragma once

namespace orv {

// A drop-down, number box or date box under the pointer turns with the wheel only when it has the
// focus: a form scrolled with the wheel keeps its choices, and the wheel scrolls the form instead.
// Installed once on the application; a second call does nothing.
void installWheelGuard();

} // namespace orv
