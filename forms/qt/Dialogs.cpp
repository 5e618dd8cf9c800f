/*
 * Runs Qt's file dialog modally, passing selection changes on to the component's event while it is
 * open and, once a file is accepted, keeping its path and moving the process to its folder.
 */
#include "forms/Dialogs.h"
#include "forms/qt/QtForms.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace cadrelo {

TOpenDialog::TOpenDialog(TForm* owner, const std::string& name)
    : TComponent(owner, name), FForm(owner) {}

bool TOpenDialog::Execute() {
    // Qt's own dialog reports each selection change with the item's full path, on every desktop.
    QFileDialog dialog(QtWidget(*FForm));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, [this](const QString& path) {
        // An empty path names no item: FileName keeps its last value and no event is sent.
        if (path.isEmpty())
            return;
        SelectionChanged(QFile::encodeName(QDir::toNativeSeparators(path)).toStdString());
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    // Set directly, so accepting the dialog sends no further selection event.
    FFileName = QFile::encodeName(chosen).toStdString();
    QDir::setCurrent(QFileInfo(chosen).absolutePath());
    return true;
}

} // namespace cadrelo
