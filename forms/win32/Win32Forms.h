#pragma once

// The Win32 windows behind the window classes, for the Win32 implementation and its tests.

#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "platform/win32/WideNames.h"

// Without the printing interface, whose macros (AddForm) would rename the application's methods.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace cadrelo {

struct TFormPeer {
    HWND Window = nullptr;
    HFONT Font = nullptr; // the form's font, given to components without one of their own
    RECT DesignBounds{};  // the outer bounds as designed
    POINT Scrolled{};     // how far the client area is scrolled
    HWND Focus = nullptr; // the control that had the focus when the window was last active
    int LastId = 1000;    // the child window id given last
    UINT Dpi = 96;        // the pixels per inch of the monitor the window is on
};

struct TControlPeer {
    virtual ~TControlPeer();
    HWND Handle = nullptr;
    TForm* Form = nullptr;
    HFONT Font = nullptr; // a font of its own, or null
    TFont DesignedFont;   // that font as designed
    RECT Design{};        // the place and size as designed, at 96 pixels per inch
    bool Coloured = false;
    COLORREF Color = 0;
    int TabOrder = -1;
    HWND Label = nullptr; // the label that names it
};

struct TTimerPeer {
    UINT_PTR Id = 0;
    UINT Interval = 1000;
};

struct TApplicationPeer {
    HWND Messages = nullptr; // a hidden window for the calls queued from other threads
};

// The form's window, and a control's window.
inline HWND WindowOf(const TForm& form) {
    return form.Peer().Window;
}
inline HWND WindowOf(const TControl& control) {
    return control.Peer().Handle;
}
// The component of a control's window, or null.
inline TControl* ControlOf(HWND window) {
    return reinterpret_cast<TControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The window's font for a designed font at `dpi` pixels per inch; fonts live as long as the
// program.
HFONT DesignFont(const TFont& font, UINT dpi);

// A length of the design (at 96 pixels per inch) on the form's monitor.
int Scaled(const TForm& form, int length);

// What a control does on a notification from its window (a click, a change of its text).
void ControlCommand(TControl& control, int code);

// Brings the form's scroll bars up to the extent of its visible components.
void UpdateScrollRange(const TForm& form);

// Handles `message` as the application's event loop does: the dialog keys (Tab, Space, arrows)
// for the form it belongs to, else the window it is for.
void DispatchFormMessage(MSG& message);

// Handles the messages waiting for this thread; false once WM_QUIT has come.
bool ProcessMessages();

// Texts between the interface and Windows go through the platform's one pair
// (platform/win32/WideNames.h): captions and field texts are UTF-8; a line of the memo's bytes
// shows as UTF-8 when it is valid UTF-8 (a file's name), else in the ANSI code page.
std::wstring WindowText(HWND window);

} // namespace cadrelo
