#include "forms/StdCtrls.h"
#include "forms/win32/Win32Forms.h"
#include "platform/Exception.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace cadrelo {

namespace {

// The memo's bytes beside what its window shows: each line break, of whatever bytes, shows as
// CR LF, and each other byte as its character in the ANSI code page.
struct TMemoPeer : TControlPeer {
    std::string Bytes;
    std::wstring Shown;    // the window's text, as last set or seen
    bool Updating = false; // the window's text is changed by this class, not typed
};

// The edit class's own window procedure, under the memo's.
WNDPROC EditProc = nullptr;

bool IsBreakByte(char c) {
    return c == '\r' || c == '\n';
}

// The length of the line break that starts at bytes[i], a CR or an LF: CR LF, an LF or CR alone,
// or an LF followed by CR LF (a message whose detail ends with its line's LF, then the message's
// own line end).
std::size_t BreakLength(const std::string& bytes, std::size_t i) {
    const auto at = [&](std::size_t k, char c) { return k < bytes.size() && bytes[k] == c; };
    if (bytes[i] == '\r')
        return at(i + 1, '\n') ? 2 : 1;
    return at(i + 1, '\r') && at(i + 2, '\n') ? 3 : 1;
}

// What the window shows for bytes[from, to), which starts and ends on whole line breaks.
std::wstring ShownText(const std::string& bytes, std::size_t from, std::size_t to) {
    std::wstring shown;
    std::string run;
    const auto flush = [&] {
        // A NUL would end the window's text.
        std::replace(run.begin(), run.end(), '\0', ' ');
        shown += WideFromUtf8(run);
        run.clear();
    };
    for (std::size_t i = from; i < to;) {
        if (IsBreakByte(bytes[i])) {
            flush();
            shown += L"\r\n";
            i += std::min(BreakLength(bytes, i), to - i);
        } else {
            run += bytes[i++];
        }
    }
    flush();
    return shown;
}

// The byte offset where the character at `position` of the shown text starts. A position inside a
// CR LF counts as its start.
std::size_t ByteOffset(const std::string& bytes, std::size_t position) {
    std::size_t i = 0;
    for (std::size_t shown = 0; i < bytes.size() && shown < position;) {
        if (IsBreakByte(bytes[i])) {
            if (shown + 1 == position)
                break;
            i += BreakLength(bytes, i);
            shown += 2;
        } else {
            i += IsDBCSLeadByte(BYTE(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
            ++shown;
        }
    }
    return i;
}

// Typed text as bytes: each line break CR LF, a character without a code "?".
std::string TypedBytes(const std::wstring& text) {
    std::string bytes;
    std::string mapped(text.size() * 2 + 1, '\0');
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), mapped.data(),
                                           int(mapped.size()), "?", nullptr);
    mapped.resize(std::size_t(std::max(length, 0)));
    return mapped;
}

// The user changed the memo's text: the same change is made to the bytes. The change is what lies
// between the parts that are as they were at both ends.
void MemoEdited(TMemoPeer& memo) {
    const std::wstring now = WindowText(memo.Handle);
    const std::wstring& before = memo.Shown;
    std::size_t head = 0;
    while (head < now.size() && head < before.size() && now[head] == before[head])
        ++head;
    std::size_t tail = 0;
    while (tail < now.size() - head && tail < before.size() - head &&
           now[now.size() - 1 - tail] == before[before.size() - 1 - tail])
        ++tail;
    // Whole line breaks only.
    if (head > 0 && before[head - 1] == L'\r')
        --head;
    std::size_t beforeEnd = before.size() - tail;
    std::size_t nowEnd = now.size() - tail;
    if (beforeEnd < before.size() && before[beforeEnd] == L'\n' && beforeEnd > head) {
        ++beforeEnd;
        ++nowEnd;
    }
    const std::size_t start = ByteOffset(memo.Bytes, head);
    const std::size_t end = ByteOffset(memo.Bytes, beforeEnd);
    memo.Bytes.replace(start, end - start, TypedBytes(now.substr(head, nowEnd - head)));
    memo.Shown = now;
}

// Tab and Shift+Tab move on from the memo, as from every other control.
LRESULT CALLBACK MemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = CallWindowProcW(EditProc, window, message, wParam, lParam);
    if (message == WM_GETDLGCODE) {
        result &= ~DLGC_WANTTAB;
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_TAB)
            result &= ~DLGC_WANTMESSAGE;
    }
    return result;
}

// A new control's window on the form's client area, in the form's font.
std::unique_ptr<TControlPeer> NewPeer(TForm* owner, const wchar_t* windowClass, DWORD style,
                                      DWORD exStyle = 0,
                                      std::unique_ptr<TControlPeer> peer = nullptr) {
    if (!peer)
        peer = std::make_unique<TControlPeer>();
    peer->Form = owner;
    peer->Handle =
        CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                        WindowOf(*owner), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!peer->Handle)
        throw Exception("Cannot create a control of the window");
    if (owner->Peer().Font)
        SendMessageW(peer->Handle, WM_SETFONT, WPARAM(owner->Peer().Font), FALSE);
    return peer;
}

template <class TPeer> TPeer& PeerOf(const TControl& control) {
    return static_cast<TPeer&>(control.Peer());
}

// The font's ascent and descent, each rounded up from its exact size. Windows rounds them to the
// nearest pixel; the outline's own units, in a font as large as its em square, give them exactly.
int TextHeight(HDC dc) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    OUTLINETEXTMETRICW outline{};
    outline.otmSize = sizeof outline;
    if (!GetOutlineTextMetricsW(dc, sizeof outline, &outline) || outline.otmEMSquare == 0)
        return metrics.tmAscent + metrics.tmDescent;
    LOGFONTW design{};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof design, &design);
    const int pixels = std::abs(int(design.lfHeight));
    design.lfHeight = -int(outline.otmEMSquare);
    design.lfWidth = 0;
    HFONT units = CreateFontIndirectW(&design);
    HGDIOBJ old = SelectObject(dc, units);
    TEXTMETRICW exact{};
    GetTextMetricsW(dc, &exact);
    SelectObject(dc, old);
    DeleteObject(units);
    const auto up = [&](LONG value) {
        return int((std::int64_t(value) * pixels + outline.otmEMSquare - 1) / outline.otmEMSquare);
    };
    return up(exact.tmAscent) + up(exact.tmDescent);
}

// A label's size: its text's width, and the font's ascent and descent.
void FitLabel(const TControl& label) {
    HWND window = WindowOf(label);
    const std::wstring text = WindowText(window);
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, HFONT(SendMessageW(window, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    const int height = TextHeight(dc);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    SetWindowPos(window, nullptr, 0, 0, size.cx, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateScrollRange(*label.Peer().Form);
}

// The components with a place in the tab order: first in z-order, in that order, so that the
// dialog keys walk them so; each right after the label that names it, where screen readers look
// for its name.
void ApplyTabOrder(const TForm& form) {
    std::vector<TControlPeer*> ordered;
    for (HWND child = GetWindow(WindowOf(form), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT))
        if (TControl* control = ControlOf(child); control && control->Peer().TabOrder >= 0)
            ordered.push_back(&control->Peer());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](auto* a, auto* b) { return a->TabOrder < b->TabOrder; });
    HWND after = HWND_TOP;
    for (TControlPeer* peer : ordered) {
        for (HWND window : {peer->Label, peer->Handle}) {
            if (!window)
                continue;
            SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            after = window;
        }
    }
}

} // namespace

TControlPeer::~TControlPeer() = default;

void ControlCommand(TControl& control, int code) {
    if (code == BN_CLICKED) {
        if (auto* button = dynamic_cast<TButton*>(&control))
            CallEventHandler(button->OnClick, button);
    } else if (code == EN_CHANGE) {
        if (auto* memo = dynamic_cast<TMemoPeer*>(&control.Peer()); memo && !memo->Updating)
            MemoEdited(*memo);
    }
}

TControl::TControl(TForm* owner, const std::string& name, std::unique_ptr<TControlPeer> peer)
    : TComponent(owner, name), FPeer(std::move(peer)) {
    SetWindowLongPtrW(FPeer->Handle, GWLP_USERDATA, LONG_PTR(this));
}

TControl::~TControl() {
    SetWindowLongPtrW(FPeer->Handle, GWLP_USERDATA, 0);
    DestroyWindow(FPeer->Handle);
}

void TControl::SetName(const std::string& name) {
    TComponent::SetName(name);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    FPeer->Design = {left, top, left + width, top + height};
    const TForm& form = *FPeer->Form;
    const POINT scrolled = form.Peer().Scrolled;
    MoveWindow(FPeer->Handle, Scaled(form, left) - scrolled.x, Scaled(form, top) - scrolled.y,
               Scaled(form, width), Scaled(form, height), TRUE);
    UpdateScrollRange(*FPeer->Form);
}

void TControl::SetFont(const TFont& font) {
    FPeer->DesignedFont = font;
    FPeer->Font = DesignFont(font, FPeer->Form->Peer().Dpi);
    SendMessageW(FPeer->Handle, WM_SETFONT, WPARAM(FPeer->Font), TRUE);
    // A label sizes itself to its text in its font.
    if (dynamic_cast<TLabel*>(this))
        FitLabel(*this);
}

void TControl::SetFontColor(TColor color) {
    // TColor and COLORREF are both 0x00BBGGRR.
    FPeer->Coloured = true;
    FPeer->Color = COLORREF(color);
    InvalidateRect(FPeer->Handle, nullptr, TRUE);
}

void TControl::SetTabOrder(int order) {
    FPeer->TabOrder = order;
    SetWindowLongW(FPeer->Handle, GWL_STYLE, GetWindowLongW(FPeer->Handle, GWL_STYLE) | WS_TABSTOP);
    ApplyTabOrder(*FPeer->Form);
}

void TControl::SetVisible(bool visible) {
    ShowWindow(FPeer->Handle, visible ? SW_SHOWNA : SW_HIDE);
    UpdateScrollRange(*FPeer->Form);
}

bool TControl::Visible() const {
    return IsWindowVisible(FPeer->Handle);
}

void TControl::SetEnabled(bool enabled) {
    EnableWindow(FPeer->Handle, enabled);
}

bool TControl::Enabled() const {
    return IsWindowEnabled(FPeer->Handle);
}

void TControl::SetFocus() {
    HWND form = WindowOf(*FPeer->Form);
    if (GetActiveWindow() == form)
        ::SetFocus(FPeer->Handle);
    else
        FPeer->Form->Peer().Focus = FPeer->Handle;
}

TLabel::TLabel(TForm* owner, const std::string& name)
    : TControl(owner, name, NewPeer(owner, L"STATIC", SS_LEFT | SS_NOPREFIX)) {}

void TLabel::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    FitLabel(*this);
}

void TLabel::SetCaption(const std::string& caption) {
    SetWindowTextW(WindowOf(*this), WideFromUtf8(caption).c_str());
    FitLabel(*this);
}

std::string TLabel::Caption() const {
    return Utf8FromWide(WindowText(WindowOf(*this)));
}

void TLabel::SetFocusControl(TControl* control) {
    control->Peer().Label = WindowOf(*this);
    ApplyTabOrder(*Peer().Form);
}

TEdit::TEdit(TForm* owner, const std::string& name)
    : TControl(owner, name, NewPeer(owner, L"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE)) {}

std::string TEdit::Text() const {
    return Utf8FromWide(WindowText(WindowOf(*this)));
}

void TEdit::SetText(const std::string& text) {
    SetWindowTextW(WindowOf(*this), WideFromUtf8(text).c_str());
}

// Latin-1 codes are the first 256 of UTF-16: no code page and no best fit between them.
std::optional<std::string> TEdit::CharCodes() const {
    const std::wstring text = WindowText(WindowOf(*this));
    std::string codes;
    for (wchar_t c : text) {
        if (c > 0xFF)
            return std::nullopt;
        codes += char(c);
    }
    return codes;
}

void TEdit::SetCharCodes(const std::string& codes) {
    std::wstring text;
    for (char c : codes)
        text += wchar_t(static_cast<unsigned char>(c));
    SetWindowTextW(WindowOf(*this), text.c_str());
}

void TEdit::SetReadOnly(bool readOnly) {
    SendMessageW(WindowOf(*this), EM_SETREADONLY, readOnly, 0);
}

void TEdit::SetMaxLength(int length) {
    SendMessageW(WindowOf(*this), EM_SETLIMITTEXT, WPARAM(std::max(length, 0)), 0);
}

void TEdit::SetPasswordChar(char c) {
    SendMessageW(WindowOf(*this), EM_SETPASSWORDCHAR, WPARAM(BYTE(c)), 0);
    InvalidateRect(WindowOf(*this), nullptr, TRUE);
}

TButton::TButton(TForm* owner, const std::string& name)
    : TControl(owner, name, NewPeer(owner, L"BUTTON", BS_PUSHBUTTON)) {}

void TButton::SetCaption(const std::string& caption) {
    SetWindowTextW(WindowOf(*this), WideFromUtf8(caption).c_str());
}

std::string TButton::Caption() const {
    return Utf8FromWide(WindowText(WindowOf(*this)));
}

void TButton::Click() {
    SendMessageW(WindowOf(*this), BM_CLICK, 0, 0);
}

TCheckBox::TCheckBox(TForm* owner, const std::string& name)
    : TControl(owner, name, NewPeer(owner, L"BUTTON", BS_AUTOCHECKBOX)) {}

void TCheckBox::SetCaption(const std::string& caption) {
    SetWindowTextW(WindowOf(*this), WideFromUtf8(caption).c_str());
}

std::string TCheckBox::Caption() const {
    return Utf8FromWide(WindowText(WindowOf(*this)));
}

bool TCheckBox::Checked() const {
    return SendMessageW(WindowOf(*this), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
    SendMessageW(WindowOf(*this), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

TProgressBar::TProgressBar(TForm* owner, const std::string& name)
    : TControl(owner, name, NewPeer(owner, PROGRESS_CLASSW, 0)) {}

void TProgressBar::SetMax(int max) {
    SendMessageW(WindowOf(*this), PBM_SETRANGE32, 0, max);
}

void TProgressBar::SetPosition(int position) {
    SendMessageW(WindowOf(*this), PBM_SETPOS, WPARAM(position), 0);
}

int TProgressBar::Position() const {
    return int(SendMessageW(WindowOf(*this), PBM_GETPOS, 0, 0));
}

TMemo::TMemo(TForm* owner, const std::string& name)
    : TControl(owner, name,
               NewPeer(owner, L"EDIT", ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
                       WS_EX_CLIENTEDGE, std::make_unique<TMemoPeer>())) {
    auto& memo = PeerOf<TMemoPeer>(*this);
    // A log has no limit but memory.
    SendMessageW(memo.Handle, EM_SETLIMITTEXT, 0, 0);
    const auto proc = WNDPROC(SetWindowLongPtrW(memo.Handle, GWLP_WNDPROC, LONG_PTR(MemoProc)));
    if (!EditProc)
        EditProc = proc;
}

const std::string& TMemo::TextBytes() const {
    return PeerOf<TMemoPeer>(*this).Bytes;
}

void TMemo::Clear() {
    auto& memo = PeerOf<TMemoPeer>(*this);
    memo.Bytes.clear();
    memo.Shown.clear();
    memo.Updating = true;
    SetWindowTextW(memo.Handle, L"");
    memo.Updating = false;
}

void TMemo::AppendText(const std::string& bytes) {
    auto& memo = PeerOf<TMemoPeer>(*this);
    if (bytes.empty())
        return;
    // A line break split between two additions is one break, as if added at once: the part that
    // completes it adds nothing to what shows.
    std::size_t from = memo.Bytes.size();
    const std::size_t last = memo.Bytes.find_last_not_of("\r\n");
    const std::size_t tail = last == std::string::npos ? 0 : last + 1;
    memo.Bytes += bytes;
    if (from > tail) {
        std::size_t i = tail;
        while (i < from)
            i += BreakLength(memo.Bytes, i);
        from = i;
    }
    const std::wstring shown = ShownText(memo.Bytes, from, memo.Bytes.size());
    memo.Shown += shown;
    memo.Updating = true;
    const LPARAM end = LPARAM(GetWindowTextLengthW(memo.Handle));
    SendMessageW(memo.Handle, EM_SETSEL, WPARAM(end), end);
    SendMessageW(memo.Handle, EM_REPLACESEL, FALSE, LPARAM(shown.c_str()));
    SendMessageW(memo.Handle, EM_SCROLLCARET, 0, 0);
    memo.Updating = false;
}

bool TMemo::Showing() const {
    return false;
}

void TMemo::SetWordWrap(bool /*wrap*/) {
    // A multi-line edit without a horizontal scroll bar wraps its lines.
}

void TMemo::SetScrollBars(bool shown) {
    LONG style = GetWindowLongW(WindowOf(*this), GWL_STYLE) & ~(WS_VSCROLL | WS_HSCROLL);
    if (shown)
        style |= WS_VSCROLL;
    SetWindowLongW(WindowOf(*this), GWL_STYLE, style);
}

} // namespace cadrelo
