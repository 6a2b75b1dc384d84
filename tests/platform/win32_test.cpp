/*
 * Checks the decisions behind the Windows start-up code by passing plain values in and comparing
 * results: argument conversion, window placement, title bar colour and choice of console. Screens,
 * theme values and debugger state are given as arguments, so the cases do not depend on the
 * machine that runs them.
 */
#include "platform/win32/command_line.h"
#include "platform/win32/console.h"
#include "platform/win32/dpi.h"
#include "platform/win32/title_bar.h"

#include <gtest/gtest.h>

namespace win32_test {

using namespace orv;

using namespace orv::win32;

TEST(Win32CommandLine, ConvertsWellFormedUtf16AndEmptiesIllFormedArguments)
{
    struct Case
    {
        std::u16string in;
        std::string out;
    };
    // One lone surrogate empties the whole argument: "a" followed by a bad unit gives "", not "a"
    // or a replacement character.
    const std::vector<Case> cases{
        {u"", ""},
        {u"--flag", "--flag"},
        {u"Oʻzbekcha", "Oʻzbekcha"},
        {u"Привет", "Привет"},
        {u"€", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD83D)), ""},        // high surrogate alone
        {u"a" + std::u16string(1, char16_t(0xDE00)), ""}, // low surrogate alone
        {std::u16string{char16_t(0xD83D), u'x'}, ""},     // high surrogate not followed by a low one
    };
    for (const Case &c : cases)
        EXPECT_EQ(utf16ToUtf8(c.in), c.out);
}

TEST(Win32CommandLine, SkipsTheProgramNameAndKeepsEveryPlace)
{
    EXPECT_TRUE(argumentsAfterProgram({u"orvanta.exe"}).empty());
    EXPECT_TRUE(argumentsAfterProgram({}).empty());
    // The empty and the ill-formed argument both become "" instead of being dropped, so "last"
    // keeps index 3.
    const std::vector<std::u16string> argv{u"orvanta.exe", u"first", u"", std::u16string(1, char16_t(0xDC00)), u"last"};
    EXPECT_EQ(argumentsAfterProgram(argv), (std::vector<std::string>{"first", "", "", "last"}));
}

TEST(Win32Dpi, MainWindowPlacementIsScaledAndTruncated)
{
    EXPECT_EQ(scaleToDpi(kMainWindowLogical, 96), (WindowRect{10, 10, 1366, 800}));
    // At 120 DPI the factor is 120 / 96 = 1.25: 10 becomes 12.5 and 1366 becomes 1707.5, both cut
    // down to 12 and 1707.
    EXPECT_EQ(scaleToDpi(kMainWindowLogical, 120), (WindowRect{12, 12, 1707, 1000}));
    EXPECT_EQ(scaleToDpi(kMainWindowLogical, 144), (WindowRect{15, 15, 2049, 1200}));
    // A DPI of zero leaves the rectangle unscaled.
    EXPECT_EQ(scaleToDpi(kMainWindowLogical, 0), kMainWindowLogical);
    // Inside the screen's free area: a 1366 × 800 screen, a 1366 × 768 laptop less its task bar, a
    // large screen, a second screen to the left, and an unknown screen.
    EXPECT_EQ(fitInside(kMainWindowLogical, {0, 0, 1366, 800}), (WindowRect{0, 0, 1366, 800}));
    // Moving to the top is not enough here, so the height is cut from 800 to 728.
    EXPECT_EQ(fitInside(kMainWindowLogical, {0, 0, 1366, 728}), (WindowRect{0, 0, 1366, 728}));
    EXPECT_EQ(fitInside(kMainWindowLogical, {0, 0, 1920, 1040}), kMainWindowLogical);
    // This screen ends at x = 0, so the window moves left until its right edge is there: 0 - 1366
    // = -1366. The top of 10 already fits and stays.
    EXPECT_EQ(fitInside(kMainWindowLogical, {-1920, 0, 1920, 1080}), (WindowRect{-1366, 10, 1366, 800}));
    EXPECT_EQ(fitInside(kMainWindowLogical, {}), kMainWindowLogical);
    EXPECT_DOUBLE_EQ(dpiScale(192), 2.0);
}

TEST(Win32TitleBar, DarkOnlyWhenAppsUseTheDarkTheme)
{
    EXPECT_EQ(darkTitleBarFor(0UL), std::optional<bool>(true));
    EXPECT_EQ(darkTitleBarFor(1UL), std::optional<bool>(false));
    // A missing value stays missing instead of turning into false, so it can be told from a theme
    // that is not dark.
    EXPECT_EQ(darkTitleBarFor(std::nullopt), std::nullopt);
}

TEST(Win32Console, ParentConsoleFirstThenADebugConsoleOnlyUnderADebugger)
{
    // When the first argument is true the second makes no difference.
    EXPECT_EQ(consoleChoice(true, true), ConsoleChoice::Parent);
    EXPECT_EQ(consoleChoice(true, false), ConsoleChoice::Parent);
    EXPECT_EQ(consoleChoice(false, true), ConsoleChoice::DebugConsole);
    EXPECT_EQ(consoleChoice(false, false), ConsoleChoice::None);
}

} // namespace win32_test
