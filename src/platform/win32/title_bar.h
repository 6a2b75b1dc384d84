#pragma once

// Windows host: the title bar follows the system's light or dark app setting. No Qt.

#include <optional>

namespace orv::win32 {

// The message Windows sends when the system colours change: the title bar is themed again.
inline constexpr unsigned kDwmColorizationColorChanged = 0x0320;

// Whether the title bar is dark for a value of "AppsUseLightTheme": dark for 0, light otherwise;
// none when the value could not be read (the title bar then keeps the system's default look).
std::optional<bool> darkTitleBarFor(std::optional<unsigned long> appsUseLightTheme);

#ifdef _WIN32
// HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize\AppsUseLightTheme, or none.
std::optional<unsigned long> readAppsUseLightTheme();
// Sets DWMWA_USE_IMMERSIVE_DARK_MODE (20) from the setting; nothing when it cannot be read.
void applyTitleBarTheme(void *hwnd);
#endif

} // namespace orv::win32
