/*
 * Puts the form, timer and application classes on Qt. A TForm keeps a TFormWindow, a top-level
 * widget whose scroll area holds the client widget; the form's methods mostly forward to it, and
 * the window calls the form's handler on close. The window corrects its own size once its frame is
 * known and derives its scroll range from events of the client's children. A Qt application must
 * exist before a form is constructed, so Initialize, which makes one if there is none, comes
 * first. Terminate depends on the flag that Run sets around the event loop.
 */
#include "forms/WindowSystem.h"
#include "forms/qt/QtForms.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

namespace cadrelo {

namespace {

// The application's icon, at the sizes the program carries.
const char* const IconResources[] = {":/application/icon-16.png", ":/application/icon-32.png"};

// Recognizes the option with its value in the next argument or after an equals sign; an
// environment variable that is set but empty doesn't count as a choice.
bool StyleChosen(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE"))
        return true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "-style" || arg == "--style" || arg.startsWith("-style=") ||
            arg.startsWith("--style="))
            return true;
    }
    return false;
}

} // namespace

QFont DesignFont(const TFont& design) {
    QFont font(FromCaption(design.Name));
    font.setPixelSize(design.Height);
    font.setBold(design.Bold);
    return font;
}

void QueueToMainThread(std::function<void()> call) {
    // Queued even when called on the main thread itself, so the call never runs inside its caller.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

TTimer::TTimer(TComponent* owner, const std::string& name)
    : TComponent(owner, name), FPeer(std::make_unique<TTimerPeer>()) {
    FPeer->Timer = std::make_unique<QTimer>();
    FPeer->Timer->setObjectName(FromCaption(name));
    // The connection captures `this` and ends with the QTimer, which the peer destroys along with
    // this object.
    QObject::connect(FPeer->Timer.get(), &QTimer::timeout,
                     [this] { CallEventHandler(OnTimer, this); });
}

// Defaulted here and not in the header, where TTimerPeer is an incomplete type that unique_ptr
// couldn't delete.
TTimer::~TTimer() = default;

void TTimer::SetInterval(int milliseconds) {
    FPeer->Timer->setInterval(milliseconds);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled)
        FPeer->Timer->start();
    else
        FPeer->Timer->stop();
}

bool TTimer::Enabled() const {
    return FPeer->Timer->isActive();
}

namespace {

// The window of a form, with its client area in a scroll box.
class TFormWindow : public QWidget {
public:
    explicit TFormWindow(TForm* form);
    void SetBounds(int left, int top, int width, int height);
    QWidget* Client() const { return FClient; }

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitOuterSize();
    void FitOnScreen();
    void UpdateScrollRange();

    TForm* FForm;
    QScrollArea* FScrollBox;
    QWidget* FClient;
    QRect FDesignBounds;
    QSize FFittedSize; // the client size last fitted to the frame
};

TFormWindow::TFormWindow(TForm* form) : QWidget(nullptr, Qt::Window), FForm(form) {
    // The background is the face colour of buttons.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FScrollBox = new QScrollArea(this);
    FScrollBox->setFrameShape(QFrame::NoFrame);
    FScrollBox->setFocusPolicy(Qt::NoFocus);
    // The client grows with the window but not below its minimum size, which UpdateScrollRange
    // sets; in a smaller window the scroll bars appear.
    FScrollBox->setWidgetResizable(true);
    FClient = new QWidget;
    FClient->installEventFilter(this);
    FScrollBox->setWidget(FClient);
    layout->addWidget(FScrollBox);
}

void TFormWindow::SetBounds(int left, int top, int width, int height) {
    FDesignBounds = QRect(left, top, width, height);
    // Forgets the earlier fit, so FitOuterSize doesn't take the new size for a resize by the user.
    FFittedSize = QSize();
    move(left, top);
    resize(width, height);
    FitOnScreen();
    FitOuterSize();
}

void TFormWindow::FitOnScreen() {
    const QRect area = screen()->availableGeometry();
    if (area.contains(FDesignBounds))
        return;
    // Qualified because the member function of the same name hides the free one.
    const TBounds place = cadrelo::FitOnScreen(
        {FDesignBounds.left(), FDesignBounds.top(), FDesignBounds.width(), FDesignBounds.height()},
        {area.left(), area.top(), area.width(), area.height()});
    move(place.Left, place.Top);
}

// The frame's size is known only once the window manager has framed the window, which may come
// after it shows. Until the user resizes it, the client area is made as much smaller than the
// designed size as the frame takes.
void TFormWindow::FitOuterSize() {
    if (!FDesignBounds.isValid() || (FFittedSize.isValid() && size() != FFittedSize))
        return;
    // With 400 by 300 designed and a frame adding 8 and 30, the client size becomes 392 by 270.
    // While there is no frame yet, the difference is zero and the designed size stands until a
    // later event fits it again.
    FFittedSize = FDesignBounds.size() - (frameGeometry().size() - geometry().size());
    if (size() != FFittedSize)
        resize(FFittedSize);
}

void TFormWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FitOuterSize();
}

void TFormWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FitOuterSize();
}

void TFormWindow::closeEvent(QCloseEvent* event) {
    CallEventHandler(FForm->OnClose, FForm);
    QWidget::closeEvent(event);
    // A refused close must not end the program, and closing another form doesn't call Terminate.
    if (event->isAccepted() && Application && Application->MainForm() == FForm)
        Application->Terminate();
}

// The scroll range is the extent of the visible components, as they move, resize, show and hide.
bool TFormWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FClient && event->type() == QEvent::ChildAdded) {
        // The child may still be under construction when this event arrives, so nothing beyond its
        // being a widget is asked of it.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
    } else if (watched != FClient && watched->parent() == FClient) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        // These two tell of a control's own showing or hiding, and also arrive while the window
        // itself is hidden.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            UpdateScrollRange();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormWindow::UpdateScrollRange() {
    QSize extent(0, 0);
    // isHidden leaves out controls that were hidden themselves, but keeps those merely waiting for
    // the window to show. QRect's right() is left + width - 1, so a control at 10 with width 100
    // gives 109, and adding 1 makes the extent 110.
    for (QWidget* control : FClient->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isHidden())
            extent = extent.expandedTo(
                QSize(control->geometry().right() + 1, control->geometry().bottom() + 1));
    FClient->setMinimumSize(extent);
}

TFormWindow& WindowOf(const TForm& form) {
    return *static_cast<TFormWindow*>(form.Peer().Window.data());
}

} // namespace

TForm::TForm(TComponent* owner) : TComponent(owner), FPeer(std::make_unique<TFormPeer>()) {
    auto* window = new TFormWindow(this);
    FPeer->Window = window;
    FPeer->Client = window->Client();
}

TForm::~TForm() {
    // The base destructor would destroy the components too, but not until the window had been
    // deleted.
    DestroyComponents();
    delete FPeer->Window.data();
}

void TForm::SetName(const std::string& name) {
    TComponent::SetName(name);
    FPeer->Window->setObjectName(FromCaption(name));
}

void TForm::SetBounds(int left, int top, int width, int height) {
    WindowOf(*this).SetBounds(left, top, width, height);
}

void TForm::SetCaption(const std::string& caption) {
    FPeer->Window->setWindowTitle(FromCaption(caption));
}

std::string TForm::Caption() const {
    return ToCaption(FPeer->Window->windowTitle());
}

void TForm::SetFont(const TFont& font) {
    FFont = font;
    FPeer->Window->setFont(DesignFont(font));
}

void TForm::Show() {
    FPeer->Window->show();
}

bool TForm::Visible() const {
    return FPeer->Window->isVisible();
}

void TForm::Close() {
    FPeer->Window->close();
}

std::string NoWindowReason(int argc, char** argv) {
    // A platform named on the command line may need no display, so Qt gets to decide.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return {};
    // Without a display Qt would abort with advice about reinstalling.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset)";
    return {};
}

std::string WindowSystemHelp() {
    return "\nThe window needs a display (DISPLAY or WAYLAND_DISPLAY); Qt's own options, such as\n"
           "-platform and -style, are accepted as well.\n";
}

TApplicationPeer* NewApplicationPeer() {
    return new TApplicationPeer;
}

void TApplication::TPeerDelete::operator()(TApplicationPeer* peer) const {
    delete peer;
}

TApplication::~TApplication() {
    // Forms are widgets: they go before the Qt application, and not at all once it has gone.
    if (QCoreApplication::instance()) {
        while (!FForms.empty())
            FForms.pop_back();
    } else {
        // release() gives up ownership without deleting, so the vector's destructor leaves the
        // forms alone.
        for (auto& form : FForms)
            form.release();
    }
    // Does nothing when Initialize found a Qt application already there. The global pointer is
    // restored after this, so handlers that run during the teardown still find this object.
    FPeer->OwnedApp.reset();
    Application = FPrevious;
}

void TApplication::Initialize(int argc, char** argv) {
    // Qt takes its own options out of argv.
    const bool styleChosen = StyleChosen(argc, argv);
    if (!QCoreApplication::instance()) {
        // QApplication keeps a reference to argc, so it is given the peer's copy, which lives on
        // after this function returns.
        FPeer->Argc = argc;
        FPeer->OwnedApp = std::make_unique<QApplication>(FPeer->Argc, argv);
    }
    // The window was drawn for the classic Windows look; a style the user names still wins.
    if (!styleChosen)
        QApplication::setStyle(QStyleFactory::create("Windows"));
    for (const TFontStandIns& font : FontStandIns()) {
        QStringList standIns;
        for (const std::string& standIn : font.StandIns)
            standIns << FromCaption(standIn);
        QFont::insertSubstitutions(FromCaption(font.Family), standIns);
    }
    QIcon icon;
    for (const char* resource : IconResources)
        if (QFile::exists(resource))
            icon.addFile(resource);
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QCoreApplication::applicationName());
}

void RunEventLoop() {
    QApplication::exec();
}

void TApplication::Terminate() {
    // Outside Run there is no loop of this object's to end, and the call has no effect.
    if (FRunning)
        QCoreApplication::quit();
}

std::string TApplication::Title() const {
    return ToCaption(QCoreApplication::applicationName());
}

void TApplication::ShowException(const Exception& e) {
    const std::string text = ExceptionText(e);
    // ErrorBox comes first and so needs no Qt application. The cast below then tells a
    // QApplication from a console one or none; without a QApplication no message box can be made,
    // and the text goes to stderr.
    if (ErrorBox) {
        ErrorBox(Title(), text);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                        QString::fromLocal8Bit(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

} // namespace cadrelo
