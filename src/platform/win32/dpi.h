#pragma once

// Windows host: the main window's first placement in physical pixels. The arithmetic is portable and
// tested everywhere; reading a monitor's DPI and moving the native window are Windows code. No Qt.

namespace orv::win32 {

struct WindowRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowRect &, const WindowRect &) = default;
};

// The main window's place and size in logical pixels.
inline constexpr WindowRect kMainWindowLogical{10, 10, 1366, 800};

// The window's place inside the screen's free area (both in the same pixels): no larger than the
// area, and moved back inside it where its place would run past an edge. An empty area (unknown
// screen) leaves the place as it is.
WindowRect fitInside(const WindowRect &wanted, const WindowRect &area);

// DPI / 96 as a real; 96 DPI when the DPI is unknown (0).
double dpiScale(unsigned dpi);

// Each of x, y, width and height times the scale, truncated toward zero (1707.5 gives 1707).
WindowRect scaleToDpi(const WindowRect &logical, unsigned dpi);

#ifdef _WIN32
// The DPI of the monitor nearest to the point; 96 when the system cannot tell.
unsigned monitorDpiAt(int x, int y);
// Moves and sizes the native window to `logical` scaled by the DPI of the monitor nearest its origin.
void placeWindow(void *hwnd, const WindowRect &logical);
#endif

} // namespace orv::win32
