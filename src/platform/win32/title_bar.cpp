/*
 * Matches a window's title bar to the user's app theme: applyTitleBarTheme() reads the registry
 * value, darkTitleBarFor() turns it into dark, light or unknown, and a known answer goes to the
 * window manager. Nothing is kept between calls, so a theme change needs another call.
 */
#include "platform/win32/title_bar.h"

#ifdef _WIN32
#include <windows.h>
#include <dwmapi.h>
#endif

namespace orv::win32 {

std::optional<bool> darkTitleBarFor(std::optional<unsigned long> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

#ifdef _WIN32

std::optional<unsigned long> readAppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type flag makes a value that is not a DWORD fail, which then counts as unreadable.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return static_cast<unsigned long>(value);
}

void applyTitleBarTheme(void *hwnd)
{
    const std::optional<bool> dark = darkTitleBarFor(readAppsUseLightTheme());
    if (!dark)
        return;
    const BOOL value = *dark ? TRUE : FALSE;
    constexpr DWORD kImmersiveDarkMode = 20;
    DwmSetWindowAttribute(static_cast<HWND>(hwnd), kImmersiveDarkMode, &value, sizeof(value));
}

#endif

} // namespace orv::win32
