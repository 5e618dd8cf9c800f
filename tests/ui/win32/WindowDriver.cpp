// Looks at the running window from another process, for the end-to-end test under Wine:
//   cadrelo_window_driver client-origin [SECONDS]
// waits until a window whose caption starts with "Cadrelo Version" shows, and prints where its
// client area starts on the screen, as "X Y";
//   cadrelo_window_driver wait-log TEXT [SECONDS]
// waits until that window shows TEXT in its memo (the multi-line edit), then prints the memo's
// text. Status 1 when that does not happen in time.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

HWND Found = nullptr;

BOOL CALLBACK ByCaption(HWND window, LPARAM) {
    char caption[256] = "";
    GetWindowTextA(window, caption, sizeof caption);
    if (std::strncmp(caption, "Cadrelo Version", 15) != 0)
        return TRUE;
    Found = window;
    return FALSE;
}

HWND Memo(HWND form) {
    for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = "";
        GetClassNameA(child, name, sizeof name);
        if (_stricmp(name, "Edit") == 0 && (GetWindowLongA(child, GWL_STYLE) & ES_MULTILINE))
            return child;
    }
    return nullptr;
}

std::string Text(HWND control) {
    std::string text(std::size_t(SendMessageA(control, WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
    text.resize(std::size_t(SendMessageA(control, WM_GETTEXT, text.size(), LPARAM(text.data()))));
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const bool origin = argc >= 2 && std::strcmp(argv[1], "client-origin") == 0;
    if (!origin && (argc < 3 || std::strcmp(argv[1], "wait-log") != 0)) {
        std::fprintf(stderr, "usage: %s client-origin [SECONDS] | wait-log TEXT [SECONDS]\n",
                     argv[0]);
        return 2;
    }
    const int given = origin ? 2 : 3;
    const int seconds = argc > given ? std::atoi(argv[given]) : 60;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string log;
    while (std::chrono::steady_clock::now() < until) {
        Found = nullptr;
        EnumWindows(ByCaption, 0);
        if (origin && Found && IsWindowVisible(Found)) {
            POINT start{0, 0};
            ClientToScreen(Found, &start);
            std::printf("%ld %ld\n", long(start.x), long(start.y));
            return 0;
        }
        if (HWND memo = !origin && Found ? Memo(Found) : nullptr) {
            log = Text(memo);
            if (log.find(argv[2]) != std::string::npos) {
                std::fputs(log.c_str(), stdout);
                return 0;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (origin) {
        std::fprintf(stderr, "no window showed\n");
        return 1;
    }
    std::fprintf(stderr, "the window's log did not show \"%s\"; it holds:\n%s\n", argv[2],
                 log.c_str());
    return 1;
}
