/*
 * Gives a windowed program a console to print to: setUpConsole() tries the parent's console, lets
 * the portable consoleChoice() decide from the outcome, and opens a new console when a debugger is
 * attached instead. The COM apartment guard stands apart from this and pairs a successful
 * initialisation with one uninitialisation.
 */
#include "platform/win32/console.h"

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <io.h>
#include <iostream>
#endif

namespace orv::win32 {

ConsoleChoice consoleChoice(bool attachedToParent, bool debuggerPresent)
{
    if (attachedToParent)
        return ConsoleChoice::Parent;
    return debuggerPresent ? ConsoleChoice::DebugConsole : ConsoleChoice::None;
}

#ifdef _WIN32

ConsoleChoice setUpConsole()
{
    const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    const ConsoleChoice choice = consoleChoice(attached, !attached && IsDebuggerPresent() != 0);
    if (choice == ConsoleChoice::DebugConsole)
        openDebugConsole();
    return choice;
}

void openDebugConsole()
{
    if (!AllocConsole())
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    std::cout.clear();
    std::cerr.clear();
}

ComApartment::ComApartment()
{
    // SUCCEEDED also accepts S_FALSE (COM already initialised on this thread), which has to be
    // balanced by CoUninitialize as well.
    m_initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment()
{
    if (m_initialised)
        CoUninitialize();
}

#else

ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;

#endif

} // namespace orv::win32
