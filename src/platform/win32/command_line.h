#pragma once

// Windows host: the command line handed to the application as UTF-8. The conversion rules are plain
// functions so they build and are tested on every platform; only the reading of the process command
// line is Windows code. No Qt here: this folder is also compiled alone by the Windows cross compiler.

#include <string>
#include <string_view>
#include <vector>

namespace orv::win32 {

// UTF-16 to UTF-8. Input that is not well-formed UTF-16 (an unpaired surrogate) gives the empty
// string, as the system's strict conversion does.
std::string utf16ToUtf8(std::u16string_view text);

// The arguments after the program name (index 0 is skipped), each converted; an argument that does
// not convert stays in its place as the empty string.
std::vector<std::string> argumentsAfterProgram(const std::vector<std::u16string> &argv);

#ifdef _WIN32
// A zero-terminated wide string (or null) to UTF-8 through WideCharToMultiByte with
// WC_ERR_INVALID_CHARS: ill-formed input and failures give "".
std::string toUtf8(const wchar_t *text);
// The process command line split by CommandLineToArgvW, program name skipped; none when it cannot
// be split.
std::vector<std::string> collectArguments();
#endif

} // namespace orv::win32
