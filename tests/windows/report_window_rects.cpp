// Tells where Windows has a top-level window and what room its monitor gives, as Windows itself
// reports them to a program that is aware of each monitor's DPI: in the screen's own pixels.
//
//   echo TITLE | report_window_rects
//
// Waits up to 30 s for a visible top-level window titled TITLE, the first line of standard input
// in UTF-8, and prints one line of integers:
//   DPI  WINDOW(left top right bottom)  CLIENT(left top right bottom)  WORK(left top right bottom)
// the window's DPI, its rectangle with its frame, its client area, and its monitor's work area,
// the part that taskbars leave free. Exits with 2 if no such window appeared.

#include "window_titled.h"

#include <cstdio>
#include <windows.h>

namespace {

void print(const RECT &rect)
{
    std::printf(" %ld %ld %ld %ld", rect.left, rect.top, rect.right, rect.bottom);
}

} // namespace

int main()
{
    // Else Windows would give this program coordinates scaled to 96 dpi.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const HWND window = windowTitled::waitFromInput("report_window_rects", true);
    if (!window)
        return 2;
    RECT frame, client;
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
    MONITORINFO monitor { sizeof monitor };
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    std::printf("%u", GetDpiForWindow(window));
    print(frame);
    print(client);
    print(monitor.rcWork);
    std::printf("\n");
    return 0;
}
