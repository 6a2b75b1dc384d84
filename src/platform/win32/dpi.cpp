/*
 * Turns a window rectangle in logical pixels into physical ones and puts the native window there:
 * placeWindow() asks for the DPI of the monitor nearest the logical origin, scales all four values
 * and moves the window. fitInside() is separate arithmetic that placeWindow() does not call.
 */
#include "platform/win32/dpi.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace orv::win32 {

WindowRect fitInside(const WindowRect &wanted, const WindowRect &area)
{
    if (area.width <= 0 || area.height <= 0)
        return wanted;
    const int width = wanted.width < area.width ? wanted.width : area.width;
    const int height = wanted.height < area.height ? wanted.height : area.height;
    const auto place = [](int at, int size, int start, int room) {
        // In an area from 0 to 1000, a window 800 wide can start at 200 at the latest: a wanted
        // 300 becomes 200 and -50 becomes 0. The size is already cut to the area, so last is not
        // below start.
        const int last = start + room - size;
        return at < start ? start : at > last ? last : at;
    };
    return WindowRect{place(wanted.x, width, area.x, area.width),
                      place(wanted.y, height, area.y, area.height), width, height};
}

double dpiScale(unsigned dpi)
{
    return (dpi == 0 ? 96u : dpi) / 96.0;
}

WindowRect scaleToDpi(const WindowRect &logical, unsigned dpi)
{
    // At 144 DPI the scale is 1.5: a width of 1366 becomes 2049.
    const double s = dpiScale(dpi);
    return WindowRect{int(logical.x * s), int(logical.y * s), int(logical.width * s), int(logical.height * s)};
}

#ifdef _WIN32

unsigned monitorDpiAt(int x, int y)
{
    const POINT point{x, y};
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    // GetDpiForMonitor lives in Shcore.dll (Windows 8.1 and later): looked up by name so the program
    // still starts where it is missing.
    using GetDpiForMonitorFn = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    unsigned dpi = 96;
    if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
        if (auto fn = reinterpret_cast<GetDpiForMonitorFn>(
                reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")))) {
            UINT dx = 0, dy = 0;
            if (SUCCEEDED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &dx, &dy)) && dx > 0)
                dpi = dx;
        }
        FreeLibrary(shcore);
    }
    return dpi;
}

void placeWindow(void *hwnd, const WindowRect &logical)
{
    const WindowRect r = scaleToDpi(logical, monitorDpiAt(logical.x, logical.y));
    SetWindowPos(static_cast<HWND>(hwnd), nullptr, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

#endif

} // namespace orv::win32
