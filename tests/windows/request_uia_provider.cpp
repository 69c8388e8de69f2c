// Asks a window for its UI Automation provider, as a screen reader does when it meets a window:
// sends it WM_GETOBJECT with UiaRootObjectId. A Qt program starts its accessibility, and raises
// UI Automation events, only once a client has asked so.
//
//   echo TITLE | request_uia_provider
//
// Waits up to 30 s for a top-level window titled TITLE, the first line of standard input in
// UTF-8, and prints its handle in decimal. Exits with 0 if the window answered with a provider,
// 1 if it did not, 2 if no such window appeared.
//
// The title comes on standard input, whose bytes wine passes on as they are: wine converts a
// command line from the locale of the machine it runs on, which the C locale of a test garbles.

#include <cstdio>
#include <cstring>
#include <string>
#include <windows.h>

namespace {

// From uiautomationcoreapi.h, which C++ cannot include: MinGW-w64 names a parameter `new` there.
constexpr LONG uiaRootObjectId = -25;
constexpr DWORD windowTimeoutMs = 30000;
constexpr UINT answerTimeoutMs = 10000;

std::wstring fromUtf8(const std::string &text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size);
    return result;
}

} // namespace

int main()
{
    char line[1024];
    if (!std::fgets(line, sizeof line, stdin)) {
        std::fputs("usage: echo TITLE | request_uia_provider\n", stderr);
        return 2;
    }
    line[std::strcspn(line, "\r\n")] = '\0';
    const std::wstring title = fromUtf8(line);
    HWND window = nullptr;
    const ULONGLONG deadline = GetTickCount64() + windowTimeoutMs;
    while (!(window = FindWindowW(nullptr, title.c_str())) && GetTickCount64() < deadline)
        Sleep(50);
    if (!window) {
        std::fprintf(stderr, "request_uia_provider: no window titled %s\n", line);
        return 2;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_GETOBJECT, 0, LPARAM(uiaRootObjectId),
            SMTO_ABORTIFHUNG | SMTO_BLOCK, answerTimeoutMs, &answer)) {
        std::fputs("request_uia_provider: the window did not answer\n", stderr);
        return 1;
    }
    if (!answer) {
        std::fputs("request_uia_provider: the window gave no provider\n", stderr);
        return 1;
    }
    return 0;
}
