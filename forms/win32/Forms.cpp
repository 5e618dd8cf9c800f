/*
 * Runs forms, timers, the application object and the message loop on plain Win32 windows. A form's
 * window carries its TForm pointer in GWLP_USERDATA, and FormProc uses it to turn messages into
 * event handler calls, control commands, scrolling and rescaling. Design sizes count in 96 DPI
 * units and are scaled when applied, so a move to another monitor starts again from the design.
 * Calls from other threads travel as heap-allocated functions posted to a message-only window,
 * which TApplication::Initialize creates and the application's destructor drains and destroys.
 * RunEventLoop and ProcessMessages both pass messages through DispatchFormMessage, which adds
 * dialog keyboard handling.
 */
#include "forms/WindowSystem.h"
#include "forms/win32/Win32Forms.h"
#include "platform/Exception.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <tuple>

namespace cadrelo {

namespace {

const wchar_t FormClass[] = L"CadreloForm";
const wchar_t QueueClass[] = L"CadreloQueue";
// The lParam owns a heap-allocated std::function: whoever takes the message off the queue must
// delete it.
constexpr UINT WM_QUEUEDCALL = WM_APP + 1;

// The window that runs the calls queued from other threads; null while no application runs.
std::atomic<HWND> QueueWindow{nullptr};

// The running timers by their id.
std::map<UINT_PTR, TTimer*> Timers;

// Null until WM_NCCREATE has stored the pointer, and again once ~TForm has cleared it.
TForm* FormOf(HWND window) {
    return reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

int CALLBACK FamilyFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // Being called at all is the answer, so the enumeration stops at the first match.
    return 0;
}

bool FontPresent(const std::wstring& family) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, family.c_str(), LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, FamilyFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

std::wstring PresentFamily(const std::string& family) {
    const std::wstring wide = WideFromUtf8(family);
    if (FontPresent(wide))
        return wide;
    for (const TFontStandIns& font : FontStandIns())
        if (family == font.Family)
            for (const std::string& standIn : font.StandIns)
                if (FontPresent(WideFromUtf8(standIn)))
                    return WideFromUtf8(standIn);
    return wide;
}

// The client area scrolls over the components; scroll bars show only while it is smaller than
// they need.
void Scroll(TForm& form, int bar, int request) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // SIF_ALL includes nTrackPos, the full 32-bit thumb position; the scroll message itself
    // carries only 16 bits of it.
    info.fMask = SIF_ALL;
    HWND window = WindowOf(form);
    GetScrollInfo(window, bar, &info);
    int position = info.nPos;
    switch (request) {
    case SB_LINEUP:
        position -= Scaled(form, 16);
        break;
    case SB_LINEDOWN:
        position += Scaled(form, 16);
        break;
    case SB_PAGEUP:
        position -= int(info.nPage);
        break;
    case SB_PAGEDOWN:
        position += int(info.nPage);
        break;
    case SB_THUMBTRACK:
        position = info.nTrackPos;
        break;
    case SB_TOP:
        position = info.nMin;
        break;
    case SB_BOTTOM:
        position = info.nMax;
        break;
    default:
        break;
    }
    // The furthest position still shows a full page: an extent of 500 has nMax 499, so a page of
    // 300 stops at 499 - 300 + 1 = 200. A page larger than the extent makes that limit negative,
    // and the position becomes 0.
    position = std::max(0, std::min(position, info.nMax - int(info.nPage) + 1));
    LONG& scrolled = bar == SB_HORZ ? form.Peer().Scrolled.x : form.Peer().Scrolled.y;
    // Positive moves the contents right or down. Going from 40 to 100 gives -60, so the child
    // windows move up by 60.
    const int by = scrolled - position;
    if (by == 0)
        return;
    scrolled = position;
    SetScrollPos(window, bar, position, TRUE);
    ScrollWindowEx(window, bar == SB_HORZ ? by : 0, bar == SB_VERT ? by : 0, nullptr, nullptr,
                   nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

void ChangeDpi(TForm& form, UINT dpi, const RECT& suggested);

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer is the `this` that TForm's constructor passes to CreateWindowExW. The message
    // still goes on to DefWindowProcW, whose result lets the creation continue.
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          LONG_PTR(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    TForm* form = FormOf(window);
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        if (lParam)
            if (TControl* control = ControlOf(HWND(lParam)))
                ControlCommand(*control, HIWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT: {
        TControl* control = ControlOf(HWND(lParam));
        // The default handling sets the device context's colours, so it must come before the
        // control's own text colour or it would overwrite it. Read-only and disabled edit fields
        // send WM_CTLCOLORSTATIC, which is why a TEdit can get past the WM_CTLCOLOREDIT return.
        const LRESULT standard = DefWindowProcW(window, message, wParam, lParam);
        if (control && control->Peer().Coloured)
            SetTextColor(HDC(wParam), control->Peer().Color);
        if (message == WM_CTLCOLOREDIT)
            return standard;
        // Fields on the window colour, read-only ones too; labels and check boxes on the face
        // colour of buttons, as the form.
        const int face = dynamic_cast<TEdit*>(control) ? COLOR_WINDOW : COLOR_BTNFACE;
        SetBkColor(HDC(wParam), GetSysColor(face));
        return LRESULT(GetSysColorBrush(face));
    }
    case WM_SIZE:
        UpdateScrollRange(*form);
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        Scroll(*form, message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
        return 0;
    case WM_ACTIVATE:
        // The focus comes back to the control that had it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(window, focus))
                form->Peer().Focus = focus;
        } else if (form->Peer().Focus && IsWindow(form->Peer().Focus)) {
            // Returning here skips DefWindowProcW, which would move the focus to the form's own
            // window. IsWindow comes first because the control may have been destroyed while the
            // form was inactive.
            SetFocus(form->Peer().Focus);
            return 0;
        }
        break;
    case WM_DPICHANGED:
        ChangeDpi(*form, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_CLOSE:
        // Closing only hides: the default handling would destroy the window, which has to live
        // until ~TForm. The form is still used after the handler, so OnClose must not delete it.
        CallEventHandler(form->OnClose, form);
        ShowWindow(window, SW_HIDE);
        if (Application && Application->MainForm() == form)
            Application->Terminate();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK QueueProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUEUEDCALL) {
        // Takes over the function that QueueToMainThread allocated, so it is deleted once it has
        // run.
        std::unique_ptr<std::function<void()>> call(
            reinterpret_cast<std::function<void()>*>(lParam));
        (*call)();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void CALLBACK TimerFired(HWND, UINT, UINT_PTR id, DWORD) {
    // KillTimer leaves WM_TIMER messages already in the queue, so a tick can arrive for a timer
    // that is off or gone; its id is then no longer in the map and the tick is ignored.
    const auto timer = Timers.find(id);
    if (timer != Timers.end())
        CallEventHandler(timer->second->OnTimer, timer->second);
}

void RegisterClasses() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    // The lookup succeeds once the class is registered, so each form and Initialize can call this
    // again without effect.
    if (!GetClassInfoExW(instance, FormClass, &form)) {
        form.lpfnWndProc = FormProc;
        form.hInstance = instance;
        form.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        // The background is the face colour of buttons.
        form.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
        form.lpszClassName = FormClass;
        form.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        form.hIconSm = HICON(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, 0));
        RegisterClassExW(&form);
    }
    WNDCLASSEXW queue{};
    queue.cbSize = sizeof queue;
    if (!GetClassInfoExW(instance, QueueClass, &queue)) {
        queue.lpfnWndProc = QueueProc;
        queue.hInstance = instance;
        queue.lpszClassName = QueueClass;
        RegisterClassExW(&queue);
    }
}

} // namespace

std::wstring WindowText(HWND window) {
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    // GetWindowTextW returns the length without the terminator, so the resize drops the extra
    // place; a failure returns 0 and gives an empty text.
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

HFONT DesignFont(const TFont& design, UINT dpi) {
    // Fonts are shared by all users of the same design and DPI and stay here for the whole run, so
    // callers must not delete the handle. A height of 13 at 144 DPI becomes MulDiv(13, 144, 96) =
    // 20 pixels.
    static std::map<std::tuple<std::string, int, bool, UINT>, HFONT> made;
    HFONT& font = made[{design.Name, design.Height, design.Bold, dpi}];
    if (!font)
        // A negative height is the characters' height, without the leading above them.
        font = CreateFontW(-MulDiv(design.Height, int(dpi), 96), 0, 0, 0,
                           design.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, PresentFamily(design.Name).c_str());
    return font;
}

int Scaled(const TForm& form, int length) {
    return MulDiv(length, int(form.Peer().Dpi), 96);
}

namespace {

// The pixels per inch of the monitor `window` is on: the window's own where the system knows it
// (Windows 10 and later), else the system's.
UINT DpiOf(HWND window) {
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    // Looked up once at run time, because a direct import would keep the program from starting on
    // systems without the function.
    static const auto getDpiForWindow = reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow)
        if (const UINT dpi = getDpiForWindow(window))
            return dpi;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : 96;
}

// The form moved to a monitor of another DPI: every place, size and font again from the design.
void ChangeDpi(TForm& form, UINT dpi, const RECT& suggested) {
    TFormPeer& peer = form.Peer();
    // Must come first: the fonts and places set below are scaled by this value.
    peer.Dpi = dpi;
    if (form.Font().Height != 0)
        form.SetFont(form.Font());
    for (HWND child = GetWindow(peer.Window, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT))
        if (TControl* control = ControlOf(child)) {
            // Working from the design, not from the current pixels, keeps rounding from adding up
            // over repeated moves. A control without a font of its own takes the form's new one.
            const TControlPeer& design = control->Peer();
            if (design.Font)
                control->SetFont(design.DesignedFont);
            else if (peer.Font)
                SendMessageW(child, WM_SETFONT, WPARAM(peer.Font), TRUE);
            control->SetBounds(design.Design.left, design.Design.top,
                               design.Design.right - design.Design.left,
                               design.Design.bottom - design.Design.top);
        }
    // Comes last, so that the WM_SIZE it causes measures the controls at their new places.
    SetWindowPos(peer.Window, nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

namespace {

// Sets one scroll bar's range to `extent` over a page of `page` pixels. Where the page has grown
// past the end, the client area scrolls back as far.
void SetScrollRange(const TForm& form, int bar, int extent, int page) {
    HWND window = WindowOf(form);
    LONG& scrolled = bar == SB_HORZ ? form.Peer().Scrolled.x : form.Peer().Scrolled.y;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The range includes both ends, hence the - 1; the system hides the bar once the page covers
    // it.
    info.nMax = extent - 1;
    info.nPage = UINT(std::max(page, 0));
    info.nPos = scrolled;
    SetScrollInfo(window, bar, &info, TRUE);
    // The system limits the position, so it is read back. With an extent of 500 scrolled by 200, a
    // page grown from 300 to 400 allows only 100, and the contents move back by 200 - 100 = 100.
    const int position = GetScrollPos(window, bar);
    if (position == scrolled)
        return;
    const int by = scrolled - position;
    scrolled = position;
    ScrollWindowEx(window, bar == SB_HORZ ? by : 0, bar == SB_VERT ? by : 0, nullptr, nullptr,
                   nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

} // namespace

void UpdateScrollRange(const TForm& form) {
    HWND window = WindowOf(form);
    const POINT scrolled = form.Peer().Scrolled;
    POINT extent{0, 0};
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // The style bit is tested because IsWindowVisible is false for every child while the form
        // itself is hidden.
        if (!(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE))
            continue;
        RECT place;
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
        // Adding the scrolled distance gives the place in the unscrolled area: a right edge now at
        // 250, scrolled by 100, needs 350.
        extent.x = std::max(extent.x, place.right + scrolled.x);
        extent.y = std::max(extent.y, place.bottom + scrolled.y);
    }
    RECT client;
    GetClientRect(window, &client);
    SetScrollRange(form, SB_HORZ, extent.x, client.right);
    // Measured again, since the horizontal bar may just have appeared or gone and changed the
    // height.
    GetClientRect(window, &client);
    SetScrollRange(form, SB_VERT, extent.y, client.bottom);
}

void DispatchFormMessage(MSG& message) {
    // Messages without a window, such as TTimer's ticks, skip the dialog handling.
    // IsDialogMessageW dispatches what it accepts, so such a message must not be dispatched a
    // second time.
    HWND top = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (top && FormOf(top) && IsDialogMessageW(top, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

bool ProcessMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Posted again so that the event loop further out also sees the quit and ends.
            PostQuitMessage(int(message.wParam));
            return false;
        }
        DispatchFormMessage(message);
    }
    return true;
}

void QueueToMainThread(std::function<void()> call) {
    HWND window = QueueWindow;
    if (!window)
        return;
    // A posted function belongs to the message, and QueueProc or ~TApplication deletes it; one
    // that could not be posted is deleted here.
    auto* queued = new std::function<void()>(std::move(call));
    if (!PostMessageW(window, WM_QUEUEDCALL, 0, reinterpret_cast<LPARAM>(queued)))
        delete queued;
}

std::string NoWindowReason(int /*argc*/, char** /*argv*/) {
    return {};
}

std::string WindowSystemHelp() {
    return {};
}

TTimer::TTimer(TComponent* owner, const std::string& name)
    : TComponent(owner, name), FPeer(std::make_unique<TTimerPeer>()) {}

TTimer::~TTimer() {
    SetEnabled(false);
}

void TTimer::SetInterval(int milliseconds) {
    FPeer->Interval = UINT(std::max(milliseconds, 1));
    // Restarts a running timer, so the new interval counts from now.
    if (Enabled())
        SetEnabled(true);
}

void TTimer::SetEnabled(bool enabled) {
    if (FPeer->Id) {
        KillTimer(nullptr, FPeer->Id);
        Timers.erase(FPeer->Id);
        FPeer->Id = 0;
    }
    if (enabled) {
        // Without a window SetTimer ignores the id passed and returns a new one, the key in
        // Timers. On failure it returns 0, and Enabled() stays false.
        FPeer->Id = SetTimer(nullptr, 0, FPeer->Interval, TimerFired);
        if (FPeer->Id)
            Timers[FPeer->Id] = this;
    }
}

bool TTimer::Enabled() const {
    return FPeer->Id != 0;
}

TForm::TForm(TComponent* owner) : TComponent(owner), FPeer(std::make_unique<TFormPeer>()) {
    RegisterClasses();
    FPeer->Window = CreateWindowExW(0, FormClass, L"",
                                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                    nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!FPeer->Window)
        throw Exception("Cannot create the window");
    FPeer->Dpi = DpiOf(FPeer->Window);
    UpdateScrollRange(*this);
}

TForm::~TForm() {
    // The components go while their parent window still exists. The pointer is cleared next, so
    // that messages sent by DestroyWindow no longer reach this form.
    DestroyComponents();
    SetWindowLongPtrW(FPeer->Window, GWLP_USERDATA, 0);
    DestroyWindow(FPeer->Window);
}

void TForm::SetName(const std::string& name) {
    TComponent::SetName(name);
}

void TForm::SetBounds(int left, int top, int width, int height) {
    RECT area;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // Kept unscaled; only the rectangle given to FitOnScreen is in pixels, like the work area.
    FPeer->DesignBounds = {left, top, left + width, top + height};
    const TBounds place = FitOnScreen(
        {Scaled(*this, left), Scaled(*this, top), Scaled(*this, width), Scaled(*this, height)},
        {area.left, area.top, area.right - area.left, area.bottom - area.top});
    MoveWindow(FPeer->Window, place.Left, place.Top, place.Width, place.Height, TRUE);
}

void TForm::SetCaption(const std::string& caption) {
    SetWindowTextW(FPeer->Window, WideFromUtf8(caption).c_str());
}

std::string TForm::Caption() const {
    return Utf8FromWide(WindowText(FPeer->Window));
}

void TForm::SetFont(const TFont& font) {
    FFont = font;
    FPeer->Font = DesignFont(font, FPeer->Dpi);
    SendMessageW(FPeer->Window, WM_SETFONT, WPARAM(FPeer->Font), FALSE);
}

void TForm::Show() {
    ShowWindow(FPeer->Window, SW_SHOWNORMAL);
    UpdateWindow(FPeer->Window);
    SetForegroundWindow(FPeer->Window);
    // The focus starts in the first control of the tab order.
    HWND focus = GetFocus();
    // A focus already inside the form, perhaps restored by WM_ACTIVATE, is left alone.
    if (!focus || !IsChild(FPeer->Window, focus))
        if (HWND first = GetNextDlgTabItem(FPeer->Window, nullptr, FALSE))
            SetFocus(first);
}

bool TForm::Visible() const {
    return IsWindowVisible(FPeer->Window);
}

void TForm::Close() {
    // Sent, not posted: OnClose has run and the window is hidden when this returns.
    SendMessageW(FPeer->Window, WM_CLOSE, 0, 0);
}

TApplicationPeer* NewApplicationPeer() {
    return new TApplicationPeer;
}

void TApplication::TPeerDelete::operator()(TApplicationPeer* peer) const {
    delete peer;
}

TApplication::~TApplication() {
    while (!FForms.empty())
        FForms.pop_back();
    if (FPeer->Messages) {
        // Cleared before the queue is emptied, so that later callers find no window. Destroying
        // the window first would discard the messages without deleting their functions.
        QueueWindow = nullptr;
        // Calls queued too late are dropped.
        MSG message;
        while (PeekMessageW(&message, FPeer->Messages, WM_QUEUEDCALL, WM_QUEUEDCALL, PM_REMOVE))
            delete reinterpret_cast<std::function<void()>*>(message.lParam);
        DestroyWindow(FPeer->Messages);
    }
    Application = FPrevious;
}

void TApplication::Initialize(int /*argc*/, char** /*argv*/) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
    InitCommonControlsEx(&controls);
    RegisterClasses();
    if (!FPeer->Messages) {
        FPeer->Messages = CreateWindowExW(0, QueueClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          GetModuleHandleW(nullptr), nullptr);
        // Windows delivers the posted calls to the thread that created this window, so queued
        // calls run on the thread that called Initialize.
        QueueWindow = FPeer->Messages;
    }
}

void RunEventLoop() {
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchFormMessage(message);
}

void TApplication::Terminate() {
    // With no loop running, the quit message would wait in the queue and end the next one at once.
    if (FRunning)
        PostQuitMessage(0);
}

std::string TApplication::Title() const {
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    std::string name = Utf8FromWide(std::wstring(path, length));
    // Without a separator, npos + 1 is 0 and nothing is erased. A file "Demo.tool.exe" gives
    // "Demo.tool", and a dot in first place is kept.
    name.erase(0, name.find_last_of("\\/") + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

void TApplication::ShowException(const Exception& e) {
    const std::string text = ExceptionText(e);
    // A set ErrorBox replaces the system's message box.
    if (ErrorBox)
        ErrorBox(Title(), text);
    else
        MessageBoxW(GetActiveWindow(), WideFromUtf8(text).c_str(), WideFromUtf8(Title()).c_str(),
                    MB_OK | MB_ICONERROR);
}

} // namespace cadrelo
