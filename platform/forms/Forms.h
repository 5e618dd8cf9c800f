#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QApplication;
class QScrollArea;
class QTimer;

namespace cadrelo {

class Exception;

// The window classes the tool is written against, as a thin layer over Qt Widgets: forms with
// components at fixed places, event handlers, and the application object.

using TObject = QObject;
// What components are placed on: a form's client area or a control.
using TWinControl = QWidget;

// A colour as red, green and blue bytes: 0x00BBGGRR.
using TColor = std::uint32_t;
constexpr TColor clNavy = 0x800000;
constexpr TColor clRed = 0x0000FF;

// A font as a design gives it: a family name, a character height in pixels at 96 pixels per inch,
// and bold or not.
struct TFont {
    QString Name;
    int Height = 0;
    bool Bold = false;
};

// What a click or a selection change calls; Sender is the component.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Calls `handler` when it is set. An exception that leaves it goes to the application's exception
// display and the window carries on, as under the framework's own event loop.
void CallEventHandler(const TNotifyEvent& handler, TObject* sender);

// The Qt font for a designed font.
QFont DesignFont(const TFont& font);

// Gives `control` the place `order` in the tab order among its siblings that have one.
void SetTabOrder(QWidget* control, int order);

// Sets the colour of a control's text.
void SetFontColor(QWidget* control, TColor color);

// Calls `call` on the window's thread, from its event loop, after the events already waiting
// there. Safe to call from any thread; the call is dropped when no application runs.
void QueueToMainThread(std::function<void()> call);

// Calls OnTimer on the window's thread every Interval milliseconds while enabled; disabled at
// first. The owner destroys it.
class TTimer : public QObject {
public:
    TTimer(TWinControl* owner, const QString& name);

    void SetInterval(int milliseconds);
    // Enabling starts the interval afresh.
    void SetEnabled(bool enabled);
    bool Enabled() const;
    TNotifyEvent OnTimer;

private:
    QTimer* FTimer;
};

// A window whose components sit at fixed places on its client area. They keep their places when the
// window is resized; scroll bars appear when it is made smaller than they need.
class TForm : public QWidget {
public:
    explicit TForm(TWinControl* owner = nullptr);

    // The parent of the form's components.
    QWidget* ClientArea() const { return FClient; }

    // Places the window on the screen: its outer size, frame and title bar included. Where the
    // place would put part of the window off the screen it shows on (a large scale factor), the
    // window is moved as little as makes it wholly visible.
    void SetBounds(int left, int top, int width, int height);
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    QString Caption() const { return windowTitle(); }
    void SetFont(const TFont& font) { setFont(DesignFont(font)); }
    // Closing the main form ends the application.
    void Close() { close(); }

    // Called when the window is about to close, before it hides.
    TNotifyEvent OnClose;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitOuterSize();
    void FitOnScreen();
    void UpdateScrollRange();

    QScrollArea* FScrollBox;
    QWidget* FClient;
    QRect FDesignBounds;
    QSize FFittedSize; // the client size last fitted to the frame
};

// Shows the wait cursor while it lives.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The application object. While one lives, `Application` points to it.
class TApplication {
public:
    TApplication();
    // Destroys the forms, then the Qt application when this object made it.
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Makes the Qt application unless one exists, and sets up fonts, colours and the icon (the
    // resources :/application/icon-16.png and icon-32.png, when the program carries them).
    void Initialize(int argc, char** argv);

    // Creates a form owned by the application and sets `reference` to it; the first one becomes
    // the main form.
    template <class TFormClass> void CreateForm(TFormClass*& reference) {
        auto form = std::make_unique<TFormClass>();
        reference = form.get();
        AddForm(std::move(form));
    }
    TForm* MainForm() const { return FMainForm; }

    // Shows the main form and runs the event loop until the main form closes.
    void Run();
    void Terminate();

    // The caption of the application's message boxes: the program's file name unless set.
    QString Title() const;

    // A message box with an error icon, the title and the exception's message, with a full stop
    // added when its last character has a higher code than ".".
    void ShowException(const Exception& e);

    // Shows the error box in place of the message box when set (tests watch it this way).
    std::function<void(const QString& caption, const QString& text)> ErrorBox;

private:
    void AddForm(std::unique_ptr<TForm> form);

    TApplication* FPrevious;
    int FArgc = 0; // Qt keeps a reference to it
    std::unique_ptr<QApplication> FOwnedApp;
    std::vector<std::unique_ptr<TForm>> FForms;
    TForm* FMainForm = nullptr;
    bool FRunning = false;
};

extern TApplication* Application;

// The text an exception shows: its message, with a full stop added when the message's last
// character has a higher code than ".".
QString ExceptionText(const Exception& e);

} // namespace cadrelo
