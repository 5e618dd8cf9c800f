#include "forms/Dialogs.h"
#include "forms/win32/Win32Forms.h"

#include <commdlg.h>

#include <iterator>

namespace cadrelo {

namespace {

// Each selection change in the dialog names the item now selected, by its full path.
UINT_PTR CALLBACK DialogHook(HWND dialog, UINT message, WPARAM /*wParam*/, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* options = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        SetWindowLongPtrW(dialog, GWLP_USERDATA, options->lCustData);
        return 0;
    }
    if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != CDN_SELCHANGE)
        return 0;
    auto* self = reinterpret_cast<TOpenDialog*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    static wchar_t path[32768];
    // The hook's window is a child of the dialog itself.
    const LRESULT length = SendMessageW(GetParent(dialog), CDM_GETFILEPATH, std::size(path),
                                        reinterpret_cast<LPARAM>(path));
    if (self && length > 1)
        self->SelectionChanged(Utf8FromWide(std::wstring(path, std::size_t(length - 1))));
    return 0;
}

} // namespace

TOpenDialog::TOpenDialog(TForm* owner, const std::string& name)
    : TComponent(owner, name), FForm(owner) {}

bool TOpenDialog::Execute() {
    static wchar_t file[32768];
    file[0] = L'\0';
    OPENFILENAMEW options{};
    options.lStructSize = sizeof options;
    options.hwndOwner = WindowOf(*FForm);
    options.lpstrFile = file;
    options.nMaxFile = DWORD(std::size(file));
    // Without OFN_NOCHANGEDIR the dialog moves the current directory to the chosen file's folder.
    options.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    options.lpfnHook = DialogHook;
    options.lCustData = reinterpret_cast<LPARAM>(this);
    if (!GetOpenFileNameW(&options))
        return false;
    FFileName = Utf8FromWide(file);
    return true;
}

} // namespace cadrelo
