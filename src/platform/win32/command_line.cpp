/*
 * Turns UTF-16 program arguments into UTF-8, leaving out the program's own name. One path is
 * portable and works on strings it is given; the other, built on Windows only, asks the system for
 * the command line and converts with its API. In both, an argument with an unpaired surrogate
 * becomes an empty string but keeps its place in the list.
 */
#include "platform/win32/command_line.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace orv::win32 {

namespace {

void appendUtf8(std::string &out, char32_t cp)
{
    // The value's range picks one to four bytes: U+00E9 gives C3 A9.
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= text.size())
                return {};
            const char16_t low = text[i + 1];
            if (low < 0xDC00 || low > 0xDFFF)
                return {};
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return {};
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::vector<std::string> argumentsAfterProgram(const std::vector<std::u16string> &argv)
{
    std::vector<std::string> out;
    for (std::size_t i = 1; i < argv.size(); ++i)
        out.push_back(utf16ToUtf8(argv[i]));
    return out;
}

#ifdef _WIN32

std::string toUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    // Length -1 counts the terminating zero, so 1 means empty text and 0 a failed conversion.
    if (needed <= 1)
        return {};
    std::string out(std::size_t(needed - 1), '\0');
    // An explicit length leaves the terminator out, so the result fits needed - 1 bytes exactly.
    const int length = int(wcslen(text));
    const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), needed - 1,
                                            nullptr, nullptr);
    if (written <= 0)
        return {};
    out.resize(std::size_t(written));
    return out;
}

std::vector<std::string> collectArguments()
{
    std::vector<std::string> out;
    int count = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv)
        return out;
    for (int i = 1; i < count; ++i)
        out.push_back(toUtf8(argv[i]));
    // The array and its strings are one block, so this single call frees both.
    LocalFree(argv);
    return out;
}

#endif

} // namespace orv::win32
