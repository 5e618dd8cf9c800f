/*
 * Runs Qt's file picker modally and keeps one path, FFileName, which follows the highlighted item
 * while the dialog is open and ends as the accepted file.
 */
#include "platform/forms/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace cadrelo {

TOpenDialog::TOpenDialog(TForm* owner, const QString& name) : QObject(owner), FOwner(owner) {
    setObjectName(name);
}

bool TOpenDialog::Execute() {
    // Qt's own dialog reports each selection change with the item's full path, on every desktop.
    QFileDialog dialog(FOwner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    connect(&dialog, &QFileDialog::currentChanged, this, [this](const QString& path) {
        if (path.isEmpty())
            return;
        FFileName = QDir::toNativeSeparators(path);
        CallEventHandler(OnSelectionChange, this);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // The last highlighted item need not be the one accepted, so the path is taken again from the
    // dialog's own selection.
    FFileName = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    QDir::setCurrent(QFileInfo(FFileName).absolutePath());
    return true;
}

} // namespace cadrelo
