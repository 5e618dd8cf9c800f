#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cadrelo {

class Exception;

// The window classes the tool is written against: forms with components at fixed places, event
// handlers, and the application object. The interface is the same on every window system; each
// has its own implementation behind it, chosen when the program is built.
//
// Texts: a caption is the program's own text, UTF-8. What a user sees or types in a field is
// UTF-8 too, as file names are inside the program on every host (on Windows they become UTF-16
// only at the system's boundary).

// The window system's objects behind a form, a control and the application; each implementation
// defines them.
struct TFormPeer;
struct TControlPeer;
struct TTimerPeer;
struct TApplicationPeer;

class TObject {
public:
    virtual ~TObject() = default;
};

// What owns components and is owned: a form owns the components placed on it and destroys those
// still alive when it goes.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner, const std::string& name = {});
    // Destroys the owned components, newest first, and leaves its owner.
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    virtual void SetName(const std::string& name) { FName = name; }
    // The owned component of that name, or null.
    TComponent* FindComponent(const std::string& name) const;

protected:
    void DestroyComponents();

private:
    TComponent* FOwner;
    std::string FName;
    std::vector<TComponent*> FComponents;
};

// What owns forms and timers.
using TWinControl = TComponent;

// A colour as red, green and blue bytes: 0x00BBGGRR.
using TColor = std::uint32_t;
constexpr TColor clNavy = 0x800000;
constexpr TColor clRed = 0x0000FF;

// A font as a design gives it: a family name, a character height in pixels at 96 pixels per inch,
// and bold or not.
struct TFont {
    std::string Name;
    int Height = 0;
    bool Bold = false;
};

// What a click or a selection change calls; Sender is the component.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Calls `handler` when it is set. An exception that leaves it goes to the application's exception
// display and the window carries on, as under the framework's own event loop.
void CallEventHandler(const TNotifyEvent& handler, TObject* sender);

// Calls `call` on the window's thread, from its event loop, after the events already waiting
// there. Safe to call from any thread; the call is dropped when no application runs.
void QueueToMainThread(std::function<void()> call);

// Why no window can open (no display to show one on), or empty when one can. `argv` may hold the
// window system's own options.
std::string NoWindowReason(int argc, char** argv);

// What a program's help says about the window system: what the window needs, and the window
// system's own options. A paragraph after a blank line, or empty when there is nothing to say.
std::string WindowSystemHelp();

// Calls OnTimer on the window's thread every Interval milliseconds while enabled; disabled at
// first.
class TTimer : public TComponent {
public:
    TTimer(TComponent* owner, const std::string& name);
    ~TTimer() override;

    void SetInterval(int milliseconds);
    // Enabling starts the interval afresh.
    void SetEnabled(bool enabled);
    bool Enabled() const;
    TNotifyEvent OnTimer;

private:
    std::unique_ptr<TTimerPeer> FPeer;
};

// A window whose components sit at fixed places on its client area. They keep their places when the
// window is resized; scroll bars appear when it is made smaller than they need.
class TForm : public TComponent {
public:
    explicit TForm(TComponent* owner = nullptr);
    // Destroys the components first.
    ~TForm() override;

    void SetName(const std::string& name) override;
    // Places the window on the screen: its outer size, frame and title bar included. Where the
    // place would put part of the window off the screen it shows on (a large scale factor), the
    // window is moved as little as makes it wholly visible.
    void SetBounds(int left, int top, int width, int height);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    // The font of the window and of the components without one of their own.
    void SetFont(const TFont& font);
    const TFont& Font() const { return FFont; }
    void Show();
    bool Visible() const;
    // Closing the main form ends the application.
    void Close();

    // Called when the window is about to close, before it hides.
    TNotifyEvent OnClose;

    TFormPeer& Peer() const { return *FPeer; }

private:
    TFont FFont;
    std::unique_ptr<TFormPeer> FPeer;
};

// The application object. While one lives, `Application` points to it.
class TApplication {
public:
    TApplication();
    // Destroys the forms, then the window system's application object when this one made it.
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Sets up the window system (unless set up already), fonts, colours and the icon.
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
    std::string Title() const;

    // A message box with an error icon, the title and ExceptionText(e).
    void ShowException(const Exception& e);

    // Shows the error box in place of the message box when set (tests watch it this way).
    std::function<void(const std::string& caption, const std::string& text)> ErrorBox;

    TApplicationPeer& Peer() const { return *FPeer; }

private:
    // Deletes the window system's part; each implementation defines it.
    struct TPeerDelete {
        void operator()(TApplicationPeer* peer) const;
    };

    void AddForm(std::unique_ptr<TForm> form);

    TApplication* FPrevious;
    std::unique_ptr<TApplicationPeer, TPeerDelete> FPeer;
    std::vector<std::unique_ptr<TForm>> FForms;
    TForm* FMainForm = nullptr;
    bool FRunning = false;
};

extern TApplication* Application;

// The text an exception shows: its message, with a full stop added when the message's last
// character has a higher code than ".".
std::string ExceptionText(const Exception& e);

} // namespace cadrelo
