// Posts one notification of the tray icon to the program's tray window, as the notification
// area sends it for a keyboard user (version 4: the event in the low word, the icon's id in the
// high word, the icon's anchor point in the wide parameter).
//   post_tray_message keyselect|contextmenu X Y
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fputs("usage: post_tray_message keyselect|contextmenu X Y\n", stderr);
        return 2;
    }
    UINT event = 0;
    if (std::wcscmp(argv[1], L"keyselect") == 0) {
        event = WM_USER + 1;  // NIN_KEYSELECT
    } else if (std::wcscmp(argv[1], L"contextmenu") == 0) {
        event = WM_CONTEXTMENU;
    } else {
        std::fputs("the event is keyselect or contextmenu\n", stderr);
        return 2;
    }
    const auto x = static_cast<SHORT>(std::wcstol(argv[2], nullptr, 10));
    const auto y = static_cast<SHORT>(std::wcstol(argv[3], nullptr, 10));
    HWND tray = FindWindowW(L"QuorvaneShellTray", nullptr);
    if (tray == nullptr) {
        std::fputs("no tray window\n", stderr);
        return 1;
    }
    constexpr UINT tray_callback_message = WM_APP + 2;
    constexpr WORD first_icon_id = 1;
    if (!PostMessageW(tray, tray_callback_message, MAKEWPARAM(x, y),
                      MAKELPARAM(event, first_icon_id))) {
        std::fprintf(stderr, "PostMessageW failed: %lu\n", GetLastError());
        return 1;
    }
    return 0;
}
