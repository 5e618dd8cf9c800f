#include "forms/Dialogs.h"
#include "forms/win32/Win32Forms.h"

#include <commdlg.h>

namespace cadrelo {

namespace {

// Each selection change in the dialog names the item now selected, by its full path.
UINT_PTR CALLBACK DialogHook(HWND dialog, UINT message, WPARAM /*wParam*/, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* options = reinterpret_cast<const OPENFILENAMEA*>(lParam);
        SetWindowLongPtrA(dialog, GWLP_USERDATA, options->lCustData);
        return 0;
    }
    if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != CDN_SELCHANGE)
        return 0;
    auto* self = reinterpret_cast<TOpenDialog*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    char path[32768];
    // The hook's window is a child of the dialog itself.
    const LRESULT length = SendMessageA(GetParent(dialog), CDM_GETFILEPATH, sizeof path,
                                        reinterpret_cast<LPARAM>(path));
    if (self && length > 1)
        self->SelectionChanged(std::string(path, std::size_t(length - 1)));
    return 0;
}

} // namespace

TOpenDialog::TOpenDialog(TForm* owner, const std::string& name)
    : TComponent(owner, name), FForm(owner) {}

bool TOpenDialog::Execute() {
    char file[32768] = "";
    OPENFILENAMEA options{};
    options.lStructSize = sizeof options;
    options.hwndOwner = WindowOf(*FForm);
    options.lpstrFile = file;
    options.nMaxFile = sizeof file;
    // Without OFN_NOCHANGEDIR the dialog moves the current directory to the chosen file's folder.
    options.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    options.lpfnHook = DialogHook;
    options.lCustData = reinterpret_cast<LPARAM>(this);
    if (!GetOpenFileNameA(&options))
        return false;
    FFileName = file;
    return true;
}

} // namespace cadrelo
