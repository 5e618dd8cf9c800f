#pragma once

// The Qt widgets behind the window classes, for the Qt implementation and its tests.

#include "forms/Forms.h"
#include "forms/StdCtrls.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QApplication;
class QTimer;

namespace cadrelo {

struct TFormPeer {
    QPointer<QWidget> Window;
    QWidget* Client = nullptr; // the parent of the form's components
};

struct TControlPeer {
    QPointer<QWidget> Widget;
};

struct TTimerPeer {
    std::unique_ptr<QTimer> Timer;
};

struct TApplicationPeer {
    int Argc = 0; // Qt keeps a reference to it
    std::unique_ptr<QApplication> OwnedApp;
};

// The form's window, and a control's widget.
inline QWidget* QtWidget(const TForm& form) {
    return form.Peer().Window;
}
inline QWidget* QtWidget(const TControl& control) {
    return control.Peer().Widget;
}

// Texts between the interface and Qt: captions are UTF-8, field texts the file names' encoding.
inline QString FromCaption(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
inline std::string ToCaption(const QString& text) {
    return text.toUtf8().toStdString();
}

// The Qt font for a designed font.
QFont DesignFont(const TFont& font);

} // namespace cadrelo
