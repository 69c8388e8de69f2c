// A stand-in for Windows' uiautomationcore.dll that records what a program hands to UI
// Automation, for the tests under wine, where no screen reader asks or listens. It says that a
// client listens; when a client asks a window for its provider, it keeps the provider and writes
// the tree of elements that the provider exposes, as a screen reader would read it; it writes
// every notification; every other call succeeds without effect.
//
// The log is the file that the variable UIA_RECORD_LOG names, one record a line in UTF-8, its
// fields separated by tabs (tabs, line breaks and backslashes inside a field are escaped as \t,
// \n and \\):
//   loaded        this DLL's path, the program's path
//   tree          the window's handle, in decimal; then one line for each of its elements:
//   element       depth (the window is 0), control type, 1 if it has the keyboard focus, name
//   notification  kind, processing, display string
//
// Qt's Windows plugin loads this DLL at run time by name and looks its functions up by name, so
// they are exported undecorated, and it calls them on the GUI thread.

#include <initializer_list>
#include <string>
#include <string_view>
#include <uiautomationclient.h>
#include <uiautomationcore.h>
#include <windows.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace {

// From uiautomationcoreapi.h, which C++ cannot include: MinGW-w64 names a parameter `new` there.
constexpr LONG uiaRootObjectId = -25;
// This program's tree has a dozen elements; far more means that navigation goes round in circles.
constexpr int maxElements = 500;

std::string utf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(
        CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(
        CP_UTF8, 0, text.data(), int(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring escaped(std::wstring_view field)
{
    std::wstring result;
    for (wchar_t c : field) {
        switch (c) {
        case L'\\':
            result += L"\\\\";
            break;
        case L'\t':
            result += L"\\t";
            break;
        case L'\n':
            result += L"\\n";
            break;
        default:
            result += c;
        }
    }
    return result;
}

// Appends one record to the log, opened for each record so that every line is on disk at once,
// for a test that reads the log while the program runs, and whatever ends the program.
void writeRecord(std::initializer_list<std::wstring_view> fields)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"UIA_RECORD_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    std::wstring line;
    for (std::wstring_view field : fields) {
        if (!line.empty())
            line += L'\t';
        line += escaped(field);
    }
    const std::string bytes = utf8(line) + '\n';
    const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::wstring modulePath(HMODULE module)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, length);
}

std::wstring nameOf(IRawElementProviderSimple *element)
{
    VARIANT value;
    VariantInit(&value);
    std::wstring name;
    if (SUCCEEDED(element->GetPropertyValue(UIA_NamePropertyId, &value)) && value.vt == VT_BSTR
        && value.bstrVal)
        name.assign(value.bstrVal, SysStringLen(value.bstrVal));
    VariantClear(&value);
    return name;
}

long controlTypeOf(IRawElementProviderSimple *element)
{
    VARIANT value;
    VariantInit(&value);
    long type = 0;
    // Qt 6.8 gives a widget's as VT_I4, but a window's as VT_INT.
    if (SUCCEEDED(element->GetPropertyValue(UIA_ControlTypePropertyId, &value))
        && (value.vt == VT_I4 || value.vt == VT_INT))
        type = value.vt == VT_I4 ? value.lVal : value.intVal;
    VariantClear(&value);
    return type;
}

bool hasKeyboardFocus(IRawElementProviderSimple *element)
{
    VARIANT value;
    VariantInit(&value);
    bool focused = false;
    if (SUCCEEDED(element->GetPropertyValue(UIA_HasKeyboardFocusPropertyId, &value))
        && value.vt == VT_BOOL)
        focused = value.boolVal == VARIANT_TRUE;
    VariantClear(&value);
    return focused;
}

// Writes `element` and everything below it, depth first, as a screen reader walks the tree:
// first child, then each next sibling.
void writeElements(IRawElementProviderFragment *element, int depth, int &budget)
{
    if (budget-- <= 0)
        return;
    ComPtr<IRawElementProviderSimple> simple;
    if (FAILED(element->QueryInterface(IID_PPV_ARGS(&simple))))
        return;
    writeRecord({ L"element", std::to_wstring(depth), std::to_wstring(controlTypeOf(simple.Get())),
        hasKeyboardFocus(simple.Get()) ? L"1" : L"0", nameOf(simple.Get()) });
    ComPtr<IRawElementProviderFragment> child;
    element->Navigate(NavigateDirection_FirstChild, &child);
    while (child && budget > 0) {
        writeElements(child.Get(), depth + 1, budget);
        ComPtr<IRawElementProviderFragment> next;
        child->Navigate(NavigateDirection_NextSibling, &next);
        child = next;
    }
}

// The provider of the window that a client asked last, kept as UI Automation keeps it for the
// clients that use it. Never released: when the DLL is unloaded, Qt's objects are gone.
ComPtr<IRawElementProviderSimple> &keptProvider()
{
    static auto *provider = new ComPtr<IRawElementProviderSimple>;
    return *provider;
}

} // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI UiaClientsAreListening()
{
    return TRUE;
}

__declspec(dllexport) LRESULT WINAPI UiaReturnRawElementProvider(
    HWND window, WPARAM, LPARAM objectId, IRawElementProviderSimple *provider)
{
    if (LONG(objectId) != uiaRootObjectId || !provider)
        return 0;
    keptProvider() = provider;
    writeRecord({ L"tree", std::to_wstring(reinterpret_cast<UINT_PTR>(window)) });
    ComPtr<IRawElementProviderFragment> root;
    if (SUCCEEDED(provider->QueryInterface(IID_PPV_ARGS(&root)))) {
        int budget = maxElements;
        writeElements(root.Get(), 0, budget);
    }
    // Stands for the reference that a client would receive: a window that answers is told so.
    return 1;
}

__declspec(dllexport) HRESULT WINAPI
    UiaHostProviderFromHwnd(HWND, IRawElementProviderSimple **provider)
{
    if (!provider)
        return E_INVALIDARG;
    *provider = nullptr;
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI UiaRaiseAutomationEvent(IRawElementProviderSimple *, EVENTID)
{
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI UiaRaiseAutomationPropertyChangedEvent(
    IRawElementProviderSimple *, PROPERTYID, VARIANT, VARIANT)
{
    return S_OK;
}

// The kind and processing are those of uiautomationcore.h's NotificationKind and
// NotificationProcessing, which MinGW-w64 10 does not have yet.
__declspec(dllexport) HRESULT WINAPI UiaRaiseNotificationEvent(IRawElementProviderSimple *provider,
    int kind, int processing, BSTR displayString, BSTR /*activityId*/)
{
    if (!provider)
        return E_INVALIDARG;
    writeRecord({ L"notification", std::to_wstring(kind), std::to_wstring(processing),
        std::wstring_view(displayString, displayString ? SysStringLen(displayString) : 0) });
    return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        writeRecord({ L"loaded", modulePath(instance), modulePath(nullptr) });
    return TRUE;
}

} // extern "C"
