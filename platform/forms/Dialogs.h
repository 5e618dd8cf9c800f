#pragma once

#include "platform/forms/Forms.h"

#include <QObject>
#include <QString>

namespace cadrelo {

// The file-open dialog. It has no filter, title, initial folder or file name of its own; it is
// resizable and has no read-only box. Choosing a file makes that file's folder the process's
// current directory.
class TOpenDialog : public QObject {
public:
    TOpenDialog(TForm* owner, const QString& name);

    // Shows the dialog modally; true when a file was chosen.
    bool Execute();
    // While the dialog is open: the full path of the item now selected in it.
    QString FileName() const { return FFileName; }

    // Called whenever the selection in the open dialog moves to another item.
    TNotifyEvent OnSelectionChange;

private:
    TForm* FOwner;
    QString FFileName;
};

} // namespace cadrelo
