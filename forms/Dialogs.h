#pragma once

#include "forms/Forms.h"

#include <string>

namespace cadrelo {

// The file-open dialog. It has no filter, title, initial folder or file name of its own; it is
// resizable and has no read-only box. Choosing a file makes that file's folder the process's
// current directory.
class TOpenDialog : public TComponent {
public:
    TOpenDialog(TForm* owner, const std::string& name);

    // Shows the dialog modally; true when a file was chosen.
    bool Execute();
    // While the dialog is open: the full path of the item now selected in it, in the narrow
    // encoding.
    const std::string& FileName() const { return FFileName; }

    // Called whenever the selection in the open dialog moves to another item.
    TNotifyEvent OnSelectionChange;

    // The dialog's selection moved to `path`: sets FileName and calls OnSelectionChange.
    void SelectionChanged(const std::string& path);

private:
    TForm* FForm;
    std::string FFileName;
};

} // namespace cadrelo
