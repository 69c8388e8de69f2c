// Asks a window for its UI Automation provider, as a screen reader does when it meets a window:
// sends it WM_GETOBJECT with UiaRootObjectId. A Qt program starts its accessibility, and raises
// UI Automation events, only once a client has asked so.
//
//   echo TITLE | request_uia_provider
//
// Waits up to 30 s for a top-level window titled TITLE, the first line of standard input in
// UTF-8, and prints its handle in decimal. Exits with 0 if the window answered with a provider,
// 1 if it did not, 2 if no such window appeared.

#include "window_titled.h"

#include <cstdio>
#include <windows.h>

namespace {

// From uiautomationcoreapi.h, which C++ cannot include: MinGW-w64 names a parameter `new` there.
constexpr LONG uiaRootObjectId = -25;
constexpr UINT answerTimeoutMs = 10000;

} // namespace

int main()
{
    const HWND window = windowTitled::waitFromInput("request_uia_provider", false);
    if (!window)
        return 2;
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
