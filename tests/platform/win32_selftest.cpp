// A console program built by the Windows cross compiler (scripts/cross_win32.sh): checks that the
// system's strict UTF-16 conversion and the portable one agree, and that the command line splits.
#include "platform/win32/command_line.h"
#include "platform/win32/console.h"
#include "platform/win32/dpi.h"
#include "platform/win32/title_bar.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int failures = 0;

void expect(bool ok, const char *what)
{
    if (!ok) {
        ++failures;
        std::printf("FAILED: %s\n", what);
    }
}

} // namespace

int main()
{
    using namespace orv::win32;
    const std::vector<std::u16string> samples{u"", u"plain", u"Oʻzbekcha", u"Русский", u"\U0001F600",
                                              std::u16string(1, char16_t(0xD800)), u"a\xDC00z"};
    for (const std::u16string &s : samples) {
        const std::wstring w(s.begin(), s.end());
        expect(toUtf8(w.c_str()) == utf16ToUtf8(s), "the system and the portable conversion agree");
    }
    expect(toUtf8(nullptr).empty(), "no string gives the empty string");
    const std::vector<std::string> args = collectArguments();
    std::printf("%zu arguments\n", args.size());
    for (const std::string &a : args)
        std::printf("[%s]\n", a.c_str());
    expect(scaleToDpi(kMainWindowLogical, 120) == WindowRect{12, 12, 1707, 1000}, "120 DPI placement");
    expect(monitorDpiAt(10, 10) > 0, "a monitor DPI");
    expect(darkTitleBarFor(0UL) == true, "dark title bar for 0");
    ComApartment com;
    std::printf(failures ? "win32 self-test failed\n" : "win32 self-test passed\n");
    return failures ? 1 : 0;
}
