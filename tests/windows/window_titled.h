// What the test's small Windows helpers share: finding the program's window by the title that
// comes on standard input.
//
// The title comes on standard input, whose bytes wine passes on as they are: wine converts a
// command line from the locale of the machine it runs on, which the C locale of a test garbles.

#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <windows.h>

namespace windowTitled {

constexpr DWORD timeoutMs = 30000;

inline std::wstring fromUtf8(const std::string &text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size);
    return result;
}

// Waits up to 30 s for a top-level window, a visible one if `mustBeVisible`, titled as the first
// line of standard input says in UTF-8. Where none comes, says so on standard error in the name
// of `program` and gives nullptr.
inline HWND waitFromInput(const char *program, bool mustBeVisible)
{
    char line[1024];
    if (!std::fgets(line, sizeof line, stdin)) {
        std::fprintf(stderr, "usage: echo TITLE | %s\n", program);
        return nullptr;
    }
    line[std::strcspn(line, "\r\n")] = '\0';
    const std::wstring title = fromUtf8(line);
    const auto found = [&title, mustBeVisible] {
        const HWND window = FindWindowW(nullptr, title.c_str());
        return window && (!mustBeVisible || IsWindowVisible(window)) ? window : nullptr;
    };
    HWND window = nullptr;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!(window = found()) && GetTickCount64() < deadline)
        Sleep(50);
    if (!window)
        std::fprintf(stderr, "%s: no window titled %s\n", program, line);
    return window;
}

} // namespace windowTitled
