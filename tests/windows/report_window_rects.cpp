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

#include <cstdio>
#include <cstring>
#include <string>
#include <windows.h>

namespace {

constexpr DWORD windowTimeoutMs = 30000;

std::wstring fromUtf8(const std::string &text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size);
    return result;
}

void print(const RECT &rect)
{
    std::printf(" %ld %ld %ld %ld", rect.left, rect.top, rect.right, rect.bottom);
}

} // namespace

int main()
{
    // Else Windows would give this program coordinates scaled to 96 dpi.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    char line[1024];
    if (!std::fgets(line, sizeof line, stdin)) {
        std::fputs("usage: echo TITLE | report_window_rects\n", stderr);
        return 2;
    }
    line[std::strcspn(line, "\r\n")] = '\0';
    const std::wstring title = fromUtf8(line);
    HWND window = nullptr;
    const ULONGLONG deadline = GetTickCount64() + windowTimeoutMs;
    while (!((window = FindWindowW(nullptr, title.c_str())) && IsWindowVisible(window))
        && GetTickCount64() < deadline)
        Sleep(50);
    if (!window || !IsWindowVisible(window)) {
        std::fprintf(stderr, "report_window_rects: no window titled %s\n", line);
        return 2;
    }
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
