#pragma once

namespace orv {

class DemoFrame;

// Whether the demo lets the signed-in user run an operation, by the operation's row of the access
// table: the verdict the frame gives before the operation's body runs, asked without running it.
// The capabilities set their switches from it, so a switch a screen offers an action by never says
// yes where the check behind the action says no.
bool demoAllows(const DemoFrame &d, const char *operation);

} // namespace orv
