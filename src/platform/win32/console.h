#pragma once

// Windows host: console output for a windowed program. No Qt.

namespace orv::win32 {

enum class ConsoleChoice {
    Parent,       // attached to the console the program was started from; nothing else is done
    DebugConsole, // no parent console but a debugger: a console of its own is opened
    None,         // started from the shell: no console
};

// What start-up does with the console, given whether attaching to the parent's succeeded and whether
// a debugger is attached.
ConsoleChoice consoleChoice(bool attachedToParent, bool debuggerPresent);

#ifdef _WIN32
// Attaches to the parent's console; without one, opens a debug console when a debugger is attached.
// Failures leave the program without a console.
ConsoleChoice setUpConsole();
// Opens a console and points standard output and standard error at it.
void openDebugConsole();
#endif

// Initialises COM for this thread as a single-threaded apartment for the object's life (Windows
// only; elsewhere it does nothing). A failed initialisation is ignored and not undone.
class ComApartment
{
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

private:
    bool m_initialised = false;
};

} // namespace orv::win32
