#pragma once

#include <QString>

namespace orv {

// What this computer is, as the server and the screens are told: the system the program runs on and
// the computer's name, read from the machine rather than assumed.
namespace SystemInfo {

// The wire code of the operating system: "windows", "linux" or "macos" (else the kernel's own name).
QString platformCode();
// The system's family as a person names it: "Windows", "Linux", "macOS".
QString systemFamily();
// The system's full name as it calls itself ("Debian GNU/Linux 12 (bookworm)", "Windows 11 Version 23H2").
QString systemName();
// The processor architecture in the usual short form: "x64", "x86", "arm64", else the system's own name.
QString architecture();
// The computer's name; empty when it cannot be read.
QString hostName();
// This computer as a device list names it: "ACCOUNTS-1 · Windows 11 Version 23H2" ("ORV-PC" when the
// name cannot be read).
QString computerLabel();

} // namespace SystemInfo

} // namespace orv
